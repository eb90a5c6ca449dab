// Six hundred ticks of the player's tick through its entry with weapon
// requests at irregular intervals: holsters, draws, draws played back,
// variant swaps, gadgets, scripts the table lacks, reloads that hold a
// request back and pick-ups that ask for a weapon, with the trigger pressed
// and released on its own rhythm and some rounds in the lists. The state is
// hashed every tick; the result is frozen and must agree in every build.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/state_hash.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

namespace arms = test::arms;

constexpr std::array<std::uint8_t, 12> CHOICES = {arms::PISTOL,     arms::RIFLE,    arms::DRAW_ONLY, arms::BARE,
                                                  arms::SMG,        arms::SMG_SWAP, arms::SMG_PLAIN, arms::SMG_OTHER,
                                                  arms::UNSCRIPTED, arms::HAND,     arms::GADGET,    arms::GADGET_85};

struct SwitchRun {
    std::uint64_t hash = 0;
    std::uint32_t switches = 0;  // ticks on which a switch state was entered from idle
    std::uint32_t retargets = 0;
    std::uint32_t sounds = 0;
};

SwitchRun run_600_requests() {
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    objects::Inventory& inv = sim->drones.inventory;
    for (std::size_t w = 0; w < inv.loaded.size(); ++w) inv.loaded[w] = static_cast<std::int16_t>(w * 3 % 17);
    for (std::size_t k = 0; k < inv.rounds.size(); ++k) inv.rounds[k] = static_cast<std::int16_t>(50 - 9 * k);
    sim->local_slot.notice = 2;

    std::uint32_t seed = 0x2468ACE1u;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    std::uint32_t next_request = 5, reload_end = 0;
    SwitchRun r;
    StateHash h;
    std::uint8_t state_before = 0;
    for (std::uint32_t t = 0; t < 600; ++t) {
        if (t == next_request) {
            const std::uint32_t roll = next();
            const std::uint8_t w = CHOICES[roll % CHOICES.size()];
            if (roll % 11 == 0 && sim->player.weapon.switch_state == 0) {
                sim->player.weapon.gun_phase = 6;  // a reload holds the request back
                sim->player.weapon.reload_timer = 9;
                reload_end = t + 9;
                sim->player.weapon.requested = w;
            } else if (roll % 7 == 0) {
                sim->drones.weapon_switch_request = {1, w};
            } else {
                sim->player.weapon.requested = w;
            }
            next_request = t + 2 + next() % 12;
        }
        if (t == reload_end) sim->player.weapon.gun_phase = 0;
        sim->drones.frame_counter = t;
        sim->drones.sound_events.requests.clear();
        sim->drones.sound_events.voices.clear();
        PlayerSim parts = sim::player_sim(*sim);
        Vec3 view{0.0f, 0.0f, 1.0f};
        const std::uint8_t trigger = (t / 5) % 3 == 0 ? 1 : 0;
        player_tick_entry(parts, local_slot_points(sim->local_slot).eye, view, 0, trigger);
        test::hash_player(h, *sim);
        const std::uint8_t state = sim->player.weapon.switch_state;
        if (state_before == 0 && state != 0) ++r.switches;
        if (state == 2 && state_before != 2) ++r.retargets;
        r.sounds += static_cast<std::uint32_t>(sim->drones.sound_events.requests.size());
        state_before = state;
    }
    r.hash = h.value();
    return r;
}

TEST(PlayerTickGolden, SixHundredTicksOfRequests) {
    const SwitchRun a = run_600_requests();
    const SwitchRun b = run_600_requests();
    EXPECT_EQ(a.hash, b.hash);
    // The run reaches what it is for.
    EXPECT_EQ(a.switches, 43u);
    EXPECT_EQ(a.retargets, 8u);
    EXPECT_EQ(a.sounds, 84u);
    EXPECT_EQ(a.hash, 7072885019723583257u) << a.switches << " " << a.retargets << " " << a.sounds;
}

}  // namespace
}  // namespace gw::player
