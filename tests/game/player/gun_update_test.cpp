// The gun's step of the player tick, driven through whole ticks: which gun
// script plays for which weapon and input, the idle fidget, the script's
// sound events and their bounds, the wind-up, the vetoes, the charging
// weapon, the reload by redraw, rapid fire, and the random draws it makes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/gun_update.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/weapon_switch.hpp"
#include "support/game/player/gun_kit.hpp"

namespace gw::player {
namespace {

namespace guns = test::guns;
using test::gun_script;
using test::GunInput;
using test::GunRole;
using test::GunTick;

GunInput idle(std::uint32_t) { return {}; }

// Pulls (fire and trigger) on the listed ticks only.
auto pulls_at(std::vector<std::uint32_t> ticks) {
    return [ticks](std::uint32_t t) {
        for (const std::uint32_t p : ticks)
            if (p == t) return test::PULL;
        return GunInput{};
    };
}

bool has_sound(const GunTick& t, std::uint32_t id) {
    for (const std::uint32_t s : t.sounds)
        if (s == id) return true;
    return false;
}

// The sound of a shot that the guard pass flies in the tick it was fired.
constexpr std::uint32_t SHOT_FLIGHT = 1042;

TEST(GunUpdate, FireEventsChooseTheScriptByTheWeaponsFlags) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::int16_t clip;
        std::uint32_t rng_b;                  // the generator's second half before the tick
        std::vector<std::uint32_t> expected;  // the script after each of two pulls, on ticks 0 and 10
    };
    const std::uint32_t f_toggle = gun_script(GunRole::Fire, guns::TOGGLE);
    const std::uint32_t a_toggle = gun_script(GunRole::Alt, guns::TOGGLE);
    const std::uint32_t f_empty = gun_script(GunRole::Fire, guns::EMPTY_ALT);
    const std::uint32_t a_empty = gun_script(GunRole::Alt, guns::EMPTY_ALT);
    const Row rows[] = {
        {"plain weapon", guns::PISTOL, 8, 1, {gun_script(GunRole::Fire, 2), gun_script(GunRole::Fire, 2)}},
        // Toggle 0 plays the alternative and becomes 1; 1 plays the fire script.
        {"alternating scripts start with the alternative", guns::TOGGLE, 8, 1, {a_toggle, f_toggle}},
        // The shot that empties the clip plays the empty alternative.
        {"the last round plays the empty script", guns::EMPTY_ALT, 2, 1, {f_empty, a_empty}},
        // 30903 x 1 = 0x78B7: 0x78B0 is not above 0x828F; 30903 x 2 = 0xF16E is.
        {"random draw below the threshold",
         guns::RANDOM,
         8,
         1,
         {gun_script(GunRole::Fire, guns::RANDOM), gun_script(GunRole::Fire, guns::RANDOM)}},
        {"random draw above the threshold",
         guns::RANDOM,
         8,
         2,
         {gun_script(GunRole::Alt, guns::RANDOM), gun_script(GunRole::Fire, guns::RANDOM)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto sim = test::gun_sim(row.weapon, row.clip, 0);
        sim->drones.rng = {0, 1, row.rng_b};
        std::vector<GunTick> t = test::drive_gun(*sim, 0, 10, pulls_at({0, 10}));
        // The guard pass of every tick draws too: the second pull draws below the threshold.
        sim->drones.rng = {0, 1, 1};
        t.push_back(test::drive_gun(*sim, 10, 1, pulls_at({0, 10}))[0]);
        EXPECT_TRUE(t[0].shot);
        EXPECT_TRUE(t[10].shot);
        EXPECT_EQ((std::vector<std::uint32_t>{t[0].script, t[10].script}), row.expected);
        EXPECT_EQ(t[0].time, 0.0f);
    }
}

TEST(GunUpdate, DrawsOnlyForTheRandomAlternativesFireEvent) {
    // An idle tick draws nothing; the random alternative's fire event draws
    // exactly once more than a plain weapon's shot.
    const auto plain = test::gun_sim(guns::PISTOL, 8, 0);
    const std::vector<GunTick> p = test::drive_gun(*plain, 0, 40, pulls_at({5, 20}));
    const auto random = test::gun_sim(guns::RANDOM, 8, 0);
    const std::vector<GunTick> t = test::drive_gun(*random, 0, 40, pulls_at({5, 20}));
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        const bool fire_tick = i == 5 || i == 20;
        if (!fire_tick) {
            EXPECT_EQ(p[i].draws, 0u);
        }
        EXPECT_EQ(t[i].draws, p[i].draws + (fire_tick ? 1u : 0u));
    }
}

TEST(GunUpdate, FireScriptsFollowUpOrKeepPlaying) {
    // The follow-up: the alternative starts where the fire script ends, the
    // weapon still counts as fired, and the idle script comes after it.
    const std::uint32_t alt = gun_script(GunRole::Alt, guns::FOLLOW);
    const auto follow = test::gun_sim(guns::FOLLOW, 8, 0);
    const std::vector<GunTick> t = test::drive_gun(*follow, 0, 12, pulls_at({0}));
    EXPECT_EQ(t[4].script, gun_script(GunRole::Fire, guns::FOLLOW));
    EXPECT_EQ(t[5].script, alt);
    EXPECT_EQ(t[5].time, 0.0f);
    EXPECT_TRUE(t[5].fired);
    EXPECT_TRUE(has_sound(t[6], 0x600 + guns::FOLLOW));
    EXPECT_EQ(t[8].script, test::idle_script(guns::FOLLOW));
    EXPECT_FALSE(t[8].fired);

    // Held fire on a weapon that keeps playing: every tick shoots, but the
    // fire script runs on to its end instead of starting again; the next shot
    // after its end starts it anew.
    const std::uint32_t f = gun_script(GunRole::Fire, guns::KEEP);
    const std::uint32_t idle_keep = test::idle_script(guns::KEEP);
    const auto keep = test::gun_sim(guns::KEEP, 30, 0);
    const std::vector<GunTick> u = test::drive_gun(*keep, 0, 8, [](std::uint32_t) { return test::PULL; });
    EXPECT_EQ(test::shot_ticks(u), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    const std::vector<std::uint32_t> scripts = {f, f, f, f, f, idle_keep, f, f};
    const std::vector<float> times = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < u.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(u[i].script, scripts[i]);
        EXPECT_EQ(u[i].time, times[i]);
        EXPECT_EQ(has_sound(u[i], 0x500 + guns::KEEP), i == 0 || i == 6);
    }
}

TEST(GunUpdate, RecoilEasesTheAimWhileShootingAndFadesAfter) {
    const auto sim = test::gun_sim(guns::PISTOL, 8, 0);
    sim->player.recoil_kick = {1.0f, 1.0f};
    // Half of the kick's target at once, then halved every tick without the trigger.
    test::drive_gun(*sim, 0, 1, pulls_at({0}));
    const std::array<float, 2> eased = sim->player.aim_offset;
    EXPECT_EQ(eased[0], -0.76966f * 0.5f);
    EXPECT_EQ(eased[1], 0.57724f * 0.5f);
    test::drive_gun(*sim, 1, 1, idle);
    EXPECT_EQ(sim->player.aim_offset[0], eased[0] * 0.5f);
    EXPECT_EQ(sim->player.aim_offset[1], eased[1] * 0.5f);

    // The shot's aim leaves the view (straight ahead) by the eased offset.
    const auto again = test::gun_sim(guns::PISTOL, 8, 0);
    again->player.recoil_kick = {1.0f, 1.0f};
    PlayerSim parts = sim::player_sim(*again);
    const SlotPoints sp = local_slot_points(again->local_slot);
    const Vec3 view{0.0f, 0.0f, 1.0f};
    Vec3 aim = view;
    again->player.shot_allowed = 1;
    player_tick(parts, sp.floor, sp.floor, sp.eye, view, aim, 1, 1, 0, 0, 0);
    const double yaw = static_cast<double>(eased[0]), pitch = static_cast<double>(eased[1]);
    EXPECT_NEAR(aim.x, std::sin(yaw) * std::cos(pitch), 1e-6);
    EXPECT_NEAR(aim.y, std::sin(pitch), 1e-6);
    EXPECT_NEAR(aim.z, std::cos(yaw) * std::cos(pitch), 1e-6);
}

TEST(GunUpdate, ReloadsPlayTheirScriptsFromTheRightFrame) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::int16_t clip;
        GunInput input;
        std::uint32_t script;
        float time;
        float rate;
    };
    const Row rows[] = {
        {"an empty clip starts the reload start script",
         guns::PISTOL,
         0,
         {},
         gun_script(GunRole::ReloadStart, 2),
         0.0f,
         1.0f},
        {"a reload asked for starts the same way",
         guns::PISTOL,
         3,
         {0, 0, 1, 0},
         gun_script(GunRole::ReloadStart, 2),
         0.0f,
         1.0f},
        // Without a start script the reload script plays at 1.35; the gun's own
        // reload of an empty-clip weapon skips its five opening frames.
        {"the gun's own reload skips the opening",
         guns::EMPTY_ALT,
         0,
         {},
         gun_script(GunRole::Reload, guns::EMPTY_ALT),
         5.0f,
         1.35f},
        {"a reload asked for plays the opening",
         guns::EMPTY_ALT,
         3,
         {0, 0, 1, 0},
         gun_script(GunRole::Reload, guns::EMPTY_ALT),
         0.0f,
         1.35f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto sim = test::gun_sim(row.weapon, row.clip, 20);
        const std::vector<GunTick> t = test::drive_gun(*sim, 0, 1, [&](std::uint32_t) { return row.input; });
        EXPECT_EQ(t[0].script, row.script);
        EXPECT_EQ(t[0].time, row.time);
        EXPECT_EQ(t[0].rate, row.rate);
        EXPECT_NE(sim->player.weapon.gun_phase, 0u);
    }
    // An automatic weapon ignores the reload input while the trigger latch holds.
    for (const std::uint8_t trigger : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(trigger);
        const auto sim = test::gun_sim(guns::RAPID, 3, 20);
        test::drive_gun(*sim, 0, 5, [&](std::uint32_t) { return GunInput{0, trigger, 1, 0}; });
        EXPECT_EQ(sim->player.trigger_latch, trigger);
        EXPECT_EQ(sim->player.weapon.clip, trigger != 0 ? 3u : 23u);
    }
}

