/*
 * Checks the gun queries against small hand-built levels, with most cases laid out as rows of
 * inputs and expected results. A level owns the weapon table, gun scripts, sounds, player and
 * drones, and the simulation handed to a query refers back to them, so changes made by the trigger
 * gate can be read from the level afterwards. The gate tests call it once per tick and follow the
 * latch, the wind-up phase and the gun script. The remaining tests compare returned values: the
 * fallback weapon, clip sizes, guidance, sound ids and held entries.
 */
#include "game/player/gun_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::player {
namespace {

using test::WeaponTableBuilder;

// The record stores its values before its kind, so the braces reverse the argument order. For
// kinds 1 and 4 the values start with a frame and then a sound id.
SequenceRecord step(std::uint8_t kind, std::vector<std::uint16_t> values) { return {std::move(values), kind}; }

// Files the script under its own id, replacing one already there. The frame count goes in value,
// so 5 means frames 0 to 4.
void add_script(GunScripts& s, std::uint32_t id, std::uint16_t frames, std::vector<SequenceRecord> steps = {}) {
    SequenceTable t;
    t.id = id;
    t.value = frames;
    t.records = std::move(steps);
    s[id] = std::move(t);
}

// The parts of a level the gun queries read, with the player's state.
struct GunLevel {
    WeaponTable table;
    GunScripts scripts;
    std::vector<ai::SoundRow> sounds;
    // When false, sim() passes a null sound table even though the rows in sounds are still there.
    bool sound_table = true;
    PlayerState player;
    ai::Drones drones;
    PlayerSlot slot;

