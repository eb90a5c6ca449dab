// The gamepad in play: on the demo disc's level, through the frame update,
// the left stick walks the player as the W key does, and the two together
// do not walk faster.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/frame/gamepad_input.hpp"
#include "app/frame/level_start.hpp"
#include "app/frame/tick_loop.hpp"
#include "app/load/loader.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/demo_disc.hpp"
#include "support/platform/scripted_gamepad.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace gamepad_walk_test {

namespace demo = test::demo;
constexpr int TICKS = 60;

struct Walked {
    Vec3 start, end;
    std::vector<ReplayTick> inputs;  // what a recording keeps of each tick
};

class GamepadWalk : public testing::Test {
protected:
    void SetUp() override { iso_ = test::write_demo_disc(dir_); }

    // Sixty ticks of the demo level from its start, with W held and the
    // left stick pushed fully forward as asked.
    Walked walk(bool w, bool stick) {
        test::AppKit k(std::nullopt);
        testing::internal::CaptureStderr();
        std::expected<LoadedLevel, Error> level = load_level_default(iso_, demo::LEVEL, false);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(level.has_value()) << printed;
        if (!level || !level->scene.sim) return {};
        install_loaded_level(k.app, std::move(*level), demo::LEVEL_ID);
        auto reader = std::make_unique<test::ScriptedGamepad>();
        reader->events = {platform::PadEvent::connected()};
        if (stick) reader->events.push_back(platform::PadEvent::axis_changed(platform::PadAxis::LeftY, 1.0f));
        k.app.gamepad = GamepadInput::create(std::move(reader), load_action_elf_tables(iso_));
        EXPECT_TRUE(k.app.gamepad);
        if (w) k.hold(platform::Key::KeyW);
        k.app.recorder = Replay{};
        Walked out;
        out.start = k.sim().local_slot.body->position;
        for (int f = 0; f < TICKS; ++f) k.frame(1.0f / 60.0f);
        out.end = k.sim().local_slot.body->position;
        out.inputs = k.app.recorder->header.ticks;
        EXPECT_EQ(out.inputs.size(), static_cast<std::size_t>(TICKS));
        return out;
    }

    test::TempDir dir_;
    std::filesystem::path iso_;
};

TEST_F(GamepadWalk, TheStickForwardWalksAsWDoes) {
    const Walked key = walk(true, false);
    const Walked pad = walk(false, true);
    EXPECT_NE(key.end, key.start);
    EXPECT_EQ(pad.start, key.start);
    EXPECT_EQ(pad.end, key.end);  // to the bit
    ASSERT_FALSE(pad.inputs.empty());
    EXPECT_EQ(pad.inputs.front().forward, 1.0f);
    EXPECT_EQ(pad.inputs.front(), key.inputs.front());

    const Walked both = walk(true, true);
    ASSERT_FALSE(both.inputs.empty());
    for (const ReplayTick& r : both.inputs) ASSERT_EQ(r.forward, 1.0f);
    EXPECT_EQ(both.end, key.end);
}

TEST_F(GamepadWalk, NoPadConnectedLeavesTheKeyboardsInput) {
    test::AppKit k(std::nullopt);
    auto reader = std::make_unique<test::ScriptedGamepad>();
    test::ScriptedGamepad& pad = *reader;
    k.app.gamepad = GamepadInput::create(std::move(reader), load_action_elf_tables(iso_));
    ASSERT_TRUE(k.app.gamepad);
    k.hold(platform::Key::KeyA);
    pad.events = {platform::PadEvent::axis_changed(platform::PadAxis::LeftY, 1.0f)};
    const ReplayRecord without = assemble_tick_input(k.app);
    EXPECT_EQ(without.input.analog[0], 0.0f);
    EXPECT_EQ(without.input.analog[1], 1.0f);
    pad.events = {platform::PadEvent::connected()};
    const ReplayRecord with = assemble_tick_input(k.app);
    EXPECT_EQ(with.input.analog[0], 1.0f);
    EXPECT_EQ(with.input.analog[1], 1.0f);
}

}  // namespace gamepad_walk_test
}  // namespace gw::app
