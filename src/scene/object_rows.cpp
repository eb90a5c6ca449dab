/*
 * Makes the matrix rows for what is drawn besides skinned bodies: billboards, searchlights with
 * their coronas, and the moving world objects. A frame record is built first; it caches the unit
 * camera axes, the row count of each world range, the camera a monitor shows and whether the
 * record lists are sorted. Rows can then be asked for one at a time or written in bulk, and both
 * ways must give the same matrices. Anything hidden or absent gets the parked row, so row numbers
 * never shift. Two later passes change attachment rows that are already in the palette.
 */
#include "scene/object_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/console_convert.hpp"
#include "core/float_lanes.hpp"
#include "core/host_libm.hpp"
#include "game/tick/scene_services.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

// Both keys are odd, so multiplying by them modulo 2^32 is one-to-one: different ticks give
// different time keys, and within one tick different billboards give different seeds.
constexpr std::uint32_t FLICKER_TIME_KEY = 0x9E3779B9u, FLICKER_INDEX_KEY = 0x85EBCA6Bu;
constexpr std::uint32_t FLICKER_Y_SALT = 0xC2B2AE35u, FLICKER_Z_SALT = 0x85655C6Au;
constexpr float FLICKER_DEPTH = 0.05f;
constexpr float FLICKER_UNIT = 0x1p-24f;  // the mix's 24 bits as a fraction
constexpr float AXIS_FLOOR = 1e-9f;       // keeps a zero camera axis from dividing by zero

constexpr std::uint8_t CORONA_KIND = 4;
// How many consecutive rows one lock, one prop and one camera take. The row writer and the
// single-row lookup both divide by these, so a change must fit both.
constexpr std::uint64_t ROWS_LOCK = 2, ROWS_PROP = 8, ROWS_CAMERA = 3;
constexpr std::uint16_t CAMERA_OFF_STATE = 3;
// Either of the two bits, 0x8000 or 0x0010, is enough to hide a bound object.
constexpr std::uint32_t BOUND_HIDING_FLAGS = 0x8010;
constexpr float YAW_MATCH = 1e-4f;  // how far an attachment row may drift from its script object

constexpr std::uint32_t FIRST_FAR_LEVEL = 0x7000002;
constexpr std::array<float, 12> LEVEL_FAR_VALUES{998751.2f, 419423.2f, 937976.8f,  1911852.0f, 805922.4f,  419423.2f,
                                                 1319134.2f, 419423.2f, 419423.2f, 419423.2f, 2047583.2f, 1970783.2f};
constexpr float DEFAULT_FAR_VALUE = 419423.2f;
constexpr double WRAP_SCALE = 16777216.0;
constexpr double WRAP_DEPTH_RANGE = 281474840815207.22;
constexpr float WRAP_SHORTEST = 0.1f;
// Script ids of the attachments that may receive the wrap mark.
constexpr std::array<std::uint32_t, 2> WRAPPED_MODELS{0x6000044, 0x6000045};
constexpr float WRAP_PARKED_ROW_HEIGHT = -9000.0f;  // rows at or below it hold the parked point

float rows_length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 rows_scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// A zero vector stays zero, because its length is raised to the floor before the division.
Vec3 rows_unit(Vec3 v) {
    const float l = std::max(rows_length(v), AXIS_FLOOR);
    return {v.x / l, v.y / l, v.z / l};
}
Vec3 rows_cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
std::array<float, 4> rows_column(Vec3 v, float w) { return {v.x, v.y, v.z, w}; }
// The value is compared at full width, so an index above 65535 matches nothing instead of being
// cut down to 16 bits.
bool rows_lists(std::span<const std::uint16_t> list, std::uint64_t value) {
    return std::ranges::find(list, value) != list.end();
}

// A searchlight as its rows read it: the second row is the searchlight's
// entry in list A, the corona row its entry in list B, and the kind is the
// searchlight's own role (4: a glare, drawn as a corona).
struct SearchlightRows {
    Mat4 matrix{};
    Vec3 position;
    float corona_size = 0.0f;
    std::uint8_t on = 0;
    std::uint8_t second_row = 0;
    std::uint8_t corona_row = 0;
    std::uint8_t kind = 0;
};
// The scene must have a simulation here; that is tested by the callers. An index past the lights
// gives nothing, which matters for the owner lists, whose entries are not checked elsewhere.
std::optional<SearchlightRows> searchlight_rows(const Scene& scene, std::uint64_t s) {
    const auto& lights = scene.sim->drones.searchlights.lights;
    if (s >= lights.size()) return std::nullopt;
    const objects::Searchlight& light = lights[s];
    return SearchlightRows{light.transform,
                           light.position,
                           light.glare_size,
                           static_cast<std::uint8_t>(light.switched_off ? 0 : 1),
                           static_cast<std::uint8_t>(rows_lists(scene.companion_owners, s) ? 1 : 0),
                           static_cast<std::uint8_t>(rows_lists(scene.type4_owners, s) ? 1 : 0),
                           light.role};
}

// The yaw offset is zero, so the aim yaw turns base and parts together. Only the low byte of the
// state is kept: 0x0104 reads as 4.
TurningProp turning_prop(const ai::Turret& turret) {
    return {turret.pos, turret.aim_yaw, 0.0f, turret.aim_pitch, static_cast<std::uint8_t>(turret.state & 0xFF)};
}
// The heading is the x and z of the third axis of the body's own matrix, which leaves its tilt
// out.
SecurityCamera security_camera(const objects::PathRotator& r) {
    return {r.transform, r.transform[2][0], r.transform[2][2], r.position, r.beam_mode, r.beam_length,
            static_cast<std::uint16_t>(r.state)};
}

