/*
 * Casts the player's view ray at lists of doors and checks which door it meets first and how far
 * along. Each row places its doors in front of a fixed eye looking along +z, and `door_under_view`
 * returns the index into that list and the hit's fraction of the ray. All rows share one world,
 * which holds the crate and panel models.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "game/objects/doors.hpp"
#include "game/objects/shape_objects.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/player/look_kit.hpp"

namespace gw::objects {
namespace {

constexpr std::uint32_t PANEL = 0x0A000002;  // one face, its front toward -z
constexpr std::uint32_t MISSING = 0x0A0000FF;

Door door(std::uint32_t model, const Mat4& m) {
    Door d;
    d.glist = model;
    d.transform = m;
    return d;
}

TEST(DoorUnderView, FindsTheNearestDoorShapeBelowTheLimit) {
    // PANEL is added to the world here but MISSING is not, which is what the last row relies on.
    const auto w = test::floor_and_wall(std::nullopt);
    test::add_crate_model(*w);
    test::add_pick_model(*w, PANEL, test::quad({-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}));
    const Vec3 eye{0.0f, 1.0f, 0.0f};
    const Vec3 view{0.0f, 0.0f, 1.0f};
    const auto at = [](float z) { return test::placed_at({0.0f, 1.0f, z}); };
    constexpr double HALF_TURN = std::numbers::pi, QUARTER_TURN = std::numbers::pi / 2;
    struct Row {
        const char* name;
        std::vector<Door> doors;
        float limit;
        std::optional<std::uint64_t> door;
        float fraction;
    };
    // Fractions are of a 50 unit ray: the crate at z 3 has its near face at 2.5, and 2.5 / 50 =
    // 0.05. The panel has no depth, so at z 4 it gives 0.08, and at 2.5 it ties with the crate.
    const Row rows[] = {
        {"the nearer of two", {door(test::CRATE_MODEL, at(3)), door(test::CRATE_MODEL, at(6))}, 1.0f, 0, 0.05f},
        {"the nearer listed second", {door(test::CRATE_MODEL, at(6)), door(test::CRATE_MODEL, at(3))}, 1.0f, 1, 0.05f},
        {"the first of two at the same distance",
         {door(test::CRATE_MODEL, at(3)), door(PANEL, at(2.5f))},
         1.0f,
         0,
         0.05f},
        {"hit right at the limit", {door(test::CRATE_MODEL, at(3))}, 0.05f, std::nullopt, 0},
        {"hit just before the limit", {door(test::CRATE_MODEL, at(3))}, 0.0501f, 0, 0.05f},
        {"a panel facing the eye", {door(PANEL, at(4))}, 1.0f, 0, 0.08f},
        {"a panel turned away",
         {door(PANEL, test::rotation_translation(0, HALF_TURN, 0, {0, 1, 4}))},
         1.0f,
         std::nullopt,
         0},
        {"a panel turned edge-on",
         {door(PANEL, test::rotation_translation(0, QUARTER_TURN, 0, {0, 1, 4}))},
         1.0f,
         std::nullopt,
         0},
        {"a door beside the view",
         {door(test::CRATE_MODEL, test::placed_at({3.0f, 1.0f, 4.0f}))},
         1.0f,
         std::nullopt,
         0},
        {"a door whose model the world lacks", {door(MISSING, at(3))}, 1.0f, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ObjectRayHit> got = door_under_view(row.doors, *w, eye, view, row.limit);
        // Ends the whole test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(got.has_value(), row.door.has_value());
        if (!got) continue;
        EXPECT_EQ(got->index, *row.door);
        EXPECT_NEAR(got->fraction, row.fraction, 1e-6f);
    }
}

}  // namespace
}  // namespace gw::objects
