// The world tests take the fixture's level, instances and object lists as the
// game's own inputs. Here the fixture must match what the reader makes of its
// archive and what the level's own instance selection yields, and its output
// is frozen: a change of the kit would otherwise shift every golden value of
// the world tests at once.
#include "support/game/world/world_fixture.hpp"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/game/state_hasher.hpp"
#include "support/game/world/collision_kit.hpp"

namespace gw::test {
namespace {

// The count goes in before the triangles, so moving a triangle from the end of one list to the
// start of the next changes the hash even though the triangles themselves follow in the same
// order. Returns the hasher it was given, so calls can be chained.
StateHasher& add_triangles(StateHasher& h, std::span<const KitTriangle> triangles) {
    h.add(static_cast<std::uint64_t>(triangles.size()));
    for (const KitTriangle& t : triangles) h.add(t.corners[0]).add(t.corners[1]).add(t.corners[2]).add(t.material);
    return h;
}

// Leads with the count like add_triangles. An empty tick therefore still adds its zero, and a run
// with one more empty tick hashes differently.
StateHasher& add_objects(StateHasher& h, std::span<const MovingObject> objects) {
    h.add(static_cast<std::uint64_t>(objects.size()));
    for (const MovingObject& o : objects) h.add(o.key).add(o.model).add(o.transform);
    return h;
}

// Also takes a PlacedInstance, but does not look at its part and entity; a caller that needs those
// must compare them itself, as the selection test does.
bool same_placement(const Placement& a, const Placement& b) {
    return a.params == b.params && a.entity_id == b.entity_id && a.kind_word == b.kind_word &&
           a.position == b.position && a.angles == b.angles && a.orientation == b.orientation && a.scale == b.scale &&
           a.key_path_word == b.key_path_word && a.key_path_index == b.key_path_index &&
           a.entity_index == b.entity_index && a.id16 == b.id16;
}

TEST(WorldFixture, InMemoryLevelIsWhatTheReaderMakesOfItsArchive) {
    const StandardScene scene = standard_scene({.weightless = true});
    const std::vector<std::uint8_t> bytes = scene.fixture.archive();
    const auto parsed = Level::parse(bytes);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    const Level& memory = scene.level;

    // The sizes are asserted, not just expected, because the loops below run to the in-memory
    // sizes and index both levels with them.
    ASSERT_EQ(parsed->parts.size(), memory.parts.size());
    EXPECT_EQ(parsed->entity_index, memory.entity_index);
    EXPECT_EQ(parsed->primary_part(), memory.primary_part());
    for (std::size_t p = 0; p < memory.parts.size(); ++p) {
        SCOPED_TRACE("part " + std::to_string(p));
        const LevelPart &read = parsed->parts[p], &made = memory.parts[p];
        EXPECT_EQ(read.name, made.name);
        EXPECT_EQ(read.kind, made.kind);
        ASSERT_EQ(read.placements.size(), made.placements.size());
        for (std::size_t i = 0; i < made.placements.size(); ++i)
            EXPECT_TRUE(same_placement(read.placements[i], made.placements[i])) << "placement " << i;
        ASSERT_EQ(read.entities.size(), made.entities.size());
        for (std::size_t o = 0; o < made.entities.size(); ++o) {
            SCOPED_TRACE(made.entities[o].name);
            const LevelEntity &r = read.entities[o], &m = made.entities[o];
            EXPECT_EQ(r.id, m.id);
            EXPECT_EQ(r.flags, m.flags);
            ASSERT_EQ(r.collision.has_value(), m.collision.has_value());
            // Past the assertion above both sides agree on having collision data, so a missing one
            // ends the comparison here and a present one may be dereferenced on both sides.
            if (!m.collision) continue;
            // Collision data can be present and still fail to give triangles. Then the archive's
            // copy must fail as well, with the same message.
            const auto rt = r.collision->material_triangles(), mt = m.collision->material_triangles();
            ASSERT_EQ(rt.has_value(), mt.has_value());
            if (mt) EXPECT_TRUE(same_bits(kit_triangles(*rt), kit_triangles(*mt)));
            else EXPECT_EQ(rt.error().message(), mt.error().message());
        }
    }
}

TEST(WorldFixture, InstancesFollowTheLevelsOwnSelection) {
    const StandardScene scene = standard_scene();
    ASSERT_EQ(scene.instances.size(), standard::INSTANCE_COUNT);
    // The comparison goes index by index, so the selection must give the same instances in the
    // same order, not merely the same set.
    const InstanceList selected = scene.level.queries(true);
    EXPECT_EQ(selected.unresolved, 0u);
    ASSERT_EQ(selected.instances.size(), scene.instances.size());
    for (std::size_t i = 0; i < scene.instances.size(); ++i) {
        const PlacedInstance &ours = scene.instances[i], &theirs = selected.instances[i];
        EXPECT_EQ(ours.part, theirs.part) << "instance " << i;
        EXPECT_EQ(ours.entity, theirs.entity) << "instance " << i;
        EXPECT_TRUE(same_placement(ours, theirs)) << "instance " << i;
    }
    // The placement held back from the selection still hurts nobody: tag 2 has 1 in its low bits.
    EXPECT_FALSE(kind_228_params(scene.held_back).has_value());
    // The indices are fixed positions in scene.instances, so a change of the scene that shifts the
    // order has to change them too. Instance 17 shows that a first value of 0 still gives a pair,
    // while the held-back placement gives none.
    EXPECT_EQ(kind_228_params(scene.instances[16]), (std::pair{25.0f, std::uint8_t{7}}));
    EXPECT_EQ(kind_228_params(scene.instances[17]), (std::pair{0.0f, std::uint8_t{3}}));
}

// Guards the seeded generator's coverage: each flag is gathered with |= over the whole run, so one
// occurrence in 300 ticks is enough. A change of the generator that loses a case fails here
// instead of quietly weakening the tests that use such runs.
TEST(WorldFixture, SeededTicksExerciseEveryRuleOfTheUpdate) {
    const std::uint32_t models[] = {standard::DOOR, standard::LIFT, standard::CRATE, standard::GLASS,
                                    standard::HOLLOW, standard::UNKNOWN_MODEL};
    const auto ticks = seeded_object_ticks(3, models, 300);
    // By bits: lists with NaN never compare equal as floats.
    const auto hash = [](const std::vector<std::vector<MovingObject>>& run) {
        StateHasher h;
        for (const auto& tick : run) add_objects(h, tick);
        return h.value();
    };
    // The same seed, models and length must give the same run again.
    ASSERT_EQ(hash(ticks), hash(seeded_object_ticks(3, models, 300)));
    bool nan = false, repeated_key = false, unchanged = false, shorter = false, longer = false;
    std::set<std::uint64_t> sources;
    for (std::size_t t = 0; t < ticks.size(); ++t) {
        std::set<std::uint64_t> keys;
        for (const MovingObject& o : ticks[t]) {
            // insert() reports false for a key that is already in the set. The set is new for each
            // tick, so only a repeat within one list counts, not an object that lives on into the
            // next tick.
            repeated_key |= !keys.insert(o.key).second;
            // Drops the low 40 bits, which leaves the part of the key that tells sources apart: (1
            // << 40) + 5 and (1 << 40) + 9 both count as source 1.
            sources.insert(o.key >> 40);
            for (const auto& row : o.transform)
                for (const float v : row) nan |= v != v;
        }
        // The first tick has no predecessor, but its keys and transforms have been looked at
        // above.
        if (t == 0) continue;
        const auto& before = ticks[t - 1];
        // The sizes must be compared first, since std::equal reads as many objects from this tick
        // as the one before has. Transforms compare as floats here, so a tick that holds a NaN
        // never counts as unchanged.
        unchanged |= ticks[t].size() == before.size() &&
                     std::equal(before.begin(), before.end(), ticks[t].begin(), [](const auto& a, const auto& b) {
                         return a.key == b.key && a.model == b.model && a.transform == b.transform;
                     });
        shorter |= ticks[t].size() < before.size();
        longer |= ticks[t].size() > before.size();
    }
    EXPECT_TRUE(nan);
    EXPECT_TRUE(repeated_key);
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(shorter);
    EXPECT_TRUE(longer);
    EXPECT_EQ(sources.size(), 9u);  // the guards' list and bits 40 to 47 (44 also with 45)
}

// Everything goes into one hasher, so the order of the steps is part of the golden value, and a
// mismatch does not tell which step moved. To narrow it down, compare the value after each step
// with that of a build that passes.
TEST(WorldFixture, OutputIsFrozen) {
    StateHasher h;
    const StandardScene scene = standard_scene();
    for (std::size_t i = 0; i < scene.instances.size(); ++i) add_triangles(h, scene.fixture.placed_triangles(i));
    add_objects(h, standard_objects({.tick = 3, .bystanders = true, .duplicate = true, .nan = true}));
    // This run has its own seed, models and length, so the coverage test above can change its
    // arguments without moving the golden value.
    const std::uint32_t models[] = {standard::DOOR, standard::CRATE, standard::UNKNOWN_MODEL};
    for (const auto& tick : seeded_object_ticks(8, models, 40)) add_objects(h, tick);
    // Called without options, so the soup's defaults are frozen along with its generator.
    add_triangles(h, soup(1));
    EXPECT_EQ(h.value(), 0x0CCED5513CE1A3A4u);
}

}  // namespace
}  // namespace gw::test