// The nine rotation values are taken three at a time, so elements 3 to 5 become the second axis.
Mat4 rigid_matrix(const world::RigidBody& body) {
    Mat4 m{};
    for (std::size_t c = 0; c < 3; ++c) m[c] = {body.rotation[3 * c], body.rotation[3 * c + 1], body.rotation[3 * c + 2], 0.0f};
    m[3] = rows_column(body.position, 1.0f);
    return m;
}

// Copying the bytes asks for no alignment of the matrix, which a direct store through a vector
// pointer would.
void put_column(std::array<float, 4>& column, Lanes v) { std::memcpy(column.data(), &v, sizeof v); }

// A security camera's head: turned toward its heading (made unit when it is
// not zero; both parts divided by the one length) at `head`. A column a store.
void write_camera_head(Mat4& m, float heading_x, float heading_z, Vec3 head) {
    // A heading of (3, 4) has length 5 and becomes x = 0.6, z = 0.8, giving a first axis of (0.8,
    // 0, -0.6) and a third of (0.6, 0, 0.8).
    Lanes xz{heading_x, heading_z, 0.0f, 0.0f};
    if (const float l = std::sqrt(heading_x * heading_x + heading_z * heading_z); l != 0.0f) xz = xz / splat(l);
    const float x = xz[0], z = xz[1];
    put_column(m[0], Lanes{z, 0.0f, -x, 0.0f});
    put_column(m[1], Lanes{0.0f, 1.0f, 0.0f, 0.0f});
    put_column(m[2], Lanes{x, 0.0f, z, 0.0f});
    put_column(m[3], Lanes{head.x, head.y, head.z, 1.0f});
}

// Rows per object of each world range, in range order.
constexpr std::array<std::uint64_t, 10> RANGE_OBJECT_ROWS{1, 1, 1, ROWS_LOCK, ROWS_PROP, ROWS_CAMERA, 1, 1, 1, 1};

// The last line leaves at most 24 bits, since the first term is below 2^24 and the second below
// 2^8. A float holds 24 bits exactly, so the conversion in the scale does not round.
[[gnu::always_inline]] inline std::uint32_t mix_bits(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return (x >> 8) ^ (x >> 24);
}
[[gnu::always_inline]] inline float flicker_scale(std::uint32_t seed) {
    // A mix of 2^23, half the range, gives 1 + 0.05 / 2 = 1.025.
    return 1.0f + static_cast<float>(mix_bits(seed)) * FLICKER_DEPTH * FLICKER_UNIT;
}
// Expects the time already multiplied by its key. The result depends on nothing but the tick and
// the index, so asking again within a tick gives the same three scales. The salts make the axes
// flicker apart from each other.
[[gnu::always_inline]] inline std::array<float, 3> scales_at(std::uint32_t flicker_time, std::uint64_t billboard) {
    const std::uint32_t h = flicker_time ^ static_cast<std::uint32_t>(billboard) * FLICKER_INDEX_KEY;
    return {flicker_scale(h), flicker_scale(h ^ FLICKER_Y_SALT), flicker_scale(h ^ FLICKER_Z_SALT)};
}

template <class List, class Proj>
bool keys_ascend(const List& list, Proj proj) {
    // Searches for a neighbouring pair where the left key is not below the right one. Keys 3, 5, 5
    // therefore fail because of the duplicate, while an empty list or a single record passes.
    return std::ranges::adjacent_find(list, std::ranges::greater_equal{}, proj) == list.end();
}
// The first record of `list` whose key is `key`; `ascending` says the keys
// strictly ascend, where the one match a binary search finds is that record.
template <class List, class Key, class Proj>
auto first_keyed(const List& list, bool ascending, const Key& key, Proj proj) {
    // Without strict order a binary search could miss the key or land on a later duplicate, so the
    // list is walked from the front.
    if (!ascending) return std::ranges::find(list, key, proj);
    const auto it = std::ranges::lower_bound(list, key, std::ranges::less{}, proj);
    return it != list.end() && std::invoke(proj, *it) == key ? it : list.end();
}

// `first_keyed` for a run of keys that mostly ascend, as a range writer asks:
// over ascending records the search resumes where the last one ended, so
// consecutive keys cost a step each; a key below the last one starts again
// from the front. Finds the same record as `first_keyed`.
template <class Record, class Proj>
class KeyedCursor {
public:
    // The list is held as its own span: the rows written could otherwise
    // alias the vector, whose ends would be read again per row.
    KeyedCursor(std::span<const Record> list, bool ascending, Proj proj)
        : list_(list), ascending_(ascending), proj_(proj), at_(list.begin()) {}
    // With keys 2, 5, 9: asking for 2 returns it and leaves the cursor at 5; asking for 3 finds
    // nothing and stays there; asking for 5 returns it and moves on to 9. Asking for 4 after that
    // sees that 5 is not below 4 and starts from the front. The pointer returned leads into the
    // list.
    template <class Key>
    const auto* find(const Key& key) {
        const auto end = list_.end();
        if (!ascending_) {
            const auto it = std::ranges::find(list_, key, proj_);
            return it == end ? nullptr : &*it;
        }
        // The keys strictly ascend, so a record with the key is the only one:
        // the record after the last match is tried first, as consecutive keys
        // ask for it; else the search starts where every record before it is
        // known to be below the key.
        if (at_ != end && std::invoke(proj_, *at_) == key) return &*at_++;
        // The record before the cursor tells whether the key may lie behind it. Without this
        // restart a smaller key would be reported missing.
        if (at_ != list_.begin() && !(std::invoke(proj_, *std::prev(at_)) < key)) at_ = list_.begin();
        if (at_ != end && std::invoke(proj_, *at_) < key) {
            // One step forward is tried before the binary search, which pays off when the keys
            // asked for skip a single record.
            ++at_;
            if (at_ != end && std::invoke(proj_, *at_) < key)
                at_ = std::ranges::lower_bound(at_, end, key, std::ranges::less{}, proj_);
        }
        return at_ != end && std::invoke(proj_, *at_) == key ? &*at_++ : nullptr;
    }

private:
    // A view only: the list must stay alive and unchanged in size while the cursor is in use.
    std::span<const Record> list_;
    bool ascending_;
    Proj proj_;
    // Points just past the last match, or at the place where the last search gave up.
    typename std::span<const Record>::iterator at_;
};

