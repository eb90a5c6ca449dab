/*
 * Turns the list of moving objects into one mesh in world coordinates, with one node and one
 * motion record per object that has triangles. An update first compares the list with what the
 * last rebuild stored; if nothing changed, only the motion records may be rewritten. Otherwise a
 * new state is built beside the old one, copying placed triangles where an object kept its
 * position in the list, and replaces it at the very end. Transforms are kept between updates, so
 * each motion record can pair the previous placement with the current one.
 */
#include "game/world/world_objects.hpp"

#include <algorithm>
#include <cstdlib>

#include "formats/level/records.hpp"

namespace gw::world {

namespace {

// A missing table and a missing model both give null, so callers need only one test.
template <class Map>
const typename Map::mapped_type* find_in(const Map* map, std::uint32_t model) {
    if (map == nullptr) return nullptr;
    const auto it = map->find(model);
    return it == map->end() ? nullptr : &it->second;
}

// The quick test: the same objects in the same order, each where it stood at
// the last rebuild.
bool geometry_unchanged(const WorldDynamic& dynamic, std::span<const WorldObject> objects) {
    // An empty list fails here too, as no transform is stored for it, and goes through the
    // rebuild.
    if (objects.size() != dynamic.identities.size() || dynamic.last_transforms.empty()) return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const WorldObject& o = objects[i];
        const ObjectIdentity& id = dynamic.identities[i];
        if (id.key != o.key || id.model != static_cast<std::int32_t>(o.model)) return false;
        // Transforms are stored by key and the last write wins, so two objects sharing a key but
        // placed differently never both match, and such a list is rebuilt on every update.
        const auto it = dynamic.last_transforms.find(o.key);
        if (it == dynamic.last_transforms.end() || !same_transform(it->second, o.transform)) return false;
    }
    return true;
}

}  // namespace

// Exact comparison without tolerance: the smallest change counts as movement, and a matrix holding
// a NaN is unequal even to itself.
bool same_transform(const Mat4& a, const Mat4& b) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            if (!(a[r][c] == b[r][c])) return false;
    return true;
}

