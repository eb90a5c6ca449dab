// The character phases frozen on a crowd: guards over four skins with their
// weapons, start animations, spawner groups and parked copies, a static
// entity, a placed-part character, 114 weapons' view models, 16 dressed
// match slots and their parked bodies, the projectile pools of the weapons'
// loaded ammunition, the script and free objects. The
// hash covers every field of the character lists and the geometry they add.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/state_hash.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::scene {
namespace {

std::uint64_t crowd_hash(const Scene& scene) {
    StateHash h;
    test::hash_characters(h, scene);
    test::hash_geometry(h, scene);
    return h.value();
}

TEST(CharacterGolden, CrowdOfCharactersViewModelsAndSlots) {
    const test::CrowdScene crowd = test::character_crowd();
    testing::internal::CaptureStderr();
    const Scene first = test::build_character_scene(crowd.level, &crowd.tables, &crowd.match);
    const Scene second = test::build_character_scene(crowd.level, &crowd.tables, &crowd.match);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::palette_reference_faults(first).empty());
    EXPECT_EQ(first.view_models.size(), 114u);
    EXPECT_EQ(first.slot_bodies.size(), 16u);
    EXPECT_EQ(first.mp_bodies.size(), 16u);
    EXPECT_FALSE(first.parked_skins.empty());
    EXPECT_EQ(first.placed_part_characters.size(), 1u);
    EXPECT_EQ(crowd_hash(first), crowd_hash(second));
    EXPECT_EQ(crowd_hash(first), 0x8A3F21E2295BE158u);
}

}  // namespace
}  // namespace gw::scene