// Calls `f` with `range` as a compile-time constant, so a row builder
// instantiated for it keeps only its own range's case.
template <class F>
decltype(auto) with_range(WorldRange range, F&& f) {
    using enum WorldRange;
    switch (range) {
        case Doors: return f(std::integral_constant<WorldRange, Doors>{});
        case PathMovers: return f(std::integral_constant<WorldRange, PathMovers>{});
        case Breakables: return f(std::integral_constant<WorldRange, Breakables>{});
        case Locks: return f(std::integral_constant<WorldRange, Locks>{});
        case Props: return f(std::integral_constant<WorldRange, Props>{});
        case Cameras: return f(std::integral_constant<WorldRange, Cameras>{});
        case Bound: return f(std::integral_constant<WorldRange, Bound>{});
        case Placed: return f(std::integral_constant<WorldRange, Placed>{});
        case Rigid: return f(std::integral_constant<WorldRange, Rigid>{});
        case Lifted: return f(std::integral_constant<WorldRange, Lifted>{});
    }
    // Reaching this is undefined behaviour, so `range` must be one of the ten named values.
    std::unreachable();
}

// `k` has to lie below the object count of its range, because most of the cases index their list
// directly; the slot lookup guarantees it. The row starts out parked, so a case that breaks early
// leaves its object hidden.
template <WorldRange RANGE>
[[gnu::always_inline]] inline WorldObjectRow world_row_in(const ObjectRowFrame& frame, std::uint64_t k,
                                                          std::uint64_t part) {
    const Scene& scene = *frame.scene;
    const sim::Sim& sim = *scene.sim;
    const auto& d = sim.drones;
    WorldObjectRow out{PARKED_ROW, std::nullopt};
    switch (RANGE) {
        case WorldRange::Doors: {
            const objects::Door& door = d.doors.doors[k];
            out.row = door.transform;
            // The key travels with the row so that the caller can still hide the door during a
            // cut-scene.
            out.door_key = door.placement;
            break;
        }
        case WorldRange::PathMovers: out.row = d.path_movers.movers[k].transform; break;
        case WorldRange::Breakables: {
            const objects::Breakable& b = d.breakables.items[k];
            if (b.broken == 0 && b.entity_flagged != 1) out.row = b.transform;
            break;
        }
        case WorldRange::Locks: {
            // A lock shows its closed model on its first row and its open
            // one on the second; its state byte selects between them.
            const auto& locks = d.locks.locks;
            // State 0 shows the first row, state 1 the second, and any other state neither. The
            // range is counted from the transforms, so a transform without a lock must be caught
            // here.
            if (k < locks.size() && part == locks[k].state) out.row = scene.transforms_2e[k];
            break;
        }
        case WorldRange::Props: {
            if (k >= d.turrets.size()) break;
            const TurningProp prop = turning_prop(d.turrets[k]);
            // Part 0 is the base, which turns but does not pitch. Parts 1 to 7 stand for shown
            // numbers 0 to 6, so state 2 poses part 3.
            if (part == 0) {
                out.row = yaw_matrix(prop.base_yaw + prop.yaw_offset, prop.position);
            } else if (const std::optional<std::uint8_t> shown = prop_shown_part(prop.state); shown && *shown == part - 1) {
                out.row = prop_yaw_pitch(prop);
            }
            break;
        }
        case WorldRange::Cameras: {
            // All three rows of the camera being watched are parked, so its own body does not
            // stand in the picture. With no active monitor the optional is empty and equals no
            // index.
            if (frame.monitor_camera == k) break;
            const SecurityCamera camera = security_camera(d.path_rotators.rotators[k]);
            if (part == 0) {
                out.row = camera.matrix;
            } else if (part == 1) {
                out.row = camera_head(camera);
            } else if (camera.beam != 0 && camera.state != CAMERA_OFF_STATE) {
                out.row = camera.matrix;
                // The beam model is stretched along its third axis alone; the body matrix supplies
                // position and direction.
                for (std::size_t e = 0; e < 3; ++e) out.row[2][e] *= camera.beam_length;
            }
            break;
        }
        case WorldRange::Bound: {
            const auto& marked = d.mechanisms.marked;
            const auto record = first_keyed(marked, frame.marked_ascending, k, &objects::MarkedObject::index);
            // An object without a record is hidden too: a record must exist, be unlatched and
            // carry neither hiding bit.
            if (record == marked.end() || record->latch || (record->flags & BOUND_HIDING_FLAGS) != 0) break;
            out.row = scene.transforms_3b[k];
            break;
        }
        case WorldRange::Placed: {
            // The spinners are the placed models' simulation records; they
            // keep no offset of their own, so the entry stays where it was placed.
            if (k >= d.mechanisms.spinners.size()) break;
            const Pose71& pose = scene.poses_71[k];
            out.row = rotation_from_angles(pose.angles, pose.position);
            break;
        }
        case WorldRange::Rigid: {
            const auto& bodies = d.rigid_bodies.bodies;
            // The row index leads to a placement number, and that to the body. With no body
            // simulated for the placement the row stays parked.
            const auto body =
                first_keyed(bodies, frame.bodies_ascending, scene.placements_d8[k], &world::RigidBody::placement_index);
            if (body != bodies.end()) out.row = rigid_matrix(*body);
            break;
        }
        case WorldRange::Lifted: {
            const auto& [key, matrix] = scene.records_fe[k];
            out.row = matrix;
            const auto& lifts = d.triangle_objects.objects;
            const auto lift = first_keyed(lifts, frame.lifts_ascending, key, &objects::TriangleObject::placement);
            // Here a missing record means the opposite of the ranges above: the entry keeps its
            // stored matrix and stays visible.
            if (lift == lifts.end()) break;
            if (lift->flag != 0)
                out.row = PARKED_ROW;
            else
                out.row[3][1] = lift->height;
            // Only the height follows the simulation; rotation and the other two coordinates stay
            // as stored.
            break;
        }
    }
    return out;
}

