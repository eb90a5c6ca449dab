/*
 * Follows the script objects to the players in their current slots, and the streams of those
 * players by entity index into the shared scene, to produce world-space spheres, points, matrices
 * and ids. The hit-sphere queries share the `each_sphere` walk, so the list and the visitor agree
 * in content and order; the point and matrix requests share `bound`, which checks an entity's id
 * before using it. An actor's matrix is read as the scene holds it, while an animated object's
 * matrix is worked out during the query from the world or the stream's keys. The camera and point
 * queries look at the scene alone.
 */
#include "game/script/script_queries.hpp"

#include <cmath>

#include <fmt/core.h>

#include "game/script/script_player.hpp"
#include "game/script/sphere_visit.hpp"

namespace gw::script {
namespace {

constexpr float DEFAULT_RADIUS = 0.1f;

// Masking with 1 keeps the index at 0 or 1 whatever `current` holds. An empty slot gives null, and
// the pointer refers into the object itself, so it lasts only until that slot is changed.
const ScriptPlayer* current_player(const ScriptObject& o) {
    const std::optional<ScriptPlayer>& p = o.slots[o.current & 1];
    return p ? &*p : nullptr;
}

// Null covers both a stream with nothing bound and an index past the end of the scene's list, so
// callers need a single test. The pointer refers into the entity list; use it before that list
// changes.
const ScriptEntity* bound_entity(const ScriptScene& scene, const StreamState& s) {
    if (!s.entity || *s.entity >= scene.entities.size()) return nullptr;
    return &scene.entities[*s.entity];
}

ai::ObjectSphere sphere_or_default(WorldAccess& world, std::uint32_t id) {
    if (const std::optional<ai::ObjectSphere> s = world.object_sphere(id)) return *s;
    return {0.0f, 0.0f, 0.0f, DEFAULT_RADIUS};
}

// Length of the row's first three values, which is the scale the matrix applies along that axis.
float row_length(const std::array<float, 4>& r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

// The matrix of an animated object's stream: its parent's pose when the
// stream animates it, else the stream's own keys.
std::optional<Mat4> anim_stream_matrix(const ScriptPlayer& player, std::size_t s, const AnimEntity& e,
                                       WorldAccess& world) {
    // Either source can come back empty. `each_sphere` then leaves the stream out, and `bound`
    // reports the request as absent.
    if (player.streams[s].role == ROLE_ANIM) return world.anim_parent_matrix(e.value, e.object_id, e.frames);
    if (const std::optional<KeySample> k = sample_stream_keys(player, s)) return k->matrix;
    return std::nullopt;
}

// Every sphere of the running objects, in order, to `emit`.
template <class Emit>
void each_sphere(std::span<const ScriptObject> objects, const ScriptScene& scene, WorldAccess& world,
                 bool damageable_only, Emit&& emit) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ScriptObject& o = objects[i];
        // `running` must come first: it guarantees that the player pointer dereferenced below is
        // not null. The index `i` handed out with a sphere is the position in `objects`, not the
        // placement number.
        if (!running(o)) continue;
        const ScriptPlayer& player = *current_player(o);
        if (damageable_only && (o.damage_threshold == 0.0f || player.delay == 0)) continue;
        for (std::size_t s = 0; s < player.streams.size(); ++s) {
            const StreamState& st = player.streams[s];
            if (st.role != ROLE_ACTOR && st.role != ROLE_ANIM) continue;
            const ScriptEntity* e = bound_entity(scene, st);
            if (e == nullptr) continue;
            if (const ActorEntity* a = e->get<ActorEntity>()) {
                const ai::ObjectSphere sp = sphere_or_default(world, a->id);
                const Mat4& m = a->matrix;
                // The centre gets the matrix's scale from `through`, but the radius has to be
                // scaled by hand. A sphere cannot stretch by axis, so the mean of the three row
                // lengths is used: rows of length 1, 1 and 4 give 2, and a radius of 0.5 becomes
                // 1.
                const float mean = (row_length(m[0]) + row_length(m[1]) + row_length(m[2])) / 3.0f;
                emit(ObjectSphere{i, through(m, sp.x, sp.y, sp.z), sp.radius * mean, 1, a->id, m});
            } else if (const AnimEntity* an = e->get<AnimEntity>()) {
                const std::optional<Mat4> m = anim_stream_matrix(player, s, *an, world);
                if (!m) continue;
                const ai::ObjectSphere sp = sphere_or_default(world, an->value);
                // Here the radius is not scaled, and `keyed` 0 tells the receiver that `id` and
                // `matrix` carry nothing.
                emit(ObjectSphere{i, through(*m, sp.x, sp.y, sp.z), sp.radius, 0, 0, {}});
            } else if (e->kind() != ScriptEntity::FREE && st.role != ROLE_ANIM) {
                // An actor-role stream bound to some other kind of entity has no sphere to look
                // up, so it gets a default-sized one at the position of its sampled key. An empty
                // key track gives no sphere.
                if (const std::optional<KeySample> k = sample_stream_keys(player, s))
                    emit(
                        ObjectSphere{i, {k->matrix[3][0], k->matrix[3][1], k->matrix[3][2]}, DEFAULT_RADIUS, 0, 0, {}});
            }
        }
    }
}

std::vector<ObjectSphere> spheres(std::span<const ScriptObject> objects, const ScriptScene& scene, WorldAccess& world,
                                  bool damageable_only) {
    std::vector<ObjectSphere> out;
    each_sphere(objects, scene, world, damageable_only, [&](const ObjectSphere& s) { out.push_back(s); });
    return out;
}

// Finished objects are passed over, so a live object later in the list with the same placement is
// still found. With several live ones the first wins.
const ScriptObject* live_object_at(std::span<const ScriptObject> objects, std::uint64_t placement) {
    for (const ScriptObject& o : objects)
        if (o.placement == placement && !o.finished) return &o;
    return nullptr;
}

// What one request of a bound object names: a matrix, and the sphere id it is posed with.
struct Bound {
    Mat4 matrix{};
    ai::ObjectSphere sphere;
    bool actor = false;
};

// Resolves one request to a matrix and sphere. The result is empty for a missing request, an index
// out of range, an entity that is neither an actor nor animated, or one whose id differs from the
// requested id; the last test keeps an old index from picking up a different object now held at
// that position.
std::optional<Bound> bound(const ScriptObject& o, const ScriptScene& scene, const std::optional<EntityRequest>& r,
                           WorldAccess& world) {
    if (!r || r->entity >= scene.entities.size()) return std::nullopt;
    const ScriptEntity& e = scene.entities[r->entity];
    if (const ActorEntity* a = e.get<ActorEntity>()) {
        if (a->id != r->id) return std::nullopt;
        return Bound{a->matrix, sphere_or_default(world, a->id), true};
    }
    if (const AnimEntity* an = e.get<AnimEntity>()) {
        if (an->value != r->id) return std::nullopt;
        const ScriptPlayer* player = current_player(o);
        if (player == nullptr) return std::nullopt;
        for (std::size_t s = 0; s < player->streams.size(); ++s) {
            // The pose depends on the stream as well as the entity, so the stream that bound it
            // has to be found. The first match decides: if it yields no matrix the request fails,
            // and later streams are not tried.
            if (player->streams[s].entity != r->entity) continue;
            const std::optional<Mat4> m = anim_stream_matrix(*player, s, *an, world);
            if (!m) return std::nullopt;
            return Bound{*m, sphere_or_default(world, an->value), false};
        }
    }
    return std::nullopt;
}

}  // namespace

