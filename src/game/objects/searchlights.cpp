#include "game/objects/searchlights.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "formats/level/placement_tags.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

constexpr std::uint32_t SEARCHLIGHT_KIND_WORD = 0xDE;
constexpr std::uint32_t SEARCHLIGHT_KIND_MASK = 0xA0FF;     // bits 13 and 15 make a placement no searchlight
constexpr float GROUP_DISTANCE2 = 9.0f;                     // parts within 3 units of their head
constexpr float DEGREE = float_from_bits(0x3C8EFA36u);      // 0.017453294
constexpr float SWEEP_STEP = float_from_bits(0x3C567751u);  // 0.013089971: once round in 480 ticks
constexpr std::uint32_t SWEEP_PHASES = 480;
constexpr float SPOT_PARK = -10000.0f;  // a spot waits far below the level until its beam first lands
constexpr float SPOT_REACH = 2.0f;
constexpr float TRACK_PATIENCE = 900.0f;
constexpr float TRACK_RATE = 0.15f;
constexpr float BEAM_LENGTH = 100.0f;
constexpr float GLARE_LENGTH = 0.4f;
constexpr float GLARE_THRESHOLD = 0.2f;
constexpr float DROOP_LIMIT = 0.8f;
constexpr float DROOP_STEP = 0.05f;
constexpr std::uint32_t GLARE_SIGHT_FLAGS = 0x00C;
constexpr float SHOT_MIN_LENGTH2 = 1e-20f;
constexpr float POINT_SHOT_SLACK = 0.25f;
// A sweep whose angles lie more turns than this away from (-π, π] comes only
// from damaged limits; the console would spend minutes wrapping it (or never
// finish once 2π vanishes in the alignment), so the wrap stops here.
constexpr int MAX_WRAP_TURNS = 64;

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};

using world::add;
using world::dot;
using world::scale;
using world::sub;
float length(Vec3 a) { return std::sqrt(dot(a, a)); }

bool is_searchlight(const Placement& p) { return (p.kind_word & SEARCHLIGHT_KIND_MASK) == SEARCHLIGHT_KIND_WORD; }

std::uint8_t low_byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFu); }

// A product of two singles in double precision, cut toward zero to single.
float product_toward_zero(float a, float b) { return narrow_toward_zero(static_cast<double>(a) * b); }

float wrap_sweep_angle(float x) {
    for (int k = 0; k < MAX_WRAP_TURNS && x > SIN_PI; ++k) x = console_add(x, SIN_NEG_TWO_PI);
    for (int k = 0; k < MAX_WRAP_TURNS && x <= SIN_NEG_PI; ++k) x = console_add(x, SIN_TWO_PI);
    return x;
}

// Rows 0-2 the basis of `forward`, row 3 the position with a 0 fourth component.
Mat4 aimed(Vec3 forward, Vec3 up, Vec3 position) {
    Mat4 m = basis_from_forward(forward, up, up);
    m[3] = {position.x, position.y, position.z, 0.0f};
    return m;
}

bool channel_set(const Channels& channels, std::uint8_t n) { return n != 0 && channels.is_set(n); }

// The console sines of a yaw and an elevation. The head, its spot, its glare
// and its yoke all aim along the same angles; taking the sines once and
// scaling them as vector_from_angles does gives its bits at a third of the cost.
struct AimSines {
    float sa = 0.0f, ca = 0.0f, sb = 0.0f, cb = 0.0f;
};
AimSines aim_sines(float yaw, float elevation) {
    return {console_sin(yaw), console_cos(yaw), console_sin(elevation), console_cos(elevation)};
}
// vector_from_angles(s, yaw, elevation) from the angles' sines.
Vec3 aim_vector(float s, const AimSines& a) {
    return {rtz_mul(rtz_mul(s, a.sa), a.cb), rtz_mul(s, a.sb), rtz_mul(rtz_mul(s, a.ca), a.cb)};
}

}  // namespace

std::vector<std::uint64_t> searchlight_placement_indices(std::span<const Placement> placements) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (is_searchlight(placements[i])) out.push_back(i);
    return out;
}

