/*
 * Checks how Effects looks after its nodes, its debris and the render slots shared by three lists
 * of pieces. The node tests spawn free or attached nodes, step them against a parent lookup and a
 * breakable list, then compare ids, free ids and the id index with values worked out by hand. The
 * debris test steps one piece to the end of its life. The slot tests compare the static table
 * builder with a simple reference version, then follow the cursor and stamp counter through
 * assignments that wrap or find nothing free.
 */
#include "game/objects/effects.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/objects/drones.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::objects {
namespace {

// A piece of any of the three lists with just its slot and stamp set.
template <class P>
P at_slot(std::uint16_t slot, std::uint32_t stamp = 0) {
    P p;
    p.slot = slot;
    p.stamp = stamp;
    return p;
}

// The position and direction given here are the ones the first test reads back from the node and
// from the rows of its world matrix.
void spawn_free(Effects& e, std::uint32_t kind = 7) { e.spawn({1, 2, 3}, {0, 0, 1}, kind, FreeAttachment{{0.5f, 2}}); }

// Every live id names its node and every other entry is empty.
void expect_index_matches(const Effects& e) {
    std::array<std::uint16_t, MAX_EFFECT_NODES> naive{};
    // Index 0 is a real node, so unused ids need the NO_NODE marker; a zeroed array would claim
    // that they all name the first node.
    naive.fill(NO_NODE);
    for (std::size_t i = 0; i < e.nodes.size(); ++i) naive[e.nodes[i].id] = static_cast<std::uint16_t>(i);
    EXPECT_EQ(e.id_index, naive);
}

TEST(Effects, HandsOutIdsDownwardThenEvictsTheOldestNode) {
    Effects e;
    spawn_free(e, 1);
    EXPECT_EQ(e.nodes[0].id, 199);
    EXPECT_EQ(e.id_index[199], 0);
    // The first spawn took id 199, so spawn k gets id 200 - k and the 200th gets id 0, with no
    // eviction yet.
    for (std::uint32_t k = 2; k <= 200; ++k) spawn_free(e, k);
    EXPECT_EQ(e.nodes.back().id, 0);
    EXPECT_EQ(e.evictions, 0u);
    EXPECT_EQ(e.ids_handed_out, 200);

    // No id is left, so the oldest node gives up its own. Id 199 goes from the front node to the
    // new back node, and the serial is 200 because serials count spawns from 0.
    spawn_free(e, 201);
    ASSERT_EQ(e.nodes.size(), 200u);
    EXPECT_EQ(e.evictions, 1u);
    EXPECT_EQ(e.nodes.front().kind, 2u);  // the first node left
    EXPECT_EQ(e.nodes.back().id, 199);
    EXPECT_EQ(e.nodes.back().serial, 200u);
    // Erasing the front moves each remaining node down one place, so the whole index has to
    // follow. The new node sits at position 199, which here happens to equal its id.
    EXPECT_EQ(e.id_index[199], 199);
    EXPECT_TRUE(e.free_ids.empty());
    expect_index_matches(e);

    const EffectNode& n = e.nodes.back();
    EXPECT_EQ(n.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(n.world[3], (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ(n.world[2], (std::array<float, 4>{0, 0, 1, 0}));
    EXPECT_EQ(std::get<FreeAttachment>(n.attachment).values, (std::array<float, 2>{0.5f, 2}));
}

TEST(Effects, AttachedNodeFollowsABreakableUntilItBreaks) {
    std::vector<Breakable> breakables(3);
    breakables[2].transform = test::scale_translate(1, {10, 0, 0});
    Effects e;
    // The high 32 bits mark the parent as a breakable and the low 32 bits are its index in the
    // list, here 2.
    const std::uint64_t key = std::uint64_t{BREAKABLE_PARENT} << 32 | 2;
    e.spawn({10, 1, 0.5f}, {0, 0, 1}, 5, ParentAttachment{key, breakables[2].transform});
    // This lookup finds nothing for any key, so a node that survives the step must have got its
    // transform from the breakable list.
    const auto none = [](std::uint64_t) { return std::optional<Mat4>{}; };

    breakables[2].transform = test::quarter_turn(1, 1, {20, 0, 0});
    e.step_nodes(none, breakables);
    ASSERT_EQ(e.nodes.size(), 1u);
    // Local (0, 1, 0.5) turned a quarter about y is (0.5, 1, 0), then moved.
    EXPECT_EQ(e.nodes[0].position, (Vec3{20.5f, 1, 0}));
    EXPECT_EQ(e.nodes[0].direction, (Vec3{1, 0, 0}));
    EXPECT_EQ(e.nodes[0].world[2], (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(e.nodes[0].world[3], (std::array<float, 4>{20.5f, 1, 0, 1}));

    breakables[2].broken = 1;
    e.step_nodes(none, breakables);
    EXPECT_TRUE(e.nodes.empty());
    EXPECT_EQ(e.free_ids, (std::deque<std::uint8_t>{199}));
    expect_index_matches(e);
}

TEST(Effects, ParentsOutsideTheBreakableListOrWithOtherHighWordsAreGone) {
    std::vector<Breakable> breakables(1);
    // The first key has the right high word but index 1 in a list of one. The second has index 0,
    // which would be valid, so only its high word can rule it out.
    const std::uint64_t keys[] = {std::uint64_t{BREAKABLE_PARENT} << 32 | 1, std::uint64_t{0x401} << 32};
    for (std::uint64_t key : keys) {
        Effects e;
        e.spawn({}, {0, 0, 1}, 1, ParentAttachment{key, test::scale_translate(1, {})});
        e.step_nodes([](std::uint64_t) { return std::optional<Mat4>{}; }, breakables);
        EXPECT_TRUE(e.nodes.empty()) << std::hex << key;
    }
}

TEST(Effects, NodeOnAWorldObjectFollowsItAndGoesWithIt) {
    auto world = test::walled_world(50);
    constexpr std::uint64_t KEY = 0x1234;
    world->update_objects(std::vector<world::WorldObject>{{KEY, 1, test::scale_translate(1, {1, 0, 0})}});
    Effects e;
    e.spawn({2, 0, 0}, {1, 0, 0}, 3, ParentAttachment{KEY, test::scale_translate(1, {1, 0, 0})});
    spawn_free(e);
    // The node was spawned one unit along x from its parent, so moving the parent to (1, 5, 0)
    // puts it at (2, 5, 0).
    world->update_objects(std::vector<world::WorldObject>{{KEY, 1, test::scale_translate(1, {1, 5, 0})}});
    e.step_nodes(*world, {});
    EXPECT_EQ(e.nodes[0].position, (Vec3{2, 5, 0}));
    world->update_objects({});
    e.step_nodes(*world, {});
    ASSERT_EQ(e.nodes.size(), 1u);
    EXPECT_FALSE(e.nodes[0].attached());
    // The free node held index 1 until the attached one was removed; its entry must now say 0.
    EXPECT_EQ(e.id_index[198], 0);
}

TEST(Effects, NodesRemovedInOneStepFreeTheirIdsHighestIndexFirst) {
    Effects e;
    for (int k = 0; k < 200; ++k) {
        const bool doomed = k == 3 || k == 7;
        if (doomed)
            e.spawn({}, {0, 1, 0}, 1, ParentAttachment{0x99, test::scale_translate(1, {})});
        else
            spawn_free(e);
    }
    e.step_nodes([](std::uint64_t) { return std::optional<Mat4>{}; }, {});
    EXPECT_EQ(e.nodes.size(), 198u);
    // Nodes 3 and 7 hold ids 196 and 192. Removal runs from the highest index down, so 192 is
    // queued first, and the next two spawns take the ids from the front in that order.
    EXPECT_EQ(e.free_ids, (std::deque<std::uint8_t>{192, 196}));
    expect_index_matches(e);
    spawn_free(e);
    spawn_free(e);
    EXPECT_EQ(e.nodes[198].id, 192);
    EXPECT_EQ(e.nodes[199].id, 196);
    EXPECT_EQ(e.evictions, 0u);
    expect_index_matches(e);
}

TEST(EffectsDeathTest, SpawnWithEveryIdOutAndNoNodeStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Effects e;
    // With the count at its limit, no free ids and no nodes, spawn can neither hand out an id nor
    // evict, so it must stop the process.
    e.ids_handed_out = 200;
    EXPECT_DEATH(spawn_free(e), "an evicted node is free");
}

TEST(Effects, DebrisFallsFadesAndLeavesWhenItsLifeEnds) {
    Effects e;
    Debris d;
    d.velocity = {0.5f, 0, 0};
    d.life = 2;
    e.debris = {d};
    e.step_debris();
    ASSERT_EQ(e.debris.size(), 1u);
    // The height is still 0 although the velocity has gained a y part: the piece moves with its
    // old velocity before the fall is added.
    EXPECT_EQ(e.debris[0].position, (Vec3{0.5f, 0, 0}));
    // Comparing bits makes even a last-digit rounding change fail.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e.debris[0].velocity.y), 0xBB326751u);
    EXPECT_EQ(e.debris[0].alpha, 254);
    EXPECT_EQ(e.debris[0].life, 1);
    e.step_debris();
    EXPECT_TRUE(e.debris.empty());
}

// The slot table as a plain reading of its rule: first claims, then the
// waiting pieces into the empty slots in ascending order.
RenderSlotTable naive_slot_table(const std::vector<std::pair<SlotOwner, std::uint16_t>>& pieces) {
    RenderSlotTable t{};
    std::vector<SlotOwner> waiting;
    for (const auto& [owner, slot] : pieces) {
        bool placed = false;
        // A piece waits if its slot is 128 or above, or if an earlier piece claimed it. Slots 5, 5
        // and 200 give slot 5 to the first piece, then 0 and 1 to the others.
        if (slot < 128 && !t[slot].has_value()) {
            t[slot] = owner;
            placed = true;
        }
        if (!placed) waiting.push_back(owner);
    }
    std::vector<std::size_t> empty;
    for (std::size_t s = 0; s < 128; ++s)
        if (!t[s]) empty.push_back(s);
    // The shorter list sets the limit: surplus pieces get no entry, and surplus slots stay empty.
    for (std::size_t k = 0; k < std::min(empty.size(), waiting.size()); ++k) t[empty[k]] = waiting[k];
    return t;
}

struct PieceLists {
    std::vector<Debris> debris;
    std::vector<BreakDebris> chunks;
    std::vector<ExplosionDebris> explosion;
    // The order of the lists decides who wins a clash, so it must match the walk order of the
    // table under test. Each owner is a list number and an index within that list.
    std::vector<std::pair<SlotOwner, std::uint16_t>> flat() const {
        std::vector<std::pair<SlotOwner, std::uint16_t>> out;
        for (std::size_t i = 0; i < debris.size(); ++i) out.push_back({{0, i}, debris[i].slot});
        for (std::size_t i = 0; i < chunks.size(); ++i) out.push_back({{1, i}, chunks[i].slot});
        for (std::size_t i = 0; i < explosion.size(); ++i) out.push_back({{2, i}, explosion[i].slot});
        return out;
    }
    RenderSlotTable table() const { return Effects::slot_table(debris, chunks, explosion); }
};

PieceLists random_lists(Rng& rng) {
    PieceLists l;
    const auto slot = [&rng] {
        const std::uint32_t r = rng.below_int(10);
        // Mixes pieces without a slot, pieces with a slot past the table and pieces with a usable
        // slot, so that clashes and both kinds of waiting piece turn up.
        return static_cast<std::uint16_t>(r == 0 ? NO_SLOT : r == 1 ? 128 + rng.below_int(50) : rng.below_int(128));
    };
    for (std::uint32_t n = rng.below_int(80); n > 0; --n) l.debris.push_back(at_slot<Debris>(slot(), 0));
    for (std::uint32_t n = rng.below_int(80); n > 0; --n) l.chunks.push_back(at_slot<BreakDebris>(slot(), 0));
    for (std::uint32_t n = rng.below_int(80); n > 0; --n) l.explosion.push_back(at_slot<ExplosionDebris>(slot(), 0));
    return l;
}

TEST(EffectsSlots, SlotTableAgreesWithAPlainReading) {
    Rng rng = Rng::from_seed(24);
    for (int round = 0; round < 500; ++round) {
        const PieceLists l = random_lists(rng);
        ASSERT_EQ(l.table(), naive_slot_table(l.flat())) << "round " << round;
    }
}

TEST(EffectsSlots, SlotTableEdgeCases) {
    // 130 pieces, the first 128 holding distinct slots: the other two are left out.
    PieceLists full;
    for (std::uint16_t s = 0; s < 128; ++s)
        full.chunks.push_back(at_slot<BreakDebris>(static_cast<std::uint16_t>(127 - s), 0));
    full.explosion.resize(2);
    const RenderSlotTable t = full.table();
    for (std::size_t s = 0; s < 128; ++s) EXPECT_EQ(t[s], (SlotOwner{1, 127 - s}));

    // Two claims on slot 5: the first in walk order keeps it, the second takes slot 0.
    PieceLists clash;
    clash.explosion.push_back(at_slot<ExplosionDebris>(5, 0));
    // Added after the explosion piece, yet it wins, because debris is walked first.
    clash.debris.push_back(at_slot<Debris>(5, 0));
    const RenderSlotTable c = clash.table();
    EXPECT_EQ(c[5], (SlotOwner{0, 0}));
    EXPECT_EQ(c[0], (SlotOwner{2, 0}));
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const auto& s) { return s.has_value(); }), 2);
}

TEST(EffectsSlots, SlotsSinceListsTheStampedSlotsInOrder) {
    PieceLists l;
    l.debris = {at_slot<Debris>(90, 4), at_slot<Debris>(3, 9)};
    l.chunks = {at_slot<BreakDebris>(200, 5), at_slot<BreakDebris>(NO_SLOT, 6)};
    l.explosion = {at_slot<ExplosionDebris>(127, 5), at_slot<ExplosionDebris>(1, 3)};
    // The bound is inclusive, so stamp 4 counts and stamp 3 does not. Slot 200 and the piece
    // without a slot are left out although their stamps are recent enough.
    EXPECT_EQ(Effects::slots_since(l.debris, l.chunks, l.explosion, 4), (std::vector<std::uint16_t>{3, 90, 127}));
    EXPECT_TRUE(Effects::slots_since(l.debris, l.chunks, l.explosion, 10).empty());
    // Above 20 values the sort must give the same ascending order.
    for (std::uint16_t s = 0; s < 40; ++s) l.debris.push_back(at_slot<Debris>(static_cast<std::uint16_t>(39 - s), 20));
    // The two older debris pieces have stamps 4 and 9, below 20, so just the 40 new ones count.
    // They were added in descending order, which gives the sort real work.
    const auto many = Effects::slots_since(l.debris, {}, {}, 20);
    EXPECT_EQ(many.size(), 40u);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
}

TEST(EffectsSlots, AssignSlotsServesTheListsInOrderFromTheCursor) {
    Effects e;
    e.slot_cursor = 126;
    e.stamp_counter = 10;
    e.debris = {at_slot<Debris>(127, 0), at_slot<Debris>(NO_SLOT, 0)};
    std::vector<BreakDebris> chunks{at_slot<BreakDebris>(0, 0), at_slot<BreakDebris>(NO_SLOT, 0)};
    std::vector<ExplosionDebris> explosion{at_slot<ExplosionDebris>(NO_SLOT, 0), at_slot<ExplosionDebris>(300, 0)};
    // Slots held in any of the three lists count as taken: the chunk in slot 0 blocks it just as
    // the debris in 127 does.
    e.assign_slots(chunks, explosion);
    // 126 is free; 127 and 0 are taken, so the cursor wraps to 1 and 2.
    EXPECT_EQ(e.debris[1].slot, 126);
    EXPECT_EQ(e.debris[1].stamp, 10u);
    EXPECT_EQ(chunks[1].slot, 1);
    EXPECT_EQ(chunks[1].stamp, 11u);
    EXPECT_EQ(explosion[0].slot, 2);
    EXPECT_EQ(explosion[0].stamp, 12u);
    EXPECT_EQ(explosion[1].slot, 300);  // only pieces without a slot are served
    // The cursor rests one past the last slot given out, and the stamp counter rises by one for
    // each piece served.
    EXPECT_EQ(e.slot_cursor, 3);
    EXPECT_EQ(e.stamp_counter, 13u);
}

TEST(EffectsSlots, AssignSlotsWithEverySlotInUseChangesNothing) {
    Effects e;
    e.slot_cursor = 40;
    for (std::uint16_t s = 0; s < 128; ++s) e.debris.push_back(at_slot<Debris>(s, 0));
    std::vector<BreakDebris> chunks(3);
    e.assign_slots(chunks, {});
    for (const BreakDebris& c : chunks) EXPECT_EQ(c.slot, NO_SLOT);
    // A search that finds nothing must leave the cursor where it began.
    EXPECT_EQ(e.slot_cursor, 40);
    EXPECT_EQ(e.stamp_counter, 0u);

    // One slot free: only the first waiting piece gets it.
    e.debris.pop_back();
    e.assign_slots(chunks, {});
    // Dropping the last debris piece frees slot 127, which the search reaches from 40. The cursor
    // then wraps to 0 and stays there when the next piece finds nothing.
    EXPECT_EQ(chunks[0].slot, 127);
    EXPECT_EQ(chunks[1].slot, NO_SLOT);
    EXPECT_EQ(e.slot_cursor, 0);
}

}  // namespace
}  // namespace gw::objects
