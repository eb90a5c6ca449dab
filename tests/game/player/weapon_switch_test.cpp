/*
 * Runs a simulated player tick by tick with timed actions and compares the recorded states,
 * weapons, scripts, sounds and log lines with expected ones. In the table test, the ticks from
 * test::drive_ticks go through events, which keeps the changes, and joined_log, which strings the
 * log text together; both results are held against a SwitchRow. Other tests call load_snapshot,
 * store_snapshot, commit_switch and force_empty_hand directly to check counts and fields. Within
 * such a test the order of the calls matters, because later checks rely on counts left in the
 * inventory by earlier ones.
 */
#include "game/player/weapon_switch.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "core/switches.hpp"
#include "game/player/player_state.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

using test::PlayerAction;
using Kind = test::PlayerAction::Kind;
namespace arms = test::arms;

// Expected and recorded events go through this one formatter, so a mismatch shows as two readable
// strings. fmt prints the std::uint8_t values as numbers. Leaving out the last argument gives an
// empty sound list, which asserts that nothing was played on that tick.
std::string event(std::uint32_t tick, std::uint8_t state, std::uint8_t weapon, std::uint32_t script,
                  std::vector<std::uint32_t> sounds = {}) {
    return fmt::format("{}: state {} weapon {} script {:08x} sounds {}", tick, state, weapon, script, sounds);
}

// The ticks on which the state, the weapon in hand or the script changed or a
// sound was played.
std::vector<std::string> events(const std::vector<test::SwitchTick>& ticks, std::uint8_t start) {
    // The comparison starts from state 0, the starting weapon and its idle script, so a run in
    // which nothing happens yields an empty list.
    std::vector<std::string> out;
    std::uint8_t state = 0, weapon = start;
    std::uint32_t script = test::idle_script(start);
    for (const test::SwitchTick& t : ticks) {
        // Each tick is compared with the one before it, not with the start, so a holster lasting
        // from tick 10 to 13 gives one entry, at 10. A sound alone is enough for an entry. When a
        // draw is reversed at tick 16, the weapon and script stay the same and the step from state
        // 3 to 2 makes the entry.
        if (t.state != state || t.current != weapon || t.script != script || !t.sounds.empty())
            out.push_back(event(t.tick, t.state, t.current, t.script, t.sounds));
        state = t.state;
        weapon = t.current;
        script = t.script;
    }
    return out;
}

std::string joined_log(const std::vector<test::SwitchTick>& ticks) {
    std::string s;
    // One tick can hold several lines: a swap without a holster that goes on to a draw logs two
    // for tick 10.
    for (const test::SwitchTick& t : ticks) s += t.log;
    return s;
}

// One run: the weapon held at the start, the actions by tick, and what must come out. An empty
// event list is an expectation too, namely that nothing changed and nothing was played.
struct SwitchRow {
    const char* name;
    std::uint8_t start;
    std::vector<PlayerAction> actions;
    std::vector<std::string> events;
    std::string log;  // the lines with GW_SOUNDLOG present
};

using test::draw_script;
using test::holster_script;
using test::idle_script;
using test::swap_script;

