/*
 * Drives a World through lists of moving objects and checks what its dynamic part then holds. Each
 * list goes in through update_objects and the outcome comes back through read_dynamic, as a copy,
 * a storage address or a hash. The address tells a rebuild from an update that left the geometry
 * alone, and the hash compares geometry and bookkeeping by content. Order matters throughout,
 * because an object's previous transform comes from the update before. The last tests need no
 * shared fixture: they cover one-sided marks by material byte and the lists of external objects
 * and touched keys.
 */
#include "game/world/world_objects.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::MovingObject;
using test::ObjectsOptions;
using test::Triangles;
namespace standard = test::standard;
namespace key = test::object_key;

// Compares bit patterns instead of using ==, so a NaN matches itself and 0.0 differs from -0.0.
// Transforms that were merely copied must pass this.
bool same_bits(const Mat4& a, const Mat4& b) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::bit_cast<std::uint32_t>(a[r][c]) != std::bit_cast<std::uint32_t>(b[r][c])) return false;
    return true;
}

// Everything of the dynamic part except the motions, by bits. The transforms
// kept by key are taken in key order.
std::uint64_t hash_without_motions(const WorldDynamic& d) {
    test::StateHasher h;
    const CollisionMesh& m = d.mesh;
    // Each count goes in ahead of its elements, so lists of different lengths feed different
    // sequences even where their elements would run together.
    h.add(static_cast<std::uint64_t>(m.triangles.size()));
    for (const Triangle& t : m.triangles) h.add(t.a).add(t.b).add(t.c);
    h.add(m.materials).add(m.pass_marks).add(m.one_sided_marks);
    h.add(static_cast<std::uint64_t>(m.nodes.size()));
    for (const Node& n : m.nodes) h.add(n.first).add(n.end).add(n.min).add(n.max);
    // Blocks and the grid enter only as a count and a presence flag. Two meshes that differ solely
    // inside a block or grid hash alike here.
    h.add(static_cast<std::uint64_t>(m.blocks.size())).add(m.node_owners).add(m.grid.has_value());
    h.add(static_cast<std::uint64_t>(d.objects.size()));
    for (const WorldObject& o : d.objects) h.add(o.key).add(o.model).add(o.transform);
    h.add(d.exclusion);
    h.add(static_cast<std::uint64_t>(d.identities.size()));
    for (const ObjectIdentity& id : d.identities) h.add(id.key).add(id.model);
    // Sorting frees the hash from the container's own iteration order, which need not agree
    // between a world with a long history and a fresh one.
    std::vector<std::uint64_t> keys;
    for (const auto& entry : d.last_transforms) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (const std::uint64_t k : keys) h.add(k).add(d.last_transforms.at(k));
    return h.value();
}

class WorldObjects : public ::testing::Test {
protected:
    // The converted list is a temporary that lives until update_objects returns, so the caller's
    // objects may be changed freely between updates.
    void update(std::span<const MovingObject> objects) { world_->update_objects(test::world_objects(objects)); }
    void update(const ObjectsOptions& options) { update(test::standard_objects(options)); }

    // The dynamic part's triangle storage: a rebuild always makes new storage
    // while the old still exists, so a changed address means a rebuild.
    const void* storage() const {
        // The pointer is for comparison only and must not be read, since a later rebuild can free
        // what it points at. Compare across a single rebuild: after two, the allocator may hand
        // out the first address again.
        return world_->read_dynamic([](const WorldDynamic& d) -> const void* { return d.mesh.triangles.data(); });
    }
    std::vector<ObjectMotion> motions() const {
        return world_->read_dynamic([](const WorldDynamic& d) { return d.motions; });
    }
    // Returns a full copy, so what a test holds stays as it was while later updates change the
    // world.
    WorldDynamic dynamic() const {
        return world_->read_dynamic([](const WorldDynamic& d) { return d; });
    }

    // Must stay declared before world_, which is built from it: members are initialised in
    // declaration order.
    test::StandardScene scene_ = test::standard_scene();
    std::unique_ptr<World> world_ = test::built_world(scene_);
};

TEST_F(WorldObjects, StartEmpty) {
    const WorldDynamic d = dynamic();
    EXPECT_TRUE(d.mesh.nodes.empty());
    EXPECT_TRUE(d.motions.empty());
    EXPECT_TRUE(d.identities.empty());
    EXPECT_TRUE(world_->object_boxes().empty());
    EXPECT_TRUE(world_->copy_external_objects().empty());
    EXPECT_TRUE(world_->take_touched().empty());
}

