/*
 * Starts animations on a guard and samples the root motion of the one that plays. A table request
 * writes each candidate's fields as it walks the fallback chain, then snapshots the outgoing
 * animation as a fading layer before the resource, frame and rate are replaced; a direct play
 * takes the same snapshot but skips the tables. The tick step counts down the hold, reports a
 * reached request as completed, or resolves a pending one into a table request. The root-motion
 * functions leave the guard unchanged: they pick a sequence record, turn it into a channel block
 * key and time, and sample that block.
 */
#include "game/ai/body/anim_request.hpp"

#include <bit>
#include <cmath>
#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/anim/value_tracks.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Bits of the flags word in an info entry. With FLAG_LOOPS clear, request_anim_blend sets
// anim_once.
constexpr std::uint32_t FLAG_LOOPS = 0x1;
constexpr std::uint32_t FLAG_NO_PHYSICS = 0x2;
constexpr std::uint32_t FLAG_VISIBLE_ONLY = 0x4;
constexpr std::uint32_t FLAG_BAKES_TURN = 0x100;

// Kinds that a guard nobody sees skips when the animation is marked visible-only.
bool skipped_unseen(std::uint8_t kind) { return kind == 0 || (kind >= 3 && kind <= 7) || kind == 9; }

// The states that an animation request reads as the plain death state.
std::uint16_t request_target(std::uint16_t s) {
    // A pending request for 0x42 therefore counts as reached by an animation whose state is 0x40,
    // not by one whose state is 0x42.
    switch (s) {
        case 0x41:
        case 0x42:
        case 0x43:
        case 0x44:
        case 0x50:
        case 0x6F: return 0x40;
        default: return s;
    }
}

// Tests the animation about to be left, so callers must ask before they overwrite anim_id. An id
// of 0, which play_anim_resource leaves behind, gives false.
bool bakes_turn_on_leave(const Drone& g, const DroneAnimTables& tables) {
    return g.anim_id != 0 && g.anim_id < tables.info.size() &&
           (anim_info(tables, g.anim_id).flags & FLAG_BAKES_TURN) != 0 && g.anim_present == 1 && g.anim_held == 0;
}

// The root-motion track of the current animation at whole frame `g` and frame
// position `pos` (both already past the "+ 1").
std::optional<RootTrack> resource_track(const TickRefs& refs, std::uint32_t resource, std::uint32_t character,
                                        std::uint16_t g, float pos) {
    if (refs.anim_records == nullptr) return std::nullopt;
    const auto found = refs.anim_records->find(resource);
    if (found == refs.anim_records->end()) return std::nullopt;
    // A filter of 0 excludes nothing; otherwise a record is passed over when its channel block has
    // exactly that many channels. A block that can't be found does not exclude its record.
    std::uint8_t filter = 0;
    if (refs.characters != nullptr) {
        const auto c = refs.characters->find(character);
        if (c != refs.characters->end()) filter = c->second.root_filter;
    }
    const auto excluded = [&](const SequenceRecord& r) {
        // A record too short to name a frame range and a track is malformed: pass it over.
        if (r.values.size() < 3) return true;
        if (filter == 0 || refs.channel_blocks == nullptr) return false;
        const auto b = refs.channel_blocks->find(TRACK_KEY_BASE + r.values[2]);
        return b != refs.channel_blocks->end() && b->second.channels.size() == filter;
    };
    // The last record whose range holds the frame wins, both ends included. When none does, the
    // first usable record stands in.
    const SequenceRecord* chosen = nullptr;
    const SequenceRecord* first = nullptr;
    for (const SequenceRecord& r : found->second.records) {
        if (r.kind != 0 || excluded(r)) continue;
        if (first == nullptr) first = &r;
        if (r.values[0] <= g && g <= r.values[1]) chosen = &r;
    }
    if (chosen == nullptr) chosen = first;
    if (chosen == nullptr) return std::nullopt;
    const float t = (pos - static_cast<float>(chosen->values[0])) + 1.0f;
    return RootTrack{TRACK_KEY_BASE + chosen->values[2], std::fmax(1.0f, t)};
}

