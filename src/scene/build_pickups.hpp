// The scene build's phase of the level's pick-ups: the products it hands the
// later phases, made from the level and the tables alone so that what the
// phase keeps can be compared with what the simulation starts from.
#pragma once

#include <optional>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "game/anim/model_id_map.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/pickups.hpp"
#include "game/sim/build_tables.hpp"

namespace gw::scene {

struct PickupPhase {
    WeaponTable weapon_tables;  // a copy of the tables' weapon table; empty without one
    anim::ModelIdMap id_map;
    std::optional<ai::ItemKindWeapons> mp_weapons;  // the match's five weapons, with match settings only
    bool mission_bit = false;
    std::vector<ai::Pickup> pickups;  // the placed ones first, then those the scripts carry
};

PickupPhase pickup_phase(const Level& level, const sim::SceneBuildTables* tables, const mp::MatchStart* match);

}  // namespace gw::scene
