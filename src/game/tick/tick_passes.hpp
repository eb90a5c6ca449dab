// The pass slots of the guard tick, in the order `Drones::tick` calls them.
// Each slot is defined beside the work it runs. The tick opens the profiler
// scopes around them, so a slot never opens the tick's own scopes.
#pragma once

#include "game/tick/tick.hpp"

namespace gw::ai {

// Before any scope: release on channel 53, alarm timer decay, position
// snapshots, touched flags, idle-timer refills.
void tick_prologue(Drones& d, const TickArgs& a);

// "drones: shared passes", after the frame counter has moved on.
void frame_bookkeeping(Drones& d, const TickArgs& a);
void effect_ageing(Drones& d, const TickArgs& a);
void gun_case_pass(Drones& d, const TickArgs& a);
void missions_and_environment(Drones& d, const TickArgs& a);
void scripted_objects_pass(Drones& d, const TickArgs& a);
void alarm_and_guard_views(Drones& d, const TickArgs& a);
void bullets_phase(Drones& d, const TickArgs& a);  // inside "phase: bullets"
void panel_brightness(Drones& d, const TickArgs& a);
void world_objects_phase(Drones& d, const TickArgs& a);  // inside "phase: world objects"
void monitor_step(Drones& d, const TickArgs& a);         // after "phase: world objects"
void guard_awareness(Drones& d, const TickArgs& a);
void hearing_and_activators(Drones& d, const TickArgs& a);

// "drones: Trigger_Calc" and what follows it without a scope.
void trigger_calc(Drones& d, const TickArgs& a);
void apply_use_requests(Drones& d, const TickArgs& a);
void channel_snapshot(Drones& d, const TickArgs& a);
void copter_pass(Drones& d, const TickArgs& a);

// "drones: scripts head" and what follows it without a scope.
void scripts_head(Drones& d, const TickArgs& a);
void after_scripts_head(Drones& d, const TickArgs& a);
void piece_sets_and_fragments(Drones& d, const TickArgs& a);
void build_control_list(Drones& d, const TickArgs& a);

// "phase: pickups" and what follows it without a scope.
void pickup_pass(Drones& d, const TickArgs& a);
void props_and_actor_spheres(Drones& d, const TickArgs& a);

// "drones: control-list loop".
void control_loop_open(Drones& d, const TickArgs& a);                    // values kept for the loop
void control_step(Drones& d, const TickArgs& a, const ControlEntry& e);  // kinds 1 to 7, inside "ctl: kind N"
void guard_prepare(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_drawn_gate(Drones& d, const TickArgs& a, std::uint64_t guard);
// False when the guard left play: its turn ends there.
bool guard_clones_misc(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_ai_update(Drones& d, const TickArgs& a, std::uint64_t guard);
// The requests the brain left, the speech cues and the facing (no scope of its own).
void guard_requests(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_firing(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_update_anim(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_anim_events(Drones& d, const TickArgs& a, std::uint64_t guard);
void guard_collision(Drones& d, const TickArgs& a, std::uint64_t guard);
void control_loop_close(Drones& d, const TickArgs& a);  // subtitles, partner links

// After the loop.
void world_effects_and_bound_objects(Drones& d, const TickArgs& a);
void dynamic_part_list(Drones& d, const TickArgs& a);  // inside "drones: set_dynamic parts"
void set_dynamic(Drones& d, const TickArgs& a);        // inside "drones: set_dynamic"
void tail_messages_and_speech(Drones& d, const TickArgs& a);
void door_pass(Drones& d, const TickArgs& a);
void projectile_pass(Drones& d, const TickArgs& a);
void alarm_noise_pass(Drones& d, const TickArgs& a);  // the queued sound-1095 positions
void glass_hit_drain(Drones& d, const TickArgs& a);  // this tick's glass hits, in list order
void bullet_trace_pass(Drones& d, const TickArgs& a);
void thrown_object_pass(Drones& d, const TickArgs& a);
void blast_pass(Drones& d, const TickArgs& a);
void guard_flag_flush(Drones& d, const TickArgs& a);
void timers_and_mover_sounds(Drones& d, const TickArgs& a);
void sound_batch(Drones& d, const TickArgs& a);  // inside "phase: sound batch"
void tick_end(Drones& d, const TickArgs& a);

}  // namespace gw::ai
