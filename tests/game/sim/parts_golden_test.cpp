// The simulation's small shared parts on one kit level, hashed: the AI volumes
// of both adjusted levels, the volume factor over a grid, packed directions,
// turned rotations and the model id map. The values are frozen and must come
// out the same in every build.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "game/anim/model_id_map.hpp"
#include "game/nav/ai_volumes.hpp"
#include "game/player/directions.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::sim {
namespace {

namespace level_kit = test::kit;

// splitmix64: the test's own seeded source, independent of the game's generator.
struct Seeds {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A float in [lo, hi) from 24 random bits.
    float in(float lo, float hi) {
        const float u = static_cast<float>(next() >> 40) / 16777216.0f;
        return lo + (hi - lo) * u;
    }
};

// Volumes of every kind code and both kind words, turned and scaled, with a
// missing model and a non-volume placement between them, over models whose
// bounds include a NaN radius and a repeated id.
level_kit::LevelKit volume_level() {
    level_kit::LevelKit k;
    const std::size_t props = k.part(0, "props");
    k.model(props, {.name = "first", .id = 70, .bounds_centre = {1, 2, 3}, .bounds_radius = 4});
    k.primary();  // the primary part comes second
    const EntityRef box = k.model({.name = "box", .id = 71, .bounds_radius = float_from_bits(0x7FC00123u),
                                   .box_min = {-2, 0, -2}, .box_max = {2, 3, 2}});
    const EntityRef slab = k.model({.name = "slab", .id = 70, .bounds_centre = {9, 9, 9},
                                    .box_min = {-8, -0.5f, -6}, .box_max = {8, 0.5f, 6}});
    const EntityRef odd = k.model({.name = "odd", .box_min = {0.1f, 0.2f, 0.3f}, .box_max = {1.7f, 2.9f, 3.3f}});
    std::uint32_t code = 0;
    for (const float heading : {0.0f, 0.7f, -2.1f, 3.0f})
        for (const std::uint32_t word : {245u, 248u}) {
            const EntityRef model = code % 3 == 0 ? box : code % 3 == 1 ? slab : odd;
            k.ai_volume(word, {heading * 4.0f, 0.25f * static_cast<float>(code), -heading}, model,
                        25u * code + 10u, code % 6, {0.1f * heading, heading, -0.3f * heading},
                        {1.0f + 0.25f * static_cast<float>(code % 3), 1.5f, 0.75f});
            ++code;
        }
    k.place({.kind_word = 245, .entity_id = 4242});        // a model reference the level lacks
    k.place({.kind_word = 245 | 0x100, .entity_id = 71});  // not a volume: the whole word counts
    k.ai_volume(245, {1, 2, 3}, box, 50, 3);
    return k;
}

void hash_volume(test::StateHasher& h, const nav::AiVolume& v) {
    for (const auto& row : v.transform) h.add(row);
    h.add(v.placement_index).add(v.half_extent).add(v.value);
    h.add(v.slot.has_value()).add(v.kind);
}

TEST(SharedPartsGolden, VolumesFactorDirectionsTurnsAndIdsHashAlikeInEveryBuild) {
    const Level level = volume_level().level();
    test::StateHasher h;
    std::vector<nav::AiVolume> all;
    for (const std::uint32_t level_id : {0x07000001u, 0x07000005u}) {
        const std::vector<nav::AiVolume> volumes = nav::build_ai_volumes(level, level_id);
        // Eight turned volumes and the last one; the missing model and the
        // kind word with an extra bit give none.
        EXPECT_EQ(volumes.size(), 9u) << std::hex << level_id;
        h.add(static_cast<std::uint64_t>(volumes.size()));
        for (const nav::AiVolume& v : volumes) hash_volume(h, v);
        all.insert(all.end(), volumes.begin(), volumes.end());
    }
    const std::uint64_t volumes_hash = h.value();

    // The factor over a 32 × 32 × 4 grid that covers every volume, both ways.
    std::size_t inside = 0;
    for (int y = 0; y < 4; ++y)
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x) {
                const Vec3 p{-16.0f + static_cast<float>(x) * 1.03125f, -1.0f + static_cast<float>(y) * 1.5f,
                             -16.0f + static_cast<float>(z) * 1.03125f};
                const float f = nav::ai_volume_factor(all, p, false);
                inside += f != 1.0f ? 1 : 0;
                h.add(f).add(nav::ai_volume_factor(all, p, true));
            }
    EXPECT_GT(inside, 100u);  // the grid meets the volumes, so the hash covers products

    Seeds seeds{66};
    for (int i = 0; i < 10000; ++i) {
        const Vec3 v{seeds.in(-3, 3), seeds.in(-3, 3), seeds.in(-3, 3)};
        h.add(player::pack_direction(v));
        h.add(player::unpack_direction(static_cast<std::uint32_t>(seeds.next())));
        const Quat q{seeds.in(-1, 1), seeds.in(-1, 1), seeds.in(-1, 1), seeds.in(-1, 1)};
        const Quat t = quat_apply_yaw(q, seeds.in(-7, 7));
        h.add(t.x).add(t.y).add(t.z).add(t.w);
    }

    const anim::ModelIdMap ids = anim::build_model_id_map(level);
    EXPECT_EQ(ids.find(70).value()[0], float_bits(1.0f));  // the earlier part's record of id 70
    h.add(static_cast<std::uint64_t>(ids.size()));
    for (const auto& [id, words] : ids.entries()) h.add(id).add(words);

    EXPECT_EQ(volumes_hash, 0xae361fa3f6c0314au) << std::hex << volumes_hash;
    EXPECT_EQ(h.value(), 0x1aa6cf7bb3bbf328u) << std::hex << h.value();
}

}  // namespace
}  // namespace gw::sim