// After a holster the weapon in hand changes when that script ends, not when it begins: from
// pistol to rifle, tick 10 still holds weapon 2 in state 1, and tick 14 holds weapon 4 in state 3.
// Without a holster script the change comes at tick 10 itself, and a variant swap holds the new
// weapon 11 from its first tick.
TEST(WeaponSwitch, FollowsEveryTransitionWithItsScriptsSoundsAndLines) {
    // A holster or draw found in the table takes four ticks here, hence 10, 14 and 18. A draw
    // reversed at 16 needs two ticks to run back, so the next one starts at 18 and ends at 22.
    // After a holster the draw sound comes with the new weapon even if that weapon has no draw
    // script, while a change with neither script is silent. The log writes weapons in hex, so
    // weapon 80 appears as 0x50.
    const std::vector<SwitchRow> rows = {
        {"holster then draw",
         arms::PISTOL,
         {{10, Kind::Request, arms::RIFLE}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 4, draw_script(4), {642}),
          event(18, 0, 4, idle_script(4))},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320004 (weapon 0x4)\n"
         "[weapon-switch] tick 18: state 3→0 idle (draw done) 0x4\n"},
        {"same base and model with a variant script",
         arms::SMG,
         {{10, Kind::Request, arms::SMG_SWAP}},
         {event(10, 8, 11, swap_script(11)), event(13, 0, 11, idle_script(11))},
         "[weapon-switch] tick 10: state 0→8 variant-swap 0033000b (weapon 0xa→0xb, same base 0xa)\n"
         "[weapon-switch] tick 13: state 8→0 idle (variant done) 0xb\n"},
        {"same base and model without a variant script",
         arms::SMG,
         {{10, Kind::Request, arms::SMG_PLAIN}},
         {event(10, 0, 12, idle_script(12))},
         "[weapon-switch] tick 10: instant variant swap (no script) 0xa→0xc\n"},
        {"same base, another model: holster and draw",
         arms::SMG,
         {{10, Kind::Request, arms::SMG_OTHER}},
         {event(10, 1, 10, holster_script(10), {643}), event(14, 3, 13, draw_script(13), {642}),
          event(18, 0, 13, idle_script(13))},
         "[weapon-switch] tick 10: state 0→1 holster 0031000a (weapon 0xa)\n"
         "[weapon-switch] tick 14: state 1→3 draw 0032000d (weapon 0xd)\n"
         "[weapon-switch] tick 18: state 3→0 idle (draw done) 0xd\n"},
        {"no holster, a draw",
         arms::DRAW_ONLY,
         {{10, Kind::Request, arms::PISTOL}},
         {event(10, 3, 2, draw_script(2), {642}), event(14, 0, 2, idle_script(2))},
         "[weapon-switch] tick 10: instant swap (no holster) 0x6→0x2\n"
         "[weapon-switch] tick 10: state 0→3 draw 00320002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 3→0 idle (draw done) 0x2\n"},
        {"neither script",
         arms::DRAW_ONLY,
         {{10, Kind::Request, arms::BARE}},
         {event(10, 0, 8, idle_script(8))},
         "[weapon-switch] tick 10: instant swap (no holster) 0x6→0x8\n"},
        {"holster, then no draw",
         arms::PISTOL,
         {{10, Kind::Request, arms::BARE}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 0, 8, idle_script(8), {642})},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→0 idle (no draw script) 0x8\n"},
        {"a third weapon during the draw plays it back",
         arms::PISTOL,
         {{10, Kind::Request, arms::RIFLE}, {16, Kind::Request, arms::SMG}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 4, draw_script(4), {642}),
          event(16, 2, 4, draw_script(4)), event(18, 3, 10, draw_script(10), {642}), event(22, 0, 10, idle_script(10))},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320004 (weapon 0x4)\n"
         "[weapon-switch] tick 16: state 3→2 retarget 0x4→0xa (reverse the draw)\n"
         "[weapon-switch] tick 18: state 2→3 draw 0032000a (weapon 0xa)\n"
         "[weapon-switch] tick 22: state 3→0 idle (draw done) 0xa\n"},
        {"a third weapon without a draw",
         arms::PISTOL,
         {{10, Kind::Request, arms::RIFLE}, {16, Kind::Request, arms::BARE}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 4, draw_script(4), {642}),
          event(16, 2, 4, draw_script(4)), event(18, 0, 8, idle_script(8), {642})},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320004 (weapon 0x4)\n"
         "[weapon-switch] tick 16: state 3→2 retarget 0x4→0x8 (reverse the draw)\n"
         "[weapon-switch] tick 18: state 2→0 idle (no draw script) 0x8\n"},
        {"to a gadget",
         arms::PISTOL,
         {{10, Kind::Request, arms::GADGET}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 80, draw_script(80), {641}),
          event(18, 0, 80, idle_script(80))},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320050 (weapon 0x50)\n"
         "[weapon-switch] tick 18: state 3→0 idle (draw done) 0x50\n"},
        {"from a gadget",
         arms::GADGET,
         {{10, Kind::Request, arms::PISTOL}},
         {event(10, 1, 80, holster_script(80), {640}), event(14, 3, 2, draw_script(2), {642}),
          event(18, 0, 2, idle_script(2))},
         "[weapon-switch] tick 10: state 0→1 holster 00310050 (weapon 0x50)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320002 (weapon 0x2)\n"
         "[weapon-switch] tick 18: state 3→0 idle (draw done) 0x2\n"},
        {"a holster script the table lacks ends at once",
         arms::UNSCRIPTED,
         {{10, Kind::Request, arms::PISTOL}},
         {event(10, 3, 2, draw_script(2), {643, 642}), event(14, 0, 2, idle_script(2))},
         "[weapon-switch] tick 10: state 0→1 holster 00399999 (weapon 0x14)\n"
         "[weapon-switch] tick 10: state 1→3 draw 00320002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 3→0 idle (draw done) 0x2\n"},
        {"a draw script the table lacks ends the tick after",
         arms::PISTOL,
         {{10, Kind::Request, arms::UNSCRIPTED}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 20, test::UNKNOWN_SCRIPT, {642}),
          event(15, 0, 20, idle_script(20))},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00399999 (weapon 0x14)\n"
         "[weapon-switch] tick 15: state 3→0 idle (draw done) 0x14\n"},
        {"a request during a reload waits for its end",
         arms::PISTOL,
         {{5, Kind::GunPhase, 6}, {10, Kind::Request, arms::RIFLE}, {20, Kind::GunPhase, 0}},
         {event(20, 1, 2, holster_script(2), {643}), event(24, 3, 4, draw_script(4), {642}),
          event(28, 0, 4, idle_script(4))},
         "[weapon-switch] tick 20: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 24: state 1→3 draw 00320004 (weapon 0x4)\n"
         "[weapon-switch] tick 28: state 3→0 idle (draw done) 0x4\n"},
        {"a preferred pick-up asks on the next tick",
         arms::PISTOL,
         {{10, Kind::PickUp, arms::RIFLE}},
         {event(10, 1, 2, holster_script(2), {643}), event(14, 3, 4, draw_script(4), {642}),
          event(18, 0, 4, idle_script(4))},
         "[weapon-switch] tick 10: state 0→1 holster 00310002 (weapon 0x2)\n"
         "[weapon-switch] tick 14: state 1→3 draw 00320004 (weapon 0x4)\n"
         "[weapon-switch] tick 18: state 3→0 idle (draw done) 0x4\n"},
        {"the weapon in hand starts nothing", arms::PISTOL, {{10, Kind::Request, arms::PISTOL}}, {}, ""},
    };
    // The log lines depend on this switch, so their expected text is chosen at run time, while the
    // events are checked either way.
    const bool logging = switch_present("GW_SOUNDLOG");
    for (const SwitchRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::PlayerSimBuilder b;
        b.start = row.start;
        const auto sim = b.build();
        // The latest event in the table falls on tick 28, so running on towards 40 gives an
        // unwanted later change time to show up.
        const std::vector<test::SwitchTick> ticks = test::drive_ticks(*sim, 0, 40, row.actions, true);
        EXPECT_EQ(events(ticks, row.start), row.events);
        EXPECT_EQ(joined_log(ticks), logging ? row.log : "");
        // The request has to be used up by the end of the run, also when a reload held it back or
        // it named the weapon already in hand.
        EXPECT_EQ(sim->drones.weapon_switch_request.flag, 0u);
    }
}

