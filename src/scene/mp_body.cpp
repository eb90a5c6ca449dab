/*
 * Builds the pose of another multiplayer slot's body. The slot number decides whether a bot or a
 * person is looked up, and the state found there leads to a living or a dying body. Both kinds
 * sample animation channels, take the root's lift from them, turn them into bones and finish in
 * the same helper, which makes the root and the skin matrices. Wherever something needed is absent
 * the result is the no-pose state, so nothing is drawn. The rest finds the weapon and the hand it
 * hangs on, and prints a periodic diagnostic line.
 */
#include "scene/mp_body.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/core.h>

#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/model/anim.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "game/sim/sim.hpp"
#include "scene/pose_step.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// A bot's stored position is 0.7 above where its body is drawn from.
constexpr float BOT_DROP = 0.7f;
// The standing eye height: the body height when none is known, and the
// height every body's model is made for.
constexpr float STAND_HEIGHT = float_from_bits(0x3F8471A6u);  // 1.0347183
constexpr std::uint32_t DEATH_SCRIPT = 0x06000151;
// A script id is this base with the script's 16-bit number in the low half.
constexpr std::uint32_t SCRIPT_ID_BASE = 0x06000000;
// A dying bot's mark lies this many frames after its dying began.
constexpr std::int64_t DEATH_MARK_LEAD = 180;
// The per-slot arrays of the simulation are indexed up to this number, so slots are tested against
// it before those arrays are read.
constexpr std::uint64_t LAST_SLOT = 15;
constexpr std::uint8_t NO_ATTACHMENT = 255;
constexpr std::uint32_t DEBUG_PERIOD = 60;

bool debug_lines_on() {
    static const OnceSwitch sw("GW_MPBODY_DBG", SwitchRule::Present);
    return sw.on();
}

// Slots below it belong to people; without a match every slot does.
std::uint64_t human_slots(const sim::Sim& sim) { return sim.mp ? sim.mp->setup.humans : sim::SLOT_COUNT; }
// Without a match the local player is slot 0.
std::uint64_t local_slot(const sim::Sim& sim) { return sim.mp ? sim.mp->local_slot : 0; }

// The pointer leads into the match's own bot list and lasts no longer than that list stays
// unchanged. Null means that no bot holds the slot.
const mp::MpBot* bot_of(const sim::Sim& sim, std::uint64_t slot) {
    if (!sim.mp) return nullptr;
    const auto bot = std::ranges::find(sim.mp->bots, slot, &mp::MpBot::slot);
    return bot != sim.mp->bots.end() ? &*bot : nullptr;
}

// The 1-based frame of a script at `time`: looping scripts wrap, the others
// hold their last frame.
float script_frame_at(const SequenceTable& script, float time) {
    return anim_frame_clamp(script.value, script.flag ? 1 : 0, time);
}

// The drone tables' standing animation for the body's speed, from the first
// column whose script the level has.
std::optional<anim::ChannelList> standing_sample(const sim::Sim& sim, const Skeleton& skeleton,
                                                 const SkinnedModel& character, float speed) {
    if (!sim.assets.anim_tables) return std::nullopt;
    const DroneAnimTables& tables = *sim.assets.anim_tables;
    std::uint16_t key = 36;  // standing still; a NaN speed too
    // A speed of 5 picks key 30, 3 picks 55 and 0.2 stays at 36.
    if (speed >= 4.5f)
        key = 30;
    else if (speed >= 0.5f)
        key = 55;
    const std::optional<std::uint16_t> row = tables.transition(key, 0);
    // A row number with its top bit set reads as negative and means no row: 0xFFFF is -1.
    if (!row || static_cast<std::int16_t>(*row) < 0 || *row >= tables.tables.size()) return std::nullopt;
    const std::array<std::uint16_t, 27>& numbers = tables.tables[*row];
    for (const std::uint16_t column : numbers) {
        // An empty column borrows the row's first number. If that is 0 as well there is nothing to
        // look up.
        const std::uint16_t number = column != 0 ? column : numbers[0];
        if (number == 0) continue;
        // Number 0x0151, for instance, becomes script 0x06000151.
        const std::uint32_t id = SCRIPT_ID_BASE | number;
        const auto script = sim.assets.scripts.find(id);
        if (script == sim.assets.scripts.end()) continue;
        // The time is the shared frame counter, so bodies playing the same script this way move in
        // step.
        const float frame = script_frame_at(script->second, static_cast<float>(sim.drones.frame_counter)) + 1.0f;
        return anim::sample_script(sim.assets.scripts, sim.assets.seqs, skeleton, character.skin, id, frame);
    }
    return std::nullopt;
}

