/*
 * Takes a guard from looking for cover to acting in it, and also sends guards to AI points and
 * tests a segment against boxes. A claim filters the cover points by table entry, distance and
 * usability, then writes the winner into both the cover table and the guard. The kind found by the
 * usability test is kept as the guard's cover move, and together with the posture chosen by action
 * 6 it selects the animations of the later actions. Those actions therefore need a claim first,
 * and action 6 before the others at a point whose corner is 0.
 */
#include "game/ai/cover.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "formats/exe/drone.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/guard_queries.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/route.hpp"

namespace gw::ai {

using objects::Drone;

namespace {

// Guards the reading of higher property numbers: with no type table, or one that has too few
// entries, the property counts as not set.
bool defines(const TickRefs& refs, std::uint32_t k) {
    return refs.drone_types != nullptr && k < refs.drone_types->bit_descs.size();
}
float dist3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Shared by the plain test and the sorted sweep, which must agree. The rounding argument given for
// the sweep holds for this value, so a new radius needs that argument worked out again.
constexpr float CROWD_RADIUS = 1.5f;

// The crowding test: another guard stands within 1.5 of the point.
bool crowded(const Drone& guard, Vec3 point) {
    for (std::size_t i = 0; i < guard.guard_spots.size(); ++i) {
        // The spots are indexed by guard id, so this keeps a guard from crowding itself out of a
        // point.
        if (i == guard.id) continue;
        const objects::StandSpot& spot = guard.guard_spots[i];
        if ((spot.flags & 1u) != 0 && dist3(spot.position, point) <= CROWD_RADIUS) return true;
    }
    return false;
}

// The same test for many points against one guard's spots: the other guards'
// spots sorted by x, so a point looks only at the spots within 1.5 along x.
class Crowd {
public:
    explicit Crowd(const Drone& guard) {
        for (std::size_t i = 0; i < guard.guard_spots.size(); ++i) {
            const objects::StandSpot& spot = guard.guard_spots[i];
            const Vec3 p = spot.position;
            // A coordinate that is not a number makes every distance one too,
            // and such a distance is never within the radius.
            if (i == guard.id || (spot.flags & 1u) == 0 || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z))
                continue;
            // The positions are copied, so the list is a snapshot: it stays right only while the
            // guards' spots do not change.
            spots_.push_back(p);
        }
        // Leaving out the NaN coordinates above also matters here, because they would break the
        // strict ordering that the sort and the later binary search rely on.
        std::ranges::sort(spots_, [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
    }

    // The sweep stops at the first spot more than 1.5 away along x. A rounded
    // difference only grows with the distance of its operands, so every spot
    // past it is as far along x; a difference beyond 1.5 squares beyond 2.25
    // (the next float above 1.5 squares to 2.2500004), no added square brings
    // the sum back, and the square root of any float above 2.25 rounds above
    // 1.5. So the spots passed over all fail the test.
    bool crowded(Vec3 point) const {
        // Finds the first spot at or beyond the point along x, then walks outward both ways. With
        // spots at x 1, 3 and 5 and a point at 3.5, the right walk tests 5 (exactly 1.5 away), and
        // the left walk tests 3 and stops at 1.
        const auto start = std::ranges::lower_bound(spots_, point.x, {}, &Vec3::x);
        for (auto k = start; k != spots_.end() && !(k->x - point.x > CROWD_RADIUS); ++k)
            if (dist3(*k, point) <= CROWD_RADIUS) return true;
        for (auto k = start; k != spots_.begin() && !((k - 1)->x - point.x < -CROWD_RADIUS); --k)
            if (dist3(*(k - 1), point) <= CROWD_RADIUS) return true;
        return false;
    }

private:
    std::vector<Vec3> spots_;
};

// Whether the point is crowded, through the claim's crowd once it is made.
bool crowded(const Drone& guard, Vec3 point, std::optional<Crowd>* crowd) {
    if (crowd == nullptr) return crowded(guard, point);
    // Built on first use, so a search in which no point gets as far as the crowding test never
    // pays for the sort.
    if (!*crowd) crowd->emplace(guard);
    return (*crowd)->crowded(point);
}

// Steps 6 to 9 of a claim: let go of the old point, then take point `i`.
bool take_cover(Drone& guard, const CoverPoint& p, std::uint64_t i, std::uint8_t kind, float radius) {
    // The old point is let go before the new one is known to have a stand point, so a false return
    // below still leaves the guard without its earlier claim.
    release_cover(guard);
    const std::uint32_t mf = guard.cover_table[i].move_flags;
    const auto outer = p.stand_point(mf, true);
    if (!outer) return false;
    guard.cover_claim = i;
    guard.move_route.reset();
    // The guard walks to the outer stand point; the inner one is kept apart in cover_slot and
    // falls back to the outer when there is none.
    guard.goal = outer->position;
    guard.goal_radius = radius;
    guard.cover_table[i].claimed = 1;
    guard.cover_table[i].holder = guard.id;
    guard.cover_move = kind;
    const auto inner = p.stand_point(mf, false);
    guard.cover_slot = inner ? inner->position : outer->position;
    // While this is 1, both claim functions return true at once without searching.
    guard.point_run = 1;
    guard.in_cover = 1;
    return true;
}

void request(Drone& guard, const TickRefs& refs, std::uint16_t anim, DroneState then_state) {
    request_anim_state(guard, refs, anim, 0, then_state, DroneMsg::None);
}

}  // namespace

// Families 0 and 1 need side bit 0x04, families 2 and 3 need 0x08; within each pair 0x40 selects
// the first and 0x20 the second. Sides 0x44 can give only family 0, and sides 0x4C can give 0 and
// 2.
CoverMoves cover_moves(const Drone& guard, const TickRefs& refs, std::uint32_t f) {
    const bool L = bit(guard, refs, 10) || bit(guard, refs, 11) || bit(guard, refs, 13);
    const bool G = bit(guard, refs, 15) || bit(guard, refs, 16);
    const bool b12 = bit(guard, refs, 12);
    CoverMoves m;
    m.family[0] = L && G && (f & 0x04u) != 0 && (f & 0x40u) != 0 && has_anim(guard, refs, 0x13);
    m.family[1] = G && (f & 0x04u) != 0 && (f & 0x20u) != 0 && b12 && has_anim(guard, refs, 0x15);
    m.family[2] = L && (f & 0x08u) != 0 && (f & 0x40u) != 0 && has_anim(guard, refs, 0x17);
    m.family[3] = b12 && (f & 0x08u) != 0 && (f & 0x20u) != 0 && has_anim(guard, refs, 0x1B);
    // Property 16 forces this even where side bit 0x08 is set, so families 2 and 3 can be true
    // while low_only is too. Callers must look at low_only before using them.
    m.low_only = bit(guard, refs, 16) || (f & 0x08u) == 0;
    return m;
}

namespace {

// Answers 0 for a point that can't be used, otherwise the kind of move (1, 2 or 3) that take_cover
// stores. The cheap tests come first and the crowding test last.
std::uint8_t usable(const Drone& guard, const TickRefs& refs, std::uint64_t point, std::uint8_t move_hint, bool strict,
                    std::optional<Crowd>* crowd) {
    if (refs.cover_points == nullptr || point >= refs.cover_points->size() || point >= guard.cover_table.size())
        return 0;
    const CoverPoint& p = (*refs.cover_points)[point];
    const std::uint32_t mf = guard.cover_table[point].move_flags;
    // Each of these three bits allows one kind: 0x02 gives kind 1, 0x04 kind 2 and 0x08 kind 3.
    // With none set, no branch below could succeed.
    if ((mf & 0x0Eu) == 0) return 0;
    if (strict && (mf & 0x70u) == 0) return 0;
    // Measured from the guard's target point, not from the guard: cover closer than 2 to the
    // target is refused.
    const float d = dist3(guard.target_point, p.position);
    if (d < 2.0f) return 0;
    // With an engage range of 10, a guard that has property 68 refuses points more than 15 from
    // its target.
    if (defines(refs, 68) && bit(guard, refs, 68) && d > 1.5f * guard.engage_range) return 0;
    std::uint8_t kind = 0;
    if (p.corner == 0) {
        const CoverMoves m = cover_moves(guard, refs, p.sides);
        // Side bit 0x04 without 0x08 is enough by itself, with no move family needed; cover_action
        // then falls back to posture 4 at such a point.
        const bool stand = (p.sides & 0x0Cu) == 0x04u;
        const bool ok = m.low_only ? (m.family[0] || m.family[1] || stand)
                                   : (m.family[0] || m.family[1] || m.family[2] || m.family[3] || stand);
        if (!ok) return 0;
        // A hint of 1 or 2 insists on that kind and fails without its flag. Any other hint takes
        // kind 1 if allowed, then kind 2.
        if (move_hint == 1) {
            if ((mf & 0x02u) == 0) return 0;
            kind = 1;
        } else if (move_hint == 2) {
            if ((mf & 0x04u) == 0) return 0;
            kind = 2;
        } else if ((mf & 0x02u) != 0) {
            kind = 1;
        } else {
            if ((mf & 0x04u) == 0) return 0;
            kind = 2;
        }
    } else {
        // Corner points ignore the hint and the move families; they depend on property 15 and flag
        // 0x08 alone.
        if (!defines(refs, 15) || (mf & 0x08u) == 0 || !bit(guard, refs, 15)) return 0;
        kind = 3;
    }
    // A guard already marked as in cover skips this test, so a neighbour standing close does not
    // make its point unusable.
    if (guard.in_cover == 0 && crowded(guard, p.position, crowd)) return 0;
    return kind;
}

}  // namespace

std::uint8_t cover_usable(const Drone& guard, const TickRefs& refs, std::uint64_t point, std::uint8_t move_hint,
                          bool strict) {
    return usable(guard, refs, point, move_hint, strict, nullptr);
}

// Picks the unclaimed point of the guard's nav area with the lowest class as seen from the guard's
// nearest node. True means the guard has a point, whether just taken or held before.
bool claim_cover(Drone& guard, const TickRefs& refs, bool strict) {
    if (!bit(guard, refs, 48)) return false;
    if (guard.point_run == 1) return true;
    if (guard.seen != 0 && guard.dist_to_player < 4.0f) return false;
    if (refs.nav == nullptr || refs.cover_points == nullptr) return false;
    // Must come before the area's state and number are read below.
    find_nav_area(guard, *refs.nav);
    if (guard.nav_area_state != 1) return false;
    const Vec3 feet{guard.pos.x, guard.pos.y - 0.6f, guard.pos.z};
    const auto node = refs.setup->nav_nearest_node(*refs.nav, guard.nav_area, feet);
    if (!node) return false;
    const auto& points = *refs.cover_points;
    // Squared so that it can be compared with the squared class. With the player 10 away, reach is
    // 100: class 10 passes and class 11 (121) does not.
    const float reach = guard.dist_to_player * guard.dist_to_player;
    std::optional<std::uint64_t> chosen;
    std::uint8_t chosen_class = 0, chosen_kind = 0;
    std::optional<Crowd> crowd;
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        const CoverPoint& p = points[i];
        if (p.nav_links.found == 0 || p.nav_links.area != guard.nav_area) continue;
        if (i >= guard.cover_table.size() || guard.cover_table[i].claimed != 0) continue;
        // A node beyond the point's class table gets 0xFF, the value skipped on the next line.
        const std::uint8_t c =
            *node < p.nav_links.node_class.size() ? p.nav_links.node_class[*node] : std::uint8_t{0xFF};
        if (c == 0xFF) continue;
        if (!(static_cast<float>(c) * static_cast<float>(c) <= reach)) continue;
        // An equal class does not replace the choice, so the lowest index wins ties. Testing this
        // first also spares the usability check for points that can't win.
        if (chosen && c >= chosen_class) continue;
        const std::uint8_t kind = usable(guard, refs, i, 0, strict, &crowd);
        if (kind == 0) continue;
        chosen = i;
        chosen_class = c;
        chosen_kind = kind;
    }
    if (!chosen) return false;
    const CoverPoint& p = points[*chosen];
    return take_cover(guard, p, *chosen, chosen_kind, p.corner <= 1 ? 0.5f : 1.0f);
}

// The short-range claim: it uses straight-line distance from the guard, at most 2, and needs no
// nav data. It is always strict, and the arrival radius is 0.5 for corner points too.
bool claim_cover_nearby(Drone& guard, const TickRefs& refs) {
    if (!bit(guard, refs, 48)) return false;
    if (guard.point_run == 1) return true;
    if (guard.seen != 0 && guard.dist_to_player < 4.0f) return false;
    if (refs.cover_points == nullptr) return false;
    const auto& points = *refs.cover_points;
    std::optional<std::uint64_t> chosen;
    float chosen_d = 0.0f;
    std::uint8_t chosen_kind = 0;
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        if (i >= guard.cover_table.size() || guard.cover_table[i].claimed != 0) continue;
        const float d = dist3(points[i].position, guard.pos);
        if (d > 2.0f) continue;
        if (chosen && !(d < chosen_d)) continue;
        const std::uint8_t kind = cover_usable(guard, refs, i, 0, true);
        if (kind == 0) continue;
        chosen = i;
        chosen_d = d;
        chosen_kind = kind;
    }
    if (!chosen) return false;
    return take_cover(guard, points[*chosen], *chosen, chosen_kind, 0.5f);
}

