#include "game/tick/world_objects.hpp"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/host_libm.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/blasts.hpp"
#include "game/tick/control_list.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/geometry.hpp"
#include "game/world/segment_geometry.hpp"

namespace gw::ai {
namespace {

constexpr float GUARD_MARGIN = 0.4f;
constexpr float GUARD_RADIUS = 0.43f;
constexpr float PLAYER_TOUCH_PAD = 0.03f;
constexpr float PLAYER_HEIGHT = 1.8f;
constexpr float PLAYER_RADIUS = 0.55f;

bool exploded(const objects::TriangleObject& m) { return (m.state & 0xFF) != 0; }

// Both ends outside the widened bounds on the same side of one axis.
bool beyond_bounds(const objects::TriangleObject& m, Vec3 a, Vec3 b, float margin) {
    const float lo[3] = {m.box_min.x - margin, m.box_min.y - margin, m.box_min.z - margin};
    const float hi[3] = {m.box_max.x + margin, m.box_max.y + margin, m.box_max.z + margin};
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k) {
        if (pa[k] < lo[k] && pb[k] < lo[k]) return true;
        if (pa[k] > hi[k] && pb[k] > hi[k]) return true;
    }
    return false;
}

void set_off(Drones& d, const TickArgs& a, objects::TriangleObject& m, std::uint8_t code) {
    m.state = static_cast<std::uint16_t>((m.state & 0xFF00) | 1);
    m.flag = code;
    drones_blast_pass(d, a.refs, m.position, m.value1, m.value0, -1, 0, a.view.body_pos, d.frame_counter,
                      static_cast<std::uint32_t>(m.value5), m.value1, 0);
}

void use_objects_step(Drones& d) {
    const std::size_t n = std::min(d.use_segments.size(), d.use_ids.size());
    std::vector<objects::SegmentRecord> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        entries.push_back({d.use_segments[i].first, d.use_segments[i].second, d.use_ids[i]});
    d.use_objects.tick(entries, d.nis_scripts.actors, d.channels, d.frame_counter);
    for (const std::uint16_t v : std::exchange(d.use_objects.events, {})) {
        HintSlot& slot = d.hints[v % HINT_SLOTS];
        d.hud_messages.push_back({slot.text, HINT_TIME});
        slot.shown = 1;
    }
}

// The guards' touch segments as they stand at the start of the step, one
// column per coordinate: a mine rejects them all against its widened bounds in
// one branch-free sweep, and only a guard that gets through is tested against
// the triangles.
struct GuardSegments {
    std::vector<float> x, z, bottom, top;

    explicit GuardSegments(std::span<const GuardSegment> segments) {
        x.reserve(segments.size());
        z.reserve(segments.size());
        bottom.reserve(segments.size());
        top.reserve(segments.size());
        for (const GuardSegment& s : segments) {
            x.push_back(s.foot.x);
            z.push_back(s.foot.z);
            bottom.push_back(s.foot.y);
            top.push_back(s.head.y);
        }
    }

    // Whether a guard segment touches the mine: the same answer, guard by
    // guard, as `mine_touched` on each.
    bool any_touches(const objects::TriangleObject& m) const {
        // The bounds as `beyond_bounds` widens them. A guard's segment is
        // upright, so on x and z both ends share one value.
        const float lx = m.box_min.x - GUARD_MARGIN, ly = m.box_min.y - GUARD_MARGIN, lz = m.box_min.z - GUARD_MARGIN;
        const float hx = m.box_max.x + GUARD_MARGIN, hy = m.box_max.y + GUARD_MARGIN, hz = m.box_max.z + GUARD_MARGIN;
        const float *gx = x.data(), *gz = z.data(), *gb = bottom.data(), *gt = top.data();
        const auto near = [&](std::size_t k) {
            return !((gx[k] < lx) | (gx[k] > hx) | ((gb[k] < ly) & (gt[k] < ly)) | ((gb[k] > hy) & (gt[k] > hy)) |
                     (gz[k] < lz) | (gz[k] > hz));
        };
        // The sweep has no branch and runs several guards per instruction;
        // only when some guard is near does the list get walked again.
        const std::size_t n = x.size();
        std::uint32_t any = 0;
        for (std::size_t k = 0; k < n; ++k) any |= near(k) ? 1u : 0u;
        if (any == 0) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (near(k) && mine_touched(m, {gx[k], gb[k], gz[k]}, {gx[k], gt[k], gz[k]}, GUARD_MARGIN, GUARD_RADIUS))
                return true;
        return false;
    }
};

void mines_step(Drones& d, const TickArgs& a) {
    const GuardSegments guards(collect_guard_segments(d.guards));
    Vec3 bottom = a.view.body_pos;
    Vec3 top = {bottom.x, bottom.y + PLAYER_HEIGHT, bottom.z};
    float r = PLAYER_RADIUS;
    if (a.view.capsule_radius > 0.0f) {
        bottom = a.view.capsule_bottom;
        top = a.view.capsule_top;
        r = a.view.capsule_radius;
    }
    // Every pending code is taken before any mine goes off, so a blast of this
    // tick marks its neighbours for the next one.
    std::vector<std::uint8_t> pending;
    pending.reserve(d.triangle_objects.objects.size());
    for (objects::TriangleObject& m : d.triangle_objects.objects) {
        pending.push_back(static_cast<std::uint8_t>(m.state >> 8));
        m.state &= 0xFF;
    }
    // By index: a blast may reach into the list, never resize it.
    for (std::size_t i = 0; i < d.triangle_objects.objects.size(); ++i) {
        objects::TriangleObject& m = d.triangle_objects.objects[i];
        if (exploded(m)) continue;
        m.height = mine_height(m, d.frame_counter);
        if (pending[i] != 0) {
            set_off(d, a, m, pending[i]);
            continue;
        }
        if (m.triangles.empty()) continue;
        if (mine_touched(m, bottom, top, r, r + PLAYER_TOUCH_PAD)) {
            set_off(d, a, m, MINE_BY_PLAYER);
            continue;
        }
        if (guards.any_touches(m)) set_off(d, a, m, MINE_BY_GUARD);
    }
}

}  // namespace