TEST(GunUpdate, FidgetStartsOnTheTwelveHundredthIdleTick) {
    const std::uint32_t fidget = gun_script(GunRole::Fidget, guns::PISTOL);
    const auto first_fidget = [&](const std::vector<GunTick>& t) {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].script == fidget) return static_cast<std::int64_t>(i);
        return std::int64_t{-1};
    };
    const auto quiet = test::gun_sim(guns::PISTOL, 8, 0);
    const std::vector<GunTick> t = test::drive_gun(*quiet, 0, 1300, idle);
    EXPECT_EQ(first_fidget(t), 1199);  // the 1200th tick
    // It plays to its last frame, then the idle script comes back and the count starts again.
    EXPECT_EQ(t[1199 + test::FIDGET_FRAMES - 1].script, test::idle_script(guns::PISTOL));
    EXPECT_EQ(quiet->player.idle_ticks, 1300 - (1199 + test::FIDGET_FRAMES - 1) - 1);

    // Any activity starts the count again.
    const auto busy = test::gun_sim(guns::PISTOL, 8, 0);
    const std::vector<GunTick> u = test::drive_gun(*busy, 0, 2000, [](std::uint32_t n) {
        return GunInput{0, 0, 0, n == 600 ? std::uint8_t{1} : std::uint8_t{0}};
    });
    EXPECT_EQ(first_fidget(u), 1800);
}

