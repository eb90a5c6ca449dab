// Spawners bring guards into play from their templates and take them out
// again. The spawner's own logic decides; this applies its result, gives a
// spawned guard its starting values and draws, and plays the spawner's line.
#pragma once

#include <cstdint>

#include "game/tick/tail_state.hpp"

namespace gw::objects {
struct LevelObjectConstructors;
}  // namespace gw::objects

namespace gw::ai {

struct Drones;
struct TickRefs;
struct TickArgs;

inline constexpr std::uint32_t RELEASE_LEVEL = 0x7000016;

// One spawner's step of the control list: nothing (and no draw) unless the
// AI runs and spawns are not held. The spawner sees the guards' drawn flags as
// the pass began, the player's view and the level's clone budget. Results
// naming guards outside the guard vector are skipped.
void spawner_step(Drones& d, const TickArgs& a, std::uint64_t spawner);
// Applies a spawner's result: the removals, or a spawn with its initialisation.
void apply_spawn_result(Drones& d, const TickRefs& refs, Spawner& spawner, const SpawnResult& result);
// A spawned guard's starting values; these are all of its draws.
void spawn_init(Drones& d, const TickRefs& refs, std::uint64_t guard);
// The spawner's speech line, played at the origin.
void spawner_speech(Drones& d, const TickRefs& refs, Spawner& spawner);

// Makes the level-object build turn each spawner placement into a spawner of
// `d`, its candidates taken out of the spawned roster. `d` must outlive the build.
void install_spawners(objects::LevelObjectConstructors& constructors, Drones& d);

}  // namespace gw::ai
