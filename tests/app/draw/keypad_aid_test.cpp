// The keypad aid through the scene's own step: the lock it picks, where it
// stands Kade, the ticks it spends, the cursor path it walks on the armed
// keypad and the digits that land in the keypad's buffer.
#include "app/draw/keypad_aid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game/sim/input_routing.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene_step.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::app {
namespace keypad_aid_test {

// Counts the scene's ticks: the sound system is handed every one.
class TickCounter : public scene::GameAudio {
public:
    explicit TickCounter(std::uint32_t& ticks) : ticks_(ticks) {}
    void step(scene::Scene&, std::span<const ai::MusicCommand>) override { ++ticks_; }

private:
    std::uint32_t& ticks_;
};

constexpr Vec3 PAD_AT{0.0f, 1.5f, 0.0f};

// A flat floor whose only keypad lock is its third lock, at `PAD_AT` facing +z.
scene::Scene keypad_scene(std::uint32_t& ticks) {
    scene::Scene s;
    s.sim.emplace();
    s.sim->world = test::flat_world();
    s.sim->local_slot.body = world::Body::spawn(*s.sim->world, {5.0f, 0.0f, 5.0f}, 0.0f);
    const objects::Lock other = test::lock_at({3.0f, 1.0f, 3.0f}, 1.0f, 1);
    objects::Lock keypad = test::lock_at(PAD_AT, 1.0f, 0);
    keypad.facing = {0.0f, 0.0f, 1.0f};
    s.sim->drones.locks.locks = {other, other, keypad};
    s.sound = std::make_unique<TickCounter>(ticks);
    return s;
}

// The use-picks the level load gives the locks: one around each lock's centre.
void give_picks(sim::Sim& sim) {
    for (const objects::Lock& l : sim.drones.locks.locks) {
        objects::UsePick pick;
        pick.centre = l.centre;
        pick.radius = l.radius;
        pick.transform = test::rotation_translation(0, 0, 0, l.centre);
        sim.drones.use_picks.watcher_picks.push_back(pick);
    }
}

// The keypad screen of the third lock up, as the use press leaves it.
void arm_pad(sim::Sim& sim) {
    objects::KeypadLock& pad = sim.drones.locks.pad;
    pad.keypad = 2;
    pad.digits.fill('*');
    pad.code_length = 4;
    pad.entry_active = 1;
    pad.state = 0;
}

std::string error_of(const std::expected<void, Error>& r) { return r ? std::string() : r.error().message(); }

TEST(KeypadAid, CountsTheKindZeroLocksAloneAndStandsKadeBeforeTheOneItPicks) {
    struct Row {
        std::uint32_t lock;
        std::string error;
        std::uint32_t ticks;
        bool placed;
    };
    // Without a use-pick for the panel the level never opens its keypad
    // screen, so the use press finds none armed.
    const std::vector<Row> rows = {
        {0, "the use press armed no keypad", 12, true},
        {1, "no such kind-0 lock", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lock);
        std::uint32_t ticks = 0;
        scene::Scene s = keypad_scene(ticks);
        EXPECT_EQ(error_of(press_keypad(s, row.lock, "1234")), row.error);
        EXPECT_EQ(ticks, row.ticks);
        const world::Body& kade = *s.sim->local_slot.body;
        if (!row.placed) {
            EXPECT_EQ(kade.position.x, 5.0f);
            continue;
        }
        // 1.2 out along the normal, facing back at the lock and looking at it.
        EXPECT_NEAR(kade.position.x, 0.0f, 1e-4f);
        EXPECT_NEAR(kade.position.z, 1.2f, 1e-4f);
        EXPECT_NEAR(std::abs(kade.heading), std::numbers::pi_v<float>, 1e-4f);
        const world::Body fresh = world::Body::spawn(*s.sim->world, {0.0f, 1.5f, 1.2f}, 0.0f);
        const float want =
            std::atan((PAD_AT.y - (fresh.position.y + 0.7f)) / 1.2f) / (std::numbers::pi_v<float> / 2.0f);
        EXPECT_NEAR(kade.pitch, want, 1e-5f);
    }
}

TEST(KeypadAid, WalksTheCursorAndPressesEachDigitOnTheArmedKeypad) {
    struct Row {
        std::string digits;
        std::string error;
        std::uint32_t ticks;  // 12 to arm; per step 2; per digit 2
        std::string entered;
        std::uint64_t cursor;
    };
    const std::vector<Row> rows = {
        {"", "", 12, "****", 0},
        {"1", "", 14, "1***", 0},    // already on its button: the press and an idle tick only
        {"0", "", 18, "0***", 9},    // right, up (the step up from 2 wraps to the 0 below)
        {"159", "", 26, "159*", 8},  // down, right; down, right
        {"12a4", "--keypad: digits only", 18, "12**", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.digits);
        std::uint32_t ticks = 0;
        scene::Scene s = keypad_scene(ticks);
        arm_pad(*s.sim);
        EXPECT_EQ(error_of(press_keypad(s, 0, row.digits)), row.error);
        EXPECT_EQ(ticks, row.ticks);
        const objects::KeypadLock& pad = s.sim->drones.locks.pad;
        EXPECT_EQ(std::string(pad.digits.begin(), pad.digits.end()), row.entered);
        EXPECT_EQ(pad.cursor, row.cursor);
    }
}

TEST(KeypadAid, ThePanelKadeStandsBeforeOpensItsKeypadThroughTheScenesStep) {
    std::uint32_t ticks = 0;
    scene::Scene s = keypad_scene(ticks);
    give_picks(*s.sim);
    EXPECT_EQ(error_of(press_keypad(s, 0, "15")), "");
    const objects::KeypadLock& pad = s.sim->drones.locks.pad;
    EXPECT_EQ(pad.keypad, 2u);
    EXPECT_EQ(pad.shown, 1);
    EXPECT_EQ(std::string(pad.digits.begin(), pad.digits.end()), "15**");
    // The other locks stay out of reach and unused; the keypad's lock is
    // still locked until its code is entered whole.
    ASSERT_EQ(s.sim->drones.panel_board.uses.size(), 3u);
    for (const ai::PanelUse& use : s.sim->drones.panel_board.uses) EXPECT_EQ(use.used, 0);
}

TEST(KeypadAid, EveryButtonReachesEveryOtherAlongTheSimulationsOwnCursorSteps) {
    for (std::uint64_t from = 0; from < 10; ++from)
        for (std::uint64_t to = 0; to < 10; ++to) {
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            const std::optional<std::vector<std::uint8_t>> path = keypad_cursor_path(from, to);
            ASSERT_TRUE(path.has_value());
            std::uint64_t at = from;
            for (const std::uint8_t direction : *path) at = sim::keypad_grid_move(at, direction);
            EXPECT_EQ(at, to);
            EXPECT_EQ(path->empty(), from == to);
        }
    // The first path found, trying up, down, left, right in turn.
    EXPECT_EQ(keypad_cursor_path(0, 4), (std::vector<std::uint8_t>{2, 8}));
    EXPECT_EQ(keypad_cursor_path(0, 9), (std::vector<std::uint8_t>{8, 1}));
    EXPECT_EQ(keypad_cursor_path(10, 0), std::nullopt);
}

}  // namespace keypad_aid_test
}  // namespace gw::app