WorldObjectRow world_row_in_range(const ObjectRowFrame& frame, WorldRange range, std::uint64_t k, std::uint64_t part) {
    return with_range(range, [&](auto r) { return world_row_in<decltype(r)::value>(frame, k, part); });
}

}  // namespace

std::uint32_t flicker_mix(std::uint32_t x) { return mix_bits(x); }

std::array<float, 3> billboard_scales(std::uint64_t billboard, bool flicker, float time) {
    if (!flicker) return {1.0f, 1.0f, 1.0f};
    // The time key must be formed just as in the frame record, or this function and the row
    // writers would disagree on the same billboard.
    return scales_at(saturate_u32(time) * FLICKER_TIME_KEY, billboard);
}

// The record keeps pointers to `scene` and `view`, so both must outlive it. Counts, sort flags and
// the watched camera are taken once, which means a new record is needed after the simulation
// changes.
ObjectRowFrame object_row_frame(const Scene& scene, float time, const ViewRecord& view) {
    ObjectRowFrame frame;
    frame.scene = &scene;
    frame.view = &view;
    frame.flicker_time = saturate_u32(time) * FLICKER_TIME_KEY;
    frame.right = rows_unit(view.camera_right);
    frame.up = rows_unit(view.camera_up);
    frame.normal = rows_unit(rows_cross(frame.right, frame.up));
    // The camera axes are already set at this point, so billboards still get their rows in a scene
    // without a simulation.
    if (!scene.sim) return frame;
    const auto& d = scene.sim->drones;
    // The order has to be that of the world ranges and of the table of rows per object, since all
    // three are indexed by the same number.
    const std::array<std::uint64_t, 10> counts{d.doors.doors.size(),
                                               d.path_movers.movers.size(),
                                               d.breakables.items.size(),
                                               scene.transforms_2e.size(),
                                               scene.count_34,
                                               d.path_rotators.rotators.size(),
                                               scene.transforms_3b.size(),
                                               scene.poses_71.size(),
                                               scene.placements_d8.size(),
                                               scene.records_fe.size()};
    // Turns objects into rows: 5 locks take 10 rows, 5 cameras 15.
    for (std::size_t r = 0; r < counts.size(); ++r) frame.range_rows[r] = counts[r] * RANGE_OBJECT_ROWS[r];
    frame.monitor_camera = active_monitor_camera(*scene.sim);
    // These tests walk each list once per frame, which lets the many row lookups that follow use a
    // binary search.
    frame.marked_ascending = keys_ascend(d.mechanisms.marked, &objects::MarkedObject::index);
    frame.bodies_ascending = keys_ascend(d.rigid_bodies.bodies, &world::RigidBody::placement_index);
    frame.lifts_ascending = keys_ascend(d.triangle_objects.objects, &objects::TriangleObject::placement);
    return frame;
}

std::optional<Mat4> billboard_matrix(const ObjectRowFrame& frame, std::uint64_t billboard) {
    const Scene& scene = *frame.scene;
    if (billboard >= scene.fc_positions.size()) return std::nullopt;
    // The flag list may be shorter than the positions; a billboard beyond it does not flicker.
    const bool flicker = billboard < scene.fc_flags.size() && scene.fc_flags[billboard] == 1;
    const auto [sx, sy, sz] = flicker ? scales_at(frame.flicker_time, billboard) : std::array{1.0f, 1.0f, 1.0f};
    Mat4 m{};
    m[0] = rows_column(rows_scaled(frame.right, sx), 0.0f);
    m[1] = rows_column(rows_scaled(frame.up, sy), 0.0f);
    m[2] = rows_column(rows_scaled(frame.normal, sz), 0.0f);
    m[3] = rows_column(scene.fc_positions[billboard], 1.0f);
    return m;
}