TEST(WeaponSwitch, ScriptsRunFromTimeZeroAtTheirRates) {
    // Holster at 1.25 from time 0; a reverse draw runs down to 0 and stops there.
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    // The holster shows 1.25, 2.5, 3.75 and 5 on ticks 10 to 13, and the draw shows 1.25 and 2.5
    // on ticks 14 and 15. The request at 16 turns the rate negative and already takes one step
    // back in that same tick.
    const std::vector<PlayerAction> actions = {{10, Kind::Request, arms::RIFLE}, {16, Kind::Request, arms::SMG}};
    const std::vector<test::SwitchTick> t = test::drive_ticks(*sim, 0, 20, actions);
    // Ticks can serve as indexes because the run starts at tick 0. The times are multiples of 1.25
    // that a float holds exactly, so plain equality is enough.
    const auto time = [&](std::uint32_t tick) { return float_from_bits(t[tick].time_bits); };
    const auto rate = [&](std::uint32_t tick) { return float_from_bits(t[tick].rate_bits); };
    EXPECT_EQ(time(10), 1.25f);
    EXPECT_EQ(time(13), 5.0f);  // held at the holster's last frame
    EXPECT_EQ(time(14), 1.25f);
    EXPECT_EQ(time(16), 1.25f);  // 2.5 - 1.25: the draw plays back
    EXPECT_EQ(rate(16), -1.25f);
    EXPECT_EQ(time(17), 0.0f);
    EXPECT_EQ(time(18), 1.25f);  // the new draw
    EXPECT_EQ(rate(18), 1.25f);
    // The rifle counts as the previous weapon although its draw was reversed before it finished,
    // because it was already in hand from tick 14.
    EXPECT_EQ(sim->player.weapon.previous, arms::RIFLE);

    // An instant change starts the idle script at its first frame; the switch
    // does not advance it, the gun update of the same tick plays one frame.
    test::PlayerSimBuilder c;
    c.start = arms::DRAW_ONLY;
    const auto instant = c.build();
    const std::vector<test::SwitchTick> u = test::drive_ticks(*instant, 0, 11, {{{10, Kind::Request, arms::BARE}}});
    EXPECT_EQ(u[10].time_bits, float_bits(1.0f));
    EXPECT_EQ(float_from_bits(u[10].rate_bits), 1.0f);
    EXPECT_EQ(u[10].current, arms::BARE);
}