TEST(GunUpdate, SoundEventsFireAfterTheLastTicksFrameUpToThisOne) {
    const auto sim = test::gun_sim(guns::PISTOL, 8, 0);
    SequenceTable& fire = sim->gun_scripts[gun_script(GunRole::Fire, guns::PISTOL)];
    test::sound_at(fire, 2, 0x702);
    test::sound_at(fire, 0, 0x700);
    fire.records.push_back({{3}, 1});     // too short for a sound: skipped
    fire.records.push_back({{3, 3}, 4});  // too short for a stop: skipped
    // A pull at 0, release, and a pull at 2 while the same script plays.
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 5, pulls_at({0, 2}));
    // The fire event restarts the script: everything up to frame 1 fires. The
    // guard pass then flies the shot, which sounds last.
    EXPECT_EQ(t[0].sounds, (std::vector<std::uint32_t>{0x502, 0x700, SHOT_FLIGHT}));
    // Time 1: frame 2 lies in (1, 2]; frame 1 is the lower bound and stays quiet.
    EXPECT_EQ(t[1].sounds, (std::vector<std::uint32_t>{0x702}));
    // The restart at the second pull counts from minus infinity again.
    EXPECT_EQ(t[2].sounds, (std::vector<std::uint32_t>{0x502, 0x700, SHOT_FLIGHT}));
    EXPECT_EQ(t[3].sounds, (std::vector<std::uint32_t>{0x702}));
    EXPECT_TRUE(t[4].sounds.empty());
}