// The height the body's model is lifted by: how much shorter or taller than
// the standing eye height the slot's body is.
float height_offset(const sim::Sim& sim, std::uint64_t slot) {
    // What comes back is the eye height itself, not a difference; the caller subtracts it and adds
    // the standing height back.
    if (!sim.mp) return STAND_HEIGHT;
    if (slot < human_slots(sim)) {
        if (slot <= LAST_SLOT && sim.slots[slot].body) return sim.slots[slot].body->eye_height;
        return STAND_HEIGHT;
    }
    const mp::MpBot* bot = bot_of(sim, slot);
    // A bot height that is zero, negative or NaN fails the comparison and falls back to the
    // standing height.
    return bot != nullptr && bot->body.eye_height > 0.0f ? bot->body.eye_height : STAND_HEIGHT;
}

// Bends the upper body toward the slot's aim when its weapon is held along the body.
void aim(const sim::Sim& sim, std::uint64_t slot, const script::BodyAnimLayers& body, const SkinnedModel& character,
         std::vector<Mat4>& bones) {
    // Works on bones that are already posed, and must run before the skin matrices are made from
    // them, or the bend would not show in the drawn body.
    if (body.no_aim != 0 || !sim.weapons) return;
    const WeaponTable& weapons = *sim.weapons;
    const std::uint8_t weapon = slot_weapon(sim, slot);
    if (weapons.byte_84(weapon) == 0) return;
    // Stays empty when the weapon has no effect entry or the model has no fitting attachment
    // point; the spine is bent all the same, just without a hand.
    std::optional<anim::AimHand> hand;
    if (const std::optional<WeaponEffect> effect = weapons.effect(weapon))
        if (const auto point = attach_point_matrix(attach_points(character.skin), effect->byte))
            hand = anim::AimHand{point->first, point->second};
    const bool bot = sim.mp.has_value() && slot >= human_slots(sim);
    (void)anim::aim_spine(bones, character.skin.bone_map, hand, body.look_angles[0], body.look_angles[1], bot);
}

// The skin matrices have to be made while `bones` still holds its contents, so the move into the
// pose comes last. The root carries the yaw and the position only.
CharPose stood(std::vector<Mat4> bones, const SkinnedModel& character, float yaw, Vec3 at) {
    CharPose out;
    out.root = rotation_from_angles({0.0f, yaw, 0.0f}, at);
    out.skin = sample_channels_into(bones, character);
    out.bones = std::move(bones);
    return out;
}

