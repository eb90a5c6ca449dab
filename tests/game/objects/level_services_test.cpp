/*
 * Checks small lookups over effect nodes and props, and the clamping of the difficulty. Finding a
 * node by id has two modes, chosen by how many ids have been handed out: a scan of the list, then
 * a direct index table. The shared three-node list repeats an id on purpose, so the two modes can
 * give different answers for the same question.
 */
#include "game/objects/level_services.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/drones.hpp"
#include "game/objects/props.hpp"

namespace gw::objects {
namespace {

// Nodes with ids 5, 9, 5 (a reused id: only the first is found by a scan)
// made at serials 10, 3, 7.
Effects three_nodes() {
    Effects e;
    const std::uint8_t ids[] = {5, 9, 5};
    const std::uint32_t serials[] = {10, 3, 7};
    for (int i = 0; i < 3; ++i) {
        EffectNode n;
        n.id = ids[i];
        n.serial = serials[i];
        e.nodes.push_back(n);
    }
    return e;
}

TEST(SlotTableFind, ScansUntilEveryIdWasHandedOutThenUsesTheIndex) {
    Effects e = three_nodes();
    // Below 200 the list is scanned, so id 5 gives node 0 and the second node with that id stays
    // hidden.
    e.ids_handed_out = 3;
    ASSERT_NE(slot_table_find(e, 5), nullptr);
    EXPECT_EQ(slot_table_find(e, 5), &e.nodes[0]);
    EXPECT_EQ(slot_table_find(e, 9), &e.nodes[1]);
    EXPECT_EQ(slot_table_find(e, 6), nullptr);
    // The index is not read while the scan is in force.
    e.id_index[9] = 2;
    EXPECT_EQ(slot_table_find(e, 9), &e.nodes[1]);

    // From here the table decides. Id 5 now leads to node 2, and so does id 9 although that node's
    // own id is 5: the entry is followed without comparing ids.
    e.ids_handed_out = 200;
    e.id_index[5] = 2;
    EXPECT_EQ(slot_table_find(e, 5), &e.nodes[2]);
    EXPECT_EQ(slot_table_find(e, 9), &e.nodes[2]);
    e.id_index[9] = 3;  // beyond the list
    EXPECT_EQ(slot_table_find(e, 9), nullptr);
    e.id_index[9] = NO_NODE;
    EXPECT_EQ(slot_table_find(e, 9), nullptr);
    // Ids of 200 and above find nothing, whatever the table holds.
    for (std::uint16_t mode : {std::uint16_t{3}, std::uint16_t{200}}) {
        e.ids_handed_out = mode;
        EXPECT_EQ(slot_table_find(e, 200), nullptr);
        // The low 32 bits of this id are 5, so a lookup that narrowed it would wrongly find a
        // node.
        EXPECT_EQ(slot_table_find(e, 0x100000005u), nullptr);
    }
}

TEST(SlotTableIdsSince, KeepsNodesFromTheFrameOnAndSortsTheIds) {
    const Effects e = three_nodes();
    EXPECT_EQ(slot_table_ids_since(e, 0), (std::vector<std::uint64_t>{5, 5, 9}));
    // The bound is inclusive: serial 7 stays and serial 3 drops out. Repeated ids are kept, one
    // for each node.
    EXPECT_EQ(slot_table_ids_since(e, 7), (std::vector<std::uint64_t>{5, 5}));
    EXPECT_EQ(slot_table_ids_since(e, 8), (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(slot_table_ids_since(e, 11).empty());
    EXPECT_TRUE(slot_table_ids_since(Effects{}, 0).empty());
}

TEST(PropPartSlot, MapsEveryPartKind) {
    // Indexed by part kind. Several kinds share a slot, such as 7 to 10 on slot 5, and kinds 12
    // and up have none.
    const std::optional<std::uint8_t> want[] = {0, 1, 2, 3, 0, 4, 4, 5, 5, 5, 5, 6, std::nullopt, std::nullopt};
    for (std::uint8_t k = 0; k < 14; ++k) {
        Prop p;
        p.part_kind = k;
        EXPECT_EQ(p.part_slot(), want[k]) << int(k);
    }
    Prop p;
    p.part_kind = 255;
    EXPECT_EQ(p.part_slot(), std::nullopt);
    EXPECT_EQ(Prop{}.part_kind, 0);  // a built prop shows part slot 0
}

TEST(SetDifficulty, ClampsIntoOneToFour) {
    const std::uint32_t in[] = {0, 1, 3, 4, 5, 9, 0xFFFFFFFF};
    const std::uint32_t out[] = {1, 1, 3, 4, 4, 4, 4};
    for (std::size_t i = 0; i < std::size(in); ++i) {
        Drones d;
        // Both fields start at 2, which no row expects, so a write that did not happen would show.
        d.difficulty = 2;
        d.setup_difficulty = 2;
        d.set_difficulty(in[i]);
        EXPECT_EQ(d.difficulty, out[i]) << in[i];
        EXPECT_EQ(d.setup_difficulty, out[i]) << in[i];
    }
}

}  // namespace
}  // namespace gw::objects
