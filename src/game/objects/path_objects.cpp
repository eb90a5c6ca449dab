/*
 * Builds the level's path movers and path rotators from its placements, and steps a rotator
 * through its four states by one tick. In `step` the disable channel is tested first, then the
 * state runs: Sweep samples the path and looks for the target, Alarm turns toward it, Return turns
 * back to the pose at the held `path_time`, and Off waits for the channel to clear. The view test
 * reads the forward row of `transform`; `rotation` matches it only after `set_pose`, so Sweep
 * leaves `rotation` behind. `beep_time` and `sight_count` change their meaning with the state.
 */
#include "game/objects/path_objects.hpp"

#include <cmath>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

using world::cross;
using world::dot;
using world::sub;

constexpr std::uint8_t KIND_PATH_MOVER = 0xE2;
// Stands in for a rate of 0, so the mover builder never divides by 0.
constexpr std::uint32_t DEFAULT_RATE = 75;
// Half the cone angle in radians per degree of the full angle; the level data
// was made with this rounding, one unit above the nearest single of π/360.
constexpr float HALF_DEGREE = float_from_bits(0x3C0EFA36u);
static_assert(HALF_DEGREE == 0.0087266471f);
constexpr float QUARTER_TURN = 1.5707964f;
// The margin around the target: r = 1.0576.
constexpr float TARGET_MARGIN = 1.0576f;
// The square of TARGET_MARGIN, compared with squared distances to save a root.
constexpr float TARGET_MARGIN2 = 1.1185178f;
constexpr std::uint32_t BEAM_FLAGS = 0x00C;
constexpr std::uint32_t EYE_FLAGS = 0x00E;
constexpr std::int16_t ALARM_AFTER = 31;  // ticks in view before the one that alarms
constexpr std::int16_t LOST_AFTER = 60;
// Each pair must sum to 1: the second value is the old turn's weight when both turns lie close.
constexpr float ALARM_SLERP = 0.05f, ALARM_KEEP = 0.95f;
constexpr float RETURN_SLERP = 0.1f, RETURN_KEEP = 0.9f;
constexpr float BACK_ON_PATH = 0.01f;

Mat4 identity() {
    Mat4 m{};
    for (std::size_t k = 0; k < 4; ++k) m[k][k] = 1.0f;
    return m;
}