// Postures 0 to 3 have two rows each, one per move; a higher posture uses the last row. Posture 2
// with move 2 gives row 2*2+2-1 = 5, and column 2 of that row is 0x18.
std::uint16_t posture_anim(std::uint8_t posture, std::uint8_t move, std::uint8_t column) {
    static constexpr std::uint16_t TABLE[9][6] = {
        {0x10, 0x10, 0x13, 0x58, 0x10, 0x1A}, {0x10, 0x10, 0x14, 0x58, 0x10, 0x1A},
        {0x10, 0x10, 0x15, 0x58, 0x10, 0x1A}, {0x10, 0x10, 0x16, 0x58, 0x10, 0x1A},
        {0x1A, 0x1A, 0x17, 0x58, 0x1A, 0x1A}, {0x1A, 0x1A, 0x18, 0x58, 0x1A, 0x1A},
        {0x1A, 0x1A, 0x1B, 0x58, 0x1A, 0x1A}, {0x1A, 0x1A, 0x1C, 0x58, 0x1A, 0x1A},
        {0x11, 0x11, 0x0A, 0x58, 0x11, 0x0A},
    };
    std::size_t row = 8;
    if (posture < 4) {
        // Move 0 is read as 1, which keeps the unsigned row from wrapping below zero for posture
        // 0; move 3 is read as 2.
        const unsigned v = move == 0 ? 1u : move >= 2 ? 2u : move;
        row = 2u * posture + v - 1u;
    }
    return TABLE[row][std::min<std::size_t>(column, 5)];
}

