// Kept apart from the searchlight kit so that programs without the collision
// world (the fuzz seeds) can use the kit's builders.
#include "support/game/world/geometry_kit.hpp"
#include "support/game/objects/searchlight_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

std::unique_ptr<world::World> floor_world() {
    LevelFixture f;
    f.add_part(1, "main");
    const EntityRef floor = f.add_object(0, {"floor", 1, 0, floor_grid({-200, 0, -200}, 8, 8, 50)});
    f.add_placed(0, floor, 0x8001, scale_translate(1, {0, 0, 0}));
    return std::move(*world::World::build(f.level(), f.instances(), std::nullopt));
}

}  // namespace gw::test