std::optional<RootTrack> root_track(const Drone& guard, const TickRefs& refs, std::uint16_t g, float pos) {
    if (guard.anim_present != 1) return std::nullopt;
    return resource_track(refs, guard.anim_resource, guard.character_id, g, pos);
}

// The position needs three channels, so a shorter block gives none, as does a missing one.
std::optional<Vec3> sample_track(const TickRefs& refs, const std::optional<RootTrack>& track) {
    if (!track || refs.channel_blocks == nullptr) return std::nullopt;
    const auto b = refs.channel_blocks->find(track->key);
    if (b == refs.channel_blocks->end() || b->second.channels.size() < 3) return std::nullopt;
    return anim::anim_sample_vec3(b->second, track->time);
}

}  // namespace

// Decodes little-endian fields at fixed byte offsets; the rate is a float stored as its bits. The
// zero entry returned beyond the table has next 0, which ends a fallback chain.
AnimInfo anim_info(const DroneAnimTables& tables, std::uint32_t anim) {
    if (anim >= tables.info.size()) return {};
    const std::uint8_t* p = tables.info[anim].data();
    AnimInfo e;
    e.flags = le32(p);
    e.state = le16(p + 8);
    e.next = le16(p + 10);
    e.kind = p[12];
    e.next_blend = p[14];
    e.random_variant = p[16];
    e.rate = std::bit_cast<float>(le32(p + 20));
    return e;
}

// The limit of 26 guards the row index. A class above it, or one whose entry is 0, takes entry 0:
// class 5 with entry 0 in a row that starts with 12 gives 12.
std::uint16_t anim_class_value(const DroneAnimTables& tables, std::uint32_t anim, std::uint16_t weapon_class) {
    if (anim >= tables.tables.size()) return 0;
    const auto& row = tables.tables[anim];
    if (weapon_class <= 26 && row[weapon_class] != 0) return row[weapon_class];
    return row[0];
}

bool request_anim_blend(Drone& guard, const TickRefs& refs, std::uint16_t anim, std::uint16_t blend) {
    if (refs.anim_tables == nullptr) return false;  // a level without animation tables plays nothing
    const DroneAnimTables& tables = *refs.anim_tables;
    if (anim == 0x188 && switch_present("GW_SDLOG")) diag_line(fmt::format("[sd] -> 188 blend {}", blend));
    // Read before the loop, which replaces anim_id with the candidate's.
    const bool bake = bakes_turn_on_leave(guard, tables);

    std::uint16_t c = anim;
    AnimInfo e;
    std::uint16_t v = 0;
    // The count stops chains that circle through several entries, such as A to B to A, which the
    // test for an entry naming itself would miss.
    for (int tried = 1;; ++tried) {
        e = anim_info(tables, c);
        guard.anim_id = c;
        guard.anim_flags = e.flags;
        // The flag first: the environment is read only for the animations the trace is about.
        if ((e.flags & FLAG_NO_PHYSICS) != 0 && switch_present("GW_PHYS_TRACE"))
            diag_line(fmt::format("[phys] danim {:#x} carries the no-physics bit (voice {:#x} state {:#x})", c,
                                  guard.voice, e.state & 0xFF));
        guard.anim_state = e.state;
        guard.anim_kind = e.kind;
        guard.anim_hold_ticks = 0;
        guard.anim_next = 0;
        std::uint16_t target = 0;
        // Without an unreached request the target stays 0, so just a candidate of state 0 sets
        // anim_reached below.
        if (guard.anim_request && guard.anim_reached == 0) target = request_target(guard.anim_request->state);
        if (e.state == 0 || e.state == target) guard.anim_reached = 1;

        v = anim_class_value(tables, c, guard.weapon_class);
        const bool accepted =
            v != 0 && (guard.drawn != 0 || (e.flags & FLAG_VISIBLE_ONLY) == 0 || !skipped_unseen(e.kind));
        // A candidate needs a resource for the weapon class. For a guard that is not drawn, the
        // visible-only flag also rejects it if its kind is one of the skipped ones.
        if (accepted) break;
        const std::uint16_t n = e.next;
        // On failure the resource, frame and rate of the old animation remain, and no layer has
        // been pushed.
        if (n == 0 || n == c || tried >= MAX_ANIM_CANDIDATES) return false;
        c = n;
    }

    // Must precede the assignments below: the snapshot reads the outgoing resource, frame, rate
    // and loop state from the guard.
    push_blend(guard, refs, blend, bake);
    guard.anim_present = 1;
    guard.anim_resource = ANIM_RESOURCE_BASE + v;
    guard.anim_frame_index = 0;
    guard.anim_frame = 0.0f;
    // A zero, negative, infinite or NaN rate becomes 1.
    guard.anim_rate = (e.rate > 0.0f && std::isfinite(e.rate)) ? e.rate : 1.0f;
    guard.anim_once = (e.flags & FLAG_LOOPS) == 0 ? 1 : 0;
    guard.anim_held = 0;
    guard.anim_started = 0;
    guard.anim_tick_flag = 0;
    guard.anim_capped = (e.kind == 6 && guard.hit_heavy == 0) ? 1 : 0;
    guard.anim_cap_frame = 15;
    // Comes after the general rate assignment because it overrides it on these two levels.
    if (c == 0xDC && (refs.level_id == 0x7000009 || refs.level_id == 0x700000A)) guard.anim_rate = 0.7f;
    guard.last_root_offset.reset();
    return true;
}

