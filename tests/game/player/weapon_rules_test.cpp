/*
 * Checks the weapon rules from the record's bytes up to the choice of a weapon. GunTiming turns a
 * record and the script lengths into tick counts; WeaponState then takes one tick at a time
 * through update_fire, which shoots and starts reloads, and update_reload, which carries a started
 * reload to its end. The step tests describe a state before and the changes expected after, and
 * compare whole states so a stray write shows. The last tests ask whether a weapon has a round to
 * fire and compare the preferred choice with a plainly written scan.
 */
#include "game/player/weapon_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/exe/weapon_preference.hpp"
#include "game/player/player_state.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/player/gun_script_kit.hpp"

namespace gw::player {
namespace {

using test::WeaponRecordBuilder;
using test::WeaponTableBuilder;

// The timing of a table whose only weapon is `r`.
GunTiming timing_of(const WeaponRecordBuilder& r, std::uint8_t selector, const GunScripts* scripts) {
    // The table holds a single record, so the weapon is always index 0.
    WeaponTable table;
    table.weapons.push_back(r.bytes);
    return GunTiming::from_record(table, 0, selector, scripts);
}

// Each pair gives a script id and its length in frames, the one property of a script these tests
// vary.
GunScripts scripts_of(std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> frames) {
    GunScripts s;
    for (const auto& [id, n] : frames) test::add_gun_script(s, id, n);
    return s;
}

// Every field gets a value of its own, so a read from a neighbour's bytes or from the wrong
// rounds-per-pull entry cannot pass by luck.
TEST(GunTiming, ReadsEveryFieldFromItsOwnBytes) {
    WeaponRecordBuilder r;
    r.rounds_per_pull(0, 0x1101)
        .rounds_per_pull(1, 0x1102)
        .rounds_per_pull(2, 0x1103)
        .rounds_per_pull(3, 0x1104)
        .fire_interval(0x00020003)
        .charge_frames(0x00040005)
        .ammo_kind(0x06)
        .rounds_per_shot(0x07)
        .clip_size(0x0809)
        .reload_script(0xA4)
        .reload_start_script(0xA8)
        .reload_end_script(0xAC)
        .fire_script(0x000B0B0B)
        .flags_68(0x100);
    const GunScripts scripts = scripts_of({{0xA4, 27}, {0xA8, 11}, {0xAC, 13}});
    const GunTiming t = timing_of(r, 2, &scripts);
    GunTiming want;
    want.rounds_per_pull = 0x1103;
    want.fire_interval = 0x00020003;
    want.capacity = 0x0809;
    want.rounds_per_shot = 0x07;
    // With both an opening and a loading script the time is their plain sum, 38, and the full time
    // is the same.
    want.reload_time = 11 + 27;
    want.full_reload_time = 11 + 27;
    want.start_frames = 11;
    want.reload_frames = 27;
    want.end_frames = 13;
    want.charge_frames = 0x00040005;
    want.fire_script = 0x000B0B0B;
    want.ammo_kind = 0x06;
    want.round_by_round = true;
    // The whole struct is compared, so a field not set in want has to keep its default.
    EXPECT_EQ(t, want);

    // The selector is held to 3; scripts the table lacks count 60, none count 0.
    EXPECT_EQ(timing_of(r, 200, &scripts).rounds_per_pull, 0x1104);
    // The end script id becomes 0, meaning no script, while the other two ids stay set and are
    // looked up in a null table next. That separates the 0 of no script from the 60 of a script
    // that cannot be found.
    r.reload_end_script(0).flags_68(0x1000);
    const GunTiming bare = timing_of(r, 0, nullptr);
    EXPECT_EQ(bare.rounds_per_pull, 0x1101);
    EXPECT_EQ(bare.start_frames, 60u);
    EXPECT_EQ(bare.reload_frames, 60u);
    EXPECT_EQ(bare.end_frames, 0u);
    EXPECT_FALSE(bare.round_by_round);

    // A lone loading script: a reload the gun starts itself skips the opening
    // frames, the full one counts them.
    r.reload_start_script(0);
    // The flags are still 0x1000 from above, which is what makes the gun's own reload skip 6
    // frames.
    const GunTiming lone = timing_of(r, 0, &scripts);
    EXPECT_EQ(lone.reload_time, 16u);       // ceil((27 - 6) / 1.35)
    EXPECT_EQ(lone.full_reload_time, 20u);  // ceil(27 / 1.35)
}

TEST(GunTiming, TimesAWeaponPastTheTableAsAnEmptyRecord) {
    WeaponRecordBuilder r;
    // Record 0 is filled with nonzero values, so falling back to it for an index past the end
    // would not compare equal to the default.
    r.rounds_per_pull(0, 3).fire_interval(4).clip_size(30).reload_script(0xA4).ammo_kind(1);
    WeaponTable table;
    table.weapons.push_back(r.bytes);
    for (const std::size_t past : {std::size_t{1}, std::size_t{255}}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(GunTiming::from_record(table, past, 0, nullptr), GunTiming{});
    }
}

TEST(ReloadTime, CombinesTheOpeningAndLoadingScripts) {
    constexpr std::uint32_t OPEN = 0x10, LOAD = 0x20, LOAD_27 = 0x27, SHORT = 0x30, MISSING = 0x99;
    // The id MISSING is left out on purpose, to reach the fallback of 60 ticks.
    const GunScripts scripts = scripts_of({{OPEN, 10}, {LOAD, 20}, {LOAD_27, 27}, {SHORT, 4}});
    struct Row {
        const char* name;
        std::uint32_t opening, loading, flags;
        std::uint32_t ticks;
    };
    // One missing script makes the whole answer 60, not 10 + 60. Alone, the 20 loading frames give
    // ceil(20 / 1.35) = 15, or ceil(14 / 1.35) = 11 with 0x1000; 0x200 turns off both the scaling
    // and the skip. With 27 frames the quotient is 20, and a hair above it would round up to 21.
    // Four frames less the six skipped must end at 0.
    const Row rows[] = {
        {"both", OPEN, LOAD, 0, 30},
        {"both, flags do not scale", OPEN, LOAD, 0x1000, 30},
        {"both, one missing", OPEN, MISSING, 0, 60},
        {"opening only", OPEN, 0, 0, 10},
        {"opening only, missing", MISSING, 0, 0, 60},
        {"loading only, scaled by 1.35", 0, LOAD, 0, 15},
        {"loading only, opening frames skipped", 0, LOAD, 0x1000, 11},
        {"loading only, unscaled", 0, LOAD, 0x200 | 0x1000, 20},
        {"loading only, an exact single-precision quotient", 0, LOAD_27, 0, 20},
        {"loading only, shorter than the skipped frames", 0, SHORT, 0x1000, 0},
        {"loading only, missing", 0, MISSING, 0x1000, 60},
        {"neither", 0, 0, 0x1000, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(reload_time(r.opening, r.loading, r.flags, &scripts), r.ticks);
    }
    EXPECT_EQ(reload_time(0, LOAD, 0, nullptr), 60u);
}

// A weapon using ammunition kind 1: capacity 6, one round per shot, three
// shots per pull, a shot every 4 ticks, no reload start script.
GunTiming rifle() {
    // The four reload lengths differ so that the timer tells which was used: 7 for a reload the
    // gun starts itself, 11 for one asked for, 9 for the next run of the loading script and 5 for
    // the end script. start_frames stays at its default, so reloads begin in phase 6, without an
    // opening.
    GunTiming t;
    t.rounds_per_pull = 3;
    t.fire_interval = 4;
    t.capacity = 6;
    t.rounds_per_shot = 1;
    t.reload_time = 7;
    t.full_reload_time = 11;
    t.reload_frames = 9;
    t.end_frames = 5;
    t.fire_script = 0x500;
    t.ammo_kind = 1;
    return t;
}

WeaponState loaded(std::uint32_t clip, std::uint32_t reserve) { return WeaponState::start(4, clip, reserve); }

// Each row is one call of update_fire on a state of its own; the rows do not feed each other.
TEST(UpdateFire, StepsPullsShotsAndReloadStarts) {
    struct Row {
        const char* name;
        WeaponState before;
        bool attack, reload, playing;
        GunTiming timing;
        bool shot;
        WeaponState after;
    };
    std::vector<Row> rows;
    // The expected state is a copy of the one before with only the named changes applied, so
    // whatever a row does not mention is asserted to stay. The state is taken by value, which lets
    // s be altered for the next row.
    const auto row = [&](const char* name, WeaponState before, bool attack, bool reload, bool playing, GunTiming t,
                         bool shot, auto change) {
        WeaponState after = before;
        change(after);
        rows.push_back({name, before, attack, reload, playing, t, shot, after});
    };
    const GunTiming t = rifle();
    WeaponState s = loaded(5, 10);

    // The pull queues three rounds and one leaves in the same tick, so the clip goes from 5 to 4,
    // two wait and the cooldown is the interval of 4.
    row("a new pull queues its rounds and fires at once", s, true, false, false, t, true, [](WeaponState& w) {
        w.clip = 4;
        w.queued_shots = 2;
        w.cooldown = 4.0f;
        w.trigger_was_held = true;
        w.fired = true;
        w.shot_released = true;
    });
    s.out_of_ammo = true;
    row("the empty mark is cleared first", s, false, false, false, t, false,
        [](WeaponState& w) { w.out_of_ammo = false; });
    s = loaded(5, 10);
    s.trigger_was_held = true;
    // With the trigger already marked as held, the attack input is no new pull and nothing is
    // queued.
    row("a held trigger pulls no more", s, true, false, false, t, false, [](WeaponState&) {});
    s = loaded(5, 10);
    s.cooldown = 2.0f;
    s.queued_shots = 1;
    // The queue stays at 1, so the pull adds nothing, yet the trigger is marked as held. That pull
    // is lost: it does not start once the cooldown is over.
    row("no new pull while cooling down", s, true, false, false, t, false, [](WeaponState& w) {
        w.cooldown = 1.0f;
        w.trigger_was_held = true;
    });
    s.cooldown = 1.0f;
    s.queued_shots = 0;
    s.trigger_was_held = true;
    row("a spent queue fires nothing", s, true, false, false, t, false, [](WeaponState& w) { w.cooldown = 0.0f; });
    s = loaded(5, 10);
    s.fire_blocked = true;
    // All three rounds stay queued and the clip is untouched, so the burst is kept for when the
    // block ends.
    row("a blocked shot waits with its queue", s, true, false, false, t, false, [](WeaponState& w) {
        w.queued_shots = 3;
        w.cooldown = 0.0f;
        w.trigger_was_held = true;
    });
    s = loaded(5, 10);
    s.gun_phase = 7;
    // Phase 7 is the end script of a reload; a pull made then is queued but not fired.
    row("no shot while a reload runs", s, true, false, false, t, false, [](WeaponState& w) {
        w.queued_shots = 3;
        w.cooldown = 0.0f;
        w.trigger_was_held = true;
    });
    s = loaded(0, 10);
    s.queued_shots = 2;
    s.cooldown = 3.0f;
    // The queue of 2 and the cooldown of 3 stay as they were: on an empty clip the step ends
    // before either is touched.
    row("an empty clip latches the trigger and ends", s, true, false, false, t, false,
        [](WeaponState& w) { w.trigger_was_held = true; });
    s.trigger_was_held = true;
    // Letting go is what starts the reload. It uses reload_time, 7, and leaves manual_reload
    // false.
    row("released on an empty clip: the gun reloads itself", s, false, false, false, t, false, [](WeaponState& w) {
        w.trigger_was_held = false;
        w.queued_shots = 0;
        w.cooldown = 0.0f;
        w.gun_phase = 6;
        w.reload_timer = 7;
    });
    // Release still clears the queue and the trigger mark, but the reload does not start and the
    // cooldown keeps its 3.
    row("released on an empty clip while the script plays", s, false, false, true, t, false, [](WeaponState& w) {
        w.trigger_was_held = false;
        w.queued_shots = 0;
    });
    s = loaded(0, 0);
    // With nothing to load, the release sets the empty mark instead of starting a reload.
    row("released on an empty clip with no reserve", s, false, false, false, t, false,
        [](WeaponState& w) { w.out_of_ammo = true; });
    s = loaded(3, 10);
    s.queued_shots = 2;
    s.trigger_was_held = true;
    // A reload asked for takes full_reload_time, 11, and leaves the queue and the trigger mark
    // alone, unlike a plain release.
    row("a reload asked for starts in full", s, false, true, false, t, false, [](WeaponState& w) {
        w.gun_phase = 6;
        w.manual_reload = true;
        w.reload_timer = 11;
    });
    GunTiming opening = t;
    opening.start_frames = 4;
    // With opening frames the reload starts in phase 5 and the timer holds the opening's length
    // only; update_reload sets the loading time later.
    row("a reload asked for opens first", s, false, true, false, opening, false, [](WeaponState& w) {
        w.gun_phase = 5;
        w.manual_reload = true;
        w.reload_timer = 4;
    });
    // The refused request falls through to the ordinary release, which clears the queue and the
    // trigger mark.
    row("no reload while the script plays", s, false, true, true, t, false, [](WeaponState& w) {
        w.queued_shots = 0;
        w.trigger_was_held = false;
    });
    // A clip of 6 equals the capacity, so there is no room for a round.
    row("no reload of a full clip", loaded(6, 10), false, true, false, t, false, [](WeaponState&) {});
    row("no reload without a reserve", loaded(3, 0), false, true, false, t, false, [](WeaponState&) {});
    GunTiming quick = t;
    quick.reload_time = 0;
    quick.full_reload_time = 0;
    // A computed time of 0 is raised to 1.
    row("a reload lasts at least a tick", s, false, true, false, quick, false, [](WeaponState& w) {
        w.gun_phase = 6;
        w.manual_reload = true;
        w.reload_timer = 1;
    });
    GunTiming charged = t;
    charged.charge_frames = 8;
    charged.fire_script = 0;
    // The charge alone is enough to set fired, even with no fire script, but shot_released stays
    // false although the call reports a shot.
    row("a charged shot is fired but not released", loaded(5, 10), true, false, false, charged, true,
        [](WeaponState& w) {
            w.clip = 4;
            w.queued_shots = 2;
            w.cooldown = 4.0f;
            w.trigger_was_held = true;
            w.fired = true;
        });
    GunTiming plain = t;
    plain.fire_script = 0;
    // The opposite case: the shot is released at once and fired stays false.
    row("without a fire script or charge nothing plays", loaded(5, 10), true, false, false, plain, true,
        [](WeaponState& w) {
            w.clip = 4;
            w.queued_shots = 2;
            w.cooldown = 4.0f;
            w.trigger_was_held = true;
            w.shot_released = true;
        });
    GunTiming free = t;
    free.ammo_kind = 0;
    // Ammunition kind 0 takes nothing from the clip, so it stays at 0 and an empty clip does not
    // stop the shot.
    row("a weapon without ammunition fires from an empty clip", loaded(0, 0), true, false, false, free, true,
        [](WeaponState& w) {
            w.queued_shots = 2;
            w.cooldown = 4.0f;
            w.trigger_was_held = true;
            w.fired = true;
            w.shot_released = true;
        });
    row("a weapon without ammunition reloads on request", loaded(0, 3), false, true, false, free, false,
        [](WeaponState& w) {
            w.gun_phase = 6;
            w.manual_reload = true;
            w.reload_timer = 11;
        });
    GunTiming zero_per_shot = t;
    zero_per_shot.rounds_per_shot = 0;
    // Taking 0 rounds would leave the clip at 1; the expected 0 shows that one round was taken.
    row("no rounds per shot counts as one", loaded(1, 0), true, false, false, zero_per_shot, true, [](WeaponState& w) {
        w.clip = 0;
        w.queued_shots = 2;
        w.cooldown = 4.0f;
        w.trigger_was_held = true;
        w.fired = true;
        w.shot_released = true;
    });

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WeaponState w = r.before;
        EXPECT_EQ(w.update_fire(r.attack, r.reload, r.playing, r.timing), r.shot);
        // The fields are compared one by one first, so that a failure names the field; the last
        // comparison covers the rest.
        EXPECT_EQ(w.clip, r.after.clip);
        EXPECT_EQ(w.reserve, r.after.reserve);
        EXPECT_EQ(w.cooldown, r.after.cooldown);
        EXPECT_EQ(w.queued_shots, r.after.queued_shots);
        EXPECT_EQ(w.reload_timer, r.after.reload_timer);
        EXPECT_EQ(w.gun_phase, r.after.gun_phase);
        EXPECT_EQ(w.trigger_was_held, r.after.trigger_was_held);
        EXPECT_EQ(w.fired, r.after.fired);
        EXPECT_EQ(w.shot_released, r.after.shot_released);
        EXPECT_EQ(w.manual_reload, r.after.manual_reload);
        EXPECT_EQ(w.out_of_ammo, r.after.out_of_ammo);
        EXPECT_EQ(w, r.after);  // nothing else moved
    }
}

// Holds the trigger from tick 0 up to release_at, or throughout when that is negative, and lists
// the ticks that fired. The state is passed by reference, so calls in a row continue the same gun.
std::vector<int> shot_ticks(WeaponState& w, const GunTiming& t, int ticks, int release_at = -1) {
    std::vector<int> out;
    for (int tick = 0; tick < ticks; ++tick)
        if (w.update_fire(release_at < 0 || tick < release_at, false, false, t)) out.push_back(tick);
    return out;
}

TEST(UpdateFire, SpacesABurstByTheRecordsIntervalInTicks) {
    // The interval is the record's u32 at 0x40 counted in ticks.
    WeaponRecordBuilder r;
    r.rounds_per_pull(0, 3).fire_interval(4).ammo_kind(1).rounds_per_shot(1).clip_size(30);
    const GunTiming t = timing_of(r, 0, nullptr);
    WeaponState w = loaded(30, 0);
    // Three rounds leave 4 ticks apart, and the trigger held for the remaining ticks starts no
    // second burst.
    EXPECT_EQ(shot_ticks(w, t, 14), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(w.clip, 27u);

    // Released, the queue empties. A pull while the gun cools down is lost
    // until the trigger is let go; the next pull after that fires at once.
    WeaponState cut = loaded(30, 0);
    // The release at tick 2 drops the two queued rounds while the gun is still cooling. The second
    // call pulls too early and stays latched, the third lets go after its first tick, and the
    // fourth is a new pull.
    EXPECT_EQ(shot_ticks(cut, t, 3, 2), (std::vector<int>{0}));
    EXPECT_EQ(shot_ticks(cut, t, 6), (std::vector<int>{}));
    EXPECT_EQ(shot_ticks(cut, t, 6, 1), (std::vector<int>{}));
    EXPECT_EQ(shot_ticks(cut, t, 5), (std::vector<int>{0, 4}));

    // An interval below one tick still waits a tick.
    r.fire_interval(0);
    WeaponState fast = loaded(30, 0);
    // The shots come on ticks 0, 1 and 2, never two in the same tick.
    EXPECT_EQ(shot_ticks(fast, timing_of(r, 0, nullptr), 6), (std::vector<int>{0, 1, 2}));
}

// Each row is one call of update_reload. Phase 5 is the opening, 6 the loading, 7 the end script
// and 0 idle.
TEST(UpdateReload, MovesTheStateThroughTheReloadPhases) {
    struct Row {
        const char* name;
        WeaponState before;
        bool fire;
        bool round_by_round;
        WeaponState after;
    };
    std::vector<Row> rows;
    const auto row = [&](const char* name, WeaponState before, bool fire, bool one, auto change) {
        WeaponState after = before;
        change(after);
        rows.push_back({name, before, fire, one, after});
    };
    WeaponState s = loaded(2, 10);
    s.reload_round_done = true;
    s.queued_shots = 2;
    // The queue of 2 must survive: only a reload that ends clears it, not an idle tick.
    row("idle: only the round mark clears", s, false, false, [](WeaponState& w) { w.reload_round_done = false; });
    s = loaded(2, 10);
    s.gun_phase = 5;
    s.reload_timer = 3;
    row("a running timer counts down", s, false, false, [](WeaponState& w) { w.reload_timer = 2; });
    s.reload_timer = 1;
    // The timer runs out on this tick and the loading phase takes reload_frames, 9, without a tick
    // in between.
    row("the opening ends into the loading script", s, false, false, [](WeaponState& w) {
        w.gun_phase = 6;
        w.reload_timer = 9;
    });
    s = loaded(2, 10);
    s.gun_phase = 6;
    s.queued_shots = 2;
    s.trigger_was_held = true;
    // The clip needs 6 - 2 = 4 rounds, so the reserve falls from 10 to 6. Clearing the queue and
    // the trigger mark lets a trigger still held count as a new pull.
    row("a whole clip loads and the gun goes idle", s, false, false, [](WeaponState& w) {
        w.clip = 6;
        w.reserve = 6;
        w.gun_phase = 0;
        w.queued_shots = 0;
        w.trigger_was_held = false;
    });
    // One round moves, the phase stays 6 and the timer starts over at 9; the queue and the trigger
    // mark stay until the reload ends.
    row("one round loads and the next follows", s, false, true, [](WeaponState& w) {
        w.clip = 3;
        w.reserve = 9;
        w.reload_timer = 9;
        w.reload_round_done = true;
    });
    // The round due on this tick is still loaded before the gun goes to the end script, here 5
    // ticks. The round mark is not set in this case.
    row("the trigger stops a round-by-round reload", s, true, true, [](WeaponState& w) {
        w.clip = 3;
        w.reserve = 9;
        w.gun_phase = 7;
        w.reload_timer = 5;
    });
    // Nothing more is loaded in phase 7; the same two fields are cleared as at the end of a
    // whole-clip reload.
    s.gun_phase = 7;
    row("the end script ends the reload", s, false, false, [](WeaponState& w) {
        w.gun_phase = 0;
        w.queued_shots = 0;
        w.trigger_was_held = false;
    });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunTiming t = rifle();
        t.round_by_round = r.round_by_round;
        WeaponState w = r.before;
        w.update_reload(r.fire, t);
        EXPECT_EQ(w, r.after);
    }
}

TEST(UpdateReload, WaitsTheFullTimeForAManualReloadAndTheShortOneForItsOwn) {
    // Loading script of 20 frames skipping its 6 opening frames when the gun
    // reloads itself: ceil(14 / 1.35) = 11 ticks, against ceil(20 / 1.35) = 15.
    WeaponRecordBuilder r;
    r.rounds_per_pull(0, 1).fire_interval(1).ammo_kind(1).rounds_per_shot(1).clip_size(6).reload_script(0x20).flags_68(
        0x1000);
    const GunScripts scripts = scripts_of({{0x20, 20}});
    const GunTiming t = timing_of(r, 0, &scripts);
    // One tick of update_fire starts the reload: asked for when manual is true, otherwise by the
    // released trigger on an empty clip. The state comes in by value, so the caller's copy is not
    // changed.
    const auto ticks_to_load = [&](WeaponState w, bool manual) {
        w.update_fire(false, manual, false, t);
        EXPECT_EQ(w.manual_reload, manual);
        int ticks = 0;
        // The limit of 100 ticks makes a reload that never ends fail the test instead of hanging
        // it.
        while (w.gun_phase != 0 && ticks < 100) {
            w.update_reload(false, t);
            ++ticks;
        }
        EXPECT_EQ(w.clip, 6u);
        return ticks;
    };
    EXPECT_EQ(ticks_to_load(loaded(2, 10), true), 15);
    EXPECT_EQ(ticks_to_load(loaded(0, 10), false), 11);
}

// Weapons: 2 (kind 1), 3 (no ammunition), 10 with variants 11 (same kind)
// and 12 (kind 2), 28 (kind 3) and 69 (kind 4), both setting off their shots in flight.
WeaponTable round_table() {
    // The table has 72 entries so that weapon 69 has a record of its own. A variant names its base
    // weapon through slot, as 11 and 12 do with 10.
    WeaponTableBuilder b(72);
    b.weapon(2).slot(2).ammo_kind(1);
    b.weapon(3).slot(3);
    b.weapon(10).slot(10).ammo_kind(1);
    b.weapon(11).slot(10).ammo_kind(1).variant(1);
    b.weapon(12).slot(10).ammo_kind(2).variant(2);
    b.weapon(28).slot(28).ammo_kind(3).flags_68(0x20000);
    b.weapon(69).slot(69).ammo_kind(4).flags_68(0x20000);
    return b.build();
}

TEST(GunRoundForView, AnswersFromReserveClipsAndShotsInFlight) {
    const WeaponTable table = round_table();
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::vector<std::int16_t> reserve;
        std::vector<std::int16_t> clips;
        std::vector<std::uint16_t> live;
        bool round;
    };
    std::vector<std::int16_t> clips(72, 0);
    // Gives a list of 72 empty clips with only the named ones filled, so one clip alone decides a
    // row.
    const auto with = [&](std::initializer_list<std::pair<std::size_t, std::int16_t>> set) {
        std::vector<std::int16_t> c = clips;
        for (const auto& [i, v] : set) c[i] = v;
        return c;
    };
    const std::vector<std::int16_t> none(5, 0);
    // Weapon 11 shares the kind of 10 and so reads clip 10, while 12 has another kind and reads
    // its own. Weapon 69 needs at least 100 in its clip and gets nothing from the reserve; a list
    // of 69 clips ends at index 68 and counts as none. A shot in flight helps only weapons with
    // flag 0x20000.
    const Row rows[] = {
        {"reserve of its kind", 2, {0, 5, 0, 0, 0}, clips, {}, true},
        {"a round in its clip", 2, none, with({{2, 1}}), {}, true},
        {"a negative clip counts", 2, none, with({{2, -1}}), {}, true},
        {"nothing", 2, none, clips, {}, false},
        {"no ammunition kind", 3, none, clips, {}, true},
        {"past the clip list, with a kind", 2, none, {0, 0}, {}, false},
        {"past the clip list, no kind", 3, none, {0, 0}, {}, true},
        {"a variant reads its group's clip", 11, none, with({{10, 4}}), {}, true},
        {"not its own", 11, none, with({{11, 4}}), {}, false},
        {"a variant of another kind reads its own", 12, none, with({{10, 4}}), {}, false},
        {"its own clip", 12, none, with({{12, 4}}), {}, true},
        {"69 with 100 stored", 69, none, with({{69, 100}}), {}, true},
        {"69 with 99 stored", 69, none, with({{69, 99}}), {}, false},
        {"69 ignores its reserve", 69, {0, 0, 0, 0, 50}, with({{69, 50}}), {}, false},
        {"69 with a short clip list", 69, none, std::vector<std::int16_t>(69, 100), {}, false},
        {"a shot of its group in flight", 28, none, clips, {5, 28}, true},
        {"no shot of its group in flight", 28, none, clips, {5, 27}, false},
        {"69 with its shot in flight", 69, none, with({{69, 50}}), {69}, true},
        {"a shot in flight, but the weapon does not set it off", 2, none, clips, {2}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(gun_round_for_view({r.reserve, r.clips, table, r.live}, r.weapon), r.round);
    }
}

// A small generator for the scan below; the same numbers on every run.
struct Lcg {
    std::uint32_t s = 12345;
    std::uint32_t next(std::uint32_t below) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so 8 are dropped. The bound must not be
        // 0.
        return (s >> 8) % below;
    }
};

// The choice, read plainly: every weapon with a round, then the first entry
// whose candidate is among them.
WeaponChoice scan(const WeaponState& state, std::span<const std::uint8_t> held, std::span<const std::int16_t> clips,
                  std::span<const std::int16_t> reserve, const WeaponTable& table) {
    // Covers every value a byte can hold, so the candidate below is always a valid index.
    std::vector<bool> round(256, false);
    for (std::size_t w = 0; w < 256; ++w) {
        const std::uint8_t kind = table.ammo_type(w);
        // Weapon 69 goes by its clip alone, so it is settled before the common rule could count
        // its reserve.
        if (w == 69) {
            round[w] = clips.size() >= 70 && clips[69] >= 100;
            continue;
        }
        // A variant looks at its base's clip only if both use the same kind; otherwise it looks at
        // its own.
        const std::size_t base = table.id_hi(w);
        const std::size_t key = base != w && table.ammo_type(base) == kind ? base : w;
        round[w] =
            (kind < reserve.size() && reserve[kind] != 0) || kind == 0 || (key < clips.size() && clips[key] != 0);
    }
    // The last candidate tried is returned even when nothing fits, and the comparison with
    // gun_check_clip includes it.
    std::uint8_t last = 0;
    for (const std::uint16_t entry : WEAPON_PREFERENCE) {
        const std::size_t group = table.id_hi(entry);
        const std::size_t variant = group < state.variant_choice.size() ? state.variant_choice[group] : 0;
        // Group 26 ignores the chosen variant; any other group adds it to the base id.
        last = group == 26 ? 26 : static_cast<std::uint8_t>(group + variant);
        // Only the value 1 means owned, and a group past the end of the list is not owned.
        const bool owned = group < held.size() && held[group] == 1;
        if (owned && round[last]) return {true, last};
    }
    return {false, last};
}

TEST(GunCheckClip, AgreesWithAPlainScan) {
    Lcg rng;
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        WeaponTableBuilder b(72);
        for (std::size_t w = 1; w < 72; ++w) {
            // Groups of two or three weapons sharing a base, some variants of another kind.
            const std::uint32_t back = rng.next(3);
            // The step back applies only when it leaves a base of at least 1, so no weapon is
            // grouped under 0.
            const auto base = static_cast<std::uint16_t>(back < w ? w - back : w);
            // About one weapon in sixteen needs no ammunition; the others use kinds 1 to 3, which
            // the reserve of four entries covers.
            const auto kind = static_cast<std::uint8_t>(rng.next(16) == 0 ? 0 : 1 + rng.next(3));
            b.weapon(w).slot(base).ammo_kind(kind).variant(base != w ? 1 : 0);
        }
        const WeaponTable table = b.build();
        WeaponState state = WeaponState::start(2, 0, 0);
        for (std::uint8_t& v : state.variant_choice) v = static_cast<std::uint8_t>(rng.next(3));
        // About half the rounds use a list of only 20 entries, so that groups past its end are
        // tried too.
        std::vector<std::uint8_t> held(rng.next(2) == 0 ? 72 : 20);
        // Values other than 1 come out as 0, 2 or 4, which catches a test for nonzero in place of
        // one for exactly 1.
        for (std::uint8_t& h : held) h = static_cast<std::uint8_t>(rng.next(4) == 0 ? 1 : rng.next(3) * 2);
        std::vector<std::int16_t> clips(72);
        // Most clips are empty; the filled ones go up to 119, so weapon 69 can land on either side
        // of its limit of 100.
        for (std::int16_t& c : clips) c = static_cast<std::int16_t>(rng.next(8) == 0 ? rng.next(120) : 0);
        std::vector<std::int16_t> reserve(4);
        for (std::int16_t& r : reserve) r = static_cast<std::int16_t>(rng.next(12) == 0 ? 7 : 0);
        const WeaponChoice got = gun_check_clip(state, WEAPON_PREFERENCE, held, clips, reserve, table);
        EXPECT_EQ(got, scan(state, held, clips, reserve, table));
        if (got.found) ++found;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(found, 50);
    EXPECT_LT(found, 350);
}

}  // namespace
}  // namespace gw::player
