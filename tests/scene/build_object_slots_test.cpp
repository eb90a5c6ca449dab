/*
 * Builds scenes from small made-up levels and compares the ids of the instances of kind 1, in
 * scene order, with lists written out by hand. The first two tests vary which models a level
 * holds, whether a match starts and whether tables are given; the last varies the kind word, model
 * flags and geometry of placements. Since the lists are compared whole, a change of order shows up
 * as well as a lost or added object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "scene/character_level_models.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"

namespace gw::scene {
namespace {

using test::CharacterLevel;

std::vector<std::uint64_t> free_object_ids(const Scene& scene) {
    std::vector<std::uint64_t> ids;
    for (const SceneInstance& i : scene.instances)
        if (i.kind == 1) ids.push_back(i.object_id);
    return ids;
}

// Half open: range(0, 42) gives 0 to 41, and first equal to end gives an empty list.
std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t end) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t v = first; v < end; ++v) out.push_back(v);
    return out;
}

std::vector<std::uint64_t> concat(std::vector<std::vector<std::uint64_t>> parts) {
    std::vector<std::uint64_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<std::uint32_t> SINGLES{0x02000131, 0x0200026d, 0x020006c1, 0x02000133,
                                         0x02000132, 0x020005cd, 0x0200026e};

TEST(BuildObjectSlots, PoolSinglesChainsAndPairsByWhatTheLevelHolds) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> models;
        bool match;
        std::vector<std::uint64_t> ids;
    };
    std::vector<std::uint32_t> all = SINGLES;
    // 0x02000123 is the model the pool needs; without it the singles give no ids either, though
    // their models are present.
    all.push_back(0x02000123);
    std::vector<std::uint32_t> chains_only_head = {0x0200025f};
    std::vector<std::uint32_t> chains = {0x0200025f, 0x0200055a};
    const std::vector<std::uint64_t> pairs = {6144, 6145, 6146, 6147, 6148, 6149, 6150, 6151};
    // With a match, 24 more ids, 48 to 71, come straight after 0 to 31 and before 32 to 41, so
    // that list isn't in rising order.
    const std::vector<Case> cases = {
        {"pool and singles", all, false, concat({range(0, 42), pairs})},
        {"a match's pool runs on from 48", all, true, concat({range(0, 32), range(48, 72), range(32, 42), pairs})},
        {"no pool model, no pool and no singles", SINGLES, false, pairs},
        {"a chain needs both models", chains_only_head, false, {}},
        {"eight chains of sixteen", chains, false, range(4096, 4224)},
        {"pairs of the second model only", {0x02000133}, false, {6144, 6146, 6148, 6150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharacterLevel k = with_models(c.models);
        const sim::SceneBuildTables tables = test::character_tables();
        // A default match start is enough; what differs between the cases is whether the build
        // gets a pointer to it or null.
        const mp::MatchStart match;
        const Scene scene = test::build_character_scene(k, &tables, c.match ? &match : nullptr);
        EXPECT_EQ(free_object_ids(scene), c.ids);
        EXPECT_TRUE(test::palette_reference_faults(scene).empty());
        for (const SceneInstance& i : scene.instances) EXPECT_EQ(i.transform, IDENTITY);
    }
}

TEST(BuildObjectSlots, NothingWithoutTables) {
    // The same models give ids 0 to 41 and the pairs when tables are passed, so the empty result
    // comes from the null tables alone.
    std::vector<std::uint32_t> all = SINGLES;
    all.push_back(0x02000123);
    const CharacterLevel k = with_models(all);
    EXPECT_TRUE(test::build_character_scene(k, nullptr).instances.empty());
}

TEST(BuildObjectSlots, LevelObjectsByKindFlagsAndStrips) {
    CharacterLevel k;
    k.add_model(0x02000700, false, {}, "moving", 0x400);
    k.add_model(0x02000701, false, {}, "no collision bit", 0x410);
    k.add_model(0x02000702, false, {}, "other flags", 0x000);
    const EntityRef bare = k.add_model(0x02000703, false, {}, "no strips", 0x400);
    // The model still resolves by its id, but with its packets cleared it has nothing to draw.
    k.level.parts[bare.part].entities[bare.entity].graphics.packets.clear();
    const Vec3 angles{0.1f, 0.7f, -0.2f};
    const Vec3 at{3.0f, 1.0f, -2.0f};
    k.place(0xEA, at, {}, 0x02000700, angles);           // 0: object 8192
    k.place(0xEA | 0x2000, at, {}, 0x02000700, angles);  // 1: bit 13 skips it; its index still counts
    k.place(0xEC, {}, {}, 0x02000701);                   // 2: flags with bit 4
    k.place(0xF4, {}, {}, 0x02000702);                   // 3: no bit 10
    k.place(0xDC, {}, {}, 0x02000703);                   // 4: no strips
    k.place(0x21, {}, {}, 0x02000700);                   // 5: not a level-object kind
    k.place(0x20, {}, {}, 0x02000799);                   // 6: a model the level lacks
    k.place(0xE8, {}, {}, -1);                           // 7: the part's own model 0 by its index word
    k.place(0xF4, at, {}, 0x02000700);                   // 8: object 8200
    const sim::SceneBuildTables tables = test::character_tables();
    const Scene scene = test::build_character_scene(k, &tables);
    // An id is 8192 plus the placement's index in the part, skipped ones included: the placement
    // at index 7 becomes 8199 and the one at 8 becomes 8200.
    EXPECT_EQ(free_object_ids(scene), (std::vector<std::uint64_t>{8192, 8199, 8200}));
    ASSERT_EQ(scene.instances.size(), 3u);
    EXPECT_EQ(scene.instances[0].transform, placement_rotation(0xEA, false, angles, at, Quat{0, 0, 0, 0}));
    EXPECT_TRUE(test::palette_reference_faults(scene).empty());
}

}  // namespace
}  // namespace gw::scene