// Truncation toward zero that saturates above the largest int32 and gives 0 for NaN.
std::int32_t saturating_truncate(float x) {
    if (x != x) return 0;
    // 2147483520 is the last single below 2^31; casting anything larger would be undefined. -2^31
    // itself fits and reaches the cast.
    if (x > 2147483520.0f) return 2147483647;
    if (x < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

Vec3 forward_row(const Mat4& m) { return {m[2][0], m[2][1], m[2][2]}; }
Vec3 point_along(Vec3 p, Vec3 f, float length) { return {p.x + f.x * length, p.y + f.y * length, p.z + f.z * length}; }

Mat4 axes_rows(Vec3 r, Vec3 u, Vec3 f) {
    Mat4 m{};
    m[0] = {r.x, r.y, r.z, 0.0f};
    m[1] = {u.x, u.y, u.z, 0.0f};
    m[2] = {f.x, f.y, f.z, 0.0f};
    return m;
}

Vec3 divided(Vec3 v, float length) { return {v.x / length, v.y / length, v.z / length}; }

// The rotator's own turn: `t` of the way from q0 to q1 with `keep` (1 - t as a
// literal) for q0 when they lie close. The angle and its sines are the
// console's; (1 - t)·θ is formed as θ - t·θ, and the weights are quotients.
Quat rotator_slerp(Quat q0, Quat q1, float t, float keep) {
    const float d = ((q0.x * q1.x + q0.y * q1.y) + q0.z * q1.z) + q0.w * q1.w;
    // q and -q are the same turn, so the angle is taken from the magnitude and the sign is settled
    // below.
    const float c = std::fabs(d);
    float w0 = keep, w1 = t;
    // Close turns keep the linear weights, because the sine of a tiny angle would be a poor
    // divisor. This also keeps a `c` rounded above 1 away from the arc cosine.
    if (1.0f - c > 0.01f) {
        const float theta = console_acos(c);
        const float moved = t * theta;
        const float s = console_sin(theta);
        w0 = console_sin(theta - moved) / s;
        w1 = console_sin(moved) / s;
    }
    // Flipping the weight of q0, not q1, takes the shorter way and leaves the result on the sign
    // of q1. The componentwise comparison in Return depends on that.
    if (d < 0.0f) w0 = -w0;
    return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

}  // namespace

// Bits 8 to 12, bit 14 and the high half are ignored: 0x4028 passes, 0x2028 does not.
bool is_rotator_kind(std::uint32_t kind_word) { return (kind_word & 0xA0FF) == 0x28; }

KeyPath path_keys(std::span<const std::uint8_t> item) { return KeyPath::read_keys(item); }

PathMovers build_path_movers(std::span<const Placement> placements,
                             std::span<const std::vector<std::uint8_t>> key_path_blocks, const Level& level,
                             std::size_t primary_part) {
    PathMovers out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_PATH_MOVER) continue;
        // The low half of the word is the key count and the high half the rate: 0x00780005 means 5
        // keys and a rate of 120.
        const auto c = static_cast<std::uint16_t>(p.key_path_word & 0xFFFF);
        const std::size_t item = p.key_path_index & 0xFFFF;
        if (c == 0 || item >= key_path_blocks.size()) continue;
        PathObject o;
        o.keys = path_keys(key_path_blocks[item]);
        if (o.keys.keys.empty()) continue;
        const PlacementTags<7> tags(p);
        // The count asked for is cut to the keys really read. Both are at least 1 here, so `last`
        // cannot wrap.
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(c, o.keys.keys.size()));
        const auto last = static_cast<std::uint16_t>(n - 1);
        o.smooth = tags[6] != 0;
        o.placement = i;
        o.transform = o.keys.sample(0, last, 0.0f, o.smooth).value_or(identity());
        const std::uint32_t rate_bits = p.key_path_word >> 16;
        o.rate = rate_bits != 0 ? rate_bits : DEFAULT_RATE;
        const float t = static_cast<float>(last) / static_cast<float>(o.rate);
        if (t > 0.0f) {
            // Rounds tag 5 down to a whole number of steps of `t`. With 5 keys and rate 75, `t` is
            // 4/75; a tag of 1 gives 18.75, cut to 18, so the stop time is 0.96. A single key
            // makes `t` 0 and skips the division.
            const float x = static_cast<float>(tags[5]) / t;
            o.stop_time = static_cast<float>(saturating_truncate(x)) * t;
        }
        // A mover whose entity is not found is still added, with model id 0 and a zero sphere.
        if (const auto found = resolve_entity(level, primary_part, p)) {
            o.model_id = found->model_id;
            o.centre = found->entity->bounds_centre;
            o.radius = found->entity->bounds_radius;
        }
        o.channel = static_cast<std::uint16_t>(tags[3]);
        o.state = static_cast<std::uint16_t>(tags[0]);
        o.flags = static_cast<std::uint16_t>(tags[2]);
        o.tag1 = static_cast<std::uint16_t>(tags[1]);
        const std::uint32_t sound = tags[4];
        o.start_sound = sound != 0 ? static_cast<std::uint16_t>(sound) : NO_START_SOUND;
        out.movers.push_back(std::move(o));
    }
    return out;
}