// Keeps the candidates' order, which decides what a given random index selects. The result can be
// empty, so callers check before drawing.
std::vector<std::uint8_t> collect_cover_moves(std::array<std::uint8_t, 2> candidates,
                                              const std::array<bool, 4>& allowed) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t c : candidates)
        if (c < 4 && allowed[c]) out.push_back(c);
    return out;
}

// Starts the animation for an action at the claimed point and answers whether one was requested.
// Corner points bring their own animation numbers; other points go through the posture table.
bool cover_action(Drone& guard, const TickRefs& refs, Rng& rng, std::uint8_t kind, DroneState then_state) {
    if (!guard.cover_claim || refs.cover_points == nullptr || *guard.cover_claim >= refs.cover_points->size())
        return false;
    const CoverPoint& p = (*refs.cover_points)[*guard.cover_claim];
    if (p.corner != 0) {
        std::uint16_t s = 0;
        switch (kind) {
            case 1:
            case 4:
            case 6: s = p.value_a; break;
            case 2: s = p.value_b; break;
            case 3: s = 0x58; break;
            default: return false;
        }
        // 0xFFFF marks an action for which this corner has no animation.
        if (s == 0xFFFF) return false;
        // Only 1 to 0x76 are checked against the guard's animations; other numbers pass straight
        // to the request. A missing 5 is replaced by 7, or by 0x0A if 7 is missing too.
        if (s >= 1 && s <= 0x76 && !has_anim(guard, refs, s)) {
            if (s != 5) return false;
            s = has_anim(guard, refs, 0x07) ? 0x07 : 0x0A;
        }
        request(guard, refs, s, then_state);
        return true;
    }
    const CoverMoves m = cover_moves(guard, refs, p.sides);
    std::uint16_t anim = 0;
    if (kind == 6) {
        // Cleared even when no posture is found and the action fails.
        guard.cover_flags = 0;
        const auto cand = m.low_only ? collect_cover_moves({0, 1}, m.family) : collect_cover_moves({2, 3}, m.family);
        if (!cand.empty()) {
            // Drawn only when there is something to choose from, even if it is a single entry; the
            // other branches use no random number.
            guard.posture = cand[rng.below_int(static_cast<std::uint32_t>(cand.size()))];
        } else if ((p.sides & 0x0Cu) == 0x04u) {
            guard.posture = 4;
        } else {
            return false;
        }
        anim = posture_anim(guard.posture, guard.cover_move, 0);
    } else if (kind == 7) {
        // This step is made on each call of the action, before any test, and half of its outcomes
        // end here. A second draw follows only if there are candidates, so moving either one
        // shifts the random sequence.
        rng.step();
        if ((rng.b & 0x8000u) != 0) return false;
        std::vector<std::uint8_t> cand;
        if (!m.low_only) {
            cand = collect_cover_moves({2, 3}, m.family);
            // Beyond 8 from the player the low families join the list, after the others: with all
            // four allowed, a guard 10 away draws from 2, 3, 0, 1 and a guard 8 away from 2, 3.
            if (guard.dist_to_player > 8.0f) {
                const auto low = collect_cover_moves({0, 1}, m.family);
                cand.insert(cand.end(), low.begin(), low.end());
            }
        } else {
            cand = collect_cover_moves({0, 1}, m.family);
        }
        const std::uint8_t next =
            cand.empty() ? std::uint8_t{4} : cand[rng.below_int(static_cast<std::uint32_t>(cand.size()))];
        if (next == guard.posture) return false;
        // The animation is looked up with the old posture, so this must stay ahead of the
        // assignment below.
        anim = posture_anim(guard.posture, guard.cover_move, 5);
        guard.posture = next;
    } else if (kind >= 1 && kind <= 5) {
        // The action number serves directly as the table column.
        anim = posture_anim(guard.posture, guard.cover_move, kind);
    } else {
        return false;
    }
    if (anim < 0x77 && has_anim(guard, refs, anim)) {
        request(guard, refs, anim, then_state);
        return true;
    }
    return false;
}

