#include "scene/build_pickups.hpp"

#include <limits>
#include <utility>

#include "game/mp/equipment.hpp"
#include "game/sim/level_pickups.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

PickupPhase pickup_phase(const Level& level, const sim::SceneBuildTables* tables, const mp::MatchStart* match) {
    PickupPhase out;
    if (tables != nullptr && tables->weapons) out.weapon_tables = *tables->weapons;
    out.id_map = anim::build_model_id_map(level);
    if (match != nullptr) out.mp_weapons = mp::mp_weapon_set(*match);
    out.mission_bit = sim::mission_bonus_bit(tables);
    // The same walk simulation creation makes, so both start from one list.
    out.pickups = sim::collect_level_pickups(level, out.mp_weapons, out.weapon_tables, out.id_map,
                                             tables != nullptr ? tables->level_id : 0, out.mission_bit)
                      .pickups;
    return out;
}

void SceneBuilder::placed_pickups() {
    // The bounds start empty, so the first finite vertex a mesh phase adds sets both corners.
    constexpr float INF = std::numeric_limits<float>::infinity();
    scene_.bounds = Box3{{INF, INF, INF}, {-INF, -INF, -INF}};

    PickupPhase phase = pickup_phase(level_, tables_, match_settings_);
    weapon_tables_ = std::move(phase.weapon_tables);
    id_map_ = std::move(phase.id_map);
    mp_weapons_ = phase.mp_weapons;
    mission_bit_ = phase.mission_bit;
    pickups_ = std::move(phase.pickups);
}

}  // namespace gw::scene
