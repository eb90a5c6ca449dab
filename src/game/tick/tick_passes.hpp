// The pass slots of the guard tick, in the order `Drones::tick` calls them.
// Each slot is defined beside the work it runs; the slots of the guards and
// the shots are declared in their own headers on their part of the state and
// are named here in their place. The tick opens the profiler scopes around
// them, so a slot never opens the tick's own scopes.
#pragma once

#include "game/ai/body/guard_anim.hpp"
#include "game/ai/body/guard_collision.hpp"
#include "game/ai/body/guard_events.hpp"
#include "game/ai/guard_turn.hpp"
#include "game/ai/senses/alarm_view.hpp"
#include "game/shots/blast_pass.hpp"
#include "game/shots/bullet_traces.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/glass_hits.hpp"
#include "game/shots/guard_fire.hpp"
#include "game/shots/gun_case_pass.hpp"
#include "game/shots/projectile_pass.hpp"
#include "game/shots/thrown_pass.hpp"

namespace gw::ai {

struct Drones;

// Before any scope: release on channel 53, alarm timer decay, position
// snapshots, touched flags, idle-timer refills.
void tick_prologue(Drones& d, const TickArgs& a);

// "drones: shared passes", after the frame counter has moved on.
void frame_bookkeeping(Drones& d, const TickArgs& a);
void effect_ageing(Drones& d, const TickArgs& a);
//   gun_case_pass: shots/gun_case_pass.hpp
void missions_and_environment(Drones& d, const TickArgs& a);
void scripted_objects_pass(Drones& d, const TickArgs& a);
//   alarm_and_guard_views: ai/senses/alarm_view.hpp
//   bullets_phase: shots/bullets.hpp; inside "phase: bullets"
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
//   guard_prepare: ai/guard_turn.hpp
//   guard_drawn_gate: ai/guard_turn.hpp
//   guard_clones_misc: ai/guard_turn.hpp
//   guard_ai_update: ai/guard_turn.hpp
//   guard_requests: ai/guard_turn.hpp
//   guard_firing: shots/guard_fire.hpp
//   guard_update_anim: ai/body/guard_anim.hpp
//   guard_anim_events: ai/body/guard_events.hpp
//   guard_collision: ai/body/guard_collision.hpp
void control_loop_close(Drones& d, const TickArgs& a);  // subtitles, partner links

// After the loop.
void world_effects_and_bound_objects(Drones& d, const TickArgs& a);
void dynamic_part_list(Drones& d, const TickArgs& a);  // inside "drones: set_dynamic parts"
void set_dynamic(Drones& d, const TickArgs& a);        // inside "drones: set_dynamic"
void tail_messages_and_speech(Drones& d, const TickArgs& a);
void door_pass(Drones& d, const TickArgs& a);
//   projectile_pass: shots/projectile_pass.hpp
void alarm_noise_pass(Drones& d, const TickArgs& a);  // the queued sound-1095 positions
//   glass_hit_drain: shots/glass_hits.hpp; this tick's glass hits, in list order
//   bullet_trace_pass: shots/bullet_traces.hpp
//   thrown_object_pass: shots/thrown_pass.hpp
//   blast_pass: shots/blast_pass.hpp
void guard_flag_flush(Drones& d, const TickArgs& a);
void timers_and_mover_sounds(Drones& d, const TickArgs& a);
void sound_batch(Drones& d, const TickArgs& a);  // inside "phase: sound batch"
void tick_end(Drones& d, const TickArgs& a);

}  // namespace gw::ai
