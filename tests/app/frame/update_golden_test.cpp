// Ten seconds of play through the frame update, frozen: scripted keys and
// mouse on the regression kit's mission level, 600 frames of a sixtieth of a
// second, each running one tick. The hash covers the simulation as the
// scene build's golden does, the seven component hashes that peers compare
// and the local player's body; the same value in every build.
#include <gtest/gtest.h>

#include <cstdint>

#include <fmt/format.h>

#include "app/frame/update.hpp"
#include "core/state_hash.hpp"
#include "game/sim/component_hashes.hpp"
#include "support/app/app_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace update_golden_test {

constexpr int GOLDEN_FRAMES = 600;
constexpr std::uint64_t UPDATE_STEPPED = 0xa5f30249ee287d6d;

using platform::Key;

// The keys and the mouse of frame f: walking and strafing in spells, a jump
// and a crouch now and then, the look sweeping, the trigger and the use key
// on their own periods.
void script(AppKit& k, int f) {
    if (f % 200 == 0) k.hold(Key::KeyW);
    if (f % 200 == 150) k.release(Key::KeyW);
    if (f % 160 == 40) k.hold(Key::KeyA);
    if (f % 160 == 100) k.release(Key::KeyA);
    if (f % 120 == 60) k.press(Key::Space);
    if (f % 120 == 61) k.release(Key::Space);
    if (f % 90 == 30) k.press(Key::KeyC);
    if (f % 90 == 45) k.release(Key::KeyC);
    if (f % 97 == 0) k.app.input.pressed_keys.insert(Key::KeyE);
    k.move_mouse(static_cast<float>(f % 30 - 15) / 400.0f, static_cast<float>(f % 50 - 25) / 1000.0f);
    k.buttons(f % 70 < 8, f % 140 >= 120);
    if (f % 150 == 75) k.app.input.weapon_step = 1;
}

std::uint64_t played_hash() {
    AppKit k;
    const Vec3 start = k.sim().local_slot.body->position;
    for (int f = 0; f < GOLDEN_FRAMES; ++f) {
        script(k, f);
        k.frame(1.0f / 60.0f);
    }
    const sim::Sim& sim = k.sim();
    EXPECT_EQ(sim.drones.frame, static_cast<std::uint32_t>(GOLDEN_FRAMES));
    EXPECT_NE(sim.local_slot.body->position, start);  // the keys moved the player
    StateHash h;
    hash_sim(h, sim);
    h.add(sim::net_component_hashes(sim, 0).combined());
    h.add(sim.player.player_alive).add(sim.player.idle_ticks);
    if (sim.local_slot.body) h.add(sim.local_slot.body->position).add(sim.local_slot.body->heading);
    return h.value();
}

TEST(FrameUpdateGolden, TenSecondsOfScriptedKeysThroughTheUpdate) {
    const std::uint64_t value = played_hash();
    EXPECT_EQ(played_hash(), value);
    EXPECT_EQ(value, UPDATE_STEPPED) << "played hash " << fmt::format("{:#018x}", value);
}

}  // namespace update_golden_test
}  // namespace gw::test