namespace {

// An index outside the table is turned into no result, so callers can use the answer without
// checking it again.
std::optional<std::uint64_t> pick_point(Drone& guard, const TickRefs& refs, std::uint16_t kind) {
    if (refs.ai_points == nullptr || refs.nav == nullptr) return std::nullopt;
    const bool known = guard.nav_area_state == 1;
    const auto i = refs.setup->ai_point_pick(*refs.ai_points, *refs.nav, known ? 1 : 0, known ? guard.nav_area : 0,
                                             guard.pos, kind, guard.group);
    if (i && *i >= refs.ai_points->size()) return std::nullopt;
    return i;
}

}  // namespace

bool go_to_ai_point(Drone& guard, const TickRefs& refs) {
    // Once a point has been reached for successfully, each later call returns to the same one and
    // answers true whatever the move reports.
    if (guard.ai_point_memory) {
        guard.point_facing = guard.ai_point_memory->heading;
        guard.goal = guard.ai_point_memory->position;
        guard.goal_radius = guard.ai_point_memory->radius;
        move_to_goal(guard, refs, 2.0f);
        return true;
    }
    const auto i = pick_point(guard, refs, 8);
    if (!i) return false;
    const AiPoint& a = (*refs.ai_points)[*i];
    guard.goal = a.position;
    guard.goal_radius = a.value;
    // A result above 3 counts as failure. Nothing is remembered then, so the next call picks
    // afresh, though the goal fields already hold the failed point.
    if (move_to_goal(guard, refs, 2.0f) > 3) return false;
    guard.ai_point_memory = objects::AiPointMemory{a.heading, a.position, a.value};
    guard.point_facing = a.heading;
    return true;
}