std::pair<float, float> sweep_limits(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
    const float l = product_toward_zero(static_cast<float>(lo), DEGREE);
    const float h = product_toward_zero(static_cast<float>(hi), DEGREE);
    const float sum = console_add(l, h);
    const float difference = console_add(flip_sign(l), h);
    return {product_toward_zero(difference, 0.5f), product_toward_zero(sum, 0.5f)};
}

std::pair<float, float> sweep_angles(float t, float amplitude, float pitch_centre, float yaw_centre) {
    const float theta = product_toward_zero(t, SWEEP_STEP);
    const float pitch = console_add(pitch_centre, product_toward_zero(amplitude, console_sin(theta)));
    const float yaw = console_add(yaw_centre, product_toward_zero(amplitude, console_sin(console_add(theta, HALF_PI))));
    return {wrap_sweep_angle(pitch), wrap_sweep_angle(yaw)};
}

Searchlights Searchlights::build(std::span<const Placement> placements, Rng& rng, const Level& level,
                                 std::size_t primary_part) {
    Searchlights out;
    const std::vector<std::uint64_t> indices = searchlight_placement_indices(placements);
    out.lights.reserve(indices.size());
    // The lights built so far that have a finite x, ordered by that x, and the
    // ones near the current placement, for the grouping below.
    std::vector<std::pair<float, std::uint64_t>> by_x;
    by_x.reserve(indices.size());
    std::vector<std::uint64_t> near;
    for (const std::uint64_t index : indices) {
        const Placement& p = placements[index];
        const PlacementTags<6> tags(p);
        rng.step();
        const std::uint32_t y = rng.b & 0xFFFFu;

        Searchlight s;
        s.placement = index;
        s.transform = placed_turn(p.angles, p.position);
        s.position = p.position;
        s.yaw_centre = p.angles.y;
        std::tie(s.amplitude, s.pitch_centre) = sweep_limits(tags[4], tags[5]);
        s.sweep_time = static_cast<float>((y * SWEEP_PHASES) >> 16);
        s.yaw = p.angles.y;
        if (const auto found = resolve_entity(level, primary_part, p)) {
            s.box_min = found->entity->box_min;
            s.box_max = found->entity->box_max;
            s.lamp_centre = found->entity->bounds_centre;
            s.lamp_radius = found->entity->bounds_radius;
        }
        s.base_position = p.position;
        s.role = low_byte(tags[0]);
        s.on_channel = low_byte(tags[1]);
        s.off_channel = low_byte(tags[2]);
        s.alarm_channel = low_byte(tags[3]);
        const std::optional<std::uint32_t> on = tags.find(1);
        s.state = on && *on != 0 ? SEARCHLIGHT_OFF : SEARCHLIGHT_SWEEPING;
        s.visible = s.role < SEARCHLIGHT_SPOT;

        // A part with a role past the glare has no slot: it is neither linked
        // nor hidden, since without a slot the on channel could never show it again.
        //
        // Only the lights whose x rounds to within 4 of the placement's are
        // visited, from the last as before. The others cannot be in reach: their
        // d.x is at least 4 in size, or infinite, or NaN (a light with a NaN or
        // infinite x, and every light when the placement's own x is one, fails
        // the test on its own). The sum (x² + y²) + z², rounded at each step,
        // never drops below its rounded first term, so it is at least 16 or NaN
        // and fails the test too. Rounding keeps the order, so d.x grows with
        // the other light's x: the lights with |d.x| < 4 are one run of by_x.
        const std::uint64_t self = out.lights.size();
        near.clear();
        if (std::isfinite(p.position.x)) {
            const float x = p.position.x;
            const auto lo =
                std::partition_point(by_x.begin(), by_x.end(), [x](const auto& e) { return e.first - x <= -4.0f; });
            const auto hi = std::partition_point(lo, by_x.end(), [x](const auto& e) { return e.first - x < 4.0f; });
            for (auto e = lo; e != hi; ++e) near.push_back(e->second);
            std::sort(near.begin(), near.end(), std::greater<>());
        }
        for (const std::uint64_t j : near) {
            Searchlight& other = out.lights[j];
            const Vec3 d = sub(other.position, p.position);
            if (!(dot(d, d) < GROUP_DISTANCE2)) continue;
            if (s.role == SEARCHLIGHT_HEAD) {
                if (other.role > SEARCHLIGHT_GLARE) continue;
                s.links[other.role] = j;
                if (other.role != SEARCHLIGHT_YOKE && s.on_channel != 0) other.visible = false;
            } else if (other.role == SEARCHLIGHT_HEAD && s.role <= SEARCHLIGHT_GLARE) {
                other.links[s.role] = self;
                if (s.role != SEARCHLIGHT_YOKE && other.on_channel != 0) s.visible = false;
            }
        }

        if (s.role == SEARCHLIGHT_SPOT) {
            rng.step();
            s.light_option = 0;
            s.position = add(s.position, {SPOT_PARK, SPOT_PARK, SPOT_PARK});
            s.visible = false;
            s.transform = placed_turn_zyx(p.angles, s.position);
        }
        if (std::isfinite(s.position.x)) {
            const std::pair<float, std::uint64_t> e{s.position.x, self};
            by_x.insert(std::upper_bound(by_x.begin(), by_x.end(), e), e);
        }
        out.lights.push_back(s);
    }
    return out;
}

