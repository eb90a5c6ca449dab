#include "game/objects/gadget_picks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/core.h>

#include "core/float_lanes.hpp"
#include "core/switches.hpp"
#include "game/objects/lock_lanes.hpp"
#include "game/script/triggers.hpp"
#include "game/world/segment_geometry.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;

// Shorter directions than this pick nothing: the divisions below would blow up.
constexpr float MIN_DIRECTION_SQUARED = 1e-9f;
constexpr float MIN_LOCK_RADIUS = 0.5f;  // how far a lock may stand behind the first wall
constexpr std::uint32_t PASSED_OBJECT_FLAGS = 0x70;
constexpr std::uint8_t MAX_PICKED_MATERIAL = 63;
constexpr float MIN_DETERMINANT = 1e-12f;
constexpr float MARKER_GROWTH = 1.0f;
constexpr std::uint32_t KEY_LIST_FLAG = 0x20000;

Vec3 along(Vec3 origin, Vec3 direction, float length) { return add(origin, scale(direction, length)); }

}  // namespace

namespace {

// The first two tests of lock_pick for one lock: the lock's distance along the
// ray in units of the direction's length squared, and its squared distance
// off the ray. Both tests are formed for every lock and joined without short
// cuts: most locks fail one of them at random, and a branch per test would be
// mispredicted about as often as the work it saves.
struct FirstTests {
    float d;
    float dist2;
    bool off_ray;
    bool off_sphere;
};

FirstTests first_tests(const Lock& lock, Vec3 origin, Vec3 direction, float r, float root_r) {
    const float d = dot(sub(lock.centre, origin), direction) / r;
    const Vec3 off = sub(along(origin, direction, d), lock.centre);
    const float dist2 = dot(off, off);
    const bool off_ray = (d < 0.0f) | (root_r * d > PICK_RAY_LENGTH);
    return {d, dist2, off_ray, dist2 > lock.radius * lock.radius};
}

// lock_pick's reach test: the lock's centre farther from the player than the
// reach. A NaN distance or reach is not farther.
bool out_of_reach(const Lock& lock, Vec3 player, float reach) {
    const Vec3 to_player = sub(lock.centre, player);
    return std::sqrt(dot(to_player, to_player)) > reach;
}

// The reach test without the root: the largest float s whose rounded root is
// no more than `reach`, so that sqrt(s) > reach exactly when s > the bound.
// For a finite reach r > 0, let m be the midpoint between r and the next float
// up. The root of a float is never exactly such a midpoint (m has 25
// significant bits, so m² has at least 25 and is no float), so a root rounds
// to r or below exactly when it lies below m, that is when s < m². m is exact
// in a double and so is m² (at most 50 bits), and the largest float below m²
// is m² rounded to a float, stepped down once when it came out above.
// Squared distances are never negative (nor -0), which settles the edges: a
// NaN reach rejects nothing (no comparison with NaN holds), a negative one
// every distance but a NaN (-inf lies below them all), ±0 every one above 0,
// +inf none, and one whose m² passes the largest float only +inf.
[[maybe_unused]] float reach_square_bound(float reach) {
    constexpr float LARGEST = std::numeric_limits<float>::max();
    constexpr float INF = std::numeric_limits<float>::infinity();
    if (std::isnan(reach) || reach == INF) return reach;
    if (reach < 0.0f) return -INF;
    if (reach == 0.0f) return 0.0f;
    if (reach >= 0x1p64f) return LARGEST;  // its square alone passes the largest float
    const float up = std::bit_cast<float>(std::bit_cast<std::uint32_t>(reach) + 1);
    const double m = (double{reach} + double{up}) / 2;
    const double square = m * m;
    if (square > double{LARGEST}) return LARGEST;
    const float near = static_cast<float>(square);
    return double{near} < square ? near : std::bit_cast<float>(std::bit_cast<std::uint32_t>(near) - 1);
}

constexpr std::size_t MAX_RUN = 64;  // locks per mask

std::uint64_t rejected_one_by_one(std::span<const Lock> locks, Vec3 origin, Vec3 direction, float r, float root_r) {
    std::uint64_t rejected = 0;
    for (std::size_t i = 0; i < locks.size(); ++i) {
        const FirstTests t = first_tests(locks[i], origin, direction, r, root_r);
        rejected |= static_cast<std::uint64_t>(t.off_ray | t.off_sphere) << i;
    }
    return rejected;
}

std::uint64_t beyond_reach_one_by_one(std::span<const Lock> locks, Vec3 player, float reach) {
    std::uint64_t beyond = 0;
    for (std::size_t i = 0; i < locks.size(); ++i)
        beyond |= static_cast<std::uint64_t>(out_of_reach(locks[i], player, reach)) << i;
    return beyond;
}

#if defined(__SSE2__)
// The same tests four locks at a time. Each lane takes the scalar test's
// single-precision operations in the scalar test's order (`dot` sums x and y
// first, `along` adds the scaled direction to the origin), and the packed
// operations round every lane exactly as their scalar forms do (no
// contraction: the build forbids it), so each lane holds the scalar test's
// value, bit for bit but for which payload a NaN carries. Only compares read
// them, and a packed compare is false for a NaN as `<` and `>` are, so a NaN
// lock falls the same way.
//
// A lock's centre and radius lie side by side, so one unaligned load takes all
// four and a transpose of four such rows gives the lanes; loads and shuffles
// move bits unchanged. A run whose length is not a multiple of four fills its
// last four with the last lock repeated; the caller drops the lanes past the end.
static_assert(std::is_standard_layout_v<Lock>);
static_assert(offsetof(Lock, radius) == offsetof(Lock, centre) + 3 * sizeof(float));

__m128 centre_and_radius(const Lock& lock) {
    return _mm_loadu_ps(
        reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(&lock) + offsetof(Lock, centre)));
}