PathRotators build_path_rotators(std::span<const Placement> placements,
                                 std::span<const std::vector<std::uint8_t>> key_path_blocks) {
    PathRotators out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (!is_rotator_kind(p.kind_word)) continue;
        const PlacementTags<9> tags(p);
        PathRotator r;
        r.placement = i;
        const auto c = static_cast<std::uint16_t>(p.key_path_word & 0xFFFF);
        const auto rate = static_cast<std::uint16_t>(p.key_path_word >> 16);
        r.last_key = c == 0 ? 0 : static_cast<std::uint16_t>(c - 1);
        // 60 / rate is the share of the path covered per second: last key 4 at rate 120 gives 2
        // key units a second, scaled by TICK to one tick. Rate 0 leaves the advance at 0, so the
        // path time stands still.
        if (rate != 0) r.advance = static_cast<float>(r.last_key) * TICK * (60.0f / static_cast<float>(rate));
        const std::size_t item = p.key_path_index & 0xFFFF;
        if (item < key_path_blocks.size()) r.keys = path_keys(key_path_blocks[item]);
        const float h = static_cast<float>(tags[1]) * HALF_DEGREE;
        // The cosine is taken as the sine a quarter turn further on. A tag of 60 degrees gives a
        // half angle of 30: cosine 0.866, sine 0.5.
        r.cone_cos = console_sin(h + QUARTER_TURN);
        r.cone_sin = console_sin(h);
        r.transform = placed_turn(p.angles, p.position);
        r.rotation = matrix_to_quat(r.transform);
        r.position = p.position;
        r.beam_length = static_cast<float>(static_cast<std::int32_t>(tags[2]));
        r.beam_reach = r.beam_length;
        r.alarm_channel = static_cast<std::uint16_t>(tags[3]);
        r.disable_channel = static_cast<std::uint16_t>(tags[4]);
        r.group = static_cast<std::uint8_t>(tags[6] & 0xFF);
        r.is_camera = (tags[5] & 0xFF) == 0;
        r.beam_mode = tags[0];
        r.tag7 = tags[7];
        r.channel = static_cast<std::uint16_t>(tags[8]);
        out.rotators.push_back(std::move(r));
    }
    return out;
}

PathSphere path_object_sphere(const PathObject& object) {
    return {transform_point(object.transform, object.centre), object.radius};
}

// Refuses, changing nothing, when the state is 0 or the player may not start the object. Channel 0
// means there is none to set.
bool path_object_use(PathObject& object, Channels& channels, std::uint32_t source) {
    if (object.state == 0 || (object.flags & PathObject::PLAYER_STARTS) == 0) return false;
    object.state = 1;
    if (object.channel != 0) channels.set(object.channel, 1, source);
    return true;
}

// Expects a unit quaternion, as nothing is normalised here. A quarter turn about y, (0, 0.7071, 0,
// 0.7071), gives the forward row (1, 0, 0).
Mat4 rotator_pose(Quat q, Vec3 position) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 m{};
    m[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
    m[1] = {2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x), 2.0f * (y * z + w * x), 0.0f};
    m[2] = {2.0f * (w * y + x * z), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
    m[3] = {position.x, position.y, position.z, 1.0f};
    return m;
}

// The voice handle is dropped because only the loop is ever stopped from here; `step` starts that
// one itself to keep its handle.
void PathRotator::sound(std::uint32_t id, SoundEvents& sounds, std::vector<RotatorNote>& notes) {
    notes.push_back({id, position});
    (void)sounds.play_at(id, position);
}

void PathRotator::stop_voice(SoundEvents& sounds) {
    if (voice == 0) return;
    // A handle past the voice list, or of a free entry, is simply forgotten.
    const std::size_t index = voice - 1;
    // Handles count from 1, so handle 1 is entry 0. The entry is marked as stopping, not freed.
    if (index < sounds.voices.size() && sounds.voices[index]) sounds.voices[index]->phase = VoicePhase::Stopping;
    voice = 0;
}

void PathRotator::set_pose(Quat q) {
    rotation = q;
    transform = rotator_pose(q, position);
}