float mine_height(const objects::TriangleObject& mine, std::uint32_t frame) {
    return mine.value4 * host_sinf(static_cast<float>(frame) * mine.value3) + mine.position.y;
}

bool mine_touched(const objects::TriangleObject& mine, Vec3 a, Vec3 b, float margin, float radius) {
    if (beyond_bounds(mine, a, b, margin)) return false;
    // One triangle at a time, in list order, as the list test walks them: the
    // same answer without copying the mine's triangles on every test.
    for (const objects::WorldTriangle& t : mine.triangles) {
        const world::Triangle one{t[0], t[1], t[2]};
        if (world::capsule_touches_triangles(a, b, radius, std::span<const world::Triangle>(&one, 1))) return true;
    }
    return false;
}

namespace {

// The hints toward the player, made again once the player has gone 2 m from
// where they were made; each guard takes a copy of the newest. Only while the
// guards are updated.
void player_route_hints(Drones& d, const TickArgs& a) {
    if (d.ai_active != 1 || a.refs.nav == nullptr || a.refs.setup == nullptr) return;
    const Vec3 p = a.view.body_pos;
    const float dx = p.x - d.area_hints_point.x;
    const float dy = p.y - d.area_hints_point.y;
    const float dz = p.z - d.area_hints_point.z;
    if (d.area_hints_frame == 0 || dx * dx + dy * dy + dz * dz >= 4.0f) {
        const std::vector<NavHint> hints =
            nav_flow_to_player(*a.refs.nav, *a.refs.setup, p, a.view.ignore_mode, a.view.ignore_object);
        d.player_area_hints.clear();
        d.player_area_hints.reserve(hints.size());
        for (const NavHint& h : hints) d.player_area_hints.push_back(hint_word(h));
        d.area_hints_point = p;
        d.area_hints_frame = d.frame;
    }
    // Only the tick writes a guard's copy, so a copy that differs is older.
    for (Drone& g : d.guards)
        if (g.area_hints != d.player_area_hints) g.area_hints = d.player_area_hints;
}

// The guards in the order the control list will update them (their keys
// sorted as the whole list is), and the shown ones among them in that order,
// which every guard takes as its allies at its update; and the live guards,
// which it takes as the others its walk keeps clear of.
void ally_lists(Drones& d) {
    std::vector<ControlEntry> order;
    for (std::size_t i = 0; i < d.guards.size(); ++i)
        if (d.guards[i].in_play != 0)
            order.push_back({guard_control_key(d.guards[i].spawn_order, d.guards[i].control_key),
                             static_cast<std::uint8_t>(ControlKind::Guard), i});
    sort_control_list(order);
    d.update_order.clear();
    for (const ControlEntry& e : order) d.update_order.push_back(e.index);
    d.shown_in_order = collect_shown_in_order(d.update_order, d.guards);
    d.live_guard_points = collect_live_guard_points(d.guards);
}

}  // namespace

void world_objects_phase(Drones& d, const TickArgs& a) {
    player_route_hints(d, a);
    ally_lists(d);
    use_objects_step(d);
    mines_step(d, a);
    if (a.refs.weapons != nullptr)
        d.mechanisms.step(d.channels, *a.refs.weapons, d.rng, d.shots, a.view.eye, d.frame_counter,
                          d.music_director.music_cues);
}

void monitor_step(Drones& d, const TickArgs& /*a*/) {
    d.monitors.step(std::span<objects::PathRotator>(d.path_rotators.rotators), d.channels, d.frame_counter);
}

}  // namespace gw::ai