// The entry is indexed by the base weapon and holds the distance from it: a request for 13 writes
// 13 - 10 = 3 at index 10. It is written at the request, not at the change of weapon. For
// SMG_OTHER the holster would last until tick 14, which this run does not reach, yet the choice is
// already there.
TEST(WeaponSwitch, VariantChoiceIsWrittenForEveryRequestWithinABase) {
    for (const std::uint8_t to : {arms::SMG_SWAP, arms::SMG_PLAIN, arms::SMG_OTHER}) {
        SCOPED_TRACE(to);
        test::PlayerSimBuilder b;
        b.start = arms::SMG;
        const auto sim = b.build();
        test::drive_ticks(*sim, 0, 12, {{{10, Kind::Request, to}}});
        EXPECT_EQ(sim->player.weapon.variant_choice[10], to - 10);
    }
    // A request for a weapon of another base must leave the whole list at zero. The parentheses in
    // the expected value build VARIANT_CHOICES zeros, where braces would build a list with a
    // single element.
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    test::drive_ticks(*sim, 0, 12, {{{10, Kind::Request, arms::RIFLE}}});
    EXPECT_EQ(sim->player.weapon.variant_choice, std::vector<std::uint8_t>(VARIANT_CHOICES));
}

TEST(WeaponSwitch, ShownWeaponIsTheRequestWhileSwitchingTowardAWeapon) {
    struct Case {
        std::uint8_t state, current, requested, shown;
    };
    // At rest (state 0) the weapon in hand is shown, even with another one requested. During a
    // holster (state 1) the request 4 is shown while 2 is still in hand, but a request of 71 is
    // passed over and 2 stays.
    for (const Case c :
         {Case{0, 2, 4, 2}, Case{1, 2, 4, 4}, Case{3, 4, 4, 4}, Case{1, 2, 71, 2}, Case{8, 11, 11, 11}}) {
        PlayerState p;
        p.weapon.switch_state = c.state;
        p.weapon.current = c.current;
        p.weapon.requested = c.requested;
        update_shown_weapon(p);
        // The casts make the stream print numbers; a std::uint8_t would come out as a character.
        EXPECT_EQ(p.shown_weapon, c.shown) << int(c.state) << " " << int(c.current) << " " << int(c.requested);
    }
}