Vec3 Searchlights::lit_point(std::uint64_t index) const {
    return index < lights.size() ? lights[index].position : Vec3{};
}

std::vector<SearchlightSound> Searchlights::step(std::size_t index, const world::World& world,
                                                 const SearchlightViewer& viewer, Channels& channels,
                                                 std::span<const SearchlightShot> shots, std::uint32_t frame) {
    std::vector<SearchlightSound> requests;
    Searchlight& h = lights[index];

    if (channel_set(channels, h.off_channel)) {
        h.switched_off = h.unlit = true;
        h.on_channel = h.off_channel = h.alarm_channel = 0;
        h.state = SEARCHLIGHT_OFF;
        h.beam_state = h.beam_hit_valid = 0;
        for (const std::uint8_t slot : {SEARCHLIGHT_SPOT, SEARCHLIGHT_BEAM, SEARCHLIGHT_GLARE}) {
            const std::optional<std::uint64_t> link = std::exchange(lights[index].links[slot], std::nullopt);
            if (!link) continue;
            Searchlight& part = lights[*link];
            part.visible = false;
            if (part.role == SEARCHLIGHT_SPOT) part.light_option.reset();
        }
        return requests;
    }

    switch (h.state) {
        case SEARCHLIGHT_SWEEPING:
            std::tie(h.pitch, h.yaw) = sweep_angles(h.sweep_time, h.amplitude, h.pitch_centre, h.yaw_centre);
            h.sweep_time += 1.0f;
            break;
        case SEARCHLIGHT_TRACKING: {
            if (h.alarm_channel != 0) channels.set(h.alarm_channel, 1, frame);
            const Vec3 d = sub(viewer.player, h.position);
            const float target_yaw = gw::atan2(d.x, d.z);
            const float across = rtz_sqrt(console_add(rtz_mul(d.x, d.x), rtz_mul(d.z, d.z)));
            const float elevation = gw::atan2(console_add(d.y, -1.0f), across);
            h.yaw += TRACK_RATE * wrapped_angle_delta(h.yaw, target_yaw);
            h.pitch += TRACK_RATE * wrapped_angle_delta(h.pitch, flip_sign(elevation));
            const float yaw_off = wrapped_angle_delta(h.yaw, h.yaw_centre);
            if (yaw_off > h.amplitude)
                h.yaw = h.yaw_centre - h.amplitude;
            else if (yaw_off < -h.amplitude)
                h.yaw = h.yaw_centre + h.amplitude;
            const float pitch_off = wrapped_angle_delta(h.pitch, h.pitch_centre);
            if (pitch_off > h.amplitude)
                h.pitch = h.pitch_centre - h.amplitude;
            else if (pitch_off < -h.amplitude)
                h.pitch = h.pitch_centre + h.amplitude;
            break;
        }
        case SEARCHLIGHT_SHOT_OUT:
            if (h.pitch < DROOP_LIMIT) h.pitch += DROOP_STEP;
            return requests;  // the shot test has nothing to do on a dark lamp
        case SEARCHLIGHT_OFF:
            if (!channel_set(channels, h.on_channel)) {
                shot_test(index, shots, requests);
                return requests;
            }
            h.state = SEARCHLIGHT_SWEEPING;
            for (const std::optional<std::uint64_t>& link : h.links)
                if (link) lights[*link].visible = true;
            requests.push_back({SOUND_SEARCHLIGHT_ON, h.position});
            break;
        default:
            // States are only ever set to the four above.
            return requests;
    }

    pose(index, world, viewer);
    shot_test(index, shots, requests);
    return requests;
}