struct FourLocks {
    __m128 cx, cy, cz, radius;
};

FourLocks transpose_four(const Lock& l0, const Lock& l1, const Lock& l2, const Lock& l3) {
    const auto row = [](const Lock& l) { return reinterpret_cast<Lanes>(centre_and_radius(l)); };
    const LaneColumns c = transpose(row(l0), row(l1), row(l2), row(l3));
    return {reinterpret_cast<__m128>(c.c0), reinterpret_cast<__m128>(c.c1), reinterpret_cast<__m128>(c.c2),
            reinterpret_cast<__m128>(c.c3)};
}

// Four k of a run: locks 4k .. 4k + 3, the last lock standing in past the end.
[[gnu::always_inline]] inline FourLocks four_of(std::span<const Lock> locks, std::size_t k) {
    if (4 * k + 4 <= locks.size())
        return transpose_four(locks[4 * k], locks[4 * k + 1], locks[4 * k + 2], locks[4 * k + 3]);
    const auto lock = [&](std::size_t i) -> const Lock& { return locks[std::min(i, locks.size() - 1)]; };
    return transpose_four(lock(4 * k), lock(4 * k + 1), lock(4 * k + 2), lock(4 * k + 3));
}

struct Lane {
    __m128 v;
};

// The fours of a run that hold a lock `only` names, by number.
struct PickedFours {
    std::array<std::uint8_t, MAX_RUN / 4> at;
    std::size_t count = 0;
};

PickedFours picked_fours(std::size_t run, std::uint64_t only) {
    PickedFours p;
    for (std::size_t k = 0; 4 * k < run; ++k)
        if (((only >> (4 * k)) & 0xFu) != 0) p.at[p.count++] = static_cast<std::uint8_t>(k);
    return p;
}

