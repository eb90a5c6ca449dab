// What a guard's type makes of it: the mode its placement's type class and
// mode arguments choose (with the per-mode property changes), its team and
// start action, and the captain a difficulty's property makes of it. Each
// works on a guard in place and on one that has already lived as well as on
// a fresh one: scripts and spawners run them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct TickRefs;

// The mode for type class `type_class` and mode argument `mode_arg` (0: none).
// On level 0x07000007 it changes properties while it decides.
std::uint8_t mode_for(objects::Drone& guard, const DroneTypes& types, std::uint32_t level_id, std::uint8_t type_class,
                      std::uint8_t mode_arg);

// Base mode, mode, its factor and property changes, second mode, team and
// sight, sniper flag and start action, from the guard's type fields. The
// default state comes from the guard code's own rule over `refs`.
void init_type(objects::Drone& guard, const TickRefs& refs);

// The captain modifiers as the tuning gives them.
struct CaptainModifiers {
    float health = 0.0f;
    float damage = 0.0f;
    float accuracy = 0.0f;
};
CaptainModifiers captain_modifiers(const TuningTable* tuning);

// The names of the modifiers that cannot be applied (0 or not finite): the
// fields they scale are left as they are.
std::vector<std::string> unusable_captain_modifiers(const CaptainModifiers& m);

// Makes the guard a captain when the difficulty's captain property (1: 9,
// 2: 5, 3: 8; none on 4) is set on it and its kind has a captain skin; then
// the type-class 12 and kind 9 property fixes.
void promote_captain(objects::Drone& guard, const DroneTypes& types, std::uint32_t difficulty,
                     const CaptainModifiers& modifiers);

}  // namespace gw::ai
