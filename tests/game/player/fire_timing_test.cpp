#include "game/player/fire_timing.hpp"

#include <gtest/gtest.h>

namespace gw::script {
namespace {

// The ticks at which shots leave, for a trigger that is down in [press, release).
std::vector<int> shots(WeaponState& s, const FireParams& p, int ticks, std::vector<std::pair<int, int>> down) {
    std::vector<int> out;
    for (int t = 0; t < ticks; ++t) {
        bool pressed = false;
        for (const auto& [from, to] : down) pressed = pressed || (t >= from && t < to);
        if (s.fire_tick(pressed, false, false, p)) out.push_back(t);
    }
    return out;
}

FireParams burst(std::uint32_t n, float refire) {
    FireParams p;
    p.burst = n;
    p.refire_ticks = refire;
    return p;
}

TEST(FireTiming, FiresBurstsAtTheRefireRate) {
    struct Row {
        const char* name;
        FireParams params;
        std::vector<std::pair<int, int>> down;
        std::vector<int> shots;
    };
    const Row rows[] = {
        {"held: three shots, then none", burst(3, 5), {{0, 40}}, {0, 5, 10}},
        {"released at 7", burst(3, 5), {{0, 7}}, {0, 5}},
        {"a new pull after the release", burst(3, 5), {{0, 7}, {20, 40}}, {0, 5, 20, 25, 30}},
        {"a pull before the refire ran out is lost", burst(1, 5), {{0, 1}, {2, 3}, {8, 9}}, {0, 8}},
        {"half a tick counts as one", burst(3, 0.5f), {{0, 10}}, {0, 1, 2}},
        {"refire 2.5", burst(4, 2.5f), {{0, 20}}, {0, 3, 6, 9}},
        {"burst 0 fires nothing", burst(0, 1), {{0, 10}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WeaponState s = WeaponState::make(3, 0, 0);
        EXPECT_EQ(shots(s, row.params, 40, row.down), row.shots);
    }
}

TEST(FireTiming, SpendsRoundsAndReloads) {
    FireParams p = burst(1, 1);
    p.uses_ammo = 1;
    p.per_shot = 2;
    p.clip_size = 6;
    p.auto_reload_ticks = 0;  // raised to 1
    p.manual_reload_ticks = 30;
    p.special_a = 0;
    p.special_c = 9;

    // Three single shots empty the clip; the fourth pull is refused.
    WeaponState s = WeaponState::make(7, 6, 10);
    EXPECT_EQ(shots(s, p, 12, {{0, 1}, {3, 4}, {6, 7}, {9, 10}}), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(s.clip, 0u);
    EXPECT_EQ(s.special_fired, 1);
    EXPECT_EQ(s.plain_fired, 1);
    // The trigger was down at tick 9 with an empty clip; releasing it started an automatic reload.
    EXPECT_EQ(s.busy, WeaponState::RELOAD_OWN);
    EXPECT_EQ(s.busy_ticks, 1u);
    EXPECT_EQ(s.manual_reload, 0);
    EXPECT_EQ(s.refire, 0.0f);

    // Nothing in reserve: the released trigger marks the clip empty for that tick.
    WeaponState dry = WeaponState::make(7, 1, 0);
    EXPECT_FALSE(dry.fire_tick(true, false, false, p));
    EXPECT_EQ(dry.held, 1);
    EXPECT_FALSE(dry.fire_tick(false, false, false, p));
    EXPECT_EQ(dry.empty, 1);
    EXPECT_EQ(dry.busy, 0);
    EXPECT_FALSE(dry.fire_tick(false, false, true, p));  // held off: busy is tested first
    EXPECT_EQ(dry.empty, 0);

    // An asked-for reload: its own time, or the fixed one.
    WeaponState manual = WeaponState::make(7, 2, 10);
    manual.burst_left = 2;
    manual.held = 1;
    EXPECT_FALSE(manual.fire_tick(false, true, false, p));
    EXPECT_EQ(manual.busy, WeaponState::RELOAD_OWN);
    EXPECT_EQ(manual.busy_ticks, 30u);
    EXPECT_EQ(manual.manual_reload, 1);
    EXPECT_EQ(manual.burst_left, 0);
    EXPECT_EQ(manual.held, 0);
    FireParams fixed = p;
    fixed.fixed_reload_ticks = 40;
    WeaponState timed = WeaponState::make(7, 2, 10);
    EXPECT_FALSE(timed.fire_tick(false, true, false, fixed));
    EXPECT_EQ(timed.busy, WeaponState::RELOAD_FIXED);
    EXPECT_EQ(timed.busy_ticks, 40u);
    // Not with a full clip, an empty reserve, or while busy or held off.
    for (auto [clip, reserve, busy, hold_off] : {std::tuple{6u, 10u, 0, false}, std::tuple{2u, 0u, 0, false},
                                                 std::tuple{2u, 10u, 5, false}, std::tuple{2u, 10u, 0, true}}) {
        WeaponState w = WeaponState::make(7, clip, reserve);
        w.busy = static_cast<std::uint8_t>(busy);
        EXPECT_FALSE(w.fire_tick(false, true, hold_off, p));
        EXPECT_EQ(w.manual_reload, 0) << clip << " " << reserve << " " << busy << " " << hold_off;
    }
}

TEST(FireTiming, LetsTheRefireRunDownWhileBusyButKeepsTheBurst) {
    WeaponState s = WeaponState::make(1, 0, 0);
    s.busy = WeaponState::RELOAD_OWN;
    s.refire = 3;
    s.held = 1;
    s.burst_left = 2;
    const FireParams p = burst(2, 3);
    for (float left : {2.0f, 1.0f, 0.0f}) {
        EXPECT_FALSE(s.fire_tick(true, false, false, p));
        EXPECT_EQ(s.refire, left);
        EXPECT_EQ(s.burst_left, 2);
    }
    // Blocked by the owner: the same.
    WeaponState b = WeaponState::make(1, 0, 0);
    b.blocked = 1;
    EXPECT_EQ(shots(b, p, 10, {{0, 10}}), std::vector<int>{});
    EXPECT_EQ(b.burst_left, 2);
}

TEST(FireTiming, StartsWithTheRecordsValues) {
    const WeaponState s = WeaponState::make(9, 12, 48);
    EXPECT_EQ(s.weapon_flags, std::vector<std::uint8_t>(114, 0));
    EXPECT_EQ(s.weapon, 9);
    EXPECT_EQ(s.previous_weapon, 9);
    EXPECT_EQ(s.next_weapon, 9);
    EXPECT_EQ(s.clip, 12u);
    EXPECT_EQ(s.reserve, 48u);
    EXPECT_EQ(s.refire, 0.0f);
    EXPECT_EQ(s.busy, 0);

    WeaponTable table;
    table.weapons.resize(6);
    table.weapons[2][2] = 5;  // id_hi of weapon 2: weapon 5
    table.weapons[5][146] = 0x34;
    table.weapons[5][147] = 0x12;  // two clips of 0x1234
    EXPECT_EQ(mp_start_weapon(2, &table), (StartWeapon{5, 2 * 0x1234u}));
    EXPECT_EQ(mp_start_weapon(9, &table), (StartWeapon{0, 0}));
    EXPECT_EQ(mp_start_weapon(2, nullptr), (StartWeapon{0, 0}));
    table.weapons[1][2] = 40;  // an id past the table has no rounds
    EXPECT_EQ(mp_start_weapon(1, &table), (StartWeapon{40, 0}));
}

}  // namespace
}  // namespace gw::script
