// Levels of loose objects for the world tests, each object a model of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {

inline test::MapObject object(std::int32_t id, test::Triangles triangles, std::uint32_t flags = 0) {
    return {"obj", id, flags, std::move(triangles)};
}

// A level of the given objects, each placed once where it stands.
inline std::unique_ptr<World> world_of(const std::vector<test::MapObject>& objects) {
    test::LevelFixture f;
    f.add_part(1, "main");
    for (const test::MapObject& o : objects) f.add_placed(0, f.add_object(0, o), 0x8001, test::identity_transform());
    return test::built_world(f.level(), f.instances());
}

}  // namespace gw::world