TEST(GunUpdate, RemapsSoundIdsByTheWeaponInHand) {
    struct Row {
        std::uint8_t weapon;
        std::uint32_t played;
    };
    const Row rows[] = {{guns::CUE_3, 2}, {guns::CUE_4, 0x403}, {guns::CUE_5, 2}, {guns::CUE_30, 0x284}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weapon);
        const auto sim = test::gun_sim(row.weapon, 8, 0);
        const std::vector<GunTick> t = test::drive_gun(*sim, 0, 1, pulls_at({0}));
        EXPECT_EQ(t[0].sounds, (std::vector<std::uint32_t>{row.played, SHOT_FLIGHT}));
    }
}

TEST(GunUpdate, SoundsPlayLoopedByTheTableAndReachTheGuards) {
    // Entry 2 is looped; the noise of an id past the table takes the default ranges.
    std::vector<ai::SoundRow> table(3);
    table[2] = {0, 4.0f, 8.0f, 1.0f, 1, 0};
    const auto sim = test::gun_sim(guns::CUE_3, 8, 0);
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 1, pulls_at({0}), {&table, true});
    const std::string line =
        "tick 0: gun script 00400103 frame 1: sound 0x2 (remapped from 0x403 for weapon 0x3, looped true)\n";
    EXPECT_EQ(t[0].log, switch_present("GW_SOUNDLOG") ? line : "");
    EXPECT_EQ(t[0].sounds, (std::vector<std::uint32_t>{2, SHOT_FLIGHT}));

    // The tick's own guard pass takes its noises for hearing; the gun update
    // alone leaves them in the list.
    const auto other = test::gun_sim(guns::PISTOL, 8, 0);
    PlayerSim parts = sim::player_sim(*other);
    parts.sounds = &table;
    other->player.shot_allowed = fire_trigger_gate(parts, true) ? 1 : 0;
    const SlotPoints sp = local_slot_points(other->local_slot);
    const PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}, 1, 1};
    Vec3 aim = in.view;
    load_snapshot(parts);
    gun_update(parts, player_context(parts, in), in, false, aim);
    const auto heard = [](const sim::Sim& s) {
        for (const ai::Noise& n : s.drones.noises)
            if (n.sound == 0x502u) return std::optional<ai::Noise>(n);
        return std::optional<ai::Noise>();
    };
    ASSERT_TRUE(heard(*other));
    EXPECT_EQ(heard(*other)->inner, 10.0f);
    EXPECT_EQ(heard(*other)->outer, 20.0f);

    // Without a table nobody hears it.
    const auto silent = test::gun_sim(guns::PISTOL, 8, 0);
    test::drive_gun(*silent, 0, 1, pulls_at({0}));
    EXPECT_FALSE(heard(*silent));
}

TEST(GunUpdate, StopEventsStopTheirSoundAndLogIt) {
    const auto sim = test::gun_sim(guns::PISTOL, 8, 0);
    test::stop_at(sim->gun_scripts[gun_script(GunRole::Fire, guns::PISTOL)], 1, 0x777);
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 1, pulls_at({0}), {nullptr, true});
    const std::string lines =
        "tick 0: gun script 00400102 frame 1: sound 0x502 (remapped from 0x502 for weapon 0x2, looped false)\n"
        "tick 0: gun script 00400102 frame 1: stop sound 0x777\n";
    EXPECT_EQ(t[0].log, switch_present("GW_SOUNDLOG") ? lines : "");
}

TEST(GunUpdate, RapidFireNeverLetsTheClipRunDown) {
    const auto rapid = test::gun_sim(guns::RAPID, 30, 0);
    rapid->player.rapid_fire = true;
    const std::vector<GunTick> t = test::drive_gun(*rapid, 0, 60, [](std::uint32_t) { return test::PULL; });
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(t[i].shot);  // one shot a tick, whatever the record's interval
        EXPECT_EQ(t[i].clip, 29u);
    }
    // The same weapon without the switch: every third tick until the clip is empty.
    const auto plain = test::gun_sim(guns::RAPID, 30, 0);
    const std::vector<GunTick> u = test::drive_gun(*plain, 0, 120, [](std::uint32_t) { return test::PULL; });
    const std::vector<std::uint32_t> shots = test::shot_ticks(u);
    ASSERT_EQ(shots.size(), 30u);
    EXPECT_EQ(shots[1], 3u);
    EXPECT_EQ(u.back().clip, 0u);
}