    // Builds a view onto this level, not a copy of it: the level must outlive the result and stay
    // where it is. sound_table is read here, so flipping it only shows in a simulation built
    // afterwards.
    PlayerSim sim() {
        return {.player = player,
                .drones = drones,
                .slot = slot,
                .weapons = &table,
                .gun_scripts = &scripts,
                .sounds = sound_table ? &sounds : nullptr};
    }
};

constexpr std::uint32_t IDLE = 0x600, WIND_UP = 0x700;

// Weapon 40 has a firing phase: a wind-up of 5 frames (last frame 4).
GunLevel wind_up_level() {
    GunLevel g;
    WeaponTableBuilder b(48);
    b.weapon(40).slot(40).idle_script(IDLE).wind_up_script(WIND_UP);
    g.table = b.build();
    add_script(g.scripts, IDLE, 20);
    add_script(g.scripts, WIND_UP, 5);
    g.player.weapon = WeaponState::start(40, 0, 0);
    // The three parts are script, time and rate: the idle script from its start at normal speed.
    g.player.gun = {IDLE, 0.0f, 1.0f};
    return g;
}

// With no special flags on the weapon, the gate hands the trigger through and the latch mirrors
// it. One level serves all seven calls, so a latch stuck from an earlier tick would show at the
// next release.
TEST(FireTriggerGate, PassesThePlainTriggerEachTick) {
    GunLevel g;
    g.table = WeaponTableBuilder(8).build();
    g.player.weapon = WeaponState::start(2, 0, 0);
    const bool held[] = {true, true, false, true, false, false, true};
    for (const bool a : held) {
        PlayerSim sim = g.sim();
        EXPECT_EQ(fire_trigger_gate(sim, a), a);
        EXPECT_EQ(g.player.trigger_latch, a ? 1 : 0);
    }
    // Letting go clears the latch but does not count as an interrupted pull, so pull_fired stays
    // 0. The next test shows the blocks that do set it.
    EXPECT_EQ(g.player.pull_fired, 0);
}

TEST(FireTriggerGate, BlocksSwitchesReloadsAndOneShotScripts) {
    struct Row {
        const char* name;
        std::uint8_t switch_state;
        std::uint32_t flags;
        std::uint8_t gun_phase;
        bool fired;
        std::uint8_t latch;
        bool result;
        std::uint8_t latch_after;
        std::uint8_t pull_fired;
    };
    // Flag 0x40 marks an automatic weapon and 0x8000 one shot per script, which takes effect here
    // only together with 0x40. A blocked row moves the old latch into pull_fired and clears it:
    // the holster row starts with latch 1 and ends with latch 0 and pull_fired 1, while the draw
    // row starts at 0 and leaves both 0.
    const Row rows[] = {
        {"holster", 1, 0, 0, false, 1, false, 0, 1},
        {"draw", 3, 0x40, 0, false, 0, false, 0, 0},
        {"variant swap", 8, 0, 0, false, 0, true, 1, 0},
        {"variant swap of an automatic", 8, 0x40, 0, false, 1, false, 0, 1},
        {"automatic reloading", 0, 0x40, 6, false, 1, false, 0, 1},
        {"automatic ending its reload", 0, 0x40, 7, false, 0, false, 0, 0},
        {"automatic opening its reload", 0, 0x40, 5, false, 0, true, 1, 0},
        {"plain weapon reloading", 0, 0, 6, false, 0, true, 1, 0},
        {"one shot per script, fired, latch clear", 0, 0x8040, 0, true, 0, false, 0, 0},
        {"one shot per script, fired, latch set", 0, 0x8040, 0, true, 1, true, 1, 0},
        {"one shot per script, not fired", 0, 0x8040, 0, false, 0, true, 1, 0},
        {"one shot per script without automatic", 0, 0x8000, 0, true, 0, true, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunLevel g;
        WeaponTableBuilder b(8);
        b.weapon(2).slot(2).flags_68(r.flags);
        g.table = b.build();
        g.player.weapon = WeaponState::start(2, 0, 0);
        g.player.weapon.switch_state = r.switch_state;
        g.player.weapon.gun_phase = r.gun_phase;
        g.player.weapon.fired = r.fired;
        g.player.trigger_latch = r.latch;
        PlayerSim sim = g.sim();
        // The trigger is held in every row, so a false result can only come from a block.
        EXPECT_EQ(fire_trigger_gate(sim, true), r.result);
        EXPECT_EQ(g.player.trigger_latch, r.latch_after);
        EXPECT_EQ(g.player.pull_fired, r.pull_fired);
    }
}

TEST(FireTriggerGate, FiresAWindUpWeaponOnceItsWindUpHasRun) {
    GunLevel g = wind_up_level();
    g.player.phase_active = 1;
    g.player.phase_script = WIND_UP;
    g.player.phase_winding_up = true;
    g.player.gun = {WIND_UP, 0.0f, 1.25f};
    std::vector<bool> results;
    std::vector<float> times;
    // The seventh call lets go and clears the latch. The eighth pulls again but gets false,
    // because no wind-up is running any more and the gate does not start one itself.
    for (const bool a : {true, true, true, true, true, true, false, true}) {
        PlayerSim sim = g.sim();
        results.push_back(fire_trigger_gate(sim, a));
        times.push_back(g.player.gun.time);
    }
    // 1.25, 2.5, 3.75, then held at the last frame 4: latched, the phase over.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true, true, true, false, false}));
    // The rate 1.25 is an exact binary fraction, so the sums carry no rounding and can be compared
    // for equality.
    EXPECT_EQ(times, (std::vector<float>{1.25f, 2.5f, 3.75f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(g.player.phase_active, 0u);
    EXPECT_EQ(g.player.gun, (GunScriptPlayer{IDLE, 0.0f, 1.0f}));
    EXPECT_EQ(g.player.trigger_latch, 0);
}

TEST(FireTriggerGate, EndsAWindDownAtEitherEnd) {
    struct Row {
        const char* name;
        std::uint32_t script;
        float time, rate;
        std::vector<float> times;  // after each call while the phase lasts
    };
    // Backwards, 4 goes to 2.75, 1.5 and 0.25, and the next step would pass 0, which ends the
    // phase. Forwards, the step after 3.75 would pass the last frame, 4. A missing script has no
    // length, so its phase ends on the first call and no time is recorded.
    const Row rows[] = {
        {"backwards from the last frame", WIND_UP, 4.0f, -1.25f, {2.75f, 1.5f, 0.25f}},
        {"forwards to the last frame", WIND_UP, 0.0f, 1.25f, {1.25f, 2.5f, 3.75f}},
        {"a script the table lacks", 0x799, 3.0f, -1.25f, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunLevel g = wind_up_level();
        g.player.phase_active = 1;
        g.player.phase_script = r.script;
        g.player.gun = {r.script, r.time, r.rate};
        g.player.trigger_latch = 1;
        std::vector<float> times;
        // The longest row needs four calls; the limit of ten turns a phase that never ends into a
        // failure instead of a hang.
        for (int tick = 0; tick < 10 && g.player.phase_active == 1; ++tick) {
            PlayerSim sim = g.sim();
            EXPECT_TRUE(fire_trigger_gate(sim, true));  // the latch is left alone
            // The call that ends the phase is left out, since the gun is already back on the idle
            // script by then.
            if (g.player.phase_active == 1) times.push_back(g.player.gun.time);
        }
        EXPECT_EQ(times, r.times);
        EXPECT_EQ(g.player.gun, (GunScriptPlayer{IDLE, 0.0f, 1.0f}));
    }
}

// With no script to measure there is nothing to wait for, so the first call both latches and ends
// the phase. With the five-frame script the same pull passes only on the fourth call.
TEST(FireTriggerGate, LatchesAtOnceOnAWindUpTheTableLacks) {
    GunLevel g = wind_up_level();
    g.player.phase_active = 1;
    g.player.phase_script = 0x799;
    g.player.phase_winding_up = true;
    g.player.gun = {0x799, 0.0f, 1.25f};
    PlayerSim sim = g.sim();
    EXPECT_TRUE(fire_trigger_gate(sim, true));
    EXPECT_EQ(g.player.phase_active, 0u);
}

// Weapons of the fallback: 2 (kind 1); 26 with variant 27 (kind 2); 24 with
// variant 25 (kind 3); 30, which turns to its variant 31 (kinds 4 and 5);
// 28 (kind 6) sets off its shots in flight; 51 and the gadget 77.
GunLevel fallback_level() {
    GunLevel g;
    WeaponTableBuilder b(96);
    b.weapon(1).slot(1).ammo_kind(1);
    b.weapon(2).slot(2).ammo_kind(1);
    b.weapon(26).slot(26).ammo_kind(2);
    b.weapon(27).slot(26).ammo_kind(2).variant(1);
    b.weapon(24).slot(24).ammo_kind(3);
    b.weapon(25).slot(24).ammo_kind(3).variant(1);
    b.weapon(30).slot(30).ammo_kind(4).flags_68(0x10).variant(1);  // its byte 5 names the variant's offset
    b.weapon(31).slot(30).ammo_kind(5).variant(1);
    b.weapon(28).slot(28).ammo_kind(6).flags_68(0x20000);
    b.weapon(51).slot(51).ammo_kind(7);
    b.weapon(77).slot(77).ammo_kind(7);
    g.table = b.build();
    // The cases index held and loaded by weapon and rounds by ammunition kind, so the lists must
    // have their full size before a setup runs.
    g.drones.inventory = objects::Inventory::empty(96, 8);
    g.player.weapon = WeaponState::start(2, 0, 0);
    return g;
}

// Owner -1 is the player and 0 a guard. Flight 2 marks a shot that has stopped.
objects::Shot shot_of(std::uint16_t weapon, std::int64_t owner, std::uint8_t flight) {
    objects::Shot s;
    s.weapon = weapon;
    s.owner = owner;
    s.flight = flight;
    return s;
}

TEST(OutOfAmmoChoice, FallsBackOnTheFirstPreferredWeaponWithARound) {
    struct Row {
        const char* name;
        std::uint8_t current;
        void (*setup)(GunLevel&);
        WeaponChoice choice;
    };
    // The choice pairs whether a weapon with something to fire was found with the weapon to take.
    // When nothing is found the answer is still a weapon: normally 1, moved by its chosen variant,
    // so a choice of 3 gives 1 + 3 = 4.
    const Row rows[] = {
        {"51 never gives way",
         51,
         [](GunLevel& g) {
             // Weapon 26 is ready to use here, so staying on 51 is a rule and not a lack of
             // alternatives.
             g.drones.inventory.held[26] = 1;
             g.drones.inventory.loaded[26] = 5;
         },
         {false, 51}},
        {"nor does a gadget", 77, [](GunLevel& g) { g.drones.inventory.rounds[1] = 5; }, {false, 77}},
        {"group 26 is taken plain",
         2,
         [](GunLevel& g) {
             g.drones.inventory.held[26] = 1;
             g.drones.inventory.loaded[26] = 5;
             // The chosen variant would make this 26 + 1 = 27; the expected 26 shows that this
             // group ignores it.
             g.player.weapon.variant_choice[26] = 1;
         },
         {true, 26}},
        {"other groups with their chosen variant, in list order",
         2,
         [](GunLevel& g) {
             // The empty 26 is passed over, then 24 wins over 2 although 2 has more rounds, and
             // its variant choice makes it 24 + 1 = 25.
             g.drones.inventory.held[26] = 1;  // held but empty
             g.drones.inventory.held[24] = 1;
             g.drones.inventory.loaded[24] = 3;
             g.drones.inventory.held[2] = 1;
             g.drones.inventory.rounds[1] = 9;
             g.player.weapon.variant_choice[24] = 1;
         },
         {true, 25}},
        {"a weapon turning to its variant",
         30,
         [](GunLevel& g) {
             // Weapon 31 is taken on its loaded rounds without being marked held, and ahead of the
             // stocked weapon 2. In the row after this one, rounds of kind 4 do not help, because
             // 31 uses kind 5.
             g.drones.inventory.loaded[31] = 2;
             g.drones.inventory.held[2] = 1;
             g.drones.inventory.rounds[1] = 9;
         },
         {true, 31}},
        {"its variant empty too", 30, [](GunLevel& g) { g.drones.inventory.rounds[4] = 9; }, {false, 1}},
        {"the last candidate with its variant",
         2,
         [](GunLevel& g) { g.player.weapon.variant_choice[1] = 3; },
         {false, 4}},
        {"a shot of its own in flight",
         2,
         [](GunLevel& g) {
             // Nothing is loaded for 28; the player's flying shot alone makes it worth choosing,
             // since the weapon can still set it off.
             g.drones.inventory.held[28] = 1;
             g.drones.shots = {shot_of(28, -1, 1)};
         },
         {true, 28}},
        {"a stopped shot",
         2,
         [](GunLevel& g) {
             g.drones.inventory.held[28] = 1;
             g.drones.shots = {shot_of(28, -1, 2)};
         },
         {false, 1}},
        {"a guard's shot",
         2,
         [](GunLevel& g) {
             g.drones.inventory.held[28] = 1;
             g.drones.shots = {shot_of(28, 0, 0)};
         },
         {false, 1}},
        {"a held list too short for the group",
         2,
         [](GunLevel& g) {
             // The list now ends at index 25, so 26 counts as not held despite its five loaded
             // rounds, and must not be read past the end.
             g.drones.inventory.held.resize(26);
             g.drones.inventory.loaded[26] = 5;
         },
         {false, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunLevel g = fallback_level();
        g.player.weapon.current = r.current;
        r.setup(g);
        EXPECT_EQ(out_of_ammo_choice(g.sim()), r.choice);
    }
}

// A variant takes the clip of the weapon its slot names, if that weapon exists and shares its
// ammunition kind. The order shows in two entries: 2 reads 6 before it is rewritten and gets 106,
// while 7 reads 5 afterwards and gets 103. Walking downward would give 103 and 105 instead.
TEST(EffectiveClips, WalksUpwardThroughItsOwnCopy) {
    WeaponTableBuilder b(11);
    b.weapon(2).slot(6).ammo_kind(1).variant(1);  // its group lies above and is rewritten later
    b.weapon(3).slot(3).ammo_kind(1);
    b.weapon(5).slot(3).ammo_kind(1).variant(1);
    b.weapon(6).slot(3).ammo_kind(1).variant(1);
    b.weapon(7).slot(5).ammo_kind(1).variant(1);  // reads 5 as already rewritten
    b.weapon(8).slot(3).ammo_kind(1);             // not marked a variant
    b.weapon(9).slot(3).ammo_kind(2).variant(1);  // another kind
    b.weapon(10).slot(40).ammo_kind(1).variant(1);
    const WeaponTable table = b.build();
    std::vector<std::int16_t> clips;
    // Twelve clips for eleven weapon records: the last has no record and must come back unchanged
    // as 111.
    for (std::int16_t i = 0; i < 12; ++i) clips.push_back(static_cast<std::int16_t>(100 + i));
    EXPECT_EQ(effective_clips(table, clips),
              (std::vector<std::int16_t>{100, 101, 106, 103, 104, 103, 103, 103, 108, 109, 110, 111}));
    EXPECT_EQ(effective_clips(table, {}), std::vector<std::int16_t>{});
}

TEST(NewGuidanceState, PointsAlongTheUnitDirection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first row has length 5, giving 0.6 and -0.8. A zero, a tiny and a NaN direction cannot
    // be normalised usefully and fall back to straight up; 1e-10 shows that the cut-off is not
    // just exact zero.
    const std::pair<Vec3, Vec3> rows[] = {
        {{3.0f, 0.0f, -4.0f}, {0.6f, 0.0f, -0.8f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{1e-10f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{nan, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const auto& [d, unit] : rows) {
        const GuidanceState g = new_guidance_state(d);
        EXPECT_EQ(g, (GuidanceState{{0.0f, 1.0f, 0.0f, 0.0f}, unit, 0, {0, 0}})) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(RemapGunSound, ReplacesIdsForTheirWeapons) {
    struct Row {
        std::uint32_t id;
        std::uint8_t weapon;
        std::uint32_t played;
    };
    // The rows probe both sides of each weapon range: 0x106 changes for 30 to 35 but not for 29 or
    // 36, and 0x403 changes for 3 and 5 but not for 4 between them. The last row shows that the
    // whole id is compared, not just its low 16 bits.
    const Row rows[] = {
        {0x001, 7, 0x002},      {0x001, 8, 0x001},  {0x001, 9, 0x002},  {0x004, 21, 0x004}, {0x004, 22, 0x604},
        {0x004, 23, 0x604},     {0x004, 24, 0x004}, {0x0FA, 20, 0x1FB}, {0x0FA, 21, 0x0FA}, {0x106, 29, 0x106},
        {0x106, 30, 0x284},     {0x106, 33, 0x284}, {0x106, 35, 0x284}, {0x106, 36, 0x106}, {0x1E1, 16, 0x602},
        {0x1E1, 17, 0x1E1},     {0x403, 3, 0x002},  {0x403, 4, 0x403},  {0x403, 5, 0x002},  {0x002, 7, 0x002},
        {0x10106, 30, 0x10106},
    };
    for (const Row& r : rows) EXPECT_EQ(remap_gun_sound(r.id, r.weapon), r.played) << r.id << " on " << int{r.weapon};
}

TEST(FireScriptSounds, ListsTheLoopedSoundsOfBothFireScripts) {
    GunLevel g;
    WeaponTableBuilder b(40);
    b.weapon(30).slot(30).fire_script(0x800).alt_fire_script(0x801);
    b.weapon(36).slot(36).fire_script(0x800).alt_fire_script(0x800);
    b.weapon(32).slot(32).fire_script(0x899);  // a script the table lacks
    g.table = b.build();
    add_script(g.scripts, 0x800, 10,
               {step(1, {3, 0x106}),    // remapped for weapon 30
                step(1, {4}),           // too short to name a sound
                step(4, {5, 3, 0x52}),  // a stop, not a start
                step(1, {6, 0x51}),     // not looped
                step(1, {7, 0x52, 9}),  // a longer step still names its sound
                step(1, {8, 0x400})});  // past the sound table
    add_script(g.scripts, 0x801, 10, {step(1, {1, 0x52})});
    // 0x300 rows take in 0x284 and 0x52 but leave 0x400 outside, so that step must be skipped
    // rather than looked up. Bit 0 of flags0, set below, marks a sound as looped.
    g.sounds.resize(0x300);
    g.sounds[0x284].flags0 = 1;
    g.sounds[0x52].flags0 = 1;
    // Weapon 30 plays 0x106 as 0x284, which is looped; weapon 36 plays 0x106
    // itself, which is not. Its one script counts twice.
    EXPECT_EQ(fire_script_sounds(g.sim(), 30), (std::vector<std::uint32_t>{0x284, 0x52, 0x52}));
    EXPECT_EQ(fire_script_sounds(g.sim(), 36), (std::vector<std::uint32_t>{0x52, 0x52}));
    EXPECT_EQ(fire_script_sounds(g.sim(), 32), std::vector<std::uint32_t>{});
    // A table built for 40 weapons ends at 39, so 40 is the first index without a record.
    EXPECT_EQ(fire_script_sounds(g.sim(), 40), std::vector<std::uint32_t>{});  // outside the table
    g.sound_table = false;
    EXPECT_EQ(fire_script_sounds(g.sim(), 30), std::vector<std::uint32_t>{});
}

TEST(CollectHeldMatches, KeepsEntriesNotTaggedOneOrAmongTheCandidates) {
    // Each entry is a tag and a value, and the result has one flag per entry in the same order.
    // Value 5 appears under tags 0 and 1 to separate the two rules: with no candidates the first
    // stays for its tag and the second drops out.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> entries = {{0, 5}, {1, 6}, {1, 7}, {2, 8}, {1, 5}};
    const std::vector<std::uint64_t> candidates = {7, 5};
    EXPECT_EQ(collect_held_matches(entries, candidates), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(collect_held_matches(entries, {}), (std::vector<bool>{true, false, false, true, false}));
}

}  // namespace
}  // namespace gw::player
