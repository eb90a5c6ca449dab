/*
 * Builds a small level of one placed object, floor and wall merged into a single mesh, and turns
 * it into a world.
 */
#include "support/game/ai/guard_worlds.hpp"

#include <utility>

#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

std::unique_ptr<world::World> walled_world(std::optional<std::vector<world::CellBox>> cells) {
    LevelFixture f;
    f.add_part(1, "main");
    Triangles t = floor_grid({-20, 0, -20}, 10, 10, 4);
    append(t, thin_wall({-10, 0, 10}, 20, 3, 0));
    const EntityRef o = f.add_object(0, {"walled", 1, 0, t});
    f.add_placed(0, o, 0x8001, identity_transform());
    std::optional<world::WorldCellInput> input;
    if (cells) input = world::WorldCellInput{*cells, {}, std::vector<std::uint8_t>(cells->size(), 1)};
    auto built = world::World::build(f.level(), f.instances(), std::move(input));
    // A failed build gives a null pointer, so a caller has to test the result before using it.
    return built ? std::move(*built) : nullptr;
}

}  // namespace gw::test