void Searchlights::pose(std::size_t index, const world::World& world, const SearchlightViewer& viewer) {
    Searchlight& h = lights[index];
    const auto& links = h.links;
    if (links[SEARCHLIGHT_YOKE]) lights[*links[SEARCHLIGHT_YOKE]].yaw = h.yaw;

    const AimSines aim = aim_sines(h.yaw, flip_sign(h.pitch));
    const Vec3 f = aim_vector(1.0f, aim);
    h.transform = aimed(f, UP, h.position);

    if (links[SEARCHLIGHT_YOKE]) {
        // The yoke's yaw is the head's, set above; its elevation is 0.
        Searchlight& yoke = lights[*links[SEARCHLIGHT_YOKE]];
        static const float sin_zero = console_sin(0.0f), cos_zero = console_cos(0.0f);
        const AimSines level{aim.sa, aim.ca, sin_zero, cos_zero};
        yoke.transform = aimed(aim_vector(1.0f, level), UP, yoke.position);
    }

    if (links[SEARCHLIGHT_SPOT]) {
        Searchlight& spot = lights[*links[SEARCHLIGHT_SPOT]];
        const Vec3 reach = aim_vector(BEAM_LENGTH, aim);
        const Vec3 end = add(h.position, reach);
        if (const auto hit = world.segment_sweep(h.position, end, false, false)) {
            const Vec3 n = hit->normal;
            spot.position = add(add(h.position, scale(sub(end, h.position), hit->fraction)), scale(n, 0.01f));
            spot.visible = true;
            spot.transform = spot_transform(*links[SEARCHLIGHT_SPOT], n, spot.position);
            h.beam_state = 2;
            h.beam_hit_valid = 1;
            h.beam_hit = spot.position;
        } else {
            spot.visible = false;
            h.beam_hit_valid = 0;
        }
        const float s = length(sub(spot.position, viewer.player));
        if (h.state == SEARCHLIGHT_SWEEPING && s <= SPOT_REACH) {
            h.state = SEARCHLIGHT_TRACKING;
            spot.sweep_time = 0.0f;
        } else if (h.state == SEARCHLIGHT_TRACKING) {
            if (s <= SPOT_REACH) {
                spot.sweep_time = 0.0f;
            } else {
                spot.sweep_time += 1.0f;
                if (spot.sweep_time > TRACK_PATIENCE) h.state = SEARCHLIGHT_SWEEPING;
            }
        }
    }

    if (links[SEARCHLIGHT_BEAM]) {
        Searchlight& beam = lights[*links[SEARCHLIGHT_BEAM]];
        beam.transform = aimed(f, sub(viewer.player, h.position), h.position);
        beam.visible = true;
    }

    if (links[SEARCHLIGHT_GLARE]) {
        Searchlight& glare = lights[*links[SEARCHLIGHT_GLARE]];
        const Vec3 g = aim_vector(GLARE_LENGTH, aim);
        const Vec3 at = add(h.position, g);
        const Vec3 to_camera = sub(viewer.camera, h.position);
        const float c = dot(g, to_camera) / length(to_camera);
        if (c <= GLARE_THRESHOLD || !h.visible) {
            glare.visible = false;
        } else {
            const float k = (c - GLARE_THRESHOLD) * 4.0f;
            float size = 4.0f * k;
            // A camera at the lamp itself gives no direction (c is NaN): no alpha then.
            const float shade = k * 255.0f;
            const auto alpha =
                std::isnan(shade) ? std::uint8_t{0} : static_cast<std::uint8_t>(std::clamp(shade, 0.0f, 255.0f));
            if (alpha != 0) {
                if (world.segment_clear(viewer.camera, at, GLARE_SIGHT_FLAGS, {}, false)) {
                    size *= 1.5f;
                    glare.glare_visible = true;
                } else {
                    glare.glare_visible = false;
                }
            }
            glare.position = at;
            glare.visible = true;
            glare.glare_alpha = alpha;
            glare.glare_size = size;
            glare.transform = rotation_from_angles({0.0f, 0.0f, 0.0f}, at);
        }
    }
}