TEST(GunUpdate, AThrownWeapon69StaysInHandWhileItsEntryHoldsAHundred) {
    // The shot takes the round off the working count only; the list keeps the
    // count the tick started with until the tick ends.
    constexpr std::uint8_t COUNTED = 69;
    struct Row {
        std::int16_t entry;
        bool kept;
    };
    for (const Row row : {Row{100, true}, Row{99, false}}) {
        SCOPED_TRACE(row.entry);
        test::PlayerSimBuilder b;
        b.weapons = test::gun_arsenal();
        b.scripts = test::gun_scripts();
        b.weapons.weapon(COUNTED)
            .slot(COUNTED)
            .model(0x05000045)
            .ammo_kind(test::GUN_AMMO)
            .flags_68(0x20000)
            .rounds_per_shot(1)
            .clip_size(100)
            .fire_interval(1)
            .u16(0x28, 1);
        b.start = COUNTED;
        const auto s = b.build();
        objects::Inventory& inv = s->drones.inventory;
        inv.held[COUNTED] = 1;
        inv.loaded[COUNTED] = row.entry;
        PlayerSim parts = sim::player_sim(*s);
        s->player.shot_allowed = fire_trigger_gate(parts, true) ? 1 : 0;
        const SlotPoints sp = local_slot_points(s->local_slot);
        const PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}, 1, 1};
        Vec3 aim = in.view;
        load_snapshot(parts);
        gun_update(parts, player_context(parts, in), in, false, aim);
        EXPECT_EQ(s->player.shot.weapon, COUNTED);  // the throw happened
        EXPECT_EQ(inv.held[COUNTED], row.kept ? 1 : 0);
        if (row.kept) {
            EXPECT_EQ(s->player.weapon.requested, COUNTED);
            EXPECT_EQ(s->player.weapon.clip, 99u);
            EXPECT_EQ(inv.loaded[COUNTED], 100);
        } else {
            EXPECT_EQ(inv.loaded[COUNTED], 0);
        }
    }
}

TEST(GunUpdate, BurstShotsLeaveAtTheFireInterval) {
    const auto sim = test::gun_sim(guns::BURST, 30, 0);
    // The trigger stays held; the burst ends with its third shot.
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 20, [](std::uint32_t) { return test::PULL; });
    EXPECT_EQ(test::shot_ticks(t), (std::vector<std::uint32_t>{0, 4, 8}));
    EXPECT_EQ(t.back().clip, 27u);
}

TEST(GunUpdate, WindUpStartsOnceAndWindsBackwardsOnRelease) {
    const std::uint32_t wind_up = gun_script(GunRole::WindUp, guns::WIND);
    const auto sim = test::gun_sim(guns::WIND, 30, 0);
    sim->weapons->weapons[guns::WIND][0x40] = 10;  // ten ticks between shots
    const std::vector<GunTick> t =
        test::drive_gun(*sim, 0, 20, [](std::uint32_t n) { return n < 10 ? test::PULL : GunInput{}; });
    // Started on the first tick only; the trigger gate plays it on and sets the latch.
    EXPECT_EQ(t[0].script, wind_up);
    EXPECT_EQ(t[0].phase_active, 1u);
    EXPECT_EQ(t[3].script, wind_up);
    EXPECT_EQ(t[3].time, 3.75f);
    EXPECT_EQ(t[4].latch, 1u);
    EXPECT_EQ(test::shot_ticks(t), std::vector<std::uint32_t>{4});
    // The fire script has ended when the trigger is let go: without a wind-down
    // script the wind-up plays backwards from its last frame.
    EXPECT_EQ(t[10].script, wind_up);
    EXPECT_EQ(t[10].time, 5.0f);
    EXPECT_EQ(t[10].rate, -1.25f);
    EXPECT_EQ(t[10].phase_active, 1u);
    EXPECT_FALSE(sim->player.phase_winding_up);
    EXPECT_EQ(t[13].time, 1.25f);
    EXPECT_EQ(t[14].script, test::idle_script(guns::WIND));
    EXPECT_EQ(t[14].phase_active, 0u);
}

