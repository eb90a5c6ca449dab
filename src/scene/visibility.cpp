/*
 * Answers read-only questions about the current frame: whether a character is hidden, which
 * animation track and frame it shows, and where the eye is at a mounted gun or in a cutscene.
 * frame_character_hidden hands normal play to character_hidden, a chain of rules in which the
 * first that applies decides. The cutscene actor lookup serves both of these, and the mounted gun
 * eye also settles whether the player's own body is shown. Absent data mostly gives an empty
 * result, while several indices that must be valid go through checked_index.
 */
#include "scene/visibility.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/console_convert.hpp"
#include "core/host_libm.hpp"
#include "formats/model/anim.hpp"
#include "game/script/script_queries.hpp"
#include "game/sim/sim.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {
namespace {

constexpr std::uint16_t SPAWN_HIDDEN = 2;
constexpr std::uint16_t ON_LEDGE_ACTION = 11;
constexpr std::uint8_t SIDLE_LEFT = 8;
constexpr float QUARTER_PI = 0.7853982f;
// This is the angle pi/6 in radians, about 0.5236, and is used below as an angle.
constexpr float SIN_PI_OVER_6 = 0.5235988f;
constexpr float LEDGE_EYE_DISTANCE = 4.0f;
constexpr float MIN_LENGTH = 1e-6f;
constexpr float MIN_HORIZONTAL = 0.0001f;

float horizontal_length(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

// Yaw about the vertical (0 along +z) and pitch of a direction, by the host's
// arctangent and arc sine; a zero direction looks level.
EyeView look_along(Vec3 eye, Vec3 d, float factor) {
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    // Rounding can push the quotient just past 1, where the arc sine is undefined, hence the
    // clamp. The minimum length turns a zero direction into 0 / 1e-6 = 0, a level pitch.
    const float sine = std::clamp(d.y / std::max(length, MIN_LENGTH), -1.0f, 1.0f);
    return {eye, host_atan2f(d.x, d.z), host_asinf(sine), factor};
}

bool in_any_group(const Scene& scene, std::uint64_t index) {
    return std::ranges::any_of(scene.parked_skins, [&](const ParkedSkin& group) {
        return std::ranges::find(group.characters, index) != group.characters.end();
    });
}

// A multiplayer body of slot s.
bool slot_body_hidden(const sim::Sim& sim, std::uint64_t s) {
    if (!sim.mp) return true;
    const mp::MpState& mp = *sim.mp;
    // Slots from the human count upwards belong to bots: with 2 humans, slots 0 and 1 are players
    // and slot 2 is looked up among the bots.
    if (s >= mp.setup.humans) {
        const auto bot = std::ranges::find(mp.bots, s, &mp::MpBot::slot);
        if (bot == mp.bots.end()) return true;
        // A live bot's slot indexes the per-slot tables its body reads.
        if (bot->dead == 0) checked_index(s, sim::SLOT_COUNT, "player slots");
        return false;
    }
    // The local player's own body is never shown through this rule; another player's is shown
    // while that slot has a body.
    if (s >= sim::SLOT_COUNT || s == mp.local_slot) return true;
    return !sim.slots[s].body.has_value();
}

// The start animation's frame at `time`, from 1: looping or held at the last.
float start_anim_frame(const StartAnim& anim, float time) {
    return anim_frame_clamp(anim.frame_count, anim.loop, time);
}

// Guarantees the three values that guard_track_frame reads: first frame, last frame and the key of
// the track binding.
bool sequence_step(const SequenceRecord& step) { return step.kind == 0 && step.values.size() >= 3; }

}  // namespace

bool frame_character_hidden(const FrameSwitches& frame, const SkinnedModel& character, std::uint64_t index) {
    // A zero low byte means normal play, where the full rules apply; without a scene nothing is
    // hidden.
    if ((frame.browse & 0xFF) == 0) return frame.scene != nullptr && character_hidden(*frame.scene, index, frame.view);
    // While browsing, only cutscene actors can be hidden, and they are shown just when an active
    // entry poses them.
    if (character.actor_flag() != 1) return false;
    if (frame.scene == nullptr || !frame.scene->sim) return true;
    return !cutscene_actor_poses(*frame.scene->sim, character.actor_key(), character.actor_sub_key(),
                                 character.character_id());
}

// The order of the rules matters, since each returns as soon as it applies. Without a simulation
// there is no state to hide anything by, so every character is shown.
bool character_hidden(const Scene& scene, std::uint64_t index, const ViewRecord& view) {
    if (!scene.sim) return false;
    const sim::Sim& sim = *scene.sim;

    const bool held_item =
        std::ranges::any_of(scene.view_models, [&](const auto& entry) { return entry.second == index; });
    if (held_item) {
        // A held item is shown only if it is the model of the weapon now in hand. If that weapon
        // has no model, all held items are hidden.
        const auto current = scene.view_models.find(sim.player.weapon.current);
        return current == scene.view_models.end() || current->second != index;
    }

    const auto body = std::ranges::find(scene.slot_bodies, index, &std::pair<std::uint64_t, std::uint64_t>::second);
    if (body != scene.slot_bodies.end()) return slot_body_hidden(sim, body->first);

    // The player's body appears only while the eye is at a mounted gun, that is, while
    // mounted_gun_eye gives a view.
    if (scene.player_body == index) return !mounted_gun_eye(sim);

    const SkinnedModel& character =
        scene.skinned_models[checked_index(index, scene.skinned_models.size(), "scene characters")];
    // Being in a group is not enough: a member that has been lifted above the parked height goes
    // on to the rules below.
    if (in_any_group(scene, index) && character.transform[3][1] <= PARKED_HEIGHT) return true;

    if (character.actor_flag() == 1)
        return !cutscene_actor_poses(sim, character.actor_key(), character.actor_sub_key(), character.character_id());

    // Placed after the rules above, so it overrides only the guard and spawn state tests and
    // cannot bring out held items, bodies or actors.
    if (view.show_all != 0) return false;

    // A character tied to a guard follows that guard alone; its spawn state is not consulted.
    if (index < sim.character_guards.size() && sim.character_guards[index]) {
        const std::uint64_t g = *sim.character_guards[index];
        const objects::Drone& guard = sim.drones.guards[checked_index(g, sim.drones.guards.size(), "guards")];
        return guard.in_play == 0 || guard.awake == 0;
    }
    return character.spawn_state == SPAWN_HIDDEN;
}

std::optional<ActorPose> cutscene_actor_poses(const sim::Sim& sim, std::uint32_t actor_key, std::uint8_t sub_key,
                                              std::uint32_t character_id) {
    // Walks from the back, so of several matching entries the latest wins. Decrementing inside the
    // test makes an empty list end at once without wrapping.
    for (std::size_t i = sim.cutscene_actors.size(); i-- > 0;) {
        // Entries attached as parts of another actor are posed with that actor.
        if (std::ranges::find(sim.cutscene_skips, std::uint64_t{i}) != sim.cutscene_skips.end()) continue;
        const sim::CutsceneActor& a = sim.cutscene_actors[i];
        if (a.active == 1 && a.actor_key == actor_key && a.actor_sub_key == sub_key && a.character_id == character_id)
            return ActorPose{a.script_id, a.frame};
    }
    return std::nullopt;
}

std::optional<AnimSource> guard_track_frame(const sim::Sim& sim, std::uint64_t guard, std::uint8_t model_key) {
    const objects::Drone& g = sim.drones.guards[checked_index(guard, sim.drones.guards.size(), "guards")];
    if (g.anim_present == 0) return std::nullopt;
    const auto script = sim.assets.scripts.find(g.anim_resource);
    if (script == sim.assets.scripts.end()) return std::nullopt;
    const std::vector<SequenceRecord>& steps = script->second.records;

    // Steps number their frames from 1, the guard from 0. The sum is kept to 16 bits, so index
    // 65535 becomes frame 0.
    const auto f = static_cast<std::uint16_t>(g.anim_frame_index + 1);
    // A step too short to name its frames and sequence is level data gone
    // wrong; it is passed over rather than stopping the game.
    const SequenceRecord* chosen = nullptr;
    for (const SequenceRecord& step : steps) {
        if (!sequence_step(step)) continue;
        // The first usable step stands in when none covers the frame; a covering step found later
        // replaces it.
        if (chosen == nullptr) chosen = &step;
        if (step.values[0] <= f && f <= step.values[1]) {
            chosen = &step;
            break;
        }
    }
    if (chosen == nullptr) return std::nullopt;

    // The binding must be for the caller's model key, since a track made for another model would
    // not fit its bones.
    const auto binding = sim.assets.track_bindings.find(chosen->values[2]);
    if (binding == sim.assets.track_bindings.end() || binding->second.model_key != model_key) return std::nullopt;
    const std::uint16_t start = chosen->values[0];
    return AnimSource{binding->second.track, f < start ? 1u : std::uint32_t{f} - start + 1u};
}

std::optional<AnimSource> static_anim(const Scene& scene, const SkinnedModel& character, std::uint64_t browse,
                                      std::uint64_t browse_number, float frame_time) {
    const auto bank = scene.anim_banks.find(character.model_key());
    // An empty bank must be turned away here, as the browse number is taken modulo the track count
    // below.
    if (bank == scene.anim_banks.end() || bank->second.empty()) return std::nullopt;
    const std::vector<AnimChannelBlock>& tracks = bank->second;

    if ((browse & 1) != 0) {
        const std::uint64_t index = browse_number % tracks.size();
        // Wraps after one frame less than the track has, and at least 1 so that fmod has a
        // divisor. With 30 frames, time 30.5 leaves 1.5 and gives frame 2.
        const int span = std::max(int{tracks[index].frame_count} - 1, 1);
        const float r = std::fmod(frame_time, static_cast<float>(span));
        const std::uint32_t whole = r < 0.0f ? 0u : saturate_u32(std::floor(r));
        return AnimSource{index, whole + 1};
    }

    if (!character.extra || character.extra->steps.empty()) return std::nullopt;
    const StartAnim& anim = *character.extra;
    const float w = start_anim_frame(anim, frame_time);
    const auto covering = std::ranges::find_if(anim.steps, [w](const StartAnimStep& s) {
        return static_cast<float>(s.start) <= w && w <= static_cast<float>(s.end);
    });
    // Falls back to the first step when none covers the frame; the list is known not to be empty
    // from the test above.
    const StartAnimStep& step = covering != anim.steps.end() ? *covering : anim.steps.front();
    // A step naming a track the model lacks poses nothing; level data never
    // stops the game.
    if (step.track >= tracks.size()) return std::nullopt;

    // Both ends count, so a step from 11 to 20 has 10 frames. The difference is cut to 16 bits
    // before the 1 is added.
    const std::uint32_t count = std::uint32_t{static_cast<std::uint16_t>(step.end - step.start)} + 1;
    const float d = w - static_cast<float>(step.start);
    const std::uint32_t whole = d < 0.0f ? 0u : saturate_u32(std::floor(d));
    // A saturated value stays where it is, as adding 1 would wrap it to 0, which is not a frame.
    const std::uint32_t k = whole == std::numeric_limits<std::uint32_t>::max() ? whole : whole + 1;
    const std::uint32_t track_frames = std::max<std::uint32_t>(tracks[step.track].frame_count, 1);
    // The lowest of three limits wins. For a step from 11 to 20 at 14.5, d is 3.5 and k is 4; a
    // track of only 3 frames brings that down to 3.
    return AnimSource{step.track, std::min({k, count, track_frames})};
}

std::optional<EyeView> mounted_gun_eye(const sim::Sim& sim) {
    // Any failed condition from here to the ledge lookup gives no view, and character_hidden then
    // hides the player's body.
    if (!sim.local_slot.body || sim.player.scripted_hold != 0) return std::nullopt;
    const world::Body& body = *sim.local_slot.body;
    if (body.action != ON_LEDGE_ACTION) return std::nullopt;
    if (body.mode != world::body_mode::LEDGE && body.mode != world::body_mode::SLOPING_LEDGE) return std::nullopt;
    if (!body.ledge || *body.ledge >= sim.ledges.size()) return std::nullopt;
    const world::Ledge& ledge = sim.ledges[*body.ledge];

    // The offset from the centre to one end of the ledge, a quarter turn from the way it faces. a
    // and b are the two ends, raised by one unit for kind 1 and lowered by one otherwise.
    const Vec3 off = vector_from_angles(ledge.half_length, ledge.yaw + HALF_PI, ledge.tilt);
    const float lift = ledge.kind == 1 ? 1.0f : -1.0f;
    const Vec3 a{ledge.centre.x + off.x, (ledge.centre.y + off.y) + lift, ledge.centre.z + off.z};
    const Vec3 b{ledge.centre.x - off.x, (ledge.centre.y - off.y) + lift, ledge.centre.z - off.z};
    const Vec3 p = closest_point_on_segment(a, b, body.position);
    // How far along the ledge the body stands, 0 at a and 1 at b, measured on the ground plane.
    // The minimum keeps a ledge with no horizontal length from dividing by zero.
    const float t =
        horizontal_length(p.x - a.x, p.z - a.z) / std::max(horizontal_length(b.x - a.x, b.z - a.z), MIN_LENGTH);

    float yaw = ledge.yaw;
    // Moving sideways swings the view by an eighth of a turn, in opposite senses for the two
    // directions.
    if (body.substate == SIDLE_RIGHT) yaw += QUARTER_PI;
    if (body.substate == SIDLE_LEFT) yaw -= QUARTER_PI;
    // The pitch changes evenly with t, by pi/6 from one end of the ledge to the other. The eye
    // then sits 4 units from the ledge point.
    const Vec3 e = vector_from_angles(LEDGE_EYE_DISTANCE, yaw, -(SIN_PI - SIN_PI_OVER_6 * t));
    Vec3 eye{p.x - e.x, p.y + e.y, p.z - e.z};

    if (ledge.path_id != 0) {
        const auto path = std::ranges::find(sim.key_paths, ledge.path_id, &objects::KeyPath::id);
        if (path != sim.key_paths.end() && path->keys.size() >= 2) {
            const std::uint16_t n = path->frame_count;
            const std::uint16_t m = n == 0 ? 0 : static_cast<std::uint16_t>(n - 1);
            const std::size_t last_key = path->keys.size() - 1;
            // Limits the last key to the frame count less one but never below 1: 5 keys and 3
            // frames give 2, and a frame count of 0 gives 1. Key 1 exists because at least two
            // keys were required.
            const auto last = static_cast<std::uint16_t>(std::max<std::size_t>(std::min<std::size_t>(last_key, m), 1));
            if (const std::optional<Mat4> sample = path->sample(0, last, t * static_cast<float>(n), true)) {
                // The path replaces the eye worked out above; if sampling fails, that earlier eye
                // stays in use.
                eye = translation(*sample);
                // With look_at at 0 the sampled matrix also gives the direction. Otherwise only
                // its position is kept, and the view is aimed at the ledge point below.
                if (path->look_at == 0)
                    return look_along(eye, {(*sample)[2][0], (*sample)[2][1], (*sample)[2][2]}, 1.0f);
            }
        }
    }

    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    // The floor on the horizontal distance keeps the pitch just short of vertical when the eye is
    // straight above or below the point.
    return EyeView{eye, host_atan2f(dx, dz), host_atan2f(dy, std::max(horizontal_length(dx, dz), MIN_HORIZONTAL)),
                   1.0f};
}

std::optional<EyeView> cutscene_camera(const sim::Sim& sim) {
    const std::optional<script::ActiveCamera> camera = script::active_script_camera(sim.drones.script_scene);
    if (!camera) return std::nullopt;
    const Mat4& m = camera->matrix;
    // The matrix's third row is the viewing direction, as for the ledge path above; the script's
    // parameter is passed on as the view's factor.
    return look_along(translation(m), {m[2][0], m[2][1], m[2][2]}, camera->parameter);
}

bool channel_is_set(std::span<const std::uint8_t> channels, std::uint16_t channel) {
    // A channel past the end of the list counts as unset, so callers need not check the range.
    return channel < channels.size() && channels[channel] != 0;
}

ScriptFrameInfo script_frame_info(const sim::Sim& sim, std::uint32_t script) {
    const auto found = sim.assets.scripts.find(script);
    // An unknown script gives a default record rather than an error.
    if (found == sim.assets.scripts.end()) return {};
    return {found->second.value, static_cast<std::uint8_t>(found->second.flag ? 1 : 0)};
}

Vec3 searchlight_position(const sim::Sim& sim, std::uint32_t index) { return sim.drones.searchlights.lit_point(index); }

}  // namespace gw::scene