// The rows fall into three stretches. With 10 rows, 8 positions and 5 flags, rows 0 to 4 look at
// their flag, 5 to 7 take the plain axes, and 8 and 9 are parked.
void write_billboard_rows(const ObjectRowFrame& frame, std::span<Mat4> out) {
    const Scene& scene = *frame.scene;
    const std::size_t shown = std::min(out.size(), scene.fc_positions.size());
    const std::size_t flagged = std::min(shown, scene.fc_flags.size());
    // The lists are read through their own pointers: the rows written could
    // otherwise alias the scene's vectors, which would be read again per row.
    const Vec3* const positions = scene.fc_positions.data();
    const std::uint8_t* const flags = scene.fc_flags.data();
    Mat4* const rows = out.data();
    const std::uint32_t flicker_time = frame.flicker_time;
    const Vec3 r = frame.right, u = frame.up, n = frame.normal;
    const Lanes right{r.x, r.y, r.z, 0.0f}, up{u.x, u.y, u.z, 0.0f}, normal{n.x, n.y, n.z, 0.0f};
    // Each row is written in place, a column a store; a row without its
    // flicker flag takes the unit axes as they are, which is what scaling
    // them by exactly 1 gives. The scales lie in [1, 1.05), so the fourth
    // lanes' products stay +0 as the scalar rows write them.
    const auto place = [&](std::size_t j) {
        const Vec3& p = positions[j];
        put_column(rows[j][3], Lanes{p.x, p.y, p.z, 1.0f});
    };
    for (std::size_t j = 0; j < flagged; ++j) {
        Mat4& m = rows[j];
        if (flags[j] == 1) {
            const auto [sx, sy, sz] = scales_at(flicker_time, j);
            put_column(m[0], right * splat(sx));
            put_column(m[1], up * splat(sy));
            put_column(m[2], normal * splat(sz));
        } else {
            put_column(m[0], right);
            put_column(m[1], up);
            put_column(m[2], normal);
        }
        place(j);
    }
    for (std::size_t j = flagged; j < shown; ++j) {
        put_column(rows[j][0], right);
        put_column(rows[j][1], up);
        put_column(rows[j][2], normal);
        place(j);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(shown), out.end(), PARKED_ROW);
}

std::optional<Mat4> billboard_matrix(const Scene& scene, std::uint64_t billboard, float time, const ViewRecord& view) {
    // Builds the whole frame record for a single matrix. For more than a few billboards, make the
    // record once and use the other overload.
    return billboard_matrix(object_row_frame(scene, time, view), billboard);
}

