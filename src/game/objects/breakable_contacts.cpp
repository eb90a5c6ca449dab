// The breakables' contacts with moving things: guards wearing down panes,
// and shapes that carry a breakable along.
#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/level/records.hpp"
#include "game/objects/breakables.hpp"

namespace gw::objects {
namespace {

// Added to the sweep radius on each side of a pane's box, so a guard of radius 0.5 wears panes
// within 0.9 of its path along each axis.
constexpr float CRUSH_MARGIN = 0.4f;
// Health lost per unit of squared step length: a step of 0.1 has the square 0.01 and costs 0.2.
constexpr float CRUSH_WEAR = 20.0f;

}  // namespace

bool segment_meets_box(const Vec3& from, const Vec3& to, const Vec3& lo, const Vec3& hi) {
    const std::array<float, 3> s{from.x, from.y, from.z};
    const std::array<float, 3> d{to.x - from.x, to.y - from.y, to.z - from.z};
    const std::array<float, 3> l{lo.x, lo.y, lo.z};
    const std::array<float, 3> h{hi.x, hi.y, hi.z};
    // t0 to t1 is the part of the segment inside the slabs tested so far. It starts as the whole
    // segment, so a box beyond either end is refused. Going from x = 0 to 4 through a slab from 1
    // to 2 leaves 0.25 to 0.5.
    float t0 = 0.0f, t1 = 1.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        // Dividing by a zero component could give 0 / 0 for a start that lies on a face, so this
        // axis is settled by position alone.
        if (d[k] == 0.0f) {
            if (!(s[k] >= l[k] && s[k] <= h[k])) return false;
            continue;
        }
        float ta = (l[k] - s[k]) / d[k];
        float tb = (h[k] - s[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

std::vector<BreakHit> guards_crush_breakables(Breakables& breakables, const Vec3& from, const Vec3& to, bool on_level_1,
                                              bool excluded, float radius, Rng& rng,
                                              const std::optional<BreakGuardContext>& guards) {
    std::vector<BreakHit> hits;
    if (!on_level_1 || excluded) return hits;
    const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    float g = (d.x * d.x + d.y * d.y) + d.z * d.z;
    // Without movement the squared radius takes the place of the squared step, so a guard standing
    // against a pane still wears it down.
    if (g == 0.0f) g = radius * radius;
    // A guard standing still (and sweeping no radius) wears nothing down.
    if (g == 0.0f) return hits;
    const float v = radius + CRUSH_MARGIN;
    std::vector<std::size_t> worn_out;
    for (std::size_t i = 0; i < breakables.items.size(); ++i) {
        Breakable& b = breakables.items[i];
        if (b.broken != 0 || b.kind != BREAKABLE_PANE) continue;
        const Vec3 lo{b.box_min.x - v, b.box_min.y - v, b.box_min.z - v};
        const Vec3 hi{b.box_max.x + v, b.box_max.y + v, b.box_max.z + v};
        if (!segment_meets_box(from, to, lo, hi)) continue;
        // The loss follows the square of each call's step, so it depends on how a walk is divided:
        // one step of 0.2 costs 0.8, two of 0.1 cost 0.4 together.
        b.health = b.health - CRUSH_WEAR * g;
        // The comparison is strict, so a pane worn to exactly zero stands until the next contact.
        if (b.health < 0.0f) worn_out.push_back(i);
    }
    // The hits run after the whole pass, in the order the panes wore out.
    for (const std::size_t i : worn_out)
        if (std::optional<BreakHit> hit = breakables.hit(i, from, to, rng, guards)) hits.push_back(*hit);
    return hits;
}

void Breakables::attach_shape(std::uint64_t key, std::span<const std::uint32_t> params,
                              std::span<const world::Triangle> triangles, const Mat4& matrix) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    Vec3 lo{INF, INF, INF}, hi{-INF, -INF, -INF};
    // NaN components never win a comparison, so they are left out of the bounds.
    const auto widen = [](float& low, float& high, float x) {
        if (x < low) low = x;
        if (x > high) high = x;
    };
    for (const world::Triangle& t : triangles)
        for (const Vec3& corner : {t.a, t.b, t.c}) {
            const Vec3 p = transform_point(matrix, corner);
            widen(lo.x, hi.x, p.x);
            widen(lo.y, hi.y, p.y);
            widen(lo.z, hi.z, p.z);
        }
    // Records made from placements have no link and never match, whatever the key.
    const auto found = std::ranges::find_if(items, [&](const Breakable& b) { return b.link == key; });
    if (found != items.end()) {
        // Later calls refresh the place only; kind, health and the broken mark keep their values,
        // so a shape that goes on moving does not restore its breakable.
        found->box_min = lo;
        found->box_max = hi;
        found->transform = matrix;
        return;
    }
    Breakable b;
    b.link = key;
    b.transform = matrix;
    b.box_min = lo;
    b.box_max = hi;
    if (!params.empty()) b.kind = static_cast<std::uint8_t>(params[0] & 0xFF);
    // The health parameter is a whole number, as the placement's own is.
    if (params.size() >= 2) b.health = float(static_cast<std::int32_t>(params[1]));
    if (params.size() >= 3) b.immune_mask = params[2] != 0 ? static_cast<std::uint16_t>(~params[2] & 0xFFFF) : 0;
    // The new record has no triangles or pieces, which is enough because a hit on a linked record
    // returns before it reads them.
    items.push_back(std::move(b));
}

}  // namespace gw::objects