// Stage by stage over every four rather than four by four: one four's steps
// form a long chain, each step waiting on the last, and short stages over all
// the fours keep the processor's pipes fuller. Fours that hold no lock `only`
// names are not tested and come back rejected.
std::uint64_t rejected_four_at_a_time(std::span<const Lock> locks, Vec3 origin, Vec3 direction, float r, float root_r,
                                      std::uint64_t only) {
    const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y), oz = _mm_set1_ps(origin.z);
    const __m128 vx = _mm_set1_ps(direction.x), vy = _mm_set1_ps(direction.y), vz = _mm_set1_ps(direction.z);
    const PickedFours picked = picked_fours(locks.size(), only);
    const std::size_t count = picked.count;
    std::array<FourLocks, MAX_RUN / 4> fours;
    std::array<Lane, MAX_RUN / 4> d, dist2;
    for (std::size_t k = 0; k < count; ++k) fours[k] = four_of(locks, picked.at[k]);
    const __m128 rr = _mm_set1_ps(r);
    for (std::size_t k = 0; k < count; ++k) {
        const FourLocks& f = fours[k];
        const __m128 along_ray =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(f.cx, ox), vx), _mm_mul_ps(_mm_sub_ps(f.cy, oy), vy)),
                       _mm_mul_ps(_mm_sub_ps(f.cz, oz), vz));
        d[k].v = _mm_div_ps(along_ray, rr);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const FourLocks& f = fours[k];
        const __m128 offx = _mm_sub_ps(_mm_add_ps(ox, _mm_mul_ps(vx, d[k].v)), f.cx);
        const __m128 offy = _mm_sub_ps(_mm_add_ps(oy, _mm_mul_ps(vy, d[k].v)), f.cy);
        const __m128 offz = _mm_sub_ps(_mm_add_ps(oz, _mm_mul_ps(vz, d[k].v)), f.cz);
        dist2[k].v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(offx, offx), _mm_mul_ps(offy, offy)), _mm_mul_ps(offz, offz));
    }
    const __m128 root = _mm_set1_ps(root_r), length = _mm_set1_ps(PICK_RAY_LENGTH);
    std::uint64_t rejected = ~std::uint64_t{0};
    for (std::size_t k = 0; k < count; ++k) {
        const __m128 off_ray =
            _mm_or_ps(_mm_cmplt_ps(d[k].v, _mm_setzero_ps()), _mm_cmpgt_ps(_mm_mul_ps(root, d[k].v), length));
        const __m128 off_sphere = _mm_cmpgt_ps(dist2[k].v, _mm_mul_ps(fours[k].radius, fours[k].radius));
        const std::size_t shift = 4 * std::size_t{picked.at[k]};
        rejected &= ~(std::uint64_t{0xF} << shift);
        rejected |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_or_ps(off_ray, off_sphere))) << shift;
    }
    return rejected;
}

// out_of_reach four locks at a time: the squared distance in the same order
// of operations (the difference, then `dot`'s x and y first), each packed
// operation rounding as its scalar form does, compared with the reach's
// square bound in place of taking the root.
std::uint64_t beyond_reach_four_at_a_time(std::span<const Lock> locks, Vec3 player, float reach) {
    const __m128 px = _mm_set1_ps(player.x), py = _mm_set1_ps(player.y), pz = _mm_set1_ps(player.z);
    const __m128 bound = _mm_set1_ps(reach_square_bound(reach));
    std::uint64_t beyond = 0;
    for (std::size_t k = 0; 4 * k < locks.size(); ++k) {
        const FourLocks f = four_of(locks, k);
        const __m128 dx = _mm_sub_ps(f.cx, px), dy = _mm_sub_ps(f.cy, py), dz = _mm_sub_ps(f.cz, pz);
        const __m128 square = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        beyond |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(square, bound))) << (4 * k);
    }
    return beyond;
}
#endif

}  // namespace

std::uint64_t locks_on_ray(std::span<const Lock> locks, Vec3 origin, Vec3 direction, [[maybe_unused]] LockLanes lanes,
                           std::uint64_t only) {
    locks = locks.first(std::min(locks.size(), MAX_RUN));
    if (locks.empty()) return 0;
    const float r = dot(direction, direction);
    const float root_r = std::sqrt(r);
    const std::uint64_t wanted = only & (~std::uint64_t{0} >> (MAX_RUN - locks.size()));
#if defined(__SSE2__)
    if (lanes == LockLanes::Four) return ~rejected_four_at_a_time(locks, origin, direction, r, root_r, wanted) & wanted;
#endif
    return ~rejected_one_by_one(locks, origin, direction, r, root_r) & wanted;
}