Mat4 camera_quad(float size, Vec3 p, const ViewRecord& view) {
    Mat4 m{};
    // The view's axes are used as given, not made unit as for billboards, so their length adds to
    // `size`. The third axis is fixed and does not face the camera.
    m[0] = rows_column(rows_scaled(view.camera_right, size), 0.0f);
    m[1] = rows_column(rows_scaled(view.camera_up, size), 0.0f);
    m[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    m[3] = rows_column(p, 1.0f);
    return m;
}

Mat4 level_object_row(const Scene& scene, std::uint64_t object, const ViewRecord& view) {
    // The time can be 0 because these rows do not flicker.
    return level_object_row(object_row_frame(scene, 0.0f, view), object);
}

// The index runs through three stretches: the searchlights, then list A, then list B. With 5
// lights, 2 entries in A and 3 in B, object 6 is entry 1 of A, object 8 is entry 1 of B, and
// object 10 is past the end and parked.
Mat4 level_object_row(const ObjectRowFrame& frame, std::uint64_t object) {
    const Scene& scene = *frame.scene;
    const ViewRecord& view = *frame.view;
    if (!scene.sim) return PARKED_ROW;
    const std::uint64_t n = scene.sim->drones.searchlights.lights.size();
    const std::span<const std::uint16_t> list_a = scene.companion_owners;
    const std::span<const std::uint16_t> list_b = scene.type4_owners;
    if (object < n) {
        const SearchlightRows s = *searchlight_rows(scene, object);
        // A searchlight named in list A is drawn by its row in that stretch, so its own row is
        // parked to keep it from being drawn twice.
        if (s.on == 0 || (s.second_row != 0 && rows_lists(list_a, object))) return PARKED_ROW;
        if (s.kind != CORONA_KIND) return s.matrix;
        // A corona listed in B is drawn there instead. A listed searchlight of another role has
        // already returned its matrix, so it shows both that and a quad in B's stretch.
        if (s.corona_row != 0 && rows_lists(list_b, object)) return PARKED_ROW;
        return camera_quad(s.corona_size, s.position, view);
    }
    // The subtraction cannot wrap, as smaller indices returned above.
    if (object - n < list_a.size()) {
        const std::optional<SearchlightRows> s = searchlight_rows(scene, list_a[object - n]);
        // An owner number past the lights gives no record and so a parked row.
        return s && s->on == 1 && s->second_row != 0 ? s->matrix : PARKED_ROW;
    }
    const std::uint64_t k = object - n - list_a.size();
    if (k >= list_b.size()) return PARKED_ROW;
    const std::optional<SearchlightRows> s = searchlight_rows(scene, list_b[k]);
    return s && s->on == 1 && s->corona_row != 0 ? camera_quad(s->corona_size, s->position, view) : PARKED_ROW;
}

// Yaw 0 gives no rotation; a quarter turn swings the third axis from +z to +x.
Mat4 yaw_matrix(float yaw, Vec3 p) {
    const float s = host_sinf(yaw), c = host_cosf(yaw);
    return {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
}

// The pitch is applied before the yaw. At pitch 0 the rotation equals that of the plain yaw
// matrix, and a small positive pitch tips the third axis downward.
Mat4 prop_yaw_pitch(const TurningProp& prop) {
    const float y = prop.base_yaw + prop.yaw_offset;
    const float sy = host_sinf(y), cy = host_cosf(y);
    const float sq = host_sinf(prop.pitch), cq = host_cosf(prop.pitch);
    const Vec3 p = prop.position;
    return {{{cy, 0.0f, -sy, 0.0f}, {sy * sq, cq, cy * sq, 0.0f}, {sy * cq, -sq, cy * cq, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
}

Mat4 camera_head(const SecurityCamera& camera) {
    Mat4 m;
    write_camera_head(m, camera.heading_x, camera.heading_z, camera.head);
    return m;
}

// States 0 and 4 share part 0, 1 to 3 keep their own number, 5 and 6 give 4, 7 to 10 give 5, and
// 11 gives 6; higher states show none. State 4 must be tested first, or the range up to 6 would
// claim it.
std::optional<std::uint8_t> prop_shown_part(std::uint8_t state) {
    if (state == 0 || state == 4) return 0;
    if (state <= 3) return state;
    if (state <= 6) return 4;
    if (state <= 10) return 5;
    if (state == 11) return 6;
    return std::nullopt;
}

std::optional<std::uint64_t> active_monitor_camera(const sim::Sim& sim) {
    const std::optional<objects::MonitorView> view = sim.drones.monitors.active();
    // A view naming a camera the level does not have counts as no view, so the index returned can
    // be used directly.
    if (!view || view->camera >= sim.drones.path_rotators.rotators.size()) return std::nullopt;
    return view->camera;
}

// Takes off each range's rows until the index falls inside one. With 2 doors, no movers, 1
// breakable and 3 locks, object 6 drops to 4, stays 4, then drops to 3, which in the locks is
// object 1, part 1. An empty range is passed over by itself.
std::optional<WorldObjectSlot> world_object_slot(const ObjectRowFrame& frame, std::uint64_t object) {
    std::uint64_t j = object;
    for (std::size_t r = 0; r < frame.range_rows.size(); ++r) {
        const std::uint64_t rows = frame.range_rows[r];
        if (j >= rows) {
            j -= rows;
            continue;
        }
        const std::uint64_t per_object = RANGE_OBJECT_ROWS[r];
        return WorldObjectSlot{static_cast<WorldRange>(r), j / per_object, j % per_object};
    }
    return std::nullopt;
}

std::optional<WorldObjectSlot> world_object_slot(const Scene& scene, std::uint64_t object) {
    // The temporary view lives until the end of this full expression, which is long enough for the
    // record that points to it.
    return world_object_slot(object_row_frame(scene, 0.0f, ViewRecord{}), object);
}

WorldObjectRow world_object_row(const ObjectRowFrame& frame, std::uint64_t object) {
    const std::optional<WorldObjectSlot> slot = world_object_slot(frame, object);
    if (!slot) return {PARKED_ROW, std::nullopt};
    return world_row_in_range(frame, slot->range, slot->object, slot->part);
}

WorldObjectRow world_object_row(const Scene& scene, std::uint64_t object) {
    return world_object_row(object_row_frame(scene, 0.0f, ViewRecord{}), object);
}

Mat4 shown_world_object(const WorldObjectRow& object, bool cutscene, const std::set<std::uint64_t>& marked_doors) {
    // All three conditions are needed: outside a cut-scene the marked doors are drawn as usual,
    // and other objects carry no key.
    const bool door_hidden = cutscene && object.door_key && marked_doors.contains(*object.door_key);
    return door_hidden ? PARKED_ROW : object.row;
}

// Gives the same matrices as the single-row functions, but with one pass per range. The rules for
// hiding and posing are written out in both places, so change them together.
void write_world_object_rows(const ObjectRowFrame& frame, std::span<Mat4> out, bool cutscene,
                             const std::set<std::uint64_t>& marked_doors) {
    // Every list is read through a span of its own, made once: the rows
    // written could otherwise alias the simulation's vectors, whose ends
    // would be read again per row.
    Mat4* const rows_at = out.data();
    std::size_t row = 0;
    // The rows of range `r` that fit in `out`, taken from the front.
    const auto take = [&](WorldRange r) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size() - row, frame.range_rows[static_cast<std::size_t>(r)]));
        const std::span<Mat4> rows(rows_at + row, n);
        row += n;
        return rows;
    };
    const Scene& scene = *frame.scene;
    if (scene.sim) {
        const auto& d = scene.sim->drones;
        {
            const std::span<Mat4> rows = take(WorldRange::Doors);
            const std::span<const objects::Door> doors = d.doors.doors;
            // Decided once outside the loop, so the usual case does not search the set for every
            // door.
            if (cutscene && !marked_doors.empty()) {
                for (std::size_t j = 0; j < rows.size(); ++j)
                    rows[j] = marked_doors.contains(doors[j].placement) ? PARKED_ROW : doors[j].transform;
            } else {
                for (std::size_t j = 0; j < rows.size(); ++j) rows[j] = doors[j].transform;
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::PathMovers);
            const std::span<const objects::PathObject> movers = d.path_movers.movers;
            for (std::size_t j = 0; j < rows.size(); ++j) rows[j] = movers[j].transform;
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Breakables);
            const std::span<const objects::Breakable> items = d.breakables.items;
            // A branch rather than a chosen source: the matrix is read while
            // the flags that choose it are still on their way.
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const objects::Breakable& b = items[j];
                if (b.broken == 0 && b.entity_flagged != 1) [[likely]]
                    rows[j] = b.transform;
                else
                    rows[j] = PARKED_ROW;
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Locks);
            const auto locks = std::span(d.locks.locks);
            const std::span<const Mat4> transforms = scene.transforms_2e;
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const std::size_t k = j / ROWS_LOCK;
                // Rows come in pairs: row 5 belongs to lock 2 and is filled when that lock's state
                // is 1.
                rows[j] = k < locks.size() && j % ROWS_LOCK == locks[k].state ? transforms[k] : PARKED_ROW;
            }
        }
        {
            // A prop's rows: its turning base, then its parts with only the
            // shown one posed.
            const std::span<Mat4> rows = take(WorldRange::Props);
            const auto turrets = std::span(d.turrets);
            // Parking everything first covers the parts that are not shown and the props that have
            // no turret.
            std::fill(rows.begin(), rows.end(), PARKED_ROW);
            for (std::size_t k = 0; k < turrets.size() && k * ROWS_PROP < rows.size(); ++k) {
                const TurningProp prop = turning_prop(turrets[k]);
                const std::size_t base = k * ROWS_PROP;
                rows[base] = yaw_matrix(prop.base_yaw + prop.yaw_offset, prop.position);
                const std::optional<std::uint8_t> shown = prop_shown_part(prop.state);
                // The span may end in the middle of a prop, so the shown part's row is checked
                // against it. State 7 shows part 5, six rows after the base.
                if (shown && base + 1 + *shown < rows.size() && *shown + 1u < ROWS_PROP)
                    rows[base + 1 + *shown] = prop_yaw_pitch(prop);
            }
        }
        {
            // A camera's rows: its body, its head, its beam.
            const std::span<Mat4> rows = take(WorldRange::Cameras);
            const std::span<const objects::PathRotator> rotators = d.path_rotators.rotators;
            // Without a watched camera this becomes one past the last index, which no `k` reaches.
            const std::size_t monitor = frame.monitor_camera.value_or(rotators.size());
            for (std::size_t j = 0; j < rows.size(); j += ROWS_CAMERA) {
                // Less than three only for the last camera, when the span was cut. That is why the
                // breaks below may leave the loop altogether.
                const std::size_t k = j / ROWS_CAMERA, parts = std::min<std::size_t>(ROWS_CAMERA, rows.size() - j);
                const objects::PathRotator& r = rotators[k];
                if (k == monitor) {
                    std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(j), parts, PARKED_ROW);
                    continue;
                }
                rows[j] = r.transform;
                if (parts < 2) break;
                write_camera_head(rows[j + 1], r.transform[2][0], r.transform[2][2], r.position);
                if (parts < 3) break;
                Mat4& beam = rows[j + 2];
                if (r.beam_mode != 0 && static_cast<std::uint16_t>(r.state) != CAMERA_OFF_STATE) {
                    beam = r.transform;
                    // The third column's first three lanes scaled; its fourth kept.
                    Lanes axis;
                    std::memcpy(&axis, beam[2].data(), sizeof axis);
                    // Indices 0 to 2 pick the scaled lanes; 7 picks the fourth lane of the
                    // unscaled vector, so the length does not touch it.
                    put_column(beam[2], __builtin_shufflevector(axis * splat(r.beam_length), axis, 0, 1, 2, 7));
                } else {
                    beam = PARKED_ROW;
                }
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Bound);
            const std::span<const Mat4> transforms = scene.transforms_3b;
            // Asked with rising indices, the cursor walks the sorted records once alongside the
            // rows.
            KeyedCursor marked(std::span(d.mechanisms.marked), frame.marked_ascending, &objects::MarkedObject::index);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const objects::MarkedObject* record = marked.find(k);
                const bool shown = record != nullptr && !record->latch && (record->flags & BOUND_HIDING_FLAGS) == 0;
                rows[k] = shown ? transforms[k] : PARKED_ROW;
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Placed);
            const std::span<const Pose71> poses = scene.poses_71;
            const std::size_t spinners = d.mechanisms.spinners.size();
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const Pose71& pose = poses[k];
                rows[k] = k < spinners ? rotation_from_angles(pose.angles, pose.position) : PARKED_ROW;
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Rigid);
            const std::span<const std::uint16_t> placements = scene.placements_d8;
            KeyedCursor bodies(std::span(d.rigid_bodies.bodies), frame.bodies_ascending, &world::RigidBody::placement_index);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                // Placement numbers need not rise from row to row; the cursor goes back to the
                // front when one falls.
                const world::RigidBody* body = bodies.find(placements[k]);
                rows[k] = body != nullptr ? rigid_matrix(*body) : PARKED_ROW;
            }
        }
        {
            const std::span<Mat4> rows = take(WorldRange::Lifted);
            const auto records = std::span(scene.records_fe);
            KeyedCursor lifts(std::span(d.triangle_objects.objects), frame.lifts_ascending, &objects::TriangleObject::placement);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const auto& [key, matrix] = records[k];
                const objects::TriangleObject* lift = lifts.find(key);
                Mat4& m = rows[k];
                // A record with its flag set hides the object; no record at all leaves the stored
                // matrix as it is.
                if (lift != nullptr && lift->flag != 0) {
                    m = PARKED_ROW;
                } else {
                    m = matrix;
                    if (lift != nullptr) m[3][1] = lift->height;
                }
            }
        }
    }
    // Covers the rows after the last range, or all of `out` when there is no simulation.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(row), out.end(), PARKED_ROW);
}

