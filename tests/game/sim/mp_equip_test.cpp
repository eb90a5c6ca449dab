/*
 * Checks how apply_mp_equip arms the local slot of a match: which weapon it asks for, the counts
 * it gives, the empty hand it leaves in place and the line it logs. equip_sim builds a simulation
 * with a match, a weapon table and a default inventory; each test alters that before the call,
 * then reads back the player's weapon record and the inventory kept under drones. The log switches
 * are environment variables shared by the whole process, so each test sets them through
 * LogSwitches before it calls the function.
 */
#include "game/sim/mp_equip.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/player/weapon_switch.hpp"
#include "support/game/mp/equip_kit.hpp"

namespace gw::sim {
namespace {

using test::equip_clip;
using test::equip_kind;

// A match simulation whose local player plays slot `local_slot`.
Sim equip_sim(std::uint32_t weapon_set, std::uint64_t local_slot) {
    Sim sim;
    mp::MatchStart settings;
    settings.weapon_set = weapon_set;
    sim.mp = mp::MpState::create(settings);
    sim.mp->local_slot = local_slot;
    sim.weapons = test::equip_table_builder().build();
    sim.weapon_availability = test::AvailabilityBuilder().build();
    sim.drones.inventory =
        objects::Inventory::with_defaults(objects::ITEM_TABLE_WEAPONS, objects::ITEM_TABLE_AMMO_KINDS);
    return sim;
}

// Sets or clears the two log switches for one test, and restores them after.
class LogSwitches {
public:
    LogSwitches(bool equip_log, bool lobby_debug) {
        set("GW_MP_EQUIP_LOG", equip_log);
        set("GW_LOBBY_DBG", lobby_debug);
    }
    ~LogSwitches() {
        ::unsetenv("GW_MP_EQUIP_LOG");
        ::unsetenv("GW_LOBBY_DBG");
    }

private:
    static void set(const char* name, bool on) {
        if (on)
            ::setenv(name, "", 1);  // any value counts, the empty one too
        else
            ::unsetenv(name);
    }
};

TEST(ApplyMpEquip, WithoutAMatchChangesNothing) {
    const LogSwitches quiet(false, false);
    Sim sim = equip_sim(0, 0);
    sim.mp.reset();
    // This twin keeps its match, but the fields compared below all lie outside it, so the
    // difference does not show.
    const Sim before = equip_sim(0, 0);
    EXPECT_EQ(apply_mp_equip(sim), 0);
    EXPECT_EQ(sim.player.weapon, before.player.weapon);
    EXPECT_EQ(sim.drones.inventory, before.drones.inventory);
    EXPECT_EQ(sim.drones.player_weapon, before.drones.player_weapon);
}

TEST(ApplyMpEquip, EquipsTheLocalSlotWithTheEmptyHandAndTheWeaponAskedFor) {
    const LogSwitches quiet(false, false);
    struct Row {
        const char* name;
        std::uint32_t weapon_set;
        std::uint64_t local_slot;
        // Unsigned here, so 0xFFFF can stand for the clip size that reads as -1 in 16 signed bits.
        std::uint16_t clip_size_of_6;  // 0: the kit's
        bool no_table;
        std::uint8_t weapon;
        std::uint32_t clip, spare;
        bool holds_item;  // weapon 59 of the item scenario
    };
    const Row rows[] = {
        {"set 0", 0, 0, 0, false, 6, equip_clip(6), equip_clip(6), false},
        {"set 1, slot 3 on the item side", 1, 3, 0, false, 2, equip_clip(2), equip_clip(2), true},
        // A clip size read as negative: the counts taken into the weapon record are 0.
        {"negative counts", 0, 0, 0xFFFF, false, 6, 0, 0, false},
        {"no weapon table", 0, 0, 0, true, 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = equip_sim(row.weapon_set, row.local_slot);
        // Scenario and team are set in every row, yet just the row playing slot 3 expects the
        // item; slot 0 gets none in the same match.
        sim.mp->setup.scenario = 0x20000040;
        sim.mp->setup.slots[3].team = 1;
        if (row.clip_size_of_6 != 0) {
            test::WeaponTableBuilder b = test::equip_table_builder();
            b.weapon(6).clip_size(row.clip_size_of_6);
            sim.weapons = b.build();
        }
        if (row.no_table) sim.weapons.reset();
        // Stale values: the zeros and IDLE expected below prove that the call overwrites both
        // fields, even without a weapon table.
        sim.player.weapon.clip = 99;
        sim.player.weapon.switch_state = player::switch_state::DRAW;

        EXPECT_EQ(apply_mp_equip(sim), row.weapon);
        const player::WeaponState& w = sim.player.weapon;
        // The weapon is requested, not yet drawn, so the current one stays the empty hand until
        // the switch runs.
        EXPECT_EQ(w.current, player::EMPTY_HAND);
        EXPECT_EQ(w.requested, row.weapon);
        EXPECT_EQ(w.switch_state, player::switch_state::IDLE);
        EXPECT_EQ(w.clip, row.clip);
        EXPECT_EQ(w.reserve, row.spare);
        EXPECT_EQ(sim.drones.player_weapon, player::EMPTY_HAND);
        EXPECT_EQ(sim.drones.inventory.held[59] != 0, row.holds_item);
        // Rounds for weapon 2 must come with that weapon alone; the row without a table claims
        // nothing about them.
        if (!row.no_table) {
            EXPECT_EQ(sim.drones.inventory.rounds[equip_kind(2)] != 0, row.weapon == 2);
        }
    }
}

TEST(ApplyMpEquip, WritesTheEquipLineUnderEitherSwitch) {
    const std::string line =
        "[mp-equip] slot 2 set 0 row [6, 28, 30, 24, 44] -> weapon 6 clip 10 spare 10 owned [1, 6] (held fists, "
        "draw pending)\n";
    struct Row {
        bool equip_log, lobby_debug;
        std::string expected;
    };
    // With both switches on the line still appears once, not twice.
    const Row rows[] = {{true, false, line}, {false, true, line}, {true, true, line}, {false, false, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.equip_log << row.lobby_debug);
        const LogSwitches switches(row.equip_log, row.lobby_debug);
        Sim sim = equip_sim(0, 2);
        // Capture starts after the simulation is built, so the exact comparison covers the output
        // of the call alone.
        testing::internal::CaptureStderr();
        apply_mp_equip(sim);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.expected);
    }
}

}  // namespace
}  // namespace gw::sim
