#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"

namespace gw::scene {
namespace {

// The simulation learns which guard each character body stands for: the
// placed guard's meshes name the guard made from the same placement; parked
// copies, bodies and view models name none.
TEST(BodySources, PlacedCharactersReachTheirGuards) {
    constexpr std::uint32_t SKIN = 0x05000001, BODY = 0x02000101, HEAD = 0x02000102;
    test::CharacterLevel k;
    k.add_skeleton(6, 8);
    k.add_model(BODY);
    k.add_model(HEAD);
    k.add_skin(SKIN, 6, {BODY, HEAD});
    k.place(0x19, {9.0f, 0.0f, 9.0f});
    k.place(0x0F, {1.0f, 0.0f, 2.0f}, {{0, SKIN}});
    sim::SceneBuildTables tables = test::character_tables();
    tables.guard_bits = DroneTypes{};
    tables.guard_lists = sim::GuardLists{};
    tables.slot_skins[0] = SKIN;
    testing::internal::CaptureStderr();
    const Scene scene = test::build_character_scene(k, &tables);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(scene.sim.has_value());
    const std::vector<std::optional<std::uint64_t>>& guards = scene.sim->character_guards;
    ASSERT_EQ(guards.size(), scene.skinned_models.size());
    ASSERT_GE(guards.size(), 3u);  // two meshes of the guard, then its parked copies and the slot body
    EXPECT_EQ(guards[0], std::optional<std::uint64_t>{0});
    EXPECT_EQ(guards[1], std::optional<std::uint64_t>{0});
    for (std::size_t i = 2; i < guards.size(); ++i) EXPECT_FALSE(guards[i].has_value()) << i;
}

}  // namespace
}  // namespace gw::scene
