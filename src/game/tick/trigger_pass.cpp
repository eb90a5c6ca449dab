/*
 * Steps the triggers and the script-driven state that hangs on them, all held in `Drones`.
 * Presence triggers are recomputed as a group in `trigger_calc`, while the others are stepped one
 * at a time through `control_step_trigger` or used by the player through `touch_triggers`. Those
 * two can raise a level exit, and `level_change.raised` makes the first one win.
 * `after_scripts_head` advances the fade and overlay, then matches the trigger list to the script
 * actors before moving attached sounds. The overloads taking `TickArgs` only pass the tick's state
 * on to the functions above them.
 */
#include "game/tick/trigger_pass.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "game/ai/placement_services.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

using script::Trigger;

// Two levels open a door of their own from a channel before the presence
// triggers are counted.
constexpr std::uint32_t LEVEL_0B = 0x700000B, LEVEL_05 = 0x7000005;
// The level log names a switch's gate every this many ticks.
constexpr std::uint32_t LEVEL_LOG_PERIOD = 60;

bool open(const Trigger& t, const Channels& channels) { return !t.blocked(channels); }

// The level exit a switch starts is also the music's end cue.
constexpr std::size_t MUSIC_CUE_LEVEL_EXIT = 3;

void begin_level_exit(Drones& d) {
    d.level_exit = 1;
    d.music_director.music_cues[MUSIC_CUE_LEVEL_EXIT] = 1;
}

// Replaces any level change already raised, so the caller tests `raised` first. A fade that is
// already running keeps its own target and timing.
void raise_level_exit(Drones& d, std::uint32_t next_level) {
    d.level_change = {1, next_level};
    begin_level_exit(d);
    if (d.level_fade.running == 0) d.level_fade = {1, next_level, EXIT_FADE_TICKS, EXIT_HOLD_TICKS};
}

}  // namespace

void trigger_calc(std::uint32_t level_id, std::vector<Trigger>& triggers, Channels& channels,
                  std::span<const script::TriggerProbe> probes, std::span<const script::ShotTrace> traces,
                  std::uint32_t tick) {
    // Channel 52 needs at least 53 values, hence the size test before the read.
    if (level_id == LEVEL_0B && channels.values.size() > 52 && channels.is_set(52)) channels.set(45, 1, tick);
    if (level_id == LEVEL_05 && channels.values.size() > 164 && channels.is_set(164)) channels.set(111, 1, tick);
    // Finished triggers are cleared too. Clearing them all before the gates are read below means a
    // gate on a presence channel does not see last tick's result.
    for (const Trigger& t : triggers)
        if (t.type == script::TRIGGER_PRESENCE) channels.set(t.channel, 0, tick);
    for (Trigger& t : triggers)
        if (t.type == script::TRIGGER_PRESENCE && t.done == 0 && open(t, channels)) t.refresh_mover();
    // Collected first, set afterwards: no presence trigger sees another's result of this tick.
    for (const std::uint8_t c : collect_fired_trigger_channels(triggers, channels, probes, traces))
        channels.set(c, 1, tick);
}

// Works in two phases: every trigger is tested against the sphere first, then the hits are acted
// on in list order. Channel writes therefore cannot change which triggers count as touched, but a
// later hit does see the writes of an earlier one.
void touch_triggers(Drones& d, Vec3 point, Vec3 offset, std::uint32_t frame, const std::vector<std::uint8_t>* mask) {
    const Vec3 at{point.x + offset.x, point.y + offset.y, point.z + offset.z};
    // Both ends of the probe are the same point, which makes the tested shape a sphere.
    const script::TriggerProbe probe{at, at, USE_RADIUS, 0, 0, 1, 0};
    std::vector<std::size_t> touched;
    for (std::size_t i = 0; i < d.triggers.size(); ++i) {
        if (mask && i < mask->size() && (*mask)[i] != 1) continue;
        if (script::trigger_volume_hit(d.triggers[i], probe)) touched.push_back(i);
    }
    for (const std::size_t i : touched) {
        Trigger& t = d.triggers[i];
        // Taken before the refusal below changes the cooldown, and before this trigger's own
        // channel writes.
        const script::TriggerUse use = t.use_action(d.channels);
        // A switch whose requirement is missing refuses, at most once per refusal period.
        if (t.type == script::TRIGGER_SWITCH && t.done == 0 && !d.channels.is_set(96) && !d.channels.is_set(97) &&
            !d.channels.is_set(98) && !d.channels.is_set(99) && t.need_channel != 0 &&
            !d.channels.is_set(t.need_channel) && t.cooldown == 0) {
            // A `need_channel` of 0 means no requirement and never gets here. Any one of channels
            // 96 to 99 being set also holds the refusal back.
            t.message_request = 1;
            t.cooldown = script::SWITCH_REFUSAL_TICKS;
        }
        // Cleared as it is taken, so one request shows one message.
        if (t.message_request != 0) {
            t.message_request = 0;
            d.hud_messages.push_back({SWITCH_REFUSAL_MESSAGE, SWITCH_REFUSAL_TIME});
        }
        for (const script::ChannelWrite& w : use.changes) d.channels.set(w.channel, w.value, frame);
        if (t.type == script::TRIGGER_COUNTER && (t.flags & script::TRIGGER_USABLE) != 0)
            d.counter_report = {1, t.value};
        // When two exits are touched in one call, the first sets `raised` and the second cannot
        // replace its target.
        if (use.show_message != 0 && d.level_change.raised == 0) {
            raise_level_exit(d, use.message);
            t.done = 1;
        } else if (!use.changes.empty() && t.type == script::TRIGGER_ENTER) {
            t.done = 1;
        }
    }
}

