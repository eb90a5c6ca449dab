// A fixed gun's use target: within its radius (equal counts) and in sight of
// the point when there is a world.
#include <gtest/gtest.h>

#include "game/shots/mounted_guns.hpp"
#include "game/world/world.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

TEST(UseTargetTest, RadiusAndSight) {
    const auto world = test::flat_world();
    struct Row {
        const char* name;
        Vec3 target;
        Vec3 point;
        bool with_world;
        bool usable;
    };
    const Row rows[] = {
        {"inside the radius", {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, true, true},
        {"on the radius", {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, true, true},
        {"past the radius", {0.0f, 1.0f, 0.0f}, {1.01f, 1.0f, 0.0f}, true, false},
        {"the floor between", {0.0f, -0.25f, 0.0f}, {0.0f, 0.5f, 0.0f}, true, false},
        {"no world: the radius alone", {0.0f, -0.25f, 0.0f}, {0.0f, 0.5f, 0.0f}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(use_target_test({r.target, 1.0f}, r.with_world ? world.get() : nullptr, r.point), r.usable);
    }
}

}  // namespace
}  // namespace gw::ai