// The clip and reserve lists as the snapshot reads and writes them.
TEST(WeaponSwitch, SnapshotSharesABaseClipOnlyWithTheSameAmmunition) {
    const WeaponTable table = test::arsenal().build();
    EXPECT_EQ(clip_key(table, arms::SMG_SWAP), 10);   // variant, the base's ammunition
    EXPECT_EQ(clip_key(table, arms::SMG_OTHER), 13);  // variant, other ammunition
    EXPECT_EQ(clip_key(table, arms::PISTOL), 2);
    EXPECT_EQ(clip_key(table, 200), 200);  // past the table

    test::PlayerSimBuilder b;
    b.start = arms::SMG_SWAP;
    const auto sim = b.build();
    // The parts refer to the simulation's own data: values written through sim below are seen by
    // load_snapshot, and store_snapshot's results are read back through sim. The simulation
    // therefore has to outlive them.
    PlayerSim parts = sim::player_sim(*sim);
    objects::Inventory& inv = sim->drones.inventory;
    inv.loaded[10] = 7;
    // A decoy: weapon 11 is in hand, but its clip key is 10, so the clip must load as 7 and this
    // 99 must survive the later store as well.
    inv.loaded[11] = 99;
    inv.rounds[3] = 40;
    load_snapshot(parts);
    EXPECT_EQ(sim->player.weapon.clip, 7u);
    EXPECT_EQ(sim->player.weapon.reserve, 40u);

    // Negative counts load as 0 instead of wrapping round to huge unsigned values.
    inv.loaded[10] = -5;
    inv.rounds[3] = -1;
    load_snapshot(parts);
    EXPECT_EQ(sim->player.weapon.clip, 0u);
    EXPECT_EQ(sim->player.weapon.reserve, 0u);

    // Storing keeps the low 16 bits and reads them as signed: 0x12345 becomes 0x2345, and 0xFFFF
    // becomes -1.
    sim->player.weapon.clip = 0x12345;
    sim->player.weapon.reserve = 0xFFFF;
    store_snapshot(parts);
    EXPECT_EQ(inv.loaded[10], 0x2345);
    EXPECT_EQ(inv.loaded[11], 99);
    EXPECT_EQ(inv.rounds[3], -1);  // the low 16 bits of 0xFFFF

    // A clip key past the clip list: loading changes nothing, storing writes
    // only the reserve.
    sim->player.weapon.current = arms::SMG_OTHER;
    // Twelve entries leave 11 as the last index, while the clip key of SMG_OTHER is 13. The list
    // must not grow to make room, and the reserve goes to entry 4 instead of the 3 used by
    // SMG_SWAP.
    inv.loaded.resize(12);
    sim->player.weapon.clip = 3;
    sim->player.weapon.reserve = 4;
    load_snapshot(parts);
    EXPECT_EQ(sim->player.weapon.clip, 3u);
    store_snapshot(parts);
    EXPECT_EQ(inv.loaded.size(), 12u);
    EXPECT_EQ(inv.rounds[4], 4);
}