void update_dynamic(WorldDynamic& dynamic, std::span<const WorldObject> objects, const ModelTables& models) {
    auto takes_part = [&](const WorldObject& o) {
        const std::vector<Triangle>* triangles = find_in(models.triangles, o.model);
        return triangles != nullptr && !triangles->empty();
    };

    if (geometry_unchanged(dynamic, objects)) {
        // Nothing was placed anew; only an object that stood still since the
        // update before changes its motion record (previous becomes current).
        std::size_t j = 0;
        bool still = true;
        for (const WorldObject& o : objects) {
            if (!takes_part(o)) continue;
            if (j >= dynamic.motions.size() || dynamic.motions[j].key != o.key ||
                !same_transform(dynamic.motions[j].previous, o.transform) ||
                !same_transform(dynamic.motions[j].transform, o.transform)) {
                still = false;
                break;
            }
            ++j;
        }
        // The count must match as well, or records left over beyond the last object would survive.
        if (still && j == dynamic.motions.size()) return;
        dynamic.motions.clear();
        for (const WorldObject& o : objects)
            if (takes_part(o)) dynamic.motions.push_back({o.transform, o.key, o.transform});
        return;
    }

    // `old` is an alias, not a copy: `dynamic` must stay untouched until the final move, since
    // cached triangles and previous transforms are read from it throughout the loop.
    const WorldDynamic& old = dynamic;
    WorldDynamic next;
    CollisionMesh& mesh = next.mesh;
    mesh.triangles.reserve(old.mesh.triangles.size());
    mesh.materials.reserve(old.mesh.materials.size());
    mesh.pass_marks.reserve(old.mesh.pass_marks.size());
    mesh.one_sided_marks.reserve(old.mesh.one_sided_marks.size());
    mesh.nodes.reserve(old.mesh.nodes.size());
    next.motions.reserve(old.motions.size());
    next.objects.reserve(old.objects.size());
    next.exclusion.reserve(old.exclusion.size());
    next.last_transforms.reserve(objects.size());

    for (const WorldObject& o : objects) {
        // Stored before the triangle test, because the quick test looks up every object, including
        // those without geometry.
        next.last_transforms.insert_or_assign(o.key, o.transform);
        const std::vector<Triangle>* triangles = find_in(models.triangles, o.model);
        if (triangles == nullptr) continue;
        const std::vector<std::uint8_t>* materials = find_in(models.materials, o.model);
        const std::uint8_t mark = (o.key & KEY_RAYS_IGNORE) != 0 ? 1 : 0;
        // Counts only objects that got a node, so nodes, motions, objects and exclusion share this
        // index. With A of 3 triangles, B of none and C of 2, A is node 0 over [0, 3) and C is
        // node 1 over [3, 5).
        const std::size_t k = mesh.nodes.size();
        const std::uint64_t first = mesh.triangles.size();

        // The cache works by position: the same object at the same place among
        // the taking-part objects, with the same transform.
        if (k < old.objects.size() && k < old.mesh.nodes.size() && old.objects[k].key == o.key &&
            old.objects[k].model == o.model && same_transform(old.objects[k].transform, o.transform)) {
            const Node& cached = old.mesh.nodes[k];
            // Old nodes are built only here; a range outside the old mesh is a broken world.
            if (cached.first > cached.end || cached.end > old.mesh.triangles.size()) std::abort();
            const auto begin = static_cast<std::ptrdiff_t>(cached.first);
            const auto end = static_cast<std::ptrdiff_t>(cached.end);
            mesh.triangles.insert(mesh.triangles.end(), old.mesh.triangles.begin() + begin,
                                  old.mesh.triangles.begin() + end);
            mesh.materials.insert(mesh.materials.end(), old.mesh.materials.begin() + begin,
                                  old.mesh.materials.begin() + end);
            mesh.pass_marks.insert(mesh.pass_marks.end(), cached.end - cached.first, mark);
            for (std::uint64_t i = cached.first; i < cached.end; ++i)
                mesh.one_sided_marks.push_back(i < old.mesh.one_sided_marks.size() ? old.mesh.one_sided_marks[i] : 0);
            // The box carries over but the range is renumbered: if an earlier object now has 3
            // triangles fewer, a cached [10, 14) becomes [7, 11).
            mesh.nodes.push_back({first, mesh.triangles.size(), cached.min, cached.max});
        } else {
            Vec3 low = empty_box_min(), high = empty_box_max();
            bool one_sided = true;
            for (std::size_t j = 0; j < triangles->size(); ++j) {
                const Triangle& t = (*triangles)[j];
                const Triangle placed{transform_point(o.transform, t.a), transform_point(o.transform, t.b),
                                      transform_point(o.transform, t.c)};
                // A triangle beyond the end of the material list, or a model without one, gets
                // material 0.
                const std::uint8_t material = materials != nullptr && j < materials->size() ? (*materials)[j] : 0;
                mesh.triangles.push_back(placed);
                mesh.materials.push_back(material);
                mesh.pass_marks.push_back(mark);
                widen_box(low, high, placed.a);
                widen_box(low, high, placed.b);
                widen_box(low, high, placed.c);
                // One triangle of another material clears this for the whole object, so the marks
                // can only be written after the loop.
                one_sided = one_sided && material == MATERIAL_PASS_THROUGH;
            }
            if (triangles->empty()) continue;  // no triangle: the object takes no part
            mesh.one_sided_marks.insert(mesh.one_sided_marks.end(), triangles->size(), one_sided ? 1 : 0);
            mesh.nodes.push_back({first, mesh.triangles.size(), low, high});
        }

        // An object not in the last update counts as not having moved. One going from x = 5 to x =
        // 7 records 5 as previous; if it then rests, the next update's quick path sets previous to
        // 7.
        const auto before = old.last_transforms.find(o.key);
        const Mat4& previous = before != old.last_transforms.end() ? before->second : o.transform;
        next.motions.push_back({previous, o.key, o.transform});
        next.objects.push_back(o);
        const std::uint32_t* flags = find_in(models.flags_meshed, o.model);
        next.exclusion.push_back(flags != nullptr ? *flags : 0);
    }

    next.identities.reserve(objects.size());
    // Lists every object, with or without triangles, in input order. Model ids with the top bit
    // set turn negative in the cast, which is harmless because the quick test casts the same way.
    for (const WorldObject& o : objects) next.identities.push_back({o.key, static_cast<std::int32_t>(o.model)});
    dynamic = std::move(next);
}

// An empty list matches no object.
bool object_listed(std::span<const std::uint32_t> models, const WorldObject& object) {
    return std::find(models.begin(), models.end(), object.model) != models.end();
}

}  // namespace gw::world