// The properties outrank the team: 86 first, then 78, and only then teams 1 to 3. A guard that
// matches none gets no point.
bool seek_ai_point(Drone& guard, const TickRefs& refs) {
    std::uint16_t kind = 0;
    if (defines(refs, 86) && bit(guard, refs, 86)) {
        kind = 8;
    } else if (bit(guard, refs, 78)) {
        kind = 1;
    } else if (guard.team == 1) {
        kind = 0;
    } else if (guard.team == 2) {
        kind = 9;
    } else if (guard.team == 3) {
        kind = 2;
    } else {
        return false;
    }
    auto i = pick_point(guard, refs, kind);
    // Only kind 2 has a second choice; the other kinds fail at once when no point is found.
    if (!i && kind == 2) i = pick_point(guard, refs, 1);
    if (!i) return false;
    const AiPoint& a = (*refs.ai_points)[*i];
    // A stored radius of zero becomes 2, used both as the goal radius and for the move.
    const float radius = a.value == 0.0f ? 2.0f : a.value;
    guard.goal = a.position;
    guard.goal_radius = radius;
    guard.move_route.reset();
    return move_to_goal(guard, refs, radius) < 4;
}

void begin_ai_point_search(Drone& guard, const TickRefs& refs) {
    if (seek_ai_point(guard, refs)) {
        // State 0x1F is the outcome without a point as well; here it is stored as the state to
        // follow arrival, while 0x28 is requested now.
        guard.after_arrival_state = 0x1F;
        request_state(guard, 0x28);
    } else {
        request_state(guard, 0x1F);
    }
}