TEST(WeaponSwitch, CommitKeepsTheCountsOfBothWeapons) {
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    PlayerSim parts = sim::player_sim(*sim);
    objects::Inventory& inv = sim->drones.inventory;
    inv.loaded[arms::PISTOL] = 9;
    inv.loaded[arms::RIFLE] = 25;
    inv.rounds[1] = 60;
    load_snapshot(parts);
    EXPECT_EQ(sim->player.weapon.clip, 9u);
    // The inventory still says 9 at this point. The commit has to store the outgoing clip before
    // it loads the incoming one, or the shot would be lost and the pistol would come back with 9
    // rounds.
    sim->player.weapon.clip = 8;  // a shot while the pistol was held
    // commit_switch takes its target from this field, so it must be set before the call.
    sim->player.weapon.requested = arms::RIFLE;
    commit_switch(parts);
    EXPECT_EQ(inv.loaded[arms::PISTOL], 8);
    EXPECT_EQ(sim->player.weapon.current, arms::RIFLE);
    EXPECT_EQ(sim->player.weapon.clip, 25u);
    EXPECT_EQ(sim->player.weapon.reserve, 60u);
    EXPECT_TRUE(sim->player.weapon.laser);
    EXPECT_EQ(sim->player.weapon.last_firearm, arms::PISTOL);

    // The draw's end clears the cooldown.
    sim->player.weapon.cooldown = 5.0f;
    // Switches back from the rifle through the full holster and draw. The clip of 8 expected
    // afterwards is the count that the commit above left in the inventory.
    test::drive_ticks(*sim, 0, 20, {{{5, Kind::Request, arms::PISTOL}}});
    EXPECT_EQ(sim->player.weapon.cooldown, 0.0f);
    EXPECT_FALSE(sim->player.weapon.laser);
    EXPECT_EQ(sim->player.weapon.clip, 8u);
}

TEST(WeaponSwitch, RemembersTheLastGadgetWith85As84) {
    // Pairs of the gadget held at the start and the number that must be remembered once the pistol
    // has replaced it.
    for (const auto& [gadget, kept] :
         {std::pair<std::uint8_t, std::uint8_t>{arms::GADGET, 80}, {arms::GADGET_85, 84}}) {
        test::PlayerSimBuilder b;
        b.start = gadget;
        const auto sim = b.build();
        test::drive_ticks(*sim, 0, 20, {{{2, Kind::Request, arms::PISTOL}}});
        EXPECT_EQ(sim->player.weapon.last_gadget, kept);
        // Putting away a gadget must not register as putting away a firearm, so this stays at 0.
        EXPECT_EQ(sim->player.weapon.last_firearm, 0);
        EXPECT_EQ(sim->player.weapon.current, arms::PISTOL);
    }
}

TEST(WeaponSwitch, EmptyHandIsForcedWithoutScriptOrSound) {
    WeaponState w = WeaponState::start(arms::RIFLE, 5, 6);
    // A switch under way towards the SMG has to be dropped completely: the request is overwritten
    // and the state returns to idle, so nothing is left pending.
    w.requested = arms::SMG;
    w.switch_state = switch_state::DRAW;
    force_empty_hand(w);
    EXPECT_EQ(w.current, EMPTY_HAND);
    EXPECT_EQ(w.requested, EMPTY_HAND);
    EXPECT_EQ(w.previous, arms::RIFLE);
    EXPECT_EQ(w.switch_state, switch_state::IDLE);
    // Were the previous weapon overwritten here too, it would become EMPTY_HAND and the rifle
    // would be forgotten.
    force_empty_hand(w);  // already empty: the previous weapon stays
    EXPECT_EQ(w.previous, arms::RIFLE);

    // Current, requested and previous all start as the same weapon, so a fresh state has no switch
    // pending.
    const WeaponState s = WeaponState::start(7, 30, 90);
    EXPECT_EQ(s.current, 7);
    EXPECT_EQ(s.requested, 7);
    EXPECT_EQ(s.previous, 7);
    EXPECT_EQ(s.clip, 30u);
    EXPECT_EQ(s.reserve, 90u);
    EXPECT_EQ(s.variant_choice, std::vector<std::uint8_t>(VARIANT_CHOICES));
}

}  // namespace
}  // namespace gw::player