void apply_use_requests(Drones& d, std::uint32_t tick) {
    // The mask pointer points into `pending`, which lives until the end of this if statement and
    // so outlasts the call.
    if (std::optional<UseRequest> pending = std::exchange(d.pending_use, std::nullopt))
        touch_triggers(d, pending->point, pending->offset, tick,
                       pending->trigger_mask ? &*pending->trigger_mask : nullptr);
    const std::vector<UsePoint> requests = std::exchange(d.use_requests, {});
    for (const UsePoint& r : requests) touch_triggers(d, r.point, r.offset, tick, nullptr);
}

void take_channel_snapshot(ChannelSnapshots& snapshots, const Channels& channels) {
    // Must come before the loop, which overwrites `current`; `previous` then holds the values of
    // the call before.
    snapshots.previous = snapshots.current;
    for (std::uint32_t c = 0; c < 256; ++c) snapshots.current[c] = channels.value(c);
}

// A fade ends over two calls. With value 0.9 and rate 0.25, one call reaches 1.15 and sets state 2
// while `active` stays 1; the next call clears `active`.
void step_screen_fade(ScreenFade& fade) {
    if (fade.active != 1) return;
    if (fade.state != 1) {
        fade.active = 0;
        return;
    }
    fade.value += fade.rate;
    // Strict comparisons: a value of exactly 0 or 1 leaves the fade running. The value is not
    // clamped.
    if (fade.value < 0.0f || fade.value > 1.0f) fade.state = 2;
}

void step_overlay_timer(OverlayTimer& timer) {
    if (timer.active == 0) return;
    const std::uint32_t before = timer.remaining;
    // A count of 2 goes to 1 and stays active; 1 goes to 0 and ends. A timer started at 0 ends at
    // once without wrapping.
    timer.remaining = before > 0 ? before - 1 : 0;
    if (before <= 1) timer.active = 0;
}

void check_script_camera(Drones& d, const script::ScriptScene& scene) {
    const bool camera = scene.camera_runs();
    // `camera_present` still holds the previous call's answer here, so this catches only the tick
    // in which the camera goes away. Updating it earlier would hide that change.
    if (!camera && d.camera_present == 1 && d.fade_with_camera != 0) {
        d.screen_fade.active = 0;
        d.fade_with_camera = 0;
    }
    d.camera_present = camera ? 1 : 0;
}

void sync_script_triggers(std::vector<Trigger>& triggers, const script::ScriptScene& scene,
                          const ModelTriangles& model_triangles) {
    const std::vector<ScriptObjectCopy> actors = collect_script_ea_objects(scene.entities);
    // Pruned before the loop, against the same actor list, so the search below cannot find the
    // trigger of an actor that is gone.
    prune_object_triggers(triggers, actors);
    for (const ScriptObjectCopy& a : actors) {
        std::vector<world::Triangle> placed;
        // Without a lookup or a known model, `placed` stays empty and the trigger gets no
        // triangles.
        if (const std::vector<world::Triangle>* model = model_triangles ? model_triangles(a.id) : nullptr) {
            placed.reserve(model->size());
            for (const world::Triangle& t : *model) placed.push_back(transform_triangle(t, a.matrix));
        }
        // Testing `origin` as well keeps a trigger from another source from matching on an equal
        // key.
        const auto existing = std::find_if(triggers.begin(), triggers.end(),
                                           [&](const Trigger& t) { return t.origin == 1 && t.script_key == a.index; });
        if (existing != triggers.end()) {
            // Only the geometry is replaced; the rest of the trigger, such as `done`, carries over
            // from earlier ticks.
            existing->set_triangles(std::move(placed));
            existing->planes.clear();
            continue;
        }
        const std::uint8_t type = a.kind == SCRIPT_ENTER_OBJECT ? script::TRIGGER_ENTER : script::TRIGGER_PRESENCE;
        // The complement gives index 0 the all-ones value and index 1 the one below it. An actor
        // that yields no trigger is tried again on the next call, since nothing was stored under
        // its key.
        if (std::optional<Trigger> t = Trigger::from_script_actor(~a.index, type, a.values, std::move(placed))) {
            t->origin = 1;
            t->script_key = a.index;
            t->planes.clear();
            triggers.push_back(std::move(*t));
        }
    }
}