std::uint64_t locks_in_reach(std::span<const Lock> locks, Vec3 player, float reach, [[maybe_unused]] LockLanes lanes) {
    locks = locks.first(std::min(locks.size(), MAX_RUN));
    if (locks.empty()) return 0;
    const std::uint64_t all = ~std::uint64_t{0} >> (MAX_RUN - locks.size());
#if defined(__SSE2__)
    if (lanes == LockLanes::Four) return ~beyond_reach_four_at_a_time(locks, player, reach) & all;
#endif
    return ~beyond_reach_one_by_one(locks, player, reach) & all;
}

LockPickResult lock_pick(Vec3 origin, Vec3 direction, Vec3 player, std::span<const Lock> locks,
                         const world::World& world, float max_distance) {
    const float r = dot(direction, direction);
    if (r < MIN_DIRECTION_SQUARED || locks.empty()) return {};
    const bool log = switch_present("GW_DECPICK_DEBUG");

    // The world ray only bounds how far a lock may stand behind the first
    // wall, and that test is the last a lock meets: most calls find no lock on
    // the ray within the player's reach, and cast nothing. The ray has no
    // effect but its answer, and the silent tests only reject, so which lock
    // is chosen does not depend on their order.
    std::optional<float> wall_limit;
    const auto limit = [&] {
        if (!wall_limit) {
            const world::RayCast cast =
                world.cast_ray(origin, along(origin, direction, PICK_RAY_LENGTH), true, false, false);
            wall_limit = cast.nearest ? PICK_RAY_LENGTH * *cast.nearest : PICK_RAY_LENGTH;
        }
        return *wall_limit;
    };

    const float root_r = std::sqrt(r);
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    const auto consider = [&](std::size_t i) {
        const Lock& lock = locks[i];
        const FirstTests t = first_tests(lock, origin, direction, r, root_r);
        if (t.off_ray | t.off_sphere) {
            if (!log) return;
            if (t.off_ray)
                fmt::print(stderr, "decpick {}: REJ ray t={}\n", i, t.d);
            else
                fmt::print(stderr, "decpick {}: REJ sphere d={}\n", i, std::sqrt(t.dist2));
            return;
        }
        if (out_of_reach(lock, player, max_distance)) return;
        if (t.d - std::max(lock.radius, MIN_LOCK_RADIUS) > limit()) return;
        if (!best || t.d < best_d) {
            best = i;
            best_d = t.d;
        }
    };
    if (log) {
        // The log writes its lines lock by lock, in list order.
        for (std::size_t i = 0; i < locks.size(); ++i) consider(i);
    } else {
        // Without the log nothing is written for a rejected lock, and the
        // tests only reject, so they may run in any order: the reach test
        // first, as it is the cheapest and ends most locks (the player stands
        // near few of a level's locks), then the first two tests for the fours
        // holding a lock in reach. Taken four at a time they cost no branch,
        // and a lock that passes them goes through `consider`, which repeats
        // them with the same bits.
        for (std::size_t i = 0; i < locks.size(); i += MAX_RUN) {
            const std::span<const Lock> run = locks.subspan(i);
            const std::uint64_t near = locks_in_reach(run, player, max_distance, LockLanes::Four);
            if (near == 0) continue;
            for (std::uint64_t on = locks_on_ray(run, origin, direction, LockLanes::Four, near); on != 0; on &= on - 1)
                consider(i + static_cast<std::size_t>(std::countr_zero(on)));
        }
    }
    if (!best) return {};
    const Lock& chosen = locks[*best];
    const bool usable = chosen.state == 0 && !chosen.unlocked && (chosen.lock_kind & ~std::uint16_t{2}) == 0;
    return {usable ? 1u : 0u, *best};
}

