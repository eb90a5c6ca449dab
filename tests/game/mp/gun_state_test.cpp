/*
 * Drives a match slot's gun through shots, pick-ups and ticks, and checks the change as well as
 * that neighbouring slots stay as they were. mp_fire_gate takes rounds from the clip and sets the
 * cooldown; GunState::tick counts the cooldown down, gives a weapon not yet seen, and moves a
 * reload through stage 5 (opening), 6 (loading) and 7 (closing) back to 0. Pick-ups and ticks
 * share the seen mask, so a tick does not give a marked weapon again. plain_tick repeats the
 * tick's rules in a simple form, and a long random run requires both to stay equal.
 */
#include "game/mp/gun_state.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/combat_state.hpp"
#include "game/player/weapon_rules.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/gun_kit.hpp"

namespace gw::mp {
namespace {

// Weapon numbers of the fixture table.
constexpr std::uint8_t RIFLE = 3;       // 4 rounds a shot, 5 ticks apart
constexpr std::uint8_t PISTOL = 4;      // no rounds a shot, no interval
constexpr std::uint8_t KNIFE = 5;       // uses no ammunition
constexpr std::uint8_t CARBINE = 6;     // a rifle variant paying from the rifle's rounds
constexpr std::uint8_t FREE_FAR = 120;  // past the rounds list, no rounds a shot
constexpr std::uint8_t PAID_FAR = 121;  // past the rounds list, 1 round a shot
constexpr std::uint8_t SIX_TICKS = 7;   // 6 ticks apart
constexpr std::uint8_t PAST_TABLE = 200;

WeaponTable fixture_table() {
    test::WeaponTableBuilder b(122);
    b.weapon(RIFLE).slot(RIFLE).ammo_kind(1).rounds_per_shot(4).fire_interval(5);
    b.weapon(PISTOL).slot(PISTOL).ammo_kind(1).rounds_per_shot(0).fire_interval(0);
    // Kind 0 uses no ammunition, so the 9 rounds a shot must never be charged.
    b.weapon(KNIFE).slot(KNIFE).ammo_kind(0).rounds_per_shot(9).fire_interval(2);
    // Sharing the rifle's slot makes the clip entry of RIFLE pay for the carbine: 5 rounds less 2
    // leaves 3.
    b.weapon(CARBINE).slot(RIFLE).variant(1).ammo_kind(1).rounds_per_shot(2).fire_interval(3);
    b.weapon(FREE_FAR).slot(FREE_FAR).ammo_kind(1).rounds_per_shot(0).fire_interval(7);
    b.weapon(PAID_FAR).slot(PAID_FAR).ammo_kind(1).rounds_per_shot(1).fire_interval(7);
    b.weapon(SIX_TICKS).slot(SIX_TICKS).ammo_kind(0).fire_interval(6);
    return b.build();
}

TEST(MpFireGate, PaysTheShotOrRefusesItLeavingTheSlotAsItWas) {
    const WeaponTable table = fixture_table();
    struct Row {
        const char* name;
        std::uint8_t held, weapon, stage;
        float cooldown;
        std::int16_t rifle_rounds;  // at the rifle's base entry before the shot
        bool fires;
        std::int16_t rounds_after;
        float cooldown_after;
    };
    // A shot that fires takes its rounds and sets the cooldown to the interval, at least 1: 10
    // rounds less 4 leaves 6, with cooldown 5. A refused shot changes neither number, so 3 rounds
    // against a price of 4 stay 3.
    const Row rows[] = {
        {"pays four rounds", RIFLE, RIFLE, 0, 0.0f, 10, true, 6, 5.0f},
        {"exactly enough", RIFLE, RIFLE, 0, 0.0f, 4, true, 0, 5.0f},
        {"3 held, 4 a shot", RIFLE, RIFLE, 0, 0.0f, 3, false, 3, 0.0f},
        {"rounds below zero are not plenty", RIFLE, RIFLE, 0, 0.0f, -1, false, -1, 0.0f},
        {"interval 0 still waits a tick", PISTOL, PISTOL, 0, 0.0f, 0, true, 0, 1.0f},
        {"the interval counts ticks", SIX_TICKS, SIX_TICKS, 0, 0.0f, 10, true, 10, 6.0f},
        {"no ammunition", KNIFE, KNIFE, 0, 0.0f, 0, true, 0, 2.0f},
        {"a variant pays from its base", CARBINE, CARBINE, 0, 0.0f, 5, true, 3, 3.0f},
        {"no rounds entry, 0 a shot", FREE_FAR, FREE_FAR, 0, 0.0f, 5, true, 5, 7.0f},
        {"no rounds entry, 1 a shot", PAID_FAR, PAID_FAR, 0, 0.0f, 5, false, 5, 0.0f},
        {"not the weapon in hand", PISTOL, RIFLE, 0, 0.0f, 10, false, 10, 0.0f},
        {"busy", RIFLE, RIFLE, 2, 0.0f, 10, false, 10, 0.0f},
        {"cooling down", RIFLE, RIFLE, 0, 0.5f, 10, false, 10, 0.5f},
        {"a cooldown below zero is over", RIFLE, RIFLE, 0, -0.5f, 10, true, 6, 5.0f},
        {"past the weapon table", PAST_TABLE, PAST_TABLE, 0, 0.0f, 10, false, 10, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CombatState combat;
        combat.guns.assign(2, GunState::create());
        GunState& gun = combat.guns[1];
        gun.held_weapon = row.held;
        gun.reload_stage = row.stage;
        gun.cooldown = row.cooldown;
        // Only the rifle's entry is set, also in rows for other weapons. There it serves as a
        // witness: a SIX_TICKS shot must leave its 10 rounds alone.
        gun.inventory.loaded[RIFLE] = row.rifle_rounds;
        const GunState untouched = combat.guns[0];

        EXPECT_EQ(mp_fire_gate(combat.guns, 1, row.weapon, table), row.fires);
        EXPECT_EQ(gun.inventory.loaded[RIFLE], row.rounds_after);
        EXPECT_EQ(gun.cooldown, row.cooldown_after);
        EXPECT_EQ(combat.guns[0], untouched);
    }

    // A slot without a gun record always fires and nothing changes.
    CombatState combat;
    combat.guns.assign(1, GunState::create());
    const CombatState before = combat;
    EXPECT_TRUE(mp_fire_gate(combat.guns, 1, RIFLE, table));
    EXPECT_TRUE(mp_fire_gate({}, 0, RIFLE, table));
    EXPECT_EQ(combat, before);
}

TEST(MpTakePickup, MarksTheKindAndTheItemItStandsForAndGivesIt) {
    const WeaponTable table = fixture_table();
    struct Row {
        const char* name;
        std::uint16_t kind;
        std::uint32_t alternate;
        std::set<std::uint16_t> marked;
    };
    // The seen mask has 128 bits, so 127 is the last kind it can hold. A larger kind is still
    // given, only not marked.
    const std::vector<Row> rows = {
        {"kind 6 stands for 2", 6, 0, {6, 2}},      {"kind 10 stands for 12 with the alternate", 10, 1, {10, 12}},
        {"kind 10 is itself without", 10, 0, {10}}, {"the last markable kind", 127, 0, {127}},
        {"kind 128 is not marked", 128, 1, {}},     {"kind 200 is not marked", 200, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<GunState> guns(2, GunState::create());
        float armour = 0.0f;
        // A key pick-up: given, it sets the key byte of its kind.
        const objects::PickupGift key{2, row.kind, 0, 0};
        const std::optional<std::uint64_t> word = mp_take_pickup(guns, 1, table, key, true, armour, row.alternate);
        // The returned word and the key byte carry the kind as it lay in the pick-up, 6 and not 2;
        // the item it stands for shows up in the marks alone.
        EXPECT_EQ(word, objects::GIVE_KEY | std::uint64_t{row.kind} << 16);
        EXPECT_EQ(guns[1].inventory.keys[row.kind], 1);
        std::set<std::uint16_t> marked;
        // Looking up to 255 also catches a mark that wrapped round, such as kind 200 landing on
        // bit 72.
        for (std::uint16_t k = 0; k < 256; ++k)
            if (guns[1].has_taken(k)) marked.insert(k);
        EXPECT_EQ(marked, row.marked);
        EXPECT_EQ(guns[0], GunState::create());
    }

    // The alternate reaches the giver: kind 10's rounds go to item 12's ammunition.
    test::WeaponTableBuilder b(13);
    b.weapon(10).slot(10).ammo_kind(3);
    b.weapon(12).slot(12).ammo_kind(2);
    b.max_rounds(2, 100).max_rounds(3, 100);
    const WeaponTable rounds_table = b.build();
    GunState gun = GunState::create();
    float armour = 0.0f;
    gun.take_pickup(rounds_table, objects::PickupGift{1, 10, 30, 0}, true, armour, 1);
    EXPECT_EQ(gun.inventory.rounds[2], 30);
    EXPECT_EQ(gun.inventory.rounds[3], 0);

    // A slot past the list takes nothing.
    std::vector<GunState> guns(1, GunState::create());
    armour = 10.0f;
    EXPECT_EQ(mp_take_pickup(guns, 1, table, objects::PickupGift{3, 0, 0, 0}, true, armour, 0), std::nullopt);
    EXPECT_EQ(armour, 10.0f);
    EXPECT_EQ(guns[0], GunState::create());
}

namespace kit = test::match_guns;

// A gun holding `weapon` (already seen, so no gift) with `loaded` rounds in the
// weapon's clip entry and `spare` of its ammunition kind, where those exist.
GunState holding(const WeaponTable& table, std::uint8_t weapon, std::int16_t loaded, std::int16_t spare) {
    GunState g = GunState::create();
    g.held_weapon = weapon;
    // Without this mark the first tick would give the weapon with two clips and change the counts
    // the caller set. Weapons from 128 up have no bit, so a tick gives them all the same.
    if (weapon < 128) g.taken[weapon / 64] |= std::uint64_t{1} << (weapon % 64);
    if (table.base_of(weapon) < g.inventory.loaded.size()) g.inventory.loaded[table.base_of(weapon)] = loaded;
    if (table.ammo_type(weapon) < g.inventory.rounds.size()) g.inventory.rounds[table.ammo_type(weapon)] = spare;
    return g;
}

TEST(GunStateTick, MovesTheGunOneTickByItsInputs) {
    const WeaponTable table = kit::table();
    const player::GunScripts anims = kit::anims();
    struct Gun {
        std::uint8_t held, stage;
        std::uint32_t timer;
        float cooldown;
        std::uint8_t trigger;
        std::int16_t loaded, spare;  // of the input weapon's clip entry and ammunition kind
    };
    struct Row {
        const char* name;
        Gun before;
        std::uint8_t weapon, trigger, reload;
        Gun after;
    };
    // A reload that starts counts its first tick at once, hence OPEN_TICKS - 1, while a stage
    // entered from another one keeps its full time. Loading a clip of 6 that holds 2 moves the
    // smaller of the gap, 4, and the spare rounds: 10 spare leave 6, but 3 spare end with 5 in the
    // clip and none left. PISTOL's 14 is its reload time of 15 less the starting tick.
    const Row rows[] = {
        {"idle: the cooldown drops a tick",
         {kit::RIFLE, 0, 0, 2.5f, 1, 3, 10},
         kit::RIFLE,
         1,
         0,
         {kit::RIFLE, 0, 0, 1.5f, 1, 3, 10}},
        {"idle: a part tick goes below 0",
         {kit::RIFLE, 0, 0, 0.5f, 0, 3, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, -0.5f, 0, 3, 10}},
        {"idle: a cooldown at 0 or below stays",
         {kit::RIFLE, 0, 0, -0.5f, 0, 3, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, -0.5f, 0, 3, 10}},
        {"a clip that cannot pay reloads by itself, cooldown cleared",
         {kit::RIFLE, 0, 0, 2.0f, 0, 0, 10},
         kit::RIFLE,
         1,
         0,
         {kit::RIFLE, 5, kit::OPEN_TICKS - 1, 0.0f, 1, 0, 10}},
        {"not while the kept trigger is down",
         {kit::RIFLE, 0, 0, 2.0f, 1, 0, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, 1.0f, 0, 0, 10}},
        {"the reload byte reloads a part-full clip, cooldown kept",
         {kit::RIFLE, 0, 0, 2.0f, 1, 3, 10},
         kit::RIFLE,
         1,
         1,
         {kit::RIFLE, 5, kit::OPEN_TICKS - 1, 2.0f, 1, 3, 10}},
        {"the reload byte with a full clip",
         {kit::RIFLE, 0, 0, 2.0f, 0, 6, 10},
         kit::RIFLE,
         0,
         1,
         {kit::RIFLE, 0, 0, 1.0f, 0, 6, 10}},
        {"no spare rounds", {kit::RIFLE, 0, 0, 0.0f, 0, 0, 0}, kit::RIFLE, 0, 1, {kit::RIFLE, 0, 0, 0.0f, 0, 0, 0}},
        {"spare rounds below 0",
         {kit::RIFLE, 0, 0, 0.0f, 0, 0, -3},
         kit::RIFLE,
         0,
         1,
         {kit::RIFLE, 0, 0, 0.0f, 0, 0, -3}},
        {"an ammunition kind past the spare list",
         {kit::NO_KIND, 0, 0, 1.0f, 0, 0, 0},
         kit::NO_KIND,
         0,
         1,
         {kit::NO_KIND, 0, 0, 0.0f, 0, 0, 0}},
        {"a running stage counts down, trigger taken",
         {kit::RIFLE, 6, 3, 2.0f, 0, 2, 10},
         kit::RIFLE,
         1,
         0,
         {kit::RIFLE, 6, 2, 2.0f, 1, 2, 10}},
        {"the opening ends: loading",
         {kit::RIFLE, 5, 1, 0.0f, 0, 2, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 6, kit::LOAD_TICKS, 0.0f, 0, 2, 10}},
        {"a stage timer already at 0 steps at once",
         {kit::RIFLE, 5, 0, 0.0f, 0, 2, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 6, kit::LOAD_TICKS, 0.0f, 0, 2, 10}},
        {"loading fills the clip at once",
         {kit::RIFLE, 6, 1, 0.0f, 0, 2, 10},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, 0.0f, 0, 6, 6}},
        {"loading with few spare rounds",
         {kit::RIFLE, 6, 1, 0.0f, 0, 2, 3},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, 0.0f, 0, 5, 0}},
        {"loading a clip above its size moves nothing",
         {kit::RIFLE, 6, 1, 0.0f, 0, 8, 3},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, 0.0f, 0, 8, 3}},
        {"closing ends the reload",
         {kit::RIFLE, 7, 1, 3.0f, 1, 6, 6},
         kit::RIFLE,
         1,
         0,
         {kit::RIFLE, 0, 0, 3.0f, 1, 6, 6}},
        {"an unknown stage closes",
         {kit::RIFLE, 3, 1, 0.0f, 0, 6, 6},
         kit::RIFLE,
         0,
         0,
         {kit::RIFLE, 0, 0, 0.0f, 0, 6, 6}},
        {"a change mid-reload abandons it",
         {kit::RIFLE, 6, 1, 2.0f, 0, 10, 10},
         kit::PISTOL,
         1,
         0,
         {kit::PISTOL, 0, 0, 0.0f, 1, 10, 10}},
        {"a change to a weapon past the table",
         {kit::RIFLE, 6, 1, 2.0f, 0, 0, 0},
         200,
         1,
         1,
         {200, 0, 0, 0.0f, 1, 0, 0}},
        {"no animation: a reload of 1 tick ends in the tick that starts it",
         {kit::QUICK, 0, 0, 1.0f, 0, 2, 10},
         kit::QUICK,
         0,
         0,
         {kit::QUICK, 0, 0, 0.0f, 0, 5, 7}},
        {"an opening the table lacks counts 60",
         {kit::LOST, 0, 0, 0.0f, 0, 0, 10},
         kit::LOST,
         0,
         0,
         {kit::LOST, 5, 59, 0.0f, 0, 0, 10}},
        {"a loading the table lacks counts 60",
         {kit::LOST, 5, 1, 0.0f, 0, 0, 10},
         kit::LOST,
         0,
         0,
         {kit::LOST, 6, 60, 0.0f, 0, 0, 10}},
        {"a lone loading animation runs at its rate",
         {kit::PISTOL, 0, 0, 0.0f, 0, 1, 30},
         kit::PISTOL,
         0,
         0,
         {kit::PISTOL, 6, 14, 0.0f, 0, 1, 30}},
        {"one-by-one: a round, then the next step",
         {kit::SHOTGUN, 6, 1, 0.0f, 1, 1, 5},
         kit::SHOTGUN,
         0,
         0,
         {kit::SHOTGUN, 6, kit::LOAD_TICKS, 0.0f, 0, 2, 4}},
        {"one-by-one: the trigger closes",
         {kit::SHOTGUN, 6, 1, 0.0f, 0, 1, 5},
         kit::SHOTGUN,
         1,
         0,
         {kit::SHOTGUN, 7, kit::CLOSE_TICKS, 0.0f, 1, 2, 4}},
        {"one-by-one: a full clip closes",
         {kit::SHOTGUN, 6, 1, 0.0f, 0, 3, 5},
         kit::SHOTGUN,
         0,
         0,
         {kit::SHOTGUN, 7, kit::CLOSE_TICKS, 0.0f, 0, 4, 4}},
        {"one-by-one: the last spare round closes",
         {kit::SHOTGUN, 6, 1, 0.0f, 0, 1, 1},
         kit::SHOTGUN,
         0,
         0,
         {kit::SHOTGUN, 7, kit::CLOSE_TICKS, 0.0f, 0, 2, 0}},
        {"one-by-one: a round even into a full clip",
         {kit::SHOTGUN, 6, 1, 0.0f, 0, 4, 5},
         kit::SHOTGUN,
         0,
         0,
         {kit::SHOTGUN, 7, kit::CLOSE_TICKS, 0.0f, 0, 5, 4}},
        {"one-by-one without an opening starts on the reload time",
         {kit::SHOTGUN, 0, 0, 0.0f, 0, 0, 5},
         kit::SHOTGUN,
         0,
         0,
         {kit::SHOTGUN, 6, 2, 0.0f, 0, 0, 5}},
        {"a variant loads its base weapon's clip",
         {kit::CARBINE, 6, 1, 0.0f, 0, 5, 5},
         kit::CARBINE,
         0,
         0,
         {kit::CARBINE, 7, kit::CLOSE_TICKS, 0.0f, 0, 6, 4}},
        {"a variant reloads when its base's clip cannot pay its shot",
         {kit::CARBINE, 0, 0, 0.0f, 0, 3, 5},
         kit::CARBINE,
         0,
         0,
         {kit::CARBINE, 6, 2, 0.0f, 0, 3, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Gun& b = row.before;
        std::vector<GunState> guns(2, holding(table, b.held, 0, 0));
        GunState& gun = guns[0];
        gun.reload_stage = b.stage;
        gun.stage_timer = b.timer;
        gun.cooldown = b.cooldown;
        gun.trigger = b.trigger;
        // Clip and kind belong to the weapon passed to the tick, not to the one in hand; in the
        // weapon-change rows these are the counts that must stay as they are.
        const std::size_t clip = table.base_of(row.weapon), kind = table.ammo_type(row.weapon);
        if (clip < gun.inventory.loaded.size()) gun.inventory.loaded[clip] = b.loaded;
        if (kind < gun.inventory.rounds.size()) gun.inventory.rounds[kind] = b.spare;
        // holding marked only the weapon in hand. The input weapon needs a mark too, or a change
        // to it would bring a gift of two clips.
        if (row.weapon < 128) gun.taken[row.weapon / 64] |= std::uint64_t{1} << (row.weapon % 64);
        const GunState other = guns[1];

        const Gun& a = row.after;
        // want is copied before the tick, so a field the row does not name has to come out
        // unchanged.
        GunState want = gun;
        want.held_weapon = a.held;
        want.reload_stage = a.stage;
        want.stage_timer = a.timer;
        want.cooldown = a.cooldown;
        want.trigger = a.trigger;
        if (clip < want.inventory.loaded.size()) want.inventory.loaded[clip] = a.loaded;
        if (kind < want.inventory.rounds.size()) want.inventory.rounds[kind] = a.spare;

        GunState::tick(guns, 0, row.weapon, row.trigger, row.reload, table, &anims);
        EXPECT_EQ(gun.held_weapon, want.held_weapon);
        EXPECT_EQ(gun.reload_stage, want.reload_stage);
        EXPECT_EQ(gun.stage_timer, want.stage_timer);
        EXPECT_EQ(gun.cooldown, want.cooldown);
        EXPECT_EQ(gun.trigger, want.trigger);
        EXPECT_EQ(gun.inventory, want.inventory);  // nothing else moves
        EXPECT_EQ(gun.taken, want.taken);
        EXPECT_EQ(guns[1], other);
    }
}

TEST(GunStateTick, GivesAWeaponOnItsFirstTickAndFrom128OnEveryTick) {
    const WeaponTable table = kit::table();
    std::vector<GunState> guns(1, GunState::create());
    GunState& gun = guns[0];
    // The gift is 12 rounds: 6 go into the clip and 6 stay spare. The null pointer shows that the
    // tick also runs without animation scripts.
    GunState::tick(guns, 0, kit::RIFLE, 0, 0, table, nullptr);
    EXPECT_TRUE(gun.has_taken(kit::RIFLE));
    EXPECT_EQ(gun.inventory.held[kit::RIFLE], 1);
    EXPECT_EQ(gun.inventory.loaded[kit::RIFLE], 6);
    EXPECT_EQ(gun.inventory.rounds[1], 6);  // two clips: one loaded, one spare
    const GunState after_one = gun;
    GunState::tick(guns, 0, kit::RIFLE, 0, 0, table, nullptr);
    EXPECT_EQ(gun, after_one);

    // Weapon 128 has no seen bit: each tick gives it again, in the rifle's class.
    for (const int spare : {18, 30, 42}) {
        // Each gift adds two clips, 12 rounds, to the spare rounds of kind 1: 6 + 12 = 18, then 30
        // and 42.
        GunState::tick(guns, 0, kit::FAR, 0, 0, table, nullptr);
        EXPECT_EQ(gun.inventory.rounds[1], spare);
    }
    EXPECT_EQ(gun.taken, after_one.taken);

    // A weapon past the table is neither seen nor given; a slot past the list is left alone.
    GunState::tick(guns, 0, 120, 0, 0, table, nullptr);  // inside: 120 is seen, though it has no model
    EXPECT_TRUE(gun.has_taken(120));
    const GunState before = gun;
    GunState::tick(guns, 0, 200, 1, 0, table, nullptr);
    EXPECT_EQ(gun.inventory, before.inventory);
    EXPECT_EQ(gun.taken, before.taken);
    GunState::tick(guns, 1, kit::RIFLE, 1, 1, table, nullptr);
    EXPECT_EQ(gun.held_weapon, 200);
}

TEST(GunStateTick, ReloadsWithoutAnOpeningInTheReloadTimeAndMovesEveryRoundAtTheEnd) {
    const WeaponTable table = kit::table();
    const player::GunScripts anims = kit::anims();
    // One round is too few to pay a pistol shot and the trigger is up, so the first tick starts
    // the reload without the reload byte.
    std::vector<GunState> guns(1, holding(table, kit::PISTOL, 1, 30));
    const std::uint32_t ticks =
        player::GunTiming::from_record(table, kit::PISTOL, 0, &anims).reload_time;  // ceil(20 / 1.35)
    ASSERT_EQ(ticks, 15u);
    // The starting tick counts, so this loop covers 14 of the 15 ticks, and the clip must still
    // hold 1 after each of them.
    for (std::uint32_t n = 1; n < ticks; ++n) {
        GunState::tick(guns, 0, kit::PISTOL, 0, 0, table, &anims);
        EXPECT_EQ(guns[0].reload_stage, 6);
        EXPECT_EQ(guns[0].inventory.loaded[kit::PISTOL], 1);
    }
    GunState::tick(guns, 0, kit::PISTOL, 0, 0, table, &anims);
    EXPECT_EQ(guns[0].reload_stage, 0);
    EXPECT_EQ(guns[0].inventory.loaded[kit::PISTOL], 10);
    EXPECT_EQ(guns[0].inventory.rounds[1], 21);
}

TEST(GunStateTick, LoadsOneByOneUntilTheTriggerThenCloses) {
    const WeaponTable table = kit::table();
    const player::GunScripts anims = kit::anims();
    std::vector<GunState> guns(1, holding(table, kit::SHOTGUN, 0, 10));
    // Stage and clip after each tick; the trigger goes down on tick 7, the
    // tick its second round arrives.
    const std::vector<std::pair<int, int>> want = {{6, 0}, {6, 0}, {6, 1}, {6, 1}, {6, 1},
                                                   {6, 1}, {7, 2}, {7, 2}, {0, 2}, {0, 2}};
    // The shotgun has no opening, so its first round takes the reload time of 3 ticks, the second
    // 4 ticks of loading, and closing 2. A trigger pressed on tick 7 still lets that tick's round
    // in, then loading ends although the clip has room; 10 spare rounds less 2 leaves 8.
    std::vector<std::pair<int, int>> got;
    for (std::size_t n = 1; n <= want.size(); ++n) {
        GunState::tick(guns, 0, kit::SHOTGUN, n >= 7 ? 1 : 0, 0, table, &anims);
        got.emplace_back(guns[0].reload_stage, guns[0].inventory.loaded[kit::SHOTGUN]);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(guns[0].inventory.rounds[2], 8);
}

// The gun's tick written out step by step, as plainly as the rules read.
void plain_tick(std::vector<GunState>& guns, std::size_t i, std::uint8_t weapon, std::uint8_t trigger,
                std::uint8_t reload, const WeaponTable& table, const player::GunScripts* anims) {
    if (i >= guns.size()) return;
    GunState& g = guns[i];
    // The change comes before the table check, so weapon 200 is taken in hand too. It drops a
    // running reload with its timer and cooldown; rounds already in the clip stay.
    if (weapon != g.held_weapon) {
        g.held_weapon = weapon;
        g.cooldown = 0.0f;
        g.stage_timer = 0;
        g.reload_stage = 0;
        g.trigger = trigger;
    }
    // For a weapon past the table nothing more happens: no gift, no countdown, and if 200 was
    // already in hand, not even the new trigger is stored.
    if (weapon >= table.weapons.size()) return;
    bool give = true;
    if (weapon < 128) {
        const std::uint64_t bit = std::uint64_t{1} << (weapon % 64);
        if ((g.taken[weapon / 64] & bit) != 0) give = false;
        g.taken[weapon / 64] |= bit;
    }
    // The gift must come before the counts are read below, so that the tick that gives a weapon
    // already sees its rounds when it decides on a reload.
    if (give) g.inventory.give(table, weapon, static_cast<std::int16_t>(2 * table.word_92(weapon)), true);

    const player::GunTiming t = player::GunTiming::from_record(table, weapon, 0, anims);
    const std::size_t k = table.ammo_type(weapon);
    const std::size_t c = table.base_of(weapon);
    std::vector<std::int16_t>& spares = g.inventory.rounds;
    std::vector<std::int16_t>& clips = g.inventory.loaded;
    const int spare = k < spares.size() ? spares[k] : 0;
    const int rounds = c < clips.size() ? clips[c] : 0;
    const int clip_size = t.capacity;

    if (g.reload_stage != 0) {
        // A running stage stores the trigger first, so a loading step that ends now sees this
        // tick's press. An idle gun decides with the trigger kept from the tick before and stores
        // the new one afterwards.
        g.trigger = trigger;
        // A timer already at 0 goes straight to the stage step; counting it down would wrap the
        // unsigned value round to a huge wait.
        if (g.stage_timer != 0) {
            g.stage_timer = g.stage_timer - 1;
            if (g.stage_timer != 0) return;
        }
    } else {
        // Any reload needs spare rounds and room in the clip. The reload byte lifts only the third
        // condition: a rifle with 3 of 6 rounds reloads when it is set, but without it the trigger
        // must have been up and the clip too low to pay a shot.
        bool start = true;
        if (k >= spares.size() || spare <= 0) start = false;
        if (rounds >= clip_size) start = false;
        if (reload == 0 && (g.trigger != 0 || rounds >= t.rounds_per_shot)) start = false;
        if (!start) {
            g.trigger = trigger;
            // Taking off a whole tick may go below 0: 0.5 becomes -0.5 and then stays there, which
            // the fire gate treats as over.
            if (g.cooldown > 0.0f) g.cooldown = g.cooldown - 1.0f;
            return;
        }
        // A gun that reloads by itself loses its cooldown; a reload asked for by the byte keeps
        // it, so 2.0 stays 2.0.
        if (reload == 0) g.cooldown = 0.0f;
        if (t.start_frames > 0) {
            g.reload_stage = 5;
            g.stage_timer = t.start_frames;
        } else {
            g.reload_stage = 6;
            // Without an opening the first loading lasts reload_time, later ones reload_frames. It
            // has to be at least 1, since the timer is counted down just below and 0 would wrap.
            g.stage_timer = t.reload_time > 1 ? t.reload_time : 1;
        }
        g.trigger = trigger;
        // The tick that starts a reload is also its first tick. With a time of 1 the timer reaches
        // 0 and the loading step runs in the same call: QUICK goes from 2 in the clip and 10 spare
        // to 5 and 7.
        g.stage_timer = g.stage_timer - 1;
        if (g.stage_timer != 0) return;
    }

    // One step at most per call: a stage set in one of these branches is not acted on until a
    // later tick.
    if (g.reload_stage == 5) {
        g.reload_stage = 6;
        g.stage_timer = t.reload_frames > 1 ? t.reload_frames : 1;
    } else if (g.reload_stage == 6) {
        // One by one, a single round moves even into a full clip, 4 becoming 5. Otherwise the gap
        // is filled, and a clip above its size, 8 of 6, gives -2, which the lower bound turns into
        // 0.
        int n = 1;
        if (!t.round_by_round) n = std::max(0, std::min(spare, clip_size - rounds));
        if (k < spares.size()) {
            // Holds the move to what is there, so a spare count at or below 0 moves nothing and is
            // not pushed further down.
            n = std::min(n, std::max(spare, 0));
            if (c < clips.size()) clips[c] = static_cast<std::int16_t>(clips[c] + n);
            spares[k] = static_cast<std::int16_t>(spares[k] - n);
        }
        if (!t.round_by_round) {
            g.reload_stage = 0;
            g.stage_timer = 0;
        } else {
            // The counts are read again because the move above changed them: a clip of 1 with 1
            // spare is now 2 with none, which closes.
            const int spare_now = k < spares.size() ? spares[k] : 0;
            const int rounds_now = c < clips.size() ? clips[c] : 0;
            if (spare_now > 0 && g.trigger == 0 && rounds_now < clip_size) {
                g.stage_timer = t.reload_frames > 1 ? t.reload_frames : 1;
            } else {
                g.reload_stage = 7;
                g.stage_timer = t.end_frames > 1 ? t.end_frames : 1;
            }
        }
    } else {
        // Reached from stage 7 and from a number no branch knows, such as 3, so a stray stage ends
        // as an idle gun.
        g.reload_stage = 0;
        g.stage_timer = 0;
    }
}

TEST(GunStateTick, AgreesWithThePlainStepsOverRandomInputs) {
    const WeaponTable table = kit::table();
    const player::GunScripts anims = kit::anims();
    std::uint64_t lcg = 0x2545F4914F6CDD1Du;
    const auto below = [&](std::uint64_t n) {
        lcg = lcg * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>((lcg >> 33) % n);
    };
    // The weapons include both sides of the limits: 127 has the last seen bit, FAR has none, and
    // 200 and 255 lie past the table.
    constexpr std::array<std::uint8_t, 13> WEAPONS = {0,          kit::FISTS, kit::RIFLE,   kit::SHOTGUN, kit::PISTOL,
                                                      kit::QUICK, kit::LOST,  kit::NO_KIND, kit::CARBINE, 127,
                                                      kit::FAR,   200,        255};
    constexpr std::array<std::uint8_t, 7> STAGES = {0, 0, 0, 5, 6, 7, 3};
    constexpr std::array<float, 6> COOLDOWNS = {-1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 2.5f};

    std::vector<GunState> mine(3, GunState::create());
    std::vector<GunState> plain = mine;
    std::map<std::pair<int, int>, int> stage_moves;  // (before, after) -> ticks
    for (int n = 0; n < 100'000; ++n) {
        if (below(8) == 0) {
            // Scramble one gun the same way in both lists.
            const std::size_t s = below(3);
            GunState& g = mine[s];
            g.reload_stage = STAGES[below(STAGES.size())];
            g.stage_timer = below(4);
            g.cooldown = COOLDOWNS[below(COOLDOWNS.size())];
            g.trigger = static_cast<std::uint8_t>(below(2));
            g.held_weapon = WEAPONS[below(WEAPONS.size())];
            const std::uint8_t w = WEAPONS[below(WEAPONS.size())];
            // Clearing a seen bit lets the gift happen again; otherwise a weapon below 128 would
            // be given once and then no more.
            if (w < 128) g.taken[w / 64] &= ~(std::uint64_t{1} << (w % 64));
            const std::uint8_t v = WEAPONS[below(WEAPONS.size())];
            // The counts run from -2 to 12, so they also fall below zero. The cast to int comes
            // before the subtraction, which would wrap in unsigned arithmetic.
            if (table.base_of(v) < g.inventory.loaded.size())
                g.inventory.loaded[table.base_of(v)] = static_cast<std::int16_t>(static_cast<int>(below(15)) - 2);
            if (table.ammo_type(v) < g.inventory.rounds.size())
                g.inventory.rounds[table.ammo_type(v)] = static_cast<std::int16_t>(static_cast<int>(below(15)) - 2);
            // Copied after the last change, so both lists enter the tick equal; a field scrambled
            // later would differ without any fault in the tick.
            plain[s] = g;
        }
        const std::size_t slot = below(4);  // 3: past the list
        const std::uint8_t held = slot < mine.size() ? mine[slot].held_weapon : 0;
        // About three ticks in four keep the weapon in hand, as a change resets the stage and
        // reloads would seldom reach their end.
        const std::uint8_t weapon = below(4) != 0 ? held : WEAPONS[below(WEAPONS.size())];
        const auto trigger = static_cast<std::uint8_t>(below(3) == 0 ? 1 : 0);
        const auto reload = static_cast<std::uint8_t>(below(6) == 0 ? 1 : 0);
        const int stage_before = slot < mine.size() ? mine[slot].reload_stage : -1;

        GunState::tick(mine, slot, weapon, trigger, reload, table, &anims);
        plain_tick(plain, slot, weapon, trigger, reload, table, &anims);
        // Whole lists are compared, which also catches a tick that changes another slot. The first
        // difference stops the run, because later ones could simply follow from it.
        ASSERT_EQ(mine, plain) << "tick " << n << ": slot " << slot << ", weapon " << int{weapon} << ", trigger "
                               << int{trigger} << ", reload " << int{reload};
        if (slot < mine.size()) ++stage_moves[{stage_before, mine[slot].reload_stage}];
    }
    // Every stage change was reached many times over.
    constexpr std::array<std::pair<int, int>, 8> MOVES = {
        {{0, 5}, {0, 6}, {0, 0}, {5, 6}, {6, 6}, {6, 7}, {6, 0}, {7, 0}}};
    // A move that never happened is not in the map; reading it adds a count of 0, which fails the
    // check.
    for (const std::pair<int, int>& move : MOVES)
        EXPECT_GT(stage_moves[move], 100) << move.first << " -> " << move.second;
}

}  // namespace
}  // namespace gw::mp
