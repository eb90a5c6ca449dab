// The guard tick's level references as the player's steps hand them on.
#pragma once

namespace gw::ai {
struct TickRefs;
}

namespace gw::player {

struct PlayerSim;

// The simulation's own references when it has them; else `scratch` filled
// from what the player's tick carries (the world, the weapon and sound tables,
// the level and difficulty, the match's services) with an empty navigation
// graph, and returned.
const ai::TickRefs& tick_refs(const PlayerSim& sim, ai::TickRefs& scratch);

}  // namespace gw::player