TEST(GunUpdate, VetoesHoldTheTriggerAndFireNothing) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::uint8_t no_weapons;
        std::uint8_t notice;  // 2 lets weapons 80 and 81 fire
        bool shot;
    };
    const Row rows[] = {
        {"no weapons in this slot", guns::PISTOL, 1, 0, false},
        {"a weapon allowed without weapons", guns::NO_WEAPONS_OK, 1, 0, true},
        {"weapon 80 without permission", test::arms::GADGET, 0, 0, false},
        {"weapon 80 with permission", test::arms::GADGET, 0, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto sim = test::gun_sim(row.weapon, 8, 0);
        sim->drones.inventory.rounds[6] = 5;  // the gadget's own ammunition
        sim->local_slot.no_weapons = row.no_weapons;
        sim->local_slot.notice = row.notice;
        const std::vector<GunTick> t = test::drive_gun(*sim, 0, 1, pulls_at({0}));
        EXPECT_EQ(t[0].shot, row.shot);
        EXPECT_TRUE(sim->player.weapon.trigger_was_held);
        EXPECT_EQ(t[0].clip, row.shot ? 7u : 8u);
    }
}

TEST(GunUpdate, ChargingWeaponDrainsItsClipAndGlowsUntilTheShot) {
    const auto sim = test::gun_sim(guns::CHARGING, 20, 0);
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 10, pulls_at({0}));
    // capacity - frame x capacity / 8 for frames 1 to 7, truncated.
    const std::vector<std::uint32_t> clips = {19, 17, 15, 12, 10, 7, 5, 2, 2, 2};
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].clip, clips[i]);
    }
    EXPECT_EQ(sim->drones.inventory.loaded[guns::CHARGING], 2);
    // The delayed shot leaves when time + 1 reaches the charge frames.
    EXPECT_EQ(test::shot_ticks(t), std::vector<std::uint32_t>{7});
    const std::vector<objects::DynamicLight>& lights = sim->drones.dynamic_lights.lights;
    ASSERT_EQ(lights.size(), 7u);
    EXPECT_EQ(lights[0].radius, 5.0f);
    EXPECT_EQ(lights[0].intensity, 1.5f / 8.0f);
    EXPECT_EQ(lights[6].intensity, 7.0f * 1.5f / 8.0f);
    EXPECT_EQ(lights[0].kind, 1u);
    EXPECT_EQ(lights[0].colour, (std::array<std::uint8_t, 3>{0x00, 0xFF, 0xFF}));  // 0xFFFF00, low byte first
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(t[i].draws, 1u);
}

TEST(GunUpdate, RedrawWeaponShootsDuringTheRedrawAndReloadsByDrawing) {
    const auto sim = test::gun_sim(guns::REDRAW, 1, 3);
    const std::uint32_t alt = gun_script(GunRole::Alt, guns::REDRAW);
    const std::vector<GunTick> t = test::drive_gun(*sim, 0, 10, pulls_at({0}));
    // The fire script at 1.5, then the redraw as its follow-up.
    EXPECT_EQ(t[0].script, gun_script(GunRole::Fire, guns::REDRAW));
    EXPECT_EQ(t[0].rate, 1.5f);
    EXPECT_EQ(t[1].time, 1.5f);
    EXPECT_EQ(t[4].script, alt);
    EXPECT_EQ(t[4].time, 0.0f);
    // The delayed shot leaves with the redraw's second frame, not on the fire event.
    EXPECT_EQ(test::shot_ticks(t), std::vector<std::uint32_t>{5});
    EXPECT_TRUE(has_sound(t[5], 0x600 + guns::REDRAW));
    // At its end a round goes in and the weapon is drawn again.
    EXPECT_EQ(t[7].script, test::draw_script(guns::REDRAW));
    EXPECT_EQ(t[7].rate, 1.25f);
    EXPECT_TRUE(has_sound(t[7], 642));
    EXPECT_EQ(t[7].clip, 1u);
    EXPECT_EQ(sim->player.weapon.reserve, 2u);
    EXPECT_FALSE(t[7].fired);
}

}  // namespace
}  // namespace gw::player