std::vector<ItemYaw> item_yaw_sources(const sim::Sim&) {
    // The level's item records keep no script object of their own yet, so
    // no item turns an attachment.
    return {};
}

// Turns attachment rows already in the palette, so it must run after they are written. It must
// also come before the wrap marks: a marked row differs from its object's matrix in the last lane
// and would no longer match.
void apply_item_yaw_from(const Scene& scene, std::span<const ItemYaw> items, std::uint32_t attach_row_base,
                         std::span<Mat4> pal) {
    if (!scene.sim) return;
    const auto& entities = scene.sim->drones.script_scene.entities;
    for (const ItemYaw& item : items) {
        if (item.taken != 0 || item.state != 1 || item.script_object == 0) continue;
        // The object number counts from 1, with 0 meaning none, which the test above has ruled
        // out.
        const std::uint64_t s = item.script_object - 1u;
        if (s >= entities.size()) continue;
        const script::ActorEntity* object = entities[s].get<script::ActorEntity>();
        if (object == nullptr) continue;
        const Mat4& m = object->matrix;
        const float c = host_cosf(item.yaw), sn = host_sinf(item.yaw);
        for (std::size_t a = 0; a < scene.instances.size(); ++a) {
            const SceneInstance& at = scene.instances[a];
            if (at.script_bound == 0 || at.script_id != object->script_id || at.stream != object->stream ||
                at.script_model != object->id)
                continue;
            // The sum is made in 64 bits so that it cannot wrap round to a low row and pass the
            // size check.
            const std::uint64_t row = std::uint64_t{attach_row_base} + a;
            if (row >= pal.size()) continue;
            Mat4& r = pal[row];
            // The row is turned only while it still shows the object's own matrix in all sixteen
            // values. A row that was parked or moved elsewhere is left alone, and a NaN counts as
            // a difference.
            bool same = true;
            for (std::size_t i = 0; i < 4 && same; ++i)
                for (std::size_t e = 0; e < 4 && same; ++e) same = std::fabs(r[i][e] - m[i][e]) <= YAW_MATCH;
            if (!same) continue;
            // Both axes are copied first, because the loop overwrites the first before the second
            // is worked out from it. A quarter turn makes the first axis the old second one and
            // the second the old first one negated; the third axis and the position stay.
            const std::array<float, 4> c0 = r[0], c1 = r[1];
            for (std::size_t e = 0; e < 4; ++e) {
                r[0][e] = c * c0[e] + sn * c1[e];
                r[1][e] = c * c1[e] - sn * c0[e];
            }
        }
    }
}

