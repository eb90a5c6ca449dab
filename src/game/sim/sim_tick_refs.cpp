/*
 * Fills one table of pointers, from the simulation and from services this object owns, so the
 * guard code gets all it reads in one place. A table held in an empty optional goes in as null.
 */
#include "game/sim/sim_tick_refs.hpp"

#include "game/mp/match_services.hpp"
#include "game/player/death.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

// `bullets_` is built from `pose_`, so `pose_` must stay declared before it in the class: members
// are built in declaration order.
SimTickRefs::SimTickRefs(const Sim& sim) : pose_(sim.assets.view()), bullets_(pose_) {
    ai::TickRefs& r = refs_;
    r.world = sim.world.get();
    r.weapons = sim.weapons ? &*sim.weapons : nullptr;
    r.nav = &sim.navigation.graph;
    r.cover_points = &sim.navigation.cover;
    r.ai_points = &sim.navigation.points;
    r.ai_volumes = &sim.navigation.volumes;
    r.drone_types = sim.guard_bits ? &*sim.guard_bits : nullptr;
    r.drone_type_rows = &sim.drone_type_rows;
    r.anim_tables = sim.assets.anim_tables ? &*sim.assets.anim_tables : nullptr;
    r.tuning = &sim.level_tables.tuning;
    r.sounds = sim.level_tables.sounds ? &*sim.level_tables.sounds : nullptr;
    r.speech_lines = sim.level_tables.speech_lines ? &*sim.level_tables.speech_lines : nullptr;
    r.surfaces = sim.level_tables.surfaces ? &*sim.level_tables.surfaces : nullptr;
    r.effect_info = &sim.level_tables.effect_info;
    r.casing_models = &sim.level_tables.casing_models;
    r.difficulty = sim.drones.difficulty;
    r.level_id = sim.drones.level_id;
    r.anim_records = &sim.assets.scripts;
    r.channel_blocks = &sim.assets.seqs;
    r.pose_assets = &pose_;
    // The set-up takes the world by reference and can only be built once there is one; `bullets_`
    // exists either way but is handed out only here.
    if (sim.world) {
        r.setup = &setup_.emplace(*sim.world);
        r.bullet_services = &bullets_;
    }
    r.shared_services = &shared_;
    r.player = &player::GamePlayerServices::game();
    if (sim.mp) r.match = &mp::match_services();
}

}  // namespace gw::sim
