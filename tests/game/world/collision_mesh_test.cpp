#include "game/world/collision_mesh.hpp"

#include <gtest/gtest.h>

namespace gw::world {
namespace {

TEST(CollisionMesh, Placeholder) { SUCCEED(); }

}  // namespace
}  // namespace gw::world