// Row-vector product with an implied fourth coordinate of 1; the matrix's fourth column is not
// read. With unit axes and a fourth row of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
Vec3 through(const Mat4& m, float x, float y, float z) {
    return {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
}

bool running(const ScriptObject& object) { return !object.finished && current_player(object) != nullptr; }

std::vector<ObjectSphere> script_object_spheres(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                WorldAccess& world) {
    return spheres(objects, scene, world, false);
}

// The visitor is called in the middle of the walk, while references into `objects` and `scene` are
// held, so it must not add or remove objects, streams or entities.
void visit_script_object_spheres(std::span<const ScriptObject> objects, const ScriptScene& scene, WorldAccess& world,
                                 ObjectSphereVisitor& visit) {
    each_sphere(objects, scene, world, false, [&](const ObjectSphere& s) { visit(s); });
}

std::vector<ObjectSphere> script_object_spheres_damageable(std::span<const ScriptObject> objects,
                                                           const ScriptScene& scene, WorldAccess& world) {
    return spheres(objects, scene, world, true);
}

std::vector<UseSphere> script_object_use_spheres(const ScriptObject& object, const ScriptScene& scene,
                                                 WorldAccess& world) {
    std::vector<UseSphere> out;
    if (!running(object)) return out;
    for (const StreamState& st : current_player(object)->streams) {
        if (st.role != ROLE_ACTOR) continue;
        const ScriptEntity* e = bound_entity(scene, st);
        const ActorEntity* a = e != nullptr ? e->get<ActorEntity>() : nullptr;
        if (a == nullptr) continue;
        // There is no default sphere here, unlike in the hit spheres: an actor without a sphere of
        // its own cannot be used. The radius is passed on unscaled.
        const std::optional<ai::ObjectSphere> sp = world.object_sphere(a->id);
        if (!sp) continue;
        const Mat4& m = a->matrix;
        out.push_back({through(m, sp->x, sp->y, sp->z),
                       sp->radius,
                       {m[2][0], m[2][1], m[2][2]},
                       {m[3][0], m[3][1], m[3][2]},
                       a->id,
                       m});
    }
    return out;
}

// Entry i of the result answers request i, and unanswered requests leave gaps instead of moving
// later ones up. If only requests 0 and 3 resolve, the mask is 1 + 8 = 9. An unknown or finished
// placement gives an empty result with mask 0.
BoundPoints script_object_points(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                 std::uint64_t placement, const EntityRequests& requests, WorldAccess& world) {
    BoundPoints out;
    const ScriptObject* o = live_object_at(objects, placement);
    if (o == nullptr) return out;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::optional<Bound> b = bound(*o, scene, requests[i], world);
        if (!b) continue;
        out.points[i] = BoundPoint{through(b->matrix, b->sphere.x, b->sphere.y, b->sphere.z), b->sphere.radius};
        out.mask = static_cast<std::uint16_t>(out.mask | (1u << i));
    }
    return out;
}