Vec3 into_object_frame(const Mat4& m, Vec3 p) {
    const Vec3 rel{p.x - m[3][0], p.y - m[3][1], p.z - m[3][2]};
    const Vec3 x_axis{m[0][0], m[0][1], m[0][2]};
    const Vec3 y_axis{m[1][0], m[1][1], m[1][2]};
    const Vec3 z_axis{m[2][0], m[2][1], m[2][2]};
    return {dot(x_axis, rel), dot(y_axis, rel), dot(z_axis, rel)};
}

UseRayPick use_object_ray_pick(std::span<const UseObject> objects, Vec3 origin, Vec3 direction,
                               const world::World& world) {
    UseRayPick best;
    if (objects.empty()) return best;
    const Vec3 end = along(origin, direction, PICK_RAY_LENGTH);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const UseObject& o = objects[i];
        if ((o.object_flags & PASSED_OBJECT_FLAGS) != 0 || o.has_shape != 1) continue;
        const auto model = world.model_triangles.find(o.model_id);
        if (model == world.model_triangles.end()) continue;
        if (!segment_near_point(origin, end, o.centre, o.radius)) continue;

        const std::optional<std::span<const std::uint8_t>> materials = world.materials_of(o.model_id);
        const Vec3 from = into_object_frame(o.transform, origin);
        const Vec3 d = sub(into_object_frame(o.transform, end), from);
        const std::vector<world::Triangle>& triangles = model->second;
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            if (materials && k < materials->size() && (*materials)[k] > MAX_PICKED_MATERIAL) continue;
            const world::Triangle& tri = triangles[k];
            const Vec3 e1 = sub(tri.b, tri.a);
            const Vec3 e2 = sub(tri.c, tri.a);
            if (dot(cross(e1, e2), d) >= 0.0f) continue;  // back faces and edge-on faces
            const Vec3 p = cross(d, e2);
            const float det = dot(e1, p);
            if (std::fabs(det) < MIN_DETERMINANT) continue;
            const Vec3 s = sub(from, tri.a);
            const float u = dot(s, p) / det;
            if (!(u >= 0.0f && u <= 1.0f)) continue;
            const Vec3 q = cross(s, e1);
            const float v = dot(d, q) / det;
            if (v < 0.0f || u + v > 1.0f) continue;
            const float t = dot(e2, q) / det;
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            if (!best.found || t < best.fraction) best = {true, i, t};
        }
    }
    return best;
}

std::optional<Vec3> ray_nearest_object(std::span<const SphereMarker> markers, Vec3 origin, Vec3 direction, float range,
                                       std::uint32_t world_hit, float world_distance) {
    const float r = dot(direction, direction);
    if (r < MIN_DIRECTION_SQUARED || markers.empty()) return std::nullopt;
    const float root_r = std::sqrt(r);
    std::optional<std::size_t> best;
    float best_entry = 0.0f;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const SphereMarker& m = markers[i];
        const float f = dot(sub(m.centre, origin), direction) / r;
        if (!(f >= 0.0f && f <= range)) continue;
        const Vec3 off = sub(along(origin, direction, f), m.centre);
        const float perp2 = dot(off, off);
        const float grown = m.radius + MARKER_GROWTH;
        const float grown2 = grown * grown;
        if (perp2 > grown2) continue;
        const float entry = std::max(f * root_r - std::sqrt(grown2 - perp2), 0.0f);
        if (!best || entry < best_entry) {
            best = i;
            best_entry = entry;
        }
    }
    if (!best || (world_hit == 1 && best_entry > world_distance)) return std::nullopt;
    return markers[*best].centre;
}

SegmentEnds view_ray_segment(const world::World& world, Vec3 origin, Vec3 direction) {
    const Vec3 reach = scale(direction, VIEW_RAY_LENGTH);
    const world::RayCast cast = world.cast_ray(origin, add(origin, reach), true, false, false);
    const float t = cast.nearest.value_or(1.0f);
    return {origin, add(origin, scale(reach, t))};
}

