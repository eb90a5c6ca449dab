// The diagnostic switches of the capsule push. The switches are read once per
// process, so CTest runs this suite once more per switch, with the variable
// set (GW_TEST_SWITCHES_ON then names it) and with a value that is not UTF-8
// (which counts as unset); every other run expects every switch off.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "game/world/capsule_kit.hpp"
#include "game/world/capsule_push.hpp"
#include "game/world/geometry.hpp"
#include "game/world/switch_runs.hpp"

namespace gw::world {
namespace {

// A wall facing -z at z = 0, x in [-4, 4], y in [0, 4]: the triangle
// holding the points x in [-4, 4] below the diagonal y = 0.5 x + 2.
constexpr Triangle WALL{{-4, 0, 0}, {4, 4, 0}, {4, 0, 0}};

// The push across the wall's plane; the push along it, a few units in the
// last place from the barycentric closest point, is left out.
float across(const CapsuleState& c) { return c.push.z; }

CapsuleState pushed(const Triangle& t, Vec3 top, Vec3 bottom, float radius) {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    capsule_push_triangle(t, 0x01, capsule, false, FAR_AWAY);
    return capsule;
}

TEST(CapsuleSwitches, D2MakesEveryTrianglePushFromItsFrontOnly) {
    const CapsuleState behind = pushed(WALL, {1, 1.5f, 0.25f}, {1, 0.5f, 0.25f}, 0.5f);
    EXPECT_EQ(across(behind), expected_on("GW_CAPS_D2") ? 0.0f : 0.25f);
}

TEST(CapsuleSwitches, GatePushesWallsOnlyWithTheContactInFrontOfTheBottomCentre) {
    const CapsuleState front = pushed(WALL, {1, 1.5f, -0.25f}, {1, 0.5f, -0.25f}, 0.5f);
    EXPECT_EQ(across(front), expected_on("GW_CAPS_GATE") ? 0.0f : -0.25f);
}

TEST(CapsuleSwitches, WalkKillDropsContactsFarBelowTheBottomCentre) {
    const Triangle floor{{-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}};
    const CapsuleState c = pushed(floor, {-1, 1.5f, 1}, {-1, 0.5625f, 1}, 0.625f);
    EXPECT_EQ(c.push, (expected_on("GW_WALK_KILL") ? Vec3{0, 0, 0} : Vec3{0, 0.0625f, 0}));
    EXPECT_TRUE(c.floor_touch);  // the floor flags still count the contact
    EXPECT_TRUE(c.supported);
}

TEST(CapsuleSwitches, LogWritesOneLinePerPush) {
    testing::internal::CaptureStderr();
    pushed(WALL, {1, 1.5f, -0.25f}, {1, 0.5f, -0.25f}, 0.5f);
    const std::string written = testing::internal::GetCapturedStderr();
    if (!expected_on("GW_CAPS_LOG")) {
        EXPECT_EQ(written, "");
        return;
    }
    // The push along the wall is a few units in the last place below zero,
    // and prints as a negative zero.
    EXPECT_EQ(written,
              "[cap] PUSH cent=(1.333,1.333,0.000) q=(1.000,1.333,0.000) p=(1.000,1.333,-0.250) d=0.2500 "
              "push=(-0.0000,-0.0000,-0.2500) n=(0.000,0.000,-1.000) edge=false a=(1.000,1.500,-0.250) "
              "b=(1.000,0.500,-0.250)\n");
}

}  // namespace
}  // namespace gw::world