Mat4 Searchlights::spot_transform(std::size_t spot, Vec3 n, Vec3 position) {
    const std::array<std::uint32_t, 3> bits{float_bits(n.x), float_bits(n.y), float_bits(n.z)};
    if (spot_turns_.size() < lights.size()) spot_turns_.resize(lights.size());
    std::optional<SpotTurn>& known = spot_turns_[spot];
    if (!known || known->normal_bits != bits) {
        const float tilt = HALF_PI - console_atan2(n.y, std::sqrt(n.z * n.z + n.x * n.x));
        known = SpotTurn{bits, rotation_from_angles_b({tilt, console_atan2(n.x, n.z), 0.0f}, {})};
    }
    Mat4 m = known->turn;
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    return m;
}

void Searchlights::shot_test(std::size_t index, std::span<const SearchlightShot> shots,
                             std::vector<SearchlightSound>& requests) {
    Searchlight& h = lights[index];
    if (shots.empty() || h.state == SEARCHLIGHT_SHOT_OUT) return;
    const Mat4& m = h.transform;
    const Vec3 l = h.lamp_centre;
    const Vec3 c{dot({m[0][0], m[0][1], m[0][2]}, l) + m[3][0], dot({m[1][0], m[1][1], m[1][2]}, l) + m[3][1],
                 dot({m[2][0], m[2][1], m[2][2]}, l) + m[3][2]};
    const float r = h.lamp_radius;

    std::vector<float> damages;
    for (const SearchlightShot& shot : shots) {
        bool hit = false;
        if (shot.segment != 0) {
            const Vec3 along = sub(shot.end, shot.start);
            const float len2 = dot(along, along);
            float t = 0.0f;
            if (!(len2 < SHOT_MIN_LENGTH2)) t = std::clamp(dot(sub(c, shot.start), along) / len2, 0.0f, 1.0f);
            const Vec3 d = sub(c, add(shot.start, scale(along, t)));
            hit = dot(d, d) < r * r;
        } else {
            const Vec3 d = sub(shot.start, c);
            const float reach = r + POINT_SHOT_SLACK;
            hit = dot(d, d) < reach * reach;
        }
        if (hit) damages.push_back(shot.damage);
    }

    for (const float damage : damages) {
        if (!(damage > 0.0f)) continue;
        h.state = SEARCHLIGHT_SHOT_OUT;
        h.beam_state = h.beam_hit_valid = 0;
        for (const std::uint8_t slot : {SEARCHLIGHT_SPOT, SEARCHLIGHT_BEAM, SEARCHLIGHT_GLARE}) {
            const std::optional<std::uint64_t> link = std::exchange(lights[index].links[slot], std::nullopt);
            if (!link) continue;
            Searchlight& part = lights[*link];
            part.visible = false;
            if (slot == SEARCHLIGHT_SPOT) part.light_option.reset();
        }
        lights[index].unlit = true;
        requests.push_back({SOUND_SEARCHLIGHT_SHOT, lights[index].position});
    }
}

}  // namespace gw::objects