// The slot must be at most 15, which both callers check, because the speed is read without a test.
// The layer stack is tried first; the standing animation is used when the slot has no stack or the
// stack gives no channels.
CharPose living_body(const sim::Sim& sim, std::uint64_t slot, const SkinnedModel& character, Vec3 pos, float yaw) {
    const float speed = sim.slot_speeds[slot];
    const script::BodyAnimLayers* body = slot < sim.slot_body_anims.size() ? &sim.slot_body_anims[slot] : nullptr;
    const Skeleton skeleton = model_skeleton(character);
    std::optional<anim::ChannelList> channels;
    if (body != nullptr)
        channels = anim::body_layers_pose(sim.assets.scripts, sim.assets.seqs, *body, skeleton, character.skin);
    if (!channels) channels = standing_sample(sim, skeleton, character, speed);
    if (!channels) return no_pose();

    // The counter is tested first, so the switch is consulted once in 60 frame counts.
    if (sim.drones.frame_counter % DEBUG_PERIOD == 0 && debug_lines_on())
        fmt::print(stderr, "{}", mp_body_debug_line(slot, pos, yaw, speed, body));

    // The lift is taken from the channel list before that list is posed, and is added to the
    // root's y at the end.
    const float a = stand_lift(take_root_height(*channels));
    std::optional<std::vector<Mat4>> bones = pose_from_channels(*channels, character);
    if (!bones) return no_pose();
    if (body != nullptr) aim(sim, slot, *body, character, *bones);

    // Each step rounded on its own, in this order.
    float y = pos.y - height_offset(sim, slot);
    // For a body at standing height this undoes the subtraction above, apart from rounding, and y
    // ends as pos.y - 1 + a, the height a dying body uses.
    y = y + STAND_HEIGHT;
    y = y + -1.0f;
    y = y + a;
    return stood(std::move(*bones), character, yaw, {pos.x, y, pos.z});
}

CharPose dying_body(const sim::Sim& sim, const SkinnedModel& character, Vec3 pos, float yaw, std::int64_t ticks) {
    // The level's death table, when it has one, names this same script for the bodies' fall.
    const auto script = sim.assets.scripts.find(DEATH_SCRIPT);
    if (script == sim.assets.scripts.end()) return no_pose();
    // A script of length 0 counts as one frame long. With length 40, tick 12 shows frame 12 and
    // tick 90 holds frame 40, so the body stays in its last position.
    const std::int64_t n = script->second.value == 0 ? 1 : script->second.value;
    const auto frame = static_cast<float>(std::min(ticks, n));
    const Skeleton skeleton = model_skeleton(character);
    std::optional<anim::ChannelList> channels =
        anim::sample_script(sim.assets.scripts, sim.assets.seqs, skeleton, character.skin, DEATH_SCRIPT, frame);
    if (!channels) return no_pose();
    const float a = stand_lift(take_root_height(*channels));
    std::optional<std::vector<Mat4>> bones = pose_from_channels(*channels, character);
    if (!bones) return no_pose();
    return stood(std::move(*bones), character, yaw, {pos.x, (pos.y - 1.0f) + a, pos.z});
}

CharPose bot_body(const sim::Sim& sim, std::uint64_t slot, const SkinnedModel& character) {
    const mp::MpBot* bot = bot_of(sim, slot);
    if (bot == nullptr) return no_pose();
    const Vec3 pos{bot->position.x, bot->position.y - BOT_DROP, bot->position.z};
    if (bot->dead == 1) {
        // Signed 64-bit arithmetic lets the difference go below zero before it is clamped. A
        // respawn tick of 500 gives a start of 320, so counter 350 is tick 31; a respawn tick of
        // 100 gives start 0, so counter 10 is tick 11.
        const std::int64_t start = std::max<std::int64_t>(std::int64_t{bot->respawn_tick} - DEATH_MARK_LEAD, 0);
        return dying_body(sim, character, pos, bot->yaw, std::int64_t{sim.drones.frame_counter} - start + 1);
    }
    // A dying bot needs no slot limit, since its pose reads no per-slot array; a living one does.
    if (bot->dead == 0 && slot <= LAST_SLOT) return living_body(sim, slot, character, pos, HALF_PI - bot->yaw);
    return no_pose();
}

CharPose human_body(const sim::Sim& sim, std::uint64_t slot, const SkinnedModel& character) {
    // Must come before the slot array is indexed on the next line.
    if (slot > LAST_SLOT) return no_pose();
    const player::PlayerSlot& player = sim.slots[slot];
    const bool local = slot == local_slot(sim);
    if (local || !player.body) return no_pose();
    const world::Body& body = *player.body;
    // The value is both flag and clock: zero means alive, and anything else is the number of ticks
    // passed on as the time spent dying.
    if (sim.slot_dead[slot] != 0) return dying_body(sim, character, body.position, body.heading, sim.slot_dead[slot]);
    return living_body(sim, slot, character, body.position, body.heading);
}

