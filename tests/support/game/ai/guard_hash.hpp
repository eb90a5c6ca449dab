// Every creation value of a guard, in one order, for the golden hashes of
// the guards a level's load creates.
#pragma once

#include "core/state_hash.hpp"
#include "game/objects/drone.hpp"

namespace gw::test {

// Feeds a guard's creation values, field by field, into the caller's running hash h. It never
// reads the result, so several guards can be chained into one hash, in an order the caller
// chooses. Adding, dropping or moving a field changes the sequence fed in, so golden values
// recorded before such a change have to be recorded again.
inline void hash_guard(StateHash& h, const objects::Drone& g) {
    h.add(g.id).add(g.index_word).add(g.walk_variant).add(g.self_index).add(g.glow_code).add(g.glow_strength);
    h.add(g.control_key).add(g.character_id).add(g.held_weapon).add(g.variant).add(g.guard_class).add(g.weapon_class);
    h.add(g.pos).add(g.home_position).add(g.start_point).add(g.facing).add(g.facing_goal).add(g.idle_heading);
    h.add(g.home_heading).add(g.bit_words).add(g.saved_bits).add(g.alert).add(g.alert_floor).add(g.alt_alert);
    h.add(g.sight_range).add(g.near_range).add(g.far_range).add(g.view_half_angle).add(g.clip).add(g.clip_size);
    h.add(g.grenade_weapon).add(g.grenades).add(g.script_id).add(g.idle_phase).add(g.model_flag_a);
    h.add(g.model_flag_b).add(g.model_flag_c).add(g.model_class).add(g.class_params).add(g.health).add(g.max_health);
    h.add(g.damage_scale).add(g.group).add(g.wake_mode).add(g.wake_channel).add(g.wake_type).add(g.wake_state);
    h.add(g.param_3).add(g.param_10).add(g.param_12).add(g.param_13).add(g.param_23).add(g.type_class);
    h.add(g.mode_arg).add(g.alt_mode_arg).add(g.drone_type).add(g.base_type).add(g.close_range).add(g.team);
    h.add(g.view_on).add(g.sniper).add(g.captain).add(g.script_variant).add(g.script_flag).add(g.scale_value);
    h.add(g.saved_class).add(g.saved_type).add(g.nav_area_state).add(g.nav_area).add(g.in_play).add(g.awake);
    h.add(g.drawn).add(g.sight_enabled).add(g.mission_rules).add(g.anim_rate).add(g.anim_state_after);
    h.add(g.body_glow).add(g.near_guard).add(g.near_guard_dist).add(g.near_guard_min);
    // Presence goes in ahead of the contents: no list adds false alone, while an empty list adds
    // true and then a size of 0.
    h.add(g.placement_params.has_value());
    if (g.placement_params) {
        // The size marks where the list ends, so its entries can't be confused with values added
        // for the next guard.
        h.add(g.placement_params->size());
        for (const PlacementParam& q : *g.placement_params) h.add(q.tag).add(q.value);
    }
}

}  // namespace gw::test