// True when the beam passes within the margin of the target, or when the target's sphere touches
// the view cone and the line to its eye is clear. Also updates `beam_reach` when `beam_mode` is
// set.
bool PathRotator::target_in_view(const world::World& world, const RotatorTarget& target) {
    const Vec3 p = position, f = forward_row(transform), t = target.position;
    const float length = beam_length;
    if (beam_mode != 0) {
        const Vec3 e = point_along(p, f, length);
        // The hit is a fraction of the beam. A blocked beam only shortens the reach; the cone test
        // below may still find the target.
        if (const auto hit = world.first_hit_filtered(p, e, BEAM_FLAGS)) {
            beam_reach = *hit * length;
        } else {
            beam_reach = length;
            const Vec3 d = sub(e, p);
            const float h = dot(d, d);
            float s = 0.0f;
            // The nearest point of the beam to the target, clamped to the beam's two ends.
            if (h > 0.0f) s = std::fmin(std::fmax(dot(sub(t, p), d) / h, 0.0f), 1.0f);
            const Vec3 c = point_along(p, d, s);
            const Vec3 off = sub(t, c);
            if (dot(off, off) <= TARGET_MARGIN2) return true;
        }
    }
    const Vec3 to = sub(t, p);
    const float d2 = dot(to, to);
    const float reach = length + TARGET_MARGIN;
    if (d2 > reach * reach) return false;
    // A target whose sphere holds the rotator itself needs no cone test.
    if (d2 > TARGET_MARGIN2) {
        const float c = dot(to, f);
        // Compares squares to avoid a root, so a target behind must first be ruled out by the sign
        // of `c`.
        const bool in_cone = c > 0.0f && c * c >= d2 * (cone_cos * cone_cos);
        if (!in_cone) {
            // `o` is the target's distance along the cone's nearest edge, and d2 - o * o its
            // squared distance from that edge. For a 30 degree half angle and a target 10 ahead,
            // 6.5 aside is 0.63 from the edge and passes; 8 aside is 1.93 away and fails.
            const float o = std::sqrt(std::fabs(d2 - c * c)) * cone_sin + c * cone_cos;
            if (o < 0.0f || (o * o - d2) + TARGET_MARGIN2 < 0.0f) return false;
        }
    }
    return world.segment_clear(p, target.eye, EYE_FLAGS, {}, false);
}

