/*
 * Keeps the list of animation layers that make up a body's pose and moves it on by one tick per
 * update. Each update eases the look angles, then holds the inactive pose, lets a stance
 * transition play, or runs movement followed by turning. end_of_tick closes every path by
 * advancing clip times and fades and dropping layers that have faded out. The move and turn layers
 * are remembered by id, since positions in the list shift as layers come and go.
 */
#include "game/anim/body_layers.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_math.hpp"
#include "core/host_libm.hpp"

namespace gw::script {
namespace {

constexpr float PI_F32 = 3.14159265358979f;
constexpr float TURN_SCALE = 0.075f;  // the turn rate that plays a turn clip at one frame per tick
constexpr float SPEED_SCALE = 0.1f;   // the speed of a full move weight
constexpr float STILL = 0.0002f;
constexpr std::uint8_t FADE_TICKS = 8;
constexpr std::uint8_t TRANSITION_TICKS = 60;
constexpr std::uint8_t DEBOUNCE_TICKS = 4;

float clamp01(float v) {
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
}

}  // namespace

void BodyAnimLayers::reset() { *this = BodyAnimLayers{}; }

// Rows come in pairs, and update adds the stance to the first of a pair: set 1 with stance 1 reads
// row 7.
std::uint32_t BodyAnimLayers::base_row(std::uint32_t anim_set) {
    switch (anim_set) {
        case 1: return 6;
        case 2: return 14;
        case 3: return 2;
        case 4: return 10;
        case 5: return 8;
        case 6: return 12;
        case 999: return 0;
        default: return 4;
    }
}

// Stance 0 takes the second column and any other stance the first. Without turning, the exclusive
// or gives 0x60001DD for stance 0 and 0x60001DC for stance 1.
std::uint32_t BodyAnimLayers::transition_anim(std::uint32_t anim_set, std::uint8_t new_stance, bool no_turn) {
    if (no_turn) return 0x60001DDu ^ new_stance;
    constexpr std::array<std::array<std::uint32_t, 2>, 6> BY_SET = {{
        {0x60009DD, 0x60009DA},
        {0x60009B1, 0x60009AE},
        {0x60001DC, 0x60001DD},
        {0x60001D0, 0x60001D1},
        {0x60001E8, 0x60001E9},
        {0x60009B9, 0x60009B6},
    }};
    if (anim_set >= 1 && anim_set <= 6) return BY_SET[anim_set - 1][new_stance == 0 ? 1 : 0];
    return 0x60001F4u - new_stance;
}

// Id 0 is kept free because move_layer and turn_layer use it for "no layer", so removing id 0
// matches nothing.
std::uint32_t BodyAnimLayers::take_id() {
    const std::uint32_t id = next_id;
    next_id = next_id == 0xFFFFFFFFu ? 1 : next_id + 1;  // no layer ever has id 0
    return id;
}

void BodyAnimLayers::push(const ClipLookup& clips, AnimLayer layer, bool clip_loops) {
    layer.id = take_id();
    const std::optional<ClipInfo> info = clips.clip_info(layer.anim);
    // The length is at least 1, also for a missing or empty clip; advance clamps the time between
    // 1 and the length and needs those bounds in order.
    layer.length = info ? static_cast<float>(std::max<std::uint16_t>(info->frames, 1)) : 1.0f;
    // With clip_loops set the clip decides whether the layer loops; otherwise the caller's own
    // setting stays.
    if (clip_loops) layer.loops = info && info->loops;
    layer.time = 1.0f;
    layer.fade = 1.0f;
    layer.fade_max = 1.0f;
    layer.fade_dir = 1;
    layer.finished = false;
    layers.push_back(layer);
}

void BodyAnimLayers::clear_motion() {
    layers.clear();
    // 255 matches none of the states 0, 1 and 2, so the next movement and turning steps see a
    // change and build their layers anew.
    moving = 255;
    move_debounce = 0;
    turning = 255;
    move_phase = MOVE_PHASE_RESET;
    move_layer = 0;
    turn_layer = 0;
}

// With fadeable_only the layers without that flag, such as the turn layer, are left alone. A layer
// that is already fading starts again from 8.
void BodyAnimLayers::start_fade_out(bool fadeable_only) {
    for (AnimLayer& l : layers)
        if (!fadeable_only || l.fadeable) {
            l.fade_dir = -1;
            l.fade = FADE_TICKS;
            l.fade_max = FADE_TICKS;
        }
}

void BodyAnimLayers::remove_id(std::uint32_t id) {
    std::erase_if(layers, [id](const AnimLayer& l) { return l.id == id; });
}

void BodyAnimLayers::update(std::span<const AnimRow> table, const ClipLookup& clips, const BodyAnimInput& input) {
    const bool active = (input.flags & 1) != 0;
    const std::array<float, 2> target =
        input.has_look_target && active ? input.look_target : std::array<float, 2>{0.0f, 0.0f};
    // Each tick covers a fifth of the remaining angle: a difference of 1.0 shrinks to 0.8, then
    // 0.64. Below 0.0001 the angle snaps to the target, which ends the approach.
    for (std::size_t k = 0; k < 2; ++k) {
        const float d = std::clamp(wrapped_angle_delta(look_angles[k], target[k]), -PI_F32, PI_F32);
        look_angles[k] = std::fabs(d) < 0.0001f ? target[k] : look_angles[k] + 0.2f * d;
    }

    if (!active) {
        // posed makes sure the pose layer is pushed once, on entering the inactive state, and not
        // again each tick.
        if (!posed) {
            clear_motion();
            posed = true;
            transition_ticks = 0;
            move_rate = 0.0f;
            AnimLayer pose;
            pose.kind = 3;
            pose.anim = POSE_ANIM;
            pose.speed = 1.0f;
            push(clips, pose, true);
        }
        end_of_tick();
        return;
    }

    bool transition = false;
    if (posed || !initialised) {
        posed = false;
        transition_ticks = 0;
        // Taking the stance over here keeps the check further down from starting a transition on
        // the first active tick.
        stance = input.stance;
        initialised = true;
        model = input.model;
        anim_set = input.anim_set;
        clear_motion();
    } else if (input.model != model) {
        model = input.model;
        anim_set = input.anim_set;
        // A model change rebuilds the layers at once, unless a stance transition is running, which
        // is allowed to finish.
        if (transition_ticks == 0)
            clear_motion();
        else
            transition = true;
    } else {
        transition = transition_ticks != 0;
    }

    bool move_and_turn = true;
    if (transition) {
        --transition_ticks;
        const bool ended = std::any_of(layers.begin(), layers.end(), [](const AnimLayer& l) { return l.finished; });
        // A clip that does not loop can end the transition early: 60 frames at speed 4 run out on
        // the 15th advance. The tick count ends it for a clip that loops. Movement and turning
        // then resume in this same tick.
        if (ended || transition_ticks == 1) {
            transition_ticks = 0;
            clear_motion();
        } else if (transition_ticks != 0) {
            move_and_turn = false;  // the transition plays on its own
        }
    }

    if (move_and_turn) {
        const std::size_t r = std::size_t{base_row(anim_set)} + stance;
        const AnimRow row = r < table.size() ? table[r] : AnimRow{};
        float g = 0.0f;
        // Must run before turning_step, which needs the speed g that movement fills in.
        movement(row, clips, input, g);
        if (!input.no_turn) turning_step(row, clips, input, g);
    }

    if (input.stance != stance) {
        stance = input.stance;
        // This also discards layers that movement and turning built above for the old stance, so
        // the transition clip starts alone.
        clear_motion();
        move_rate = 0.0f;
        AnimLayer t;
        t.kind = 3;
        t.anim = transition_anim(anim_set, stance, input.no_turn);
        t.speed = 4.0f;
        push(clips, t, true);
        transition_ticks = TRANSITION_TICKS;
    }
    end_of_tick();
}

void BodyAnimLayers::movement(const AnimRow& row, const ClipLookup& clips, const BodyAnimInput& input, float& g) {
    g = std::fabs(input.speed) > STILL ? input.speed : 0.0f;
    move_rate = 0.5f * g;
    // Speed 0.05 gives weight 0.5, and 0.1 or more gives 1. The sign is lost here but stays in
    // move_rate, so a negative speed runs the move phase backwards.
    const float w = std::min(std::fabs(g), SPEED_SCALE) / SPEED_SCALE;
    const bool moves = w > STILL;
    const float weight = moves ? w : 0.0f;

    bool evaluate = true;
    // After a change the counter starts at 4: the next three calls skip the evaluation and the
    // fourth makes it again.
    if (move_debounce > 0) {
        --move_debounce;
        evaluate = move_debounce == 0;
    }
    const std::uint8_t now = moves ? 1 : 0;
    if (evaluate && now != moving) {
        const std::uint8_t previous = moving;
        move_debounce = DEBOUNCE_TICKS;
        moving = now;
        start_fade_out(true);
        if (!moves) {
            AnimLayer idle;
            idle.kind = 0;
            idle.anim = row.idle;
            idle.speed = 1.0f;
            idle.fadeable = true;
            push(clips, idle, true);
        } else {
            // Coming from another state than idle, the old move layer may still be listed; it is
            // removed so that two copies do not play together.
            if (previous != 0 && !layers.empty()) remove_id(move_layer);
            AnimLayer move;
            move.kind = 1;
            move.anim = row.move;
            move.anim2 = row.move2;
            move.speed = 1.0f;
            move.loops = true;
            move.fadeable = true;
            push(clips, move, false);
            // push numbers its own copy of the layer, so the id has to be read back from the list.
            move_layer = layers.back().id;
        }
    }
    if (moving != 0)
        for (AnimLayer& l : layers)
            if (l.id == move_layer && l.kind == 1) l.move_weight = weight;

    // A move layer counts double, so a sum of 1 means that no fadeable move layer is left to use
    // the phase, and it can be reset without a visible jump.
    std::uint32_t fadeable = 0;
    for (const AnimLayer& l : layers)
        if (l.fadeable) fadeable += l.kind == 1 ? 2 : 1;
    if (fadeable == 1) move_phase = MOVE_PHASE_RESET;  // a lone idle or pose layer
}

void BodyAnimLayers::turning_step(const AnimRow& row, const ClipLookup& clips, const BodyAnimInput& input, float g) {
    const float h = input.turn_rate;
    // Two over pi: turning on the spot gives 1, moving straight 0.
    const float strength = std::fabs(host_atan2f(h / TURN_SCALE, std::fabs(g) / SPEED_SCALE)) * 0.63662f;
    // A turn rate of 0.15 at speed 0.1 gives a strength of about 0.70 and counts as turning. A
    // rate of 0.075 at speed 0.2 gives about 0.30 and counts as straight.
    const std::uint8_t now = strength < 0.5f || std::fabs(h) <= STILL ? 0 : h > 0.0f ? 1 : 2;
    const float speed = std::fabs(h / TURN_SCALE);
    if (now == turning) {
        if (turning != 0)
            for (AnimLayer& l : layers)
                if (l.id == turn_layer) {
                    l.speed = speed;
                    l.manual_blend = true;
                    l.blend = strength;
                }
        return;
    }
    turning = now;
    moving = 255;  // evaluated again once the debounce allows
    // The order matters: the old turn layer ignores fading and has to be removed by id, the
    // remaining layers then start to fade, and the new turn layer is pushed last so that it does
    // not fade with them.
    remove_id(turn_layer);
    turn_layer = 0;
    if (now == 0) return;
    start_fade_out(false);
    AnimLayer turn;
    turn.kind = 2;
    turn.anim = h > 0.0f ? row.turn_pos : row.turn_neg;
    turn.speed = speed;
    turn.loops = true;
    turn.manual_blend = true;
    turn.blend = strength;
    push(clips, turn, false);
    turn_layer = layers.back().id;
}

void BodyAnimLayers::advance() {
    bool move_seen = false;
    for (AnimLayer& l : layers) {
        if (l.finished) continue;
        if (l.kind == 1) {  // sampled at the shared move phase instead
            move_seen = true;
            continue;
        }
        float t = l.time + l.speed;
        if (t > l.length || t < 1.0f) {
            if (l.loops) {
                // With length 30 and speed 1, time 30 becomes 31 and wraps to 1; at speed -1, time
                // 1 becomes 0 and wraps to 30.
                t = l.speed >= 0.0f ? t - l.length : t + l.length;
            } else {
                l.finished = true;
                t = l.speed < 0.0f ? 1.0f : l.length;
            }
        }
        l.time = std::clamp(t, 1.0f, l.length);
    }
    // The phase advances once per tick however many move layers exist, so an old one fading out
    // stays in step with the new one.
    if (move_seen) move_phase += move_rate;
}

void BodyAnimLayers::end_of_tick() {
    advance();
    for (AnimLayer& l : layers) {
        // A layer with manual blend keeps its fade value, so the removal below does not reach it
        // by countdown.
        if (l.manual_blend) continue;
        if (l.fade_dir > 0)
            l.fade = std::min(l.fade + 1.0f, l.fade_max);
        else if (l.fade_dir < 0)
            l.fade -= 1.0f;
    }
    // A fade set to 8 in this update already drops to 7 here, and the layer goes on the eighth
    // such call.
    std::erase_if(layers, [](const AnimLayer& l) { return l.fade_dir < 0 && l.fade <= 0.0f; });
}

float layer_level(const AnimLayer& l) {
    return l.manual_blend ? clamp01(l.blend) : l.fade_max > 0.0f ? clamp01(l.fade / l.fade_max) : 1.0f;
}

std::vector<float> BodyAnimLayers::blend_weights(std::span<const AnimLayer> layers) {
    std::vector<float> out(layers.size(), 0.0f);
    for (std::size_t i = 1; i < layers.size(); ++i) {
        const AnimLayer& l = layers[i - 1];
        // Each layer's weight is what the one before it leaves open: if that one has faded to 6 of
        // 8, this one gets 0.25. The first entry stays 0.
        out[i] = 1.0f - layer_level(l);
    }
    return out;
}

}  // namespace gw::script