// Clips the segment from start to start + dir against each box's three slabs. The answer is the
// first box in list order that is hit, not the nearest along the segment; a start inside the box
// gives 0.
std::optional<BoxHit> box_segment_hit(Vec3 start, Vec3 dir, std::span<const AiBox> boxes) {
    for (const AiBox& box : boxes) {
        float t_in = 0.0f, t_out = 1.0f;
        bool hit = true;
        for (std::size_t k = 0; k < 3 && hit; ++k) {
            const Vec3 a = box.axes[k];
            const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            // An axis of zero length has no direction to normalise, so it puts no limit on the
            // segment.
            if (len == 0.0f) continue;
            const Vec3 n{a.x / len, a.y / len, a.z / len};
            const float s =
                (start.x - box.centre.x) * n.x + (start.y - box.centre.y) * n.y + (start.z - box.centre.z) * n.z;
            const float v = dir.x * n.x + dir.y * n.y + dir.z * n.z;
            const float h = box.half[k];
            // A segment parallel to the slab would divide by almost zero below; it can hit only if
            // its start already lies between the two faces.
            if (std::fabs(v) < 1e-12f) {
                hit = std::fabs(s) <= h;
                continue;
            }
            // With half size 1, s = -3 and v = 4, the faces are crossed at 0.5 and 1. A negative v
            // gives them in reverse order, hence the swap.
            float t0 = (-h - s) / v, t1 = (h - s) / v;
            if (t0 > t1) std::swap(t0, t1);
            t_in = std::max(t_in, t0);
            t_out = std::min(t_out, t1);
            // The entry is the latest over the axes and the exit the earliest, so the box is
            // missed once they cross; merely touching still counts as a hit.
            hit = t_in <= t_out;
        }
        if (hit) return BoxHit{box.id, t_in};
    }
    return std::nullopt;
}

}  // namespace gw::ai