BoundMatrices script_object_matrices(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                     std::uint64_t placement, const EntityRequests& requests, WorldAccess& world) {
    BoundMatrices out;
    const ScriptObject* o = live_object_at(objects, placement);
    if (o == nullptr) return out;
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (const std::optional<Bound> b = bound(*o, scene, requests[i], world)) out.matrices[i] = b->matrix;
    return out;
}

// Takes in every object with this placement, finished ones too as long as their current slot has a
// player, and streams of any role. An actor bound by two streams is listed twice.
std::vector<std::uint32_t> script_object_actor_ids(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                   std::uint64_t placement) {
    std::vector<std::uint32_t> out;
    for (const ScriptObject& o : objects) {
        if (o.placement != placement) continue;
        const ScriptPlayer* player = current_player(o);
        if (player == nullptr) continue;
        for (const StreamState& st : player->streams) {
            const ScriptEntity* e = bound_entity(scene, st);
            if (e == nullptr) continue;
            if (const ActorEntity* a = e->get<ActorEntity>()) out.push_back(a->id);
        }
    }
    return out;
}

std::optional<ActiveCamera> active_script_camera(const ScriptScene& scene) {
    for (auto it = scene.entities.rbegin(); it != scene.entities.rend(); ++it)
        if (const CameraEntity* c = it->get<CameraEntity>()) return ActiveCamera{c->matrix, c->parameter};
    return std::nullopt;
}

bool script_objects_playing(std::span<const ScriptObject> objects) {
    for (const ScriptObject& o : objects) {
        if (o.state != 2) continue;
        const ScriptPlayer* p = current_player(o);
        // A looping player counts as playing even with its end bit set: state 0x0B (playing, end,
        // looping) returns true, while 0x03 (playing, end) does not.
        if (p != nullptr && (p->state & STATE_PLAYING) != 0 && !p->ended()) return true;
    }
    return false;
}

std::vector<ScriptPoint> script_points(const ScriptScene& scene) {
    std::vector<ScriptPoint> out;
    // A point whose `updated` is zero is left out.
    for (const ScriptEntity& e : scene.entities)
        if (const PointEntity* p = e.get<PointEntity>(); p != nullptr && p->updated != 0)
            out.push_back({{p->x, p->y, p->z}, p->level, p->colour, p->value});
    return out;
}

std::vector<std::string> script_player_lines(std::span<const ScriptObject> objects) {
    std::vector<std::string> out;
    out.reserve(objects.size());
    for (const ScriptObject& o : objects)
        out.push_back(fmt::format("#{} scripts {}/{} state {} cur {} act {}", o.placement, o.script_ids[0],
                                  o.script_ids[1], o.state, o.current, o.pulse));
    return out;
}

}  // namespace gw::script