std::string kind_text(const script::AnimLayer& layer) {
    switch (layer.kind) {
        case anim::LAYER_IDLE: return fmt::format("Idle({})", layer.anim);
        case anim::LAYER_WALK:
            return fmt::format("Walk {{ walk: {}, run: {}, run_weight: {} }}", layer.anim, layer.anim2,
                               debug_float(layer.move_weight));
        case anim::LAYER_STRAFE: return fmt::format("Strafe({})", layer.anim);
        case anim::LAYER_ONE_SHOT: return fmt::format("OneShot({})", layer.anim);
        default: return fmt::format("Unknown({}, {})", layer.kind, layer.anim);
    }
}

// Values that are not finite are spelled out here, so the text does not depend on the formatter
// and a NaN prints without a sign.
std::string fixed2(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0.0f ? "-inf" : "inf";
    return fmt::format("{:.2f}", v);
}

}  // namespace

CharPose pose_mp_body(const Scene& scene, std::uint64_t slot, const SkinnedModel& character) {
    ProfScope prof("fs: mp body (total)");
    if (!scene.sim) return no_pose();
    const sim::Sim& sim = *scene.sim;
    // People hold the low slots: with 4 of them, slot 3 is looked up as a person and slot 4 as a
    // bot.
    return slot >= human_slots(sim) ? bot_body(sim, slot, character) : human_body(sim, slot, character);
}

std::uint8_t slot_weapon(const sim::Sim& sim, std::uint64_t slot) {
    if (const mp::MpBot* bot = bot_of(sim, slot)) return bot->weapon;
    if (slot <= LAST_SLOT) return sim.slot_weapons[slot] != 0 ? sim.slot_weapons[slot] : sim.slot_last_weapons[slot];
    return 2;
}

std::optional<std::pair<std::int32_t, Mat4>> attach_point_matrix(std::span<const AttachPoint> points,
                                                                 std::uint8_t attachment) {
    if (attachment == NO_ATTACHMENT || points.empty()) return std::nullopt;
    // For attachment 2 the points are searched for kind 5 first, and for kind 3 only when no kind
    // 5 point sits on a bone.
    for (const std::uint32_t kind : {std::uint32_t{attachment} + 3, std::uint32_t{attachment} + 1}) {
        const auto point =
            std::ranges::find_if(points, [kind](const AttachPoint& p) { return p.kind == kind && p.bone >= 0; });
        if (point != points.end()) return std::pair{point->bone, quat_to_matrix(point->rotation, point->offset)};
    }
    return std::nullopt;
}

std::vector<LayerTriple> collect_mp_body_layers(const script::BodyAnimLayers& body) {
    std::vector<LayerTriple> out;
    out.reserve(body.layers.size());
    for (const script::AnimLayer& layer : body.layers)
        out.push_back({kind_text(layer), layer.time, script::layer_level(layer)});
    return out;
}

std::string mp_body_debug_line(std::uint64_t slot, Vec3 pos, float yaw, float speed,
                               const script::BodyAnimLayers* body) {
    std::string layers = "none", phase = "none", aim_text = "none";
    if (body != nullptr) {
        // An empty stack prints as [], which keeps it apart from the "none" of a slot without a
        // stack.
        layers = "[";
        bool first = true;
        for (const LayerTriple& t : collect_mp_body_layers(*body)) {
            if (!first) layers += ", ";
            first = false;
            layers += fmt::format("({}, {}, {})", t.kind, debug_float(t.frame), debug_float(t.level));
        }
        layers += "]";
        phase = debug_float(body->move_phase);
        aim_text = fmt::format("[{}, {}]", debug_float(body->look_angles[0]), debug_float(body->look_angles[1]));
    }
    return fmt::format("[mpbody] slot {} pos [{}, {}, {}] yaw {} speed {} layers {} phase {} aim {}\n", slot,
                       debug_float(pos.x), debug_float(pos.y), debug_float(pos.z), fixed2(yaw), fixed2(speed), layers,
                       phase, aim_text);
}

}  // namespace gw::scene