void move_attached_sounds(std::span<const SoundAttachment> attachments, const script::ScriptScene& scene,
                          objects::SoundEvents& sounds, const FirstPartPosition& first_part) {
    for (const SoundAttachment& s : attachments) {
        if (s.attached == 0 || s.entity >= scene.entities.size()) continue;
        const script::ScriptEntity& e = scene.entities[s.entity];
        std::optional<Vec3> at;
        if (const auto* actor = e.get<script::ActorEntity>()) {
            // Row 3 of the matrix holds the translation.
            at = Vec3{actor->matrix[3][0], actor->matrix[3][1], actor->matrix[3][2]};
        } else if (const auto* anim = e.get<script::AnimEntity>()) {
            if (first_part) at = first_part(*anim);
        }
        // Voice numbers start at 1 and 0 means none, so voice 3 is slot 2. Testing for 0 first
        // keeps the subtraction from going below the first slot.
        if (!at || s.voice == 0 || s.voice - 1 >= sounds.voices.size()) continue;
        if (std::optional<objects::SoundVoice>& voice = sounds.voices[s.voice - 1]) voice->position = *at;
    }
}

// Each entry stores a position in `triggers`, so entries must be gathered again once that list is
// pruned or grown.
void gather_trigger_entries(std::span<const Trigger> triggers, std::vector<ControlEntry>& entries) {
    for (std::size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].type != script::TRIGGER_PRESENCE) entries.push_back({triggers[i].placement_index, 1, i});
}

void control_step_trigger(Drones& d, Trigger& t, std::span<const script::TriggerProbe> probes,
                          std::span<const script::ShotTrace> traces, std::uint32_t tick, const TriggerStepLog& log) {
    t.step(d.channels, probes, traces, tick);
    if (t.message_request != 0) {
        t.message_request = 0;
        d.hud_messages.push_back({SWITCH_REFUSAL_MESSAGE, SWITCH_REFUSAL_TIME});
    }
    if (t.type == script::TRIGGER_SWITCH && t.done != 0 && t.message != 0) {
        // `done` can stay set over many steps, so the change and the fade each have their own
        // test. A change raised elsewhere keeps its target, yet a fade can still start here.
        if (d.level_change.raised == 0) {
            d.level_change = {1, t.message};
            begin_level_exit(d);
        }
        if (d.level_fade.running == 0) d.level_fade = {1, t.message, EXIT_FADE_TICKS, EXIT_HOLD_TICKS};
    }
    if (t.type == script::TRIGGER_COUNTER && t.consumed != 0) {
        // Reset here so that each use is reported once.
        t.consumed = 0;
        d.counter_report = {1, t.value};
    }
    const ChannelLogs& logs = log.logs ? *log.logs : ChannelLogs::process();
    if (logs.level_log && t.type == script::TRIGGER_SWITCH && tick % LEVEL_LOG_PERIOD == 0)
        fmt::print(log.out, "[levellog] frame {} LOAD_LEVEL placement {} next {:08x} gate 0x{:02x}={} gone={}\n", tick,
                   t.placement_index, t.message, t.use_channel,
                   t.use_channel != 0 && d.channels.is_set(t.use_channel) ? "ON" : "off", t.done != 0);
}

// The tick's slots for these passes.
void trigger_calc(Drones& d, const TickArgs& /*a*/) {
    // The traces are last tick's shots, so `frame_bookkeeping` has to run earlier in the tick to
    // move them into place.
    trigger_calc(d.level_id, d.triggers, d.channels, d.trigger_probes, d.previous_shot_traces, d.frame);
}

void apply_use_requests(Drones& d, const TickArgs& /*a*/) { apply_use_requests(d, d.frame); }

void channel_snapshot(Drones& d, const TickArgs& /*a*/) { take_channel_snapshot(d.channel_snapshots, d.channels); }

void after_scripts_head(Drones& d, const TickArgs& a) {
    // The fade steps before the camera check, so a fade cancelled there has still advanced once
    // this tick.
    step_screen_fade(d.screen_fade);
    step_overlay_timer(d.overlay_timer);
    check_script_camera(d, d.script_scene);
    const world::World* world = a.refs.world;
    sync_script_triggers(d.triggers, d.script_scene,
                         [world](std::uint32_t model) -> const std::vector<world::Triangle>* {
                             if (!world) return nullptr;
                             const auto found = world->model_triangles.find(model);
                             // Points into the world's own map, so no triangles are copied until
                             // they are placed.
                             return found != world->model_triangles.end() ? &found->second : nullptr;
                         });
    // The script events of the tick run here, between the script triggers and the attached sounds.
    move_attached_sounds(d.sound_attachments, d.script_scene, d.sound_events,
                         [&a](const script::AnimEntity& e) -> std::optional<Vec3> {
                             const std::vector<DynamicPart> parts =
                                 a.refs.player->set_dynamic_parts(a.refs, e.value, e.object_id, e.frames);
                             // Tested before `front()`, which needs at least one part; with none,
                             // the voice stays where it was.
                             if (parts.empty()) return std::nullopt;
                             const Mat4& m = parts.front().matrix;
                             return Vec3{m[3][0], m[3][1], m[3][2]};
                         });
}

}  // namespace gw::ai