TEST_F(WorldObjects, PlaceEachTakingPartObjectAsOneNode) {
    const std::vector<MovingObject> objects = test::standard_objects({.bystanders = true});
    update(objects);
    const WorldDynamic d = dynamic();
    // The last three take no part: an unknown model, a model without triangles, one without collision.
    ASSERT_EQ(d.mesh.nodes.size(), 10u);
    // Identities cover the whole list, nodes only the objects that take part: 10 + 3 = 13 against
    // 10. This is how a change in a bystander can be noticed later.
    ASSERT_EQ(d.identities.size(), 13u);
    EXPECT_EQ(d.identities[10], (ObjectIdentity{key::listed(9), static_cast<std::int32_t>(standard::UNKNOWN_MODEL)}));
    EXPECT_TRUE(d.mesh.blocks.empty());
    EXPECT_TRUE(d.mesh.node_owners.empty());
    EXPECT_FALSE(d.mesh.grid);

    // Start of the current object's triangles. Node ranges are half-open and must join without
    // gaps: each node begins where the one before it ended.
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const MovingObject& o = objects[i];
        const std::vector<Triangle>& model = world_->model_triangles.at(o.model);
        const Node& node = d.mesh.nodes[i];
        ASSERT_EQ(node.first, first);
        ASSERT_EQ(node.end, first + model.size());
        // The expected box grows from an empty one over the placed corners, not the model's, and
        // must match the node's box exactly. This also covers corners a and c, which are not
        // compared one by one.
        Vec3 low = empty_box_min(), high = empty_box_max();
        for (std::size_t j = 0; j < model.size(); ++j) {
            const Triangle& placed = d.mesh.triangles[first + j];
            EXPECT_EQ(placed.b, transform_point(o.transform, model[j].b));
            EXPECT_EQ(d.mesh.materials[first + j], world_->model_materials.at(o.model)[j]);
            // The pass mark here follows the object's key, while the one-sided mark on the next
            // line follows its model.
            EXPECT_EQ(d.mesh.pass_marks[first + j], o.key == key::breakable(0) ? 1 : 0);
            EXPECT_EQ(d.mesh.one_sided_marks[first + j], o.model == standard::GLASS ? 1 : 0);
            for (const Vec3& p : {placed.a, placed.b, placed.c}) widen_box(low, high, p);
        }
        EXPECT_EQ(node.min, low);
        EXPECT_EQ(node.max, high);
        EXPECT_EQ(d.objects[i].key, o.key);
        EXPECT_TRUE(same_bits(d.motions[i].previous, o.transform));  // new objects stood where they stand
        EXPECT_EQ(d.exclusion[i], world_->model_flags_meshed.at(o.model));
        first = node.end;
    }
    EXPECT_EQ(d.exclusion[4], 0x30u);  // the switch: not static, and 0x10
    // Transforms are remembered for the bystanders too, not just for the ten objects with a node.
    EXPECT_EQ(d.last_transforms.size(), 13u);

    const std::vector<ObjectBox> boxes = world_->object_boxes();
    ASSERT_EQ(boxes.size(), 10u);
    EXPECT_EQ(boxes[3].key, key::rigid_body(0));
    EXPECT_EQ(boxes[3].min, d.mesh.nodes[3].min);
    EXPECT_EQ(boxes[3].max, d.mesh.nodes[3].max);
}

TEST_F(WorldObjects, WriteNothingForTheSameListAndOnlyMotionsWhenAMoverStops) {
    update({.tick = 0});
    // Kept as the reference address: a second update with identical objects must leave the storage
    // untouched.
    const void* first = storage();
    update({.tick = 0});
    EXPECT_EQ(storage(), first);

    update({.tick = 1});  // the door and the lift move
    const void* moved = storage();
    EXPECT_NE(moved, first);
    const std::vector<ObjectMotion> moving = motions();
    // The lists are generated again to serve as expected values, which relies on equal options
    // giving equal transforms. The door, object 0, must now show tick 0 as previous and tick 1 as
    // current.
    const std::vector<MovingObject> tick0 = test::standard_objects({.tick = 0});
    const std::vector<MovingObject> tick1 = test::standard_objects({.tick = 1});
    EXPECT_TRUE(same_bits(moving[0].previous, tick0[0].transform));
    EXPECT_TRUE(same_bits(moving[0].transform, tick1[0].transform));
    EXPECT_TRUE(same_bits(moving[2].previous, moving[2].transform));  // the breakable stood still

    // Standing still for one update rewrites the motions only: previous catches up.
    const std::uint64_t geometry = hash_without_motions(dynamic());
    update({.tick = 1});
    EXPECT_EQ(storage(), moved);
    EXPECT_EQ(hash_without_motions(dynamic()), geometry);
    const std::vector<ObjectMotion> still = motions();
    ASSERT_EQ(still.size(), moving.size());
    for (const ObjectMotion& m : still) EXPECT_TRUE(same_bits(m.previous, m.transform));

    // Once previous has caught up, a further identical update has nothing left to rewrite and must
    // still keep the storage.
    update({.tick = 1});
    EXPECT_EQ(storage(), moved);
}

