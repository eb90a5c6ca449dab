// The guard tick's trigger and script passes: the presence triggers of every
// tick, the player's use requests, the channel snapshots, the script fade,
// overlay timer and camera flag, the triggers that script actors carry, the
// sounds attached to script entities, and the control-list step of every other
// trigger.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "game/tick/tick.hpp"
#include "game/script/scene.hpp"
#include "game/script/triggers.hpp"

namespace gw::ai {

// The HUD message of a refused switch, and how long it shows.
inline constexpr std::uint32_t SWITCH_REFUSAL_MESSAGE = 0x2000021;
inline constexpr float SWITCH_REFUSAL_TIME = 180.0f;
// The level-change fade that a level-exit switch starts: fade and hold ticks.
inline constexpr std::uint32_t EXIT_FADE_TICKS = 300, EXIT_HOLD_TICKS = 300;
// The radius of the sphere a use request touches triggers with.
inline constexpr float USE_RADIUS = 1.0f;

// The presence triggers of a tick: cleared, moved, then set where satisfied.
void trigger_calc(std::uint32_t level_id, std::vector<script::Trigger>& triggers, Channels& channels,
                  std::span<const script::TriggerProbe> probes, std::span<const script::ShotTrace> traces,
                  std::uint32_t tick);

// The player's use of whatever trigger a sphere of radius 1 around
// point + offset touches; `mask` (one byte per trigger, 1 = may be used)
// lets the triggers past its end through.
void touch_triggers(Drones& d, Vec3 point, Vec3 offset, std::uint32_t frame, const std::vector<std::uint8_t>* mask);
// The pending use request, then the request list; both are emptied.
void apply_use_requests(Drones& d, std::uint32_t tick);

void take_channel_snapshot(ChannelSnapshots& snapshots, const Channels& channels);
void step_screen_fade(ScreenFade& fade);
void step_overlay_timer(OverlayTimer& timer);
// A fade started with the script camera ends in the first tick without one.
void check_script_camera(Drones& d, const script::ScriptScene& scene);

// The triangles of a script model: model id to its triangles in model space.
using ModelTriangles = std::function<const std::vector<world::Triangle>*(std::uint32_t model)>;
// Keeps the triggers of the script's volume actors (types 234 and 235) in step
// with them: freed actors lose theirs, moved ones take their new triangles,
// new ones get a trigger.
void sync_script_triggers(std::vector<script::Trigger>& triggers, const script::ScriptScene& scene,
                          const ModelTriangles& model_triangles);

// The position of an animated script object's first resolved part, or none.
using FirstPartPosition = std::function<std::optional<Vec3>(const script::AnimEntity&)>;
// Voices attached to script entities follow them.
void move_attached_sounds(std::span<const SoundAttachment> attachments, const script::ScriptScene& scene,
                          objects::SoundEvents& sounds, const FirstPartPosition& first_part);

// What a trigger's control-list step raises besides its channels.
struct TriggerStepLog {
    const ChannelLogs* logs = nullptr;  // the process's when absent
    std::FILE* out = stderr;
};
// The control list's trigger entries: every trigger but the presence ones,
// keyed by placement index, in vector order.
void gather_trigger_entries(std::span<const script::Trigger> triggers, std::vector<ControlEntry>& entries);

// Control kind 1: one step of the trigger, then its refusal message, its level
// exit, its counter report and the level log line.
void control_step_trigger(Drones& d, script::Trigger& trigger, std::span<const script::TriggerProbe> probes,
                          std::span<const script::ShotTrace> traces, std::uint32_t tick,
                          const TriggerStepLog& log = {});

}  // namespace gw::ai