void PathRotator::step(const world::World& world, const RotatorTarget& target, Channels& channels, std::uint32_t source,
                       SoundEvents& sounds, std::vector<RotatorNote>& notes) {
    // Tested before the state, so a set channel switches the rotator off from any state within
    // this tick.
    if (disable_channel != 0 && channels.is_set(disable_channel)) {
        stop_voice(sounds);
        state = RotatorState::Off;
    } else if (voice == 0) {
        notes.push_back({SOUND_LOOP, position});
        voice = sounds.play_at(SOUND_LOOP, position);
    }

    switch (state) {
        case RotatorState::Sweep: {
            if (alarm_channel != 0) channels.set(alarm_channel, 0, source);
            alarm_time = 0.0f;
            if (last_key != 0) {
                if (const auto pose = keys.sample(0, last_key, path_time, true)) transform = *pose;
                path_time += advance;
                const float end = static_cast<float>(last_key);
                // In Sweep `beep_time` is a flag: 1 once the halfway sound has played in this
                // pass. With last key 4 the sound comes on passing 2 and again on passing 4.
                if (path_time > 0.5f * end && beep_time == 0.0f) {
                    sound(SOUND_SWEEP, sounds, notes);
                    beep_time = 1.0f;
                }
                if (path_time > end) {
                    path_time = 0.0f;
                    sound(SOUND_SWEEP, sounds, notes);
                    beep_time = 0.0f;
                }
            }
            if (view_off) {
                seen = false;
                sight_count = 0;
            } else {
                seen = target_in_view(world, target);
                if (seen) {
                    const std::int16_t before = sight_count;
                    sight_count = static_cast<std::int16_t>(sight_count + 1);
                    // Compares the count before this tick, so the 32nd tick in view in a row
                    // raises the alarm.
                    if (before >= ALARM_AFTER) {
                        alarm_time = 0.0f;
                        beep_time = 0.0f;
                        state = RotatorState::Alarm;
                        if (alarm_channel != 0) sound(SOUND_ALARM, sounds, notes);
                    }
                } else {
                    sight_count = 0;
                }
            }
            break;
        }
        case RotatorState::Alarm: {
            if (alarm_channel != 0) {
                beep_time += TICK;
                // Beeps come every half second at first, every quarter from 2 seconds and every
                // eighth from 3.
                const float interval = alarm_time < 2.0f ? 0.5f : alarm_time < 3.0f ? 0.25f : 0.125f;
                if (beep_time >= interval) {
                    beep_time = 0.0f;
                    sound(SOUND_ALARM, sounds, notes);
                }
            }
            // Read from `transform`, since Sweep does not update `rotation`.
            const Quat q0 = matrix_to_quat(transform);
            Vec3 f = sub(target.position, position);
            const float f2 = dot(f, f);
            // A target exactly at the rotator has no direction, so the present one is kept.
            f = f2 > 0.0f ? divided(f, std::sqrt(f2)) : forward_row(transform);
            // Looking almost straight up or down, the y axis would give a cross product near zero;
            // the x axis replaces it.
            const Vec3 up = std::fabs(f.y) > 0.999f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
            Vec3 r = cross(up, f);
            const float r2 = dot(r, r);
            r = r2 > 0.0f ? divided(r, std::sqrt(r2)) : Vec3{1.0f, 0.0f, 0.0f};
            const Quat q1 = matrix_to_quat(axes_rows(r, cross(f, r), f));
            set_pose(rotator_slerp(q0, q1, ALARM_SLERP, ALARM_KEEP));
            if (view_off) {
                seen = false;
            } else {
                // Looks after the turn, so the test uses the new direction.
                seen = target_in_view(world, target);
            }
            if (seen) {
                sight_count = 0;
            } else {
                // Here the count is of ticks out of view: after a tick in view, the 61st miss in a
                // row starts Return.
                sight_count = static_cast<std::int16_t>(sight_count + 1);
                if (sight_count > LOST_AFTER) {
                    state = RotatorState::Return;
                    break;
                }
            }
            alarm_time += TICK;
            // The channel is raised only after 2 seconds of alarm, so a target lost sooner never
            // sets it.
            if (alarm_time >= 2.0f && alarm_channel != 0) channels.set(alarm_channel, 1, source);
            break;
        }
        case RotatorState::Return: {
            beep_time = 0.0f;
            if (alarm_channel != 0) channels.set(alarm_channel, 0, source);
            sight_count = 0;
            // `path_time` moves only in Sweep, so this is the pose at which the sweep broke off.
            const auto pose = keys.sample(0, last_key, path_time, true);
            if (!pose) {
                state = RotatorState::Sweep;
                break;
            }
            const Quat q1 = matrix_to_quat(*pose);
            // Each tick covers a tenth of the remaining angle, so the turn slows down as it nears
            // the path.
            set_pose(rotator_slerp(rotation, q1, RETURN_SLERP, RETURN_KEEP));
            const Vec3 e = point_along(position, forward_row(transform), beam_length);
            const auto hit = world.first_hit_filtered(position, e, BEAM_FLAGS);
            beam_reach = hit ? *hit * beam_length : beam_length;
            const auto near = [](float a, float b) { return std::fabs(a - b) <= BACK_ON_PATH; };
            if (near(rotation.x, q1.x) && near(rotation.y, q1.y) && near(rotation.z, q1.z) && near(rotation.w, q1.w))
                state = RotatorState::Sweep;
            break;
        }
        case RotatorState::Off:
            stop_voice(sounds);
            // Sweep then resumes on the next tick from the held path time.
            if (disable_channel != 0 && !channels.is_set(disable_channel)) state = RotatorState::Sweep;
            break;
    }
}

}  // namespace gw::objects