TEST_F(WorldObjects, RebuildWhenAnObjectThatTakesNoPartChanges) {
    std::vector<MovingObject> objects = test::standard_objects({.bystanders = true});
    update(objects);
    const void* before = storage();
    // Index 10 is the first of the three bystanders. It has no triangles to place, so the rebuild
    // can only come from the changed identity.
    objects[10].key = key::listed(19);  // the unknown model under a new key
    update(objects);
    EXPECT_NE(storage(), before);
    const void* after_key = storage();
    objects[11].model = standard::LAMP;  // HOLLOW becomes LAMP: neither takes part
    update(objects);
    EXPECT_NE(storage(), after_key);
    EXPECT_EQ(dynamic().identities[11].model, static_cast<std::int32_t>(standard::LAMP));
}

TEST_F(WorldObjects, PlaceBothObjectsOfARepeatedKeyAndRebuildEveryTick) {
    update({.tick = 0, .duplicate = true});
    // The ten standard objects plus the repeated one, which gets its own node although its key is
    // already present.
    EXPECT_EQ(dynamic().mesh.nodes.size(), 11u);
    const void* first = storage();
    update({.tick = 0, .duplicate = true});
    EXPECT_NE(storage(), first);  // the one key has two transforms, so the quick test never passes
    // The later object's transform is the one remembered for the key.
    const std::vector<MovingObject> objects = test::standard_objects({.tick = 0, .duplicate = true});
    const std::vector<ObjectMotion> m = motions();
    // Object 0 gets the transform of object 10 as its previous one, because the key has room for
    // one transform and the later object wrote last.
    EXPECT_TRUE(same_bits(m[0].previous, objects.back().transform));
    EXPECT_TRUE(same_bits(m[10].previous, objects.back().transform));
}

TEST_F(WorldObjects, RebuildEveryTickWhileATransformHoldsNaN) {
    // NaN is unequal even to itself, so an unchanged list still looks changed when transforms are
    // compared by value.
    update({.nan = true});
    const void* first = storage();
    update({.nan = true});
    const void* second = storage();
    EXPECT_NE(second, first);
    // A third round shows that the rebuilding goes on and does not settle after one repeat.
    update({.nan = true});
    EXPECT_NE(storage(), second);
}

TEST_F(WorldObjects, MarkTheTrianglesOfRayIgnoredObjectsAlsoFromTheCache) {
    update({.tick = 0});
    update({.tick = 1});  // rebuilt: every object but the door and the lift comes from the cache
    const WorldDynamic d = dynamic();
    for (std::size_t i = 0; i < d.mesh.nodes.size(); ++i) {
        // The expected mark comes from a bit in the object's key. Triangles reused from the cache
        // must carry the mark of the object they are placed for.
        const bool ignored = (d.objects[i].key & KEY_RAYS_IGNORE) != 0;
        for (std::uint64_t t = d.mesh.nodes[i].first; t < d.mesh.nodes[i].end; ++t)
            EXPECT_EQ(d.mesh.pass_marks[t], ignored ? 1 : 0) << "object " << i;
    }
}

TEST_F(WorldObjects, EmptyTheDynamicPartForAnEmptyList) {
    // Fills the dynamic part first, so the empty list has something to clear.
    update({.bystanders = true});
    update(std::vector<MovingObject>{});
    const WorldDynamic d = dynamic();
    EXPECT_TRUE(d.mesh.triangles.empty());
    EXPECT_TRUE(d.mesh.nodes.empty());
    EXPECT_TRUE(d.motions.empty());
    EXPECT_TRUE(d.objects.empty());
    EXPECT_TRUE(d.exclusion.empty());
    EXPECT_TRUE(d.identities.empty());
    // The remembered transforms go as well, so a key that comes back later counts as a new object
    // and not as one that moved.
    EXPECT_TRUE(d.last_transforms.empty());
}