RayHitDistance ray_hit_distance(const world::World& world, std::uint64_t mode, std::uint64_t start_cell, Vec3 start,
                                Vec3 direction, float distance, bool pass_class16) {
    if (distance <= 0.0f) return {0, distance};
    const float length = std::sqrt(dot(direction, direction));
    if (length < 1e-6f) return {0, distance};
    const Vec3 end = add(start, scale(direction, distance / length));
    const world::RayCast cast = world.cast_ray_from_cell(mode, start_cell, start, end, pass_class16);
    // Nothing in the way: the whole distance is clear.
    if (!cast.nearest) return {0, distance};
    return {1, distance * *cast.nearest};
}

bool segment_meets_triangles(Vec3 start, Vec3 end, std::span<const world::Triangle> triangles) {
    return world::capsule_touches_triangles(start, end, 0.0f, triangles);
}

std::vector<std::array<float, 4>> triangle_planes(std::span<const world::Triangle> triangles) {
    std::vector<std::array<float, 4>> planes;
    planes.reserve(triangles.size());
    for (const world::Triangle& tri : triangles) planes.push_back(script::triangle_plane(tri));
    return planes;
}

std::uint8_t reload_step(GunState& gun, bool cancel, const ReloadParams& params) {
    gun.more = 0;
    if (gun.state == RELOAD_IDLE) return RELOAD_IDLE;
    if (gun.timer != 0) {
        --gun.timer;
        if (gun.timer != 0) return gun.state;
    }
    auto finish = [&] {
        gun.state = RELOAD_IDLE;
        gun.aux = 0;
        gun.timer = 0;
        gun.aux_flag = 0;
        return RELOAD_IDLE;
    };
    switch (gun.state) {
        case RELOAD_STARTING:
            gun.state = RELOAD_LOADING;
            gun.timer = std::max(params.load_time, 1u);
            return RELOAD_LOADING;
        case RELOAD_LOADING:
            if (params.one_by_one != 0) {
                const std::uint32_t before = gun.reserve;
                const std::uint32_t n = before != 0 ? 1u : 0u;
                gun.clip += n;
                gun.reserve -= n;
                if (before < 2 || cancel || gun.clip >= params.capacity) {
                    gun.state = RELOAD_FINISHING;
                    gun.timer = std::max(params.finish_time, 1u);
                    return RELOAD_FINISHING;
                }
                gun.more = 1;
                gun.timer = std::max(params.load_time, 1u);
                return RELOAD_LOADING;
            } else {
                // A clip already above capacity takes nothing (the room wraps in 32 bits otherwise).
                const std::uint32_t room = gun.clip < params.capacity ? params.capacity - gun.clip : 0u;
                const std::uint32_t n = std::min(gun.reserve, room);
                gun.clip += n;
                gun.reserve -= n;
                return finish();
            }
        case RELOAD_FINISHING: return finish();
        default: return gun.state;
    }
}

std::uint32_t blend_colour_keys(const std::array<std::uint8_t, 3>& order, std::span<const ColourKey> keys,
                                std::size_t a, std::size_t b, float t) {
    auto byte_of = [&](std::size_t key, std::uint8_t c) -> float {
        if (key >= keys.size() || c > 3) return 0.0f;
        return static_cast<float>(keys[key].colour[c]);
    };
    std::uint32_t out = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        const float va = byte_of(a, order[j]);
        const float vb = byte_of(b, order[j]);
        float v = va + (vb - va) * t;
        if (vb < va) {
            if (v < vb) v = vb;
        } else if (v > vb) {
            v = vb;
        }
        // A NaN blend (t not a number) reads as 0 rather than reaching the conversion.
        v = v > 255.0f ? 255.0f : (v >= 0.0f ? v : 0.0f);
        out |= static_cast<std::uint32_t>(v) << (8 * j);
    }
    return out;
}

bool find_u16_key(bool enabled, std::uint32_t flags, std::uint16_t key, std::span<const std::uint16_t> list) {
    if (!enabled || (flags & KEY_LIST_FLAG) == 0) return false;
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace gw::objects