// A blend of 0, or a guard that is not drawn, drops all layers for a hard cut. Otherwise the
// current animation joins the end of the list, so the oldest layer is at the front.
void push_blend(Drone& guard, const TickRefs& refs, std::uint16_t blend, bool bake_turn) {
    auto& layers = guard.blend_layers;
    if (blend == 0 || guard.drawn == 0) {
        if (!layers.empty()) guard.blend_pushed = 0;
        layers.clear();
        return;
    }
    // Older layers restart on an 8-frame fade whatever they had left: one with 25 frames to go is
    // shortened, one with 2 is lengthened.
    for (objects::BlendLayer& l : layers) {
        l.fade_left = 8.0f;
        l.fade_length = 8.0f;
    }
    if (guard.anim_present != 1) return;

    objects::BlendLayer layer;
    layer.sequence = guard.anim_resource;
    // Layer time counts from 1 while anim_frame counts from 0.
    layer.time = guard.anim_frame + 1.0f;
    layer.flag = (guard.anim_once == 0 && guard.anim_held == 0) ? 1 : 0;
    if (bake_turn) {
        float yaw = 0.0f;
        if (refs.setup != nullptr) {
            const auto bones = refs.setup->pose_bones(guard, refs);
            if (bones && !bones->empty()) {
                const Quat q = bones->front().rotation;
                // Heading of the front bone about the vertical axis. With w and y both 0.7071 and
                // x and z 0, this is atan2(1, 0), a quarter turn.
                yaw = gw::atan2(2.0f * (q.w * q.y + q.z * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
            }
        }
        // The turn held in the pose moves into the guard's facing, which jumps to its goal instead
        // of easing. The layer is frozen with step 0, keeps the yaw in turn, and fades over 30
        // frames regardless of blend. Without bones the yaw is 0, but facing still jumps to the
        // goal.
        guard.facing_goal += yaw;
        guard.facing = guard.facing_goal;
        layer.step = 0.0f;
        layer.fade_left = layer.fade_length = 30.0f;
        layer.turn = yaw;
    } else {
        layer.step = guard.anim_rate;
        layer.fade_left = layer.fade_length = static_cast<float>(blend);
        layer.turn = 0.0f;
    }
    layers.push_back(layer);
    guard.blend_pushed = 1;
    // The 32nd layer pushes out the oldest, leaving 31.
    if (layers.size() > MAX_BLEND_LAYERS) {
        layers.erase(layers.begin());
        guard.blend_pushed = 0;
    }
}

void play_anim_resource(Drone& guard, const TickRefs& refs, std::uint32_t resource, std::uint16_t state,
                        std::uint16_t next, std::uint8_t then_state) {
    // The outgoing animation fades over 8 frames; as in request_anim_blend, this has to run before
    // its fields are replaced.
    push_blend(guard, refs, 8, bakes_turn_on_leave(guard, *refs.anim_tables));
    guard.anim_id = 0;
    guard.anim_state = state;
    guard.anim_kind = 1;
    guard.anim_present = 1;
    guard.anim_resource = resource;
    guard.anim_started = 0;
    guard.anim_tick_flag = 0;
    guard.anim_capped = 0;
    guard.anim_frame_index = 0;
    guard.anim_frame = 0.0f;
    guard.anim_rate = 1.0f;
    guard.anim_hold_ticks = 0;
    guard.anim_flags = 0;
    guard.anim_held = 0;
    guard.anim_next = next;
    // Stored as already reached, so anim_state_step does not try to resolve it. Kind 1 with
    // anim_once set does not complete there either; the message waits until one of those fields
    // changes.
    guard.anim_request = objects::AnimRequest{state, then_state, 5};
    guard.anim_reached = 1;
    guard.anim_once = 1;
    guard.last_root_offset.reset();
}

// At most one thing happens per call: a completion is reported, or a pending request starts an
// animation.
AnimStepResult anim_state_step(Drone& guard, const TickRefs& refs) {
    const std::uint32_t h = guard.anim_hold_ticks;
    guard.anim_hold_ticks = h == 0 ? 0 : h - 1;
    // The tick that brings the hold to 0 already counts: a hold of 3 is seen as 3, 2, 1 and can
    // complete on the third call.
    if (h <= 1 && guard.anim_reached == 1) {
        const std::uint8_t k = guard.anim_kind;
        if (k == 2 || k == 9 || (k == 1 && guard.anim_once == 0)) {
            // Both fields are cleared before returning, so a request is reported once.
            guard.anim_reached = 0;
            const auto req = guard.anim_request;
            guard.anim_request.reset();
            if (req) return {true, req->then_state, req->then_msg};
        }
        return {};
    }
    // A pending request does not wait for the hold to run out.
    if (!guard.anim_request || guard.anim_reached != 0) return {};
    const std::uint16_t wanted = guard.anim_request->state;
    // Kind 5 blocks the request until the guard's state equals anim_from_state, and for four
    // states it also blocks a request for 0x0A.
    if (guard.anim_kind == 5) {
        const std::uint16_t s = guard.anim_state;
        if (s != guard.anim_from_state) return {};
        if ((s == 0x0C || s == 0x0D || s == 0x29 || s == 0x2A) && wanted == 0x0A) return {};
    }
    // Without animation tables a request has nothing to resolve to; it stays pending.
    if (refs.anim_tables == nullptr) return {};
    const auto r = refs.anim_tables->resolve(wanted, guard.anim_state, guard.anim_variant);
    // The set number is read as signed, so 0x8000 and above are refused along with 0.
    if (!r || static_cast<std::int16_t>(r->anim_set) <= 0) return {};
    request_anim_blend(guard, refs, r->anim_set, r->param);
    // Set after the call, which zeroes the hold for each candidate. The parameter serves twice: 12
    // with the flag set gives a 12-frame fade and a hold of 12.
    guard.anim_hold_ticks = r->param_flag != 0 ? r->param : 0u;
    return {};
}

// Moves from the guard's zero-based frames to the tracks' one-based ones: frame 0 looks up and
// samples at 1.
std::optional<RootTrack> root_track_at(const Drone& guard, const TickRefs& refs) {
    return root_track(guard, refs, static_cast<std::uint16_t>(guard.anim_frame_index + 1), guard.anim_frame + 1.0f);
}

std::optional<Vec3> root_offset(const Drone& guard, const TickRefs& refs) {
    return sample_track(refs, root_track_at(guard, refs));
}

std::optional<Vec3> resource_root_at(const TickRefs& refs, std::uint32_t resource, std::uint32_t character,
                                     float frame) {
    // A negative or NaN frame looks up the record for frame 1.
    const float whole = frame > 0.0f ? std::trunc(frame) : 0.0f;
    return sample_track(
        refs, resource_track(refs, resource, character,
                             static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) + 1), frame + 1.0f));
}

// Samples the current animation at a whole frame of the caller's choice, not at the guard's own
// position: frame 4 is read at time 5.
std::optional<Vec3> sample_root_motion(const Drone& guard, const TickRefs& refs, std::uint32_t frame) {
    return sample_track(
        refs, root_track(guard, refs, static_cast<std::uint16_t>(frame + 1), static_cast<float>(frame) + 1.0f));
}

}  // namespace gw::ai
