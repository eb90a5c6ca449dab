// The tick's parts that stand apart from the App: the slot record the
// session carries, the state-hash history, the combined hash, a late
// joiner's seeds and the texts the loop writes.
#include "app/frame/tick_steps.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <deque>
#include <limits>

#include "game/sim/component_hashes.hpp"
#include "game/world/body.hpp"

namespace gw::app {
namespace tick_steps_test {

TEST(SlotInputRecord, ConvertsFieldByFieldKeepingTheFloatBits) {
    sim::SlotInput in;
    in.analog = {1.0f, -0.5f, std::bit_cast<float>(0x7FC12345u), -0.0f};  // a NaN payload and -0 travel as bits
    // The aim is split in two: the low half 0xFFFE goes into word_a, the high half 0x8001 into
    // word_b.
    in.aim = 0x8001FFFEu;
    in.bytes = {0xFF, 0x01};
    in.weapon = 22;
    in.aim_weapon = 3;
    in.byte = 0x0A;
    // Zero is a real choice and must stay distinct from no choice, which is tested at the end.
    in.option = 0;
    // Values above 1 show that a button is carried as a bool: 8 goes out as true and comes back as
    // 1.
    in.buttons = {1, 2, 3, 4, 5, 6, 7, 8};
    in.flags = {9, 10, 11};
    const net::InputRecord r = to_input_record(in);
    EXPECT_EQ(r.word_a, 0xFFFEu);
    EXPECT_EQ(r.word_b, 0x8001u);
    EXPECT_EQ((std::array<std::uint8_t, 5>{r.byte_a, r.byte_b, r.byte_c, r.byte_d, r.byte_e}),
              (std::array<std::uint8_t, 5>{0xFF, 0x01, 22, 3, 0x0A}));
    EXPECT_EQ(r.choice, std::optional<std::uint8_t>(0));
    EXPECT_EQ(r.buttons, (std::array<bool, 8>{true, true, true, true, true, true, true, true}));
    // The wire form keeps the float bits, so a NaN payload and -0 travel unchanged.
    const sim::SlotInput back = to_slot_input(net::InputRecord::from_wire(r.wire()));
    // Compared as bits, because a NaN equals nothing, itself included, and -0 compares equal to 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.analog[2]), 0x7FC12345u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.analog[3]), 0x80000000u);
    EXPECT_EQ(back.aim, in.aim);
    // A set button or flag reads back as 1, a clear one as 0.
    EXPECT_EQ(back.buttons, (std::array<std::uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(back.flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
    in.buttons = {0, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(to_slot_input(to_input_record(in)).buttons, (std::array<std::uint8_t, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    // No option: none comes back.
    in.option.reset();
    EXPECT_FALSE(to_slot_input(to_input_record(in)).option.has_value());
}

TEST(SlotInputRecord, TheRowEntryReplacesTheLocalAxesButtonsAndDirections) {
    sim::TickInput local;
    local.analog = {1, 0, 0.25f, 0};
    local.buttons = 0x0102;
    local.word = 0x05FF;  // zoom step -1, up | left
    local.button_bytes = {1, 22, 0, 0, 0, 1, 1, 1};
    local.tail = {1, 0};
    const sim::SlotInput mine = local_slot_input(local);
    sim::TickInput from_row;
    // Holds just what the entry does not supply: the zoom step in the low byte and the tail. The
    // high byte starts at 0 and must become 0x05, the directions, out of the entry.
    from_row.word = 0x00FF;
    from_row.tail = {1, 0};
    take_row_entry(from_row, mine);
    EXPECT_EQ(from_row, local);
}

TEST(CombinedHash, IsFnvOverTheSevenValuesLittleEndian) {
    // The zero is hashed too: its eight bytes change nothing in the XOR but still multiply h eight
    // times.
    const sim::ComponentHashes c{0x0123456789ABCDEFu, 0, ~0ull, 1, 0x8000000000000000u, 42, 0xFEDCBA9876543210u};
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const std::uint64_t v : c.values()) {
        // Low byte first: 0x0123456789ABCDEF feeds 0xEF, then 0xCD. The XOR comes before the
        // multiplication (FNV-1a); swapping the two gives another hash.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3u;
        }
    }
    EXPECT_EQ(c.combined(), h);
}

TEST(LateJoinSeeds, FromTheSlotIndex) {
    struct Row {
        std::uint32_t slot;
        SlotSeeds seeds;
    };
    // The slot index is the sole input, so the seeds can be pinned as constants; a changed
    // derivation fails here.
    for (const Row& r : {Row{0, {0xCABB7728u, 0x7E6756E3u}}, Row{1, {0x18085E79u, 0xE0502F5Au}},
                         Row{5, {0x96C0FFBDu, 0x6972367Eu}}}) {
        EXPECT_EQ(late_join_seeds(r.slot), r.seeds) << "slot " << r.slot;
    }
}

TEST(CrashContext, NamesTheLevelTickPlayerWeaponAndMission) {
    sim::Sim sim;
    sim.drones.level_id = 0x07000007;
    sim.drones.frame = 120;
    sim.drones.difficulty = 3;
    world::Body body;
    // 1.005f is stored slightly below 1.005, so two decimals print 1.00 and not 1.01.
    body.position = {1.005f, -2.5f, 30.0f};
    body.heading = 1.5708f;
    body.pitch = -0.25f;
    body.substate = 4;
    // The slot takes a copy, so the body has to be filled in first.
    sim.local_slot.body = body;
    sim.drones.player_health.health = 87.3f;
    sim.drones.player_health.armour = 10.0f;
    sim.drones.player_weapon = 2;
    sim.player.weapon.clip = 7;
    sim.player.weapon.reserve = 45;
    sim.drones.missions.mission.state = 1;
    sim.drones.missions.mission.mission = 3;
    EXPECT_EQ(crash_context_text(sim, true),
              "level: 07000007\ntick: 120\ndifficulty: 3\nplayer: pos [1.00, -2.50, 30.00] yaw 1.571 pitch -0.250 "
              "substate 4 health 87.3 armour 10.0\nweapon: 0x02 clip 7 spare 45\nmission: internal state 1 base "
              "0x00000003\nonline: true");
}

TEST(NetRateLine, WithAndWithoutARoundTrip) {
    // 120 ticks in 2.0 s make 60.0/s, and 41.6 ms rounds to 42.
    EXPECT_EQ(net_rate_line(120, 2.0, 3, {.rtt_known = true, .worst_rtt_ms = 41.6, .bytes_sent = 1234, .packets_sent = 56, .current_delay = 2}),
              "[netrate] tick 120 at 2.0 s (60.0/s), stalls 3, rtt 42 ms, delay 2 ticks, sent 1234 B / 56 pkts\n");
    // With no time elapsed the rate comes out as if one millisecond had passed, 60 / 0.001 =
    // 60000, which keeps the division finite. An unknown round trip prints as a dash.
    EXPECT_EQ(net_rate_line(60, 0.0, 0, {}),
              "[netrate] tick 60 at 0.0 s (60000.0/s), stalls 0, rtt - ms, delay 0 ticks, sent 0 B / 0 pkts\n");
}

}  // namespace tick_steps_test
}  // namespace gw::app