TEST_F(WorldObjects, EqualAFreshRebuildAfterAnyRunOfUpdates) {
    const std::uint32_t models[] = {standard::DOOR,  standard::LIFT,   standard::CRATE,        standard::GLASS,
                                    standard::HOLLOW, standard::SWITCH, standard::UNKNOWN_MODEL, standard::STAIRS};
    // Fixed seeds keep a failure repeatable. The seed and the tick in the messages lead back to
    // the list that caused it.
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::unique_ptr<World> running = test::built_world(scene_);
        std::size_t tick = 0;
        for (const std::vector<MovingObject>& objects : test::seeded_object_ticks(seed, models, 200)) {
            running->update_objects(test::world_objects(objects));
            // Built without a cell graph, which the hash does not cover. Having seen one list
            // only, this world shows what the geometry should be without any history.
            const std::unique_ptr<World> fresh = test::built_world(scene_, false);
            fresh->update_objects(test::world_objects(objects));
            const auto hash = [](const World& w) { return w.read_dynamic(hash_without_motions); };
            // The hash includes last_transforms, so the running world must also forget the keys of
            // objects that have left the list. The assertion stops at the first tick that differs.
            ASSERT_EQ(hash(*running), hash(*fresh)) << "tick " << tick;
            // Motions describe the same objects; only `previous` depends on the history.
            const std::vector<ObjectMotion> m = running->read_dynamic([](const WorldDynamic& d) { return d.motions; });
            const std::vector<WorldObject> o = running->read_dynamic([](const WorldDynamic& d) { return d.objects; });
            ASSERT_EQ(m.size(), o.size());
            for (std::size_t i = 0; i < m.size(); ++i) {
                ASSERT_EQ(m[i].key, o[i].key);
                ASSERT_TRUE(same_bits(m[i].transform, o[i].transform));
            }
            ++tick;
        }
    }
}

TEST(WorldObjectModels, MarkAnObjectOneSidedOnlyWhenEveryByteIsPassThrough) {
    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::uint8_t one_sided; };
    const Row rows[] = {
        {"all 0x40", {0x40, 0x40, 0x40}, 1},
        {"one 0x41", {0x40, 0x41, 0x40}, 0},
        {"one 0x00", {0x00, 0x40, 0x40}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two one-cell floors give four triangles and dropping the last leaves three, one for each
        // byte of the row.
        Triangles model = test::floor_grid({0, 0, 0}, 1, 1, 1);
        test::append(model, test::floor_grid({1, 0, 0}, 1, 1, 1));
        model.pop_back();
        for (std::size_t i = 0; i < model.size(); ++i) model[i].material = row.bytes[i];
        test::LevelFixture f;
        f.add_part(1, "main");
        // The model is never placed as an instance. It reaches the world through the model maps
        // alone and is then used by the moving object below.
        f.add_object(0, {"pane", 7, OBJECT_NOT_STATIC, model});
        const std::unique_ptr<World> world = test::built_world(f.level(), f.instances());
        const WorldObject object{1, 7, test::identity_transform()};
        world->update_objects(std::span(&object, 1));
        const std::vector<std::uint8_t> marks =
            world->read_dynamic([](const WorldDynamic& d) { return d.mesh.one_sided_marks; });
        // The mark is decided for the object as a whole: bytes 0x40, 0x41, 0x40 give 0, 0, 0,
        // although two of the triangles would qualify by themselves.
        EXPECT_EQ(marks, std::vector<std::uint8_t>(3, row.one_sided));
    }
}

TEST(WorldObjectLists, HandOverExternalObjectsAndTouchedKeys) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const std::vector<WorldObject> lifts = test::world_objects(test::standard_objects({.tick = 2}));
    world->set_external_objects(lifts);
    const std::vector<WorldObject> copy = world->copy_external_objects();
    ASSERT_EQ(copy.size(), lifts.size());
    EXPECT_EQ(copy[1].key, lifts[1].key);
    // Setting a list replaces the one before, so an empty list clears it.
    world->set_external_objects({});
    EXPECT_TRUE(world->copy_external_objects().empty());

    world->add_touched(12);
    world->add_touched(key::path_object(3));
    // Keys come back in the order they were added, and taking them empties the list, as the next
    // line checks.
    EXPECT_EQ(world->take_touched(), (std::vector<std::uint64_t>{12, key::path_object(3)}));
    EXPECT_TRUE(world->take_touched().empty());

    // These are models, not keys: object 0 is a door and matches, object 1 has neither model.
    const std::uint32_t listed[] = {standard::CRATE, standard::DOOR};
    EXPECT_TRUE(object_listed(listed, lifts[0]));
    EXPECT_FALSE(object_listed(listed, lifts[1]));
}

}  // namespace
}  // namespace gw::world
