// The use key of the local player: ladders, doors, fixed guns and the gun case.
#pragma once

#include <optional>
#include <span>

#include "core/console_math.hpp"

namespace gw::ai {
struct Drones;
}
namespace gw::world {
struct CelGraph;
class World;
}

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;
struct CelBox;

// Acts once per press of the use key: mounts the ladder the player stands at,
// else uses what the use ray meets, the usable doors within reach (nearest
// first), the nearest fixed gun and the gun case.
void use_key_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);

// Every usable door within reach of `reference`, nearest first (a stable
// order by the distance from `measured_from` to the door's origin), gets an
// open request, which sets the level's channels while a fresh block stands in
// for them. Nothing without a world.
void use_doors(ai::Drones& d, const world::World* world, Vec3 reference, Vec3 measured_from);

// The ladder whose centre is nearest `p` by squared distance, among those
// nearer than 1000; the first of equal distances.
std::optional<std::size_t> nearest_ladder(std::span<const HeadingSegment> ladders, Vec3 p);

// `p` lies in a cel: inside a cell box of the cel graph that takes part in
// point location, or inside one of the level's cel boxes.
bool cel_transform(const world::CelGraph* graph, std::span<const CelBox> boxes, Vec3 p);

}  // namespace gw::player
