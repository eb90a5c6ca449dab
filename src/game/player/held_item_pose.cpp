#include "game/player/held_item_pose.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "core/host_libm.hpp"
#include "formats/exe/weapon.hpp"
#include "game/player/player_state.hpp"

namespace gw::player {
namespace {

// The view offset's three floats sit at 0xE0, 0xE4 and 0xE8 of the record,
// words 44 to 46 counted from byte 48.
constexpr std::size_t VIEW_OFFSET_WORD = 44;

Vec3 view_offset(const WeaponTable& table, std::uint8_t weapon) {
    return {float_from_bits(table.word_at(weapon, VIEW_OFFSET_WORD)),
            float_from_bits(table.word_at(weapon, VIEW_OFFSET_WORD + 1)),
            float_from_bits(table.word_at(weapon, VIEW_OFFSET_WORD + 2))};
}

// The screen's half-extents as tangents of the view's half-angles, and the
// half-angle the screen's edge turns the item by (30°).
constexpr float SCREEN_HALF_WIDTH = -0.76966f;
constexpr float SCREEN_HALF_HEIGHT = 0.57724f;
constexpr float SCREEN_EDGE_TURN = 0.5235988f;
constexpr float RIGHT_LENGTH_FLOOR = 0.000000001f;

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A script step the held item's animation can play: a sequence step with its
// start, end and sequence number. Every other step is passed over.
bool playable_step(const SequenceRecord& r) { return r.kind == 0 && r.values.size() >= 3; }

}  // namespace

Mat4 first_person_item_transform(const PlayerSim& sim) {
    return first_person_item_transform(sim.player, sim.slot, sim.weapon_table());
}

Mat4 first_person_item_transform(const PlayerState& p, const PlayerSlot& slot, const WeaponTable& weapons) {
    const HeldView& view = p.held_view;
    // A held item outside the table reads a zero offset.
    const Vec3 o0 = view_offset(weapons, p.weapon.current);

    const SlotPoints s = local_slot_points(slot);
    const float pitch = slot.body ? slot.body->pitch : 0.0f;
    const float h = s.heading;
    const float pa = pitch * HALF_PI;
    const float sh = host_sinf(h), ch = host_cosf(h);
    const float sp = host_sinf(pa), cp = host_cosf(pa);
    const Vec3 r{ch, 0.0f, -sh};
    const Vec3 u{-sp * sh, cp, -sp * ch};
    // A slot without a body looks along +z, as a body with heading and pitch 0 would.
    const Vec3 f = slot.body ? slot.body->view_dir() : Vec3{0.0f, 0.0f, 1.0f};

    float tx = view.aim_screen[0], ty = view.aim_screen[1];
    if (view.aim_follow == 0) {
        tx = host_tanf(p.aim_offset[0]) / SCREEN_HALF_WIDTH;
        ty = host_tanf(p.aim_offset[1]) / SCREEN_HALF_HEIGHT;
    }
    const float ax = ((view.aspect * tx) * SCREEN_EDGE_TURN) / view.zoom;
    const float ay = (ty * SCREEN_EDGE_TURN) / view.zoom;

    const Vec3 d = yaw_pitch_axis(f, {ax, ay}, r, u);
    const Vec3 c = cross(u, d);
    const float len = std::max(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), RIGHT_LENGTH_FLOOR);
    const Vec3 n{c.x / len, c.y / len, c.z / len};
    const Vec3 v = cross(d, n);

    const float b = view.bob_b, bc = view.bob_c;
    const Vec3 offset{o0.x + 0.01f * host_sinf(b) + 0.001f * host_sinf(bc),
                      o0.y + 0.01f * std::fabs(host_cosf(b)) + 0.001f * host_cosf(1.7f * bc) + 0.2f,
                      o0.z + 0.02f * host_sinf(0.84329f * b) - 0.5f};
    const Vec3 pos = axis_point(s.eye, offset, n, v, d, u, f);

    return {{{n.x, n.y, n.z, 0.0f}, {v.x, v.y, v.z, 0.0f}, {d.x, d.y, d.z, 0.0f}, {pos.x, pos.y, pos.z, 1.0f}}};
}

std::optional<TrackFrame> held_item_anim_frame(const world::SequenceTables& scripts, const TrackBindings& bindings,
                                               std::uint32_t script, float frame, std::uint8_t model_key) {
    const auto found = scripts.find(script);
    if (found == scripts.end()) return std::nullopt;
    // Frames count from 1; a NaN frame reads as 0.
    const auto t = static_cast<std::uint16_t>(std::min<std::uint32_t>(saturate_u32(frame + 1.0f), 0xFFFF));

    const SequenceRecord* chosen = nullptr;
    const SequenceRecord* last = nullptr;
    for (const SequenceRecord& step : found->second.records) {
        if (!playable_step(step)) continue;
        last = &step;
        if (step.values[0] <= t && t <= step.values[1]) {
            chosen = &step;
            break;
        }
    }
    if (chosen == nullptr) chosen = last;
    if (chosen == nullptr) return std::nullopt;

    const std::uint16_t start = chosen->values[0];
    const auto binding = bindings.find(chosen->values[2]);
    if (binding == bindings.end() || binding->second.model_key != model_key) return std::nullopt;
    const std::uint32_t local = t < start ? 1u : std::uint32_t{t} - start + 1u;
    return TrackFrame{binding->second.track, local};
}

Vec3 yaw_pitch_axis(Vec3 f, std::array<float, 2> angles, Vec3 r, Vec3 u) {
    const float cx = host_cosf(angles[0]), sx = host_sinf(angles[0]);
    const float cy = host_cosf(angles[1]), sy = host_sinf(angles[1]);
    const auto axis = [&](float fi, float ri, float ui) { return (fi * cy * cx - ri * cy * sx) + ui * sy; };
    return {axis(f.x, r.x, u.x), axis(f.y, r.y, u.y), axis(f.z, r.z, u.z)};
}

Vec3 axis_point(Vec3 base, Vec3 offset, Vec3 n, Vec3 v, Vec3 d, Vec3 u, Vec3 f) {
    const auto at = [&](float bi, float ni, float vi, float di, float ui, float fi) {
        return ((((ni * offset.x + bi) + vi * offset.y) + di * offset.z) - ui * 0.2f) + fi * 0.5f;
    };
    return {at(base.x, n.x, v.x, d.x, u.x, f.x), at(base.y, n.y, v.y, d.y, u.y, f.y),
            at(base.z, n.z, v.z, d.z, u.z, f.z)};
}

}  // namespace gw::player