void apply_item_yaw(const Scene& scene, const PaletteLayout& layout, std::span<Mat4> pal) {
    if (!scene.sim) return;
    const std::vector<ItemYaw> items = item_yaw_sources(*scene.sim);
    apply_item_yaw_from(scene, items, layout.attach_row_base, pal);
}

float level_far_value(std::uint32_t level_id) {
    // The lower bound is tested first, so the unsigned subtraction cannot wrap. Level 0x7000004
    // reads entry 2, 937976.8, while 0x700000E is one past the twelve entries and takes the
    // default.
    if (level_id >= FIRST_FAR_LEVEL && level_id - FIRST_FAR_LEVEL < LEVEL_FAR_VALUES.size())
        return LEVEL_FAR_VALUES[level_id - FIRST_FAR_LEVEL];
    return DEFAULT_FAR_VALUE;
}

// Grows with the far value: 1911852 gives about 0.114, and the default 419423.2 about 0.025.
double wrap_distance(float far) { return WRAP_SCALE / (WRAP_DEPTH_RANGE / static_cast<double>(far) + 1.0); }

WrapMarks view_wrap_marks(const Scene& scene) {
    if (!scene.sim) return {};
    const sim::Sim& sim = *scene.sim;
    WrapMarks out;
    const double d = wrap_distance(level_far_value(sim.drones.level_id));
    out.distance = static_cast<float>(d);
    // The distance is filled in even when no attachment is listed. Of the two distances worked out
    // above, 0.114 passes this limit of 0.1 and 0.025 does not, so a level with the default far
    // value marks nothing.
    if (d <= static_cast<double>(WRAP_SHORTEST) ||
        !ai::first_loose_kind7_item(sim.drones))
        return out;
    for (std::size_t a = 0; a < scene.instances.size(); ++a) {
        const SceneInstance& item = scene.instances[a];
        if (item.script_bound != 0 && std::ranges::find(WRAPPED_MODELS, item.script_id) != WRAPPED_MODELS.end())
            out.attachments.push_back(a);
    }
    return out;
}

// Needs the attachment rows in place, since it reads their height; writing a row again afterwards
// would lose its mark. Running it twice changes nothing more.
void apply_wrap_marks(std::span<Mat4> pal, std::uint32_t attach_row_base, const WrapMarks& marks) {
    for (const std::uint64_t a : marks.attachments) {
        const std::uint64_t row = std::uint64_t{attach_row_base} + a;
        if (a >= pal.size() || row >= pal.size()) continue;
        Mat4& m = pal[row];
        // The mark sits in the fourth lane of the translation: a distance of 0.114 is stored as
        // 1.114. Parked rows lie too low to pass the test and keep their value.
        if (m[3][1] > WRAP_PARKED_ROW_HEIGHT) m[3][3] = marks.distance + 1.0f;
    }
}

}  // namespace gw::scene
