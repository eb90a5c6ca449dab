/*
 * Turns a level and its placed instances into a World, then serves the state that changes
 * afterwards. The build runs in fixed passes: check the instances and expand their collision, size
 * the meshes, place the triangles, hand the model-space lists to the model maps, finish the
 * meshes, and last sort the static nodes into cells. Static object numbers tie these passes
 * together, since marks, contact damage, node owners and cell mappings all use them as index or
 * key. Moving objects, external objects and touched keys each have a lock of their own. The portal
 * tests at the end decide which cells a segment or capsule can enter.
 */
#include "game/world/world.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/core.h>

#include "core/float_lanes.hpp"
#include "core/page_advice.hpp"
#include "formats/level/records.hpp"

namespace gw::world {

namespace {

inline Vec3 vec3_of(const Vec3f& p) { return {p[0], p[1], p[2]}; }

// A level object's collision in model coordinates: the model maps' form.
struct ModelCollision {
    // Entry i here and entry i of materials describe the same triangle.
    std::vector<Triangle> triangles;
    std::vector<std::uint8_t> materials;
    bool one_sided = false;  // it has a triangle, and every material byte is 0x40
    // Once this is set the two lists above have been moved away, so their contents must be read
    // from the model maps under this id.
    std::optional<std::uint32_t> given_to;  // the model id whose maps took the lists
};

// A mesh being assembled: its nodes are cut object by object as each object's
// triangles are placed, while they are still in the cache, instead of in a
// second pass over the whole triangle table.
struct MeshAssembly {
    CollisionMesh* mesh;
    // Nodes and owners stay outside the mesh until finish_collision takes them over.
    std::vector<Node> nodes;
    std::vector<std::uint32_t> owners;
    std::uint32_t objects = 0;  // object ranges so far: the owner number of the next
};

// Appends one object's triangles, placed by `transform`, and cuts its nodes.
// An object without triangles takes an owner number only with `keep_empty`.
void append_object(MeshAssembly& assembly, const ModelCollision& model, const Mat4& transform,
                   std::uint8_t pass_mark, bool keep_empty) {
    CollisionMesh& mesh = *assembly.mesh;
    // The object's triangles occupy first up to the new size, and that range is what gets cut into
    // nodes. An object of 20 triangles added to a mesh of 100 takes indices 100 to 119.
    const std::uint64_t first = mesh.triangles.size();
    const std::size_t count = model.triangles.size();
    const PointTransform place(transform);
    for (const Triangle& t : model.triangles) mesh.triangles.push_back({place(t.a), place(t.b), place(t.c)});
    mesh.materials.insert(mesh.materials.end(), model.materials.begin(),
                          model.materials.begin() + static_cast<std::ptrdiff_t>(count));
    // The marks are repeated for each triangle, so one index reads the same triangle in all the
    // per-triangle lists. A list that grew by another count would shift the data of every later
    // object.
    mesh.pass_marks.insert(mesh.pass_marks.end(), count, pass_mark);
    mesh.one_sided_marks.insert(mesh.one_sided_marks.end(), count, model.one_sided ? 1 : 0);
    if (count == 0 && !keep_empty) return;
    // The owner number is used up here even when count is 0 and keep_empty is set, which keeps the
    // static mesh's owners in step with the object numbers counted in build.
    cut_object_nodes(mesh, first, mesh.triangles.size(), assembly.objects++, assembly.nodes, assembly.owners);
}

// Each level object's collision is expanded once, however many instances and
// model ids use it, and then handed to the model maps without a copy.
class ExpandedCollision {
public:
    // The slots are sized once and never resized, so the pointers that get returns stay valid as
    // long as this object does. The level is held by reference and must outlive it.
    explicit ExpandedCollision(const Level& level) : level_(level), done_(level.parts.size()) {
        for (std::size_t p = 0; p < level.parts.size(); ++p) done_[p].resize(level.parts[p].entities.size());
    }

    // The caller checked that the object exists and has collision data.
    FormatResult<ModelCollision*> get(std::size_t part, std::size_t object) {
        std::optional<ModelCollision>& slot = done_[part][object];
        if (!slot) {
            GW_TRY(const std::vector<MaterialTriangle> expanded,
                   level_.parts[part].entities[object].collision->material_triangles());
            ModelCollision model;
            model.triangles.reserve(expanded.size());
            model.materials.reserve(expanded.size());
            // Starts false for an empty object. The test below compares the whole byte, so
            // materials 0x40, 0x40, 0x41 give false although each has bit 0x40 set.
            bool one_sided = !expanded.empty();
            for (const MaterialTriangle& t : expanded) {
                model.triangles.push_back({vec3_of(t.corners[0]), vec3_of(t.corners[1]), vec3_of(t.corners[2])});
                model.materials.push_back(t.material);
                one_sided = one_sided && t.material == MATERIAL_PASS_THROUGH;
            }
            model.one_sided = one_sided;
            slot = std::move(model);
        }
        return &*slot;
    }

private:
    const Level& level_;
    std::vector<std::vector<std::optional<ModelCollision>>> done_;
};

// A kind-0x24 placement of the primary part with the parameter pair (3, 2)
// makes the level weightless.
bool weightless(const Level& level) {
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return false;
    for (const Placement& placement : level.parts[*primary].placements) {
        if (placement.kind() != 0x24) continue;
        for (const PlacementParam& param : placement.params)
            if (param.tag == 3 && param.value == 2) return true;
    }
    return false;
}

}  // namespace

// Returns the first error met and drops the partly built world with it. The order of `instances`
// fixes the static object numbers, so reordering them changes which object a number means.
std::expected<std::unique_ptr<World>, WorldError> World::build(const Level& level,
                                                               std::span<const PlacedInstance> instances,
                                                               std::optional<WorldCellInput> cells) {
    std::unique_ptr<World> world(new World());
    ExpandedCollision expanded(level);

    // First every instance is checked and its collision expanded, so the
    // meshes can be sized once: growing them triangle by triangle would copy
    // a large level's meshes many times over.
    struct Accepted {
        // Both pointers refer to storage that outlasts this list: the caller's instances and the
        // slots of `expanded`.
        const PlacedInstance* instance;
        const ModelCollision* model;
        std::uint32_t flags;
    };
    struct MeshSize {
        std::size_t triangles = 0, nodes = 0, objects = 0;
    };
    std::vector<Accepted> accepted;
    // Index 0 is the static mesh and index 1 the second mesh, as in `assemblies` below.
    std::array<MeshSize, 2> sizes{};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const PlacedInstance& instance = instances[i];
        if (instance.part >= level.parts.size())
            return std::unexpected(
                WorldError{fmt::format("instance {}: part {} is not in the level", i, instance.part)});
        const LevelPart& part = level.parts[instance.part];
        if (instance.entity >= part.entities.size())
            return std::unexpected(
                WorldError{fmt::format("instance {}: object {} is not in part {}", i, instance.entity, instance.part)});
        const LevelEntity& entity = part.entities[instance.entity];
        // Instances passed over here take no object number. The range checks come first, so a bad
        // part or object index fails the build in any case.
        if (!entity.collision || (entity.flags & OBJECT_NOT_STATIC) != 0) continue;
        const auto model = expanded.get(instance.part, instance.entity);
        if (!model) return std::unexpected(WorldError{fmt::format("instance {}: {}", i, model.error().message())});
        accepted.push_back({&instance, *model, entity.flags});
        MeshSize& size = sizes[(entity.flags & OBJECT_SECOND_MESH) != 0 ? 1 : 0];
        const std::size_t count = (*model)->triangles.size();
        // The node sum below rounds up per object, because a node never spans two objects: 33
        // triangles at 16 to a node give (33 + 15) / 16 = 3, and an empty object gives 0.
        size.triangles += count;
        // The nodes cut_object_nodes makes: each object's last may hold fewer than 16.
        size.nodes += (count + NODE_TRIANGLES - 1) / NODE_TRIANGLES;
        ++size.objects;
    }
    std::array<MeshAssembly, 2> assemblies{MeshAssembly{&world->static_mesh, {}, {}, 0},
                                           MeshAssembly{&world->second_mesh, {}, {}, 0}};
    for (std::size_t m = 0; m < 2; ++m) {
        CollisionMesh& mesh = *assemblies[m].mesh;
        // Each list is written through once, right after it is reserved.
        reserve_large_table(mesh.triangles, sizes[m].triangles);
        reserve_large_table(mesh.materials, sizes[m].triangles);
        reserve_large_table(mesh.pass_marks, sizes[m].triangles);
        reserve_large_table(mesh.one_sided_marks, sizes[m].triangles);
        reserve_large_table(assemblies[m].nodes, sizes[m].nodes);
        reserve_large_table(assemblies[m].owners, sizes[m].nodes);
    }
    world->object_marks.reserve(sizes[0].objects);

    // Static object i starts out mapped to cell i. With 5 cells and 8 objects, objects 0 to 4 go
    // to cells 0 to 4, and 5 to 7 fall outside the range and end up in the always list.
    std::vector<CellMapping> initial_cells;
    if (cells) initial_cells.reserve(sizes[0].objects);
    // Must advance once for each instance placed in the static mesh, including those without
    // triangles, to match the owner numbers append_object hands out.
    std::uint32_t object_number = 0;
    for (const Accepted& a : accepted) {
        const PlacedInstance& instance = *a.instance;
        const std::uint8_t pass_mark = (a.flags & OBJECT_PASS_THROUGH) != 0 ? 1 : 0;
        // Second-mesh objects get no object number, so they have no mark, cell mapping or contact
        // damage entry.
        if ((a.flags & OBJECT_SECOND_MESH) != 0) {
            append_object(assemblies[1], *a.model, instance.transform, pass_mark, false);
            continue;
        }
        if (cells) initial_cells.push_back({true, object_number});
        world->object_marks.push_back((instance.kind_word & 0x8000) != 0 ? 1 : 0);
        append_object(assemblies[0], *a.model, instance.transform, pass_mark, true);
        // Only objects that yield the parameter pair get an entry, so a missing key means no
        // contact damage was given.
        if (const auto damage = kind_228_params(instance))
            world->contact_damage.insert_or_assign(object_number,
                                                   ContactDamage{damage->first, damage->second, instance.id16});
        ++object_number;
    }

    // The model maps: every level object with an id, then every one without,
    // under its made-up id.
    auto add_model = [&](std::uint32_t id, std::size_t p, std::size_t o) -> std::expected<void, WorldError> {
        const LevelEntity& entity = level.parts[p].entities[o];
        // Recorded before the collision check, so model_flags also covers objects without
        // collision, while model_flags_meshed holds only those with it.
        world->model_flags.insert_or_assign(id, entity.flags);
        if (!entity.collision) return {};
        // Objects that no instance placed are expanded here for the first time, so bad collision
        // data fails the build even when the object is never used.
        const auto expansion = expanded.get(p, o);
        if (!expansion)
            return std::unexpected(WorldError{fmt::format("model {:#010x}: {}", id, expansion.error().message())});
        ModelCollision& model = **expansion;
        if (!model.given_to) {
            // Every instance is placed by now: the maps take the lists as they are.
            world->model_triangles.insert_or_assign(id, std::move(model.triangles));
            world->model_materials.insert_or_assign(id, std::move(model.materials));
            model.given_to = id;
        } else {
            // A second id naming the same object gets copies.
            std::vector<Triangle> triangles = world->model_triangles.at(*model.given_to);
            std::vector<std::uint8_t> materials = world->model_materials.at(*model.given_to);
            // The copies were made into locals first, so the insertion does not read from an
            // element of the map it is changing.
            world->model_triangles.insert_or_assign(id, std::move(triangles));
            world->model_materials.insert_or_assign(id, std::move(materials));
        }
        world->model_flags_meshed.insert_or_assign(id, entity.flags);
        return {};
    };
    // The references are checked here because add_model indexes parts and entities without a test.
    for (const auto& [id, ref] : level.entity_index) {
        const auto model = static_cast<std::uint32_t>(id);
        if (ref.part >= level.parts.size())
            return std::unexpected(
                WorldError{fmt::format("model {:#010x}: part {} is not in the level", model, ref.part)});
        if (ref.entity >= level.parts[ref.part].entities.size())
            return std::unexpected(
                WorldError{fmt::format("model {:#010x}: object {} is not in part {}", model, ref.entity, ref.part)});
        if (auto added = add_model(model, ref.part, ref.entity); !added) return std::unexpected(added.error());
    }
    for (std::size_t p = 0; p < level.parts.size(); ++p) {
        const std::vector<LevelEntity>& entities = level.parts[p].entities;
        for (std::size_t o = 0; o < entities.size(); ++o) {
            // An id of -1 means the object has none; its made-up id comes from its part and object
            // index.
            if (entities[o].id != -1) continue;
            if (auto added = add_model(anonymous_model_id(p, o), p, o); !added) return std::unexpected(added.error());
        }
    }

    // Has to run before group_nodes_by_cell, which reads the finished node and owner lists of the
    // static mesh.
    for (MeshAssembly& assembly : assemblies)
        finish_collision(*assembly.mesh, std::move(assembly.nodes), std::move(assembly.owners));

    if (cells) {
        // Read before the move below, which leaves the input's box list without its contents.
        const std::size_t cell_count = cells->cell_boxes.size();
        world->cell_graph_ = WorldCellGraph{
            std::move(cells->cell_boxes), std::move(cells->portals), std::move(cells->cell_locate), {}, {}, {}, {}, {}};
        std::vector<BinnedBox> locating;
        const WorldCellGraph& g = *world->cell_graph_;
        // Each box carries its cell's index, so a lookup in the bins leads back to the cell. Cells
        // past the end of cell_locate are left out.
        for (std::size_t c = 0; c < cell_count && c < g.cell_locate.size(); ++c)
            if (g.cell_locate[c] == 1)
                locating.push_back({static_cast<std::uint32_t>(c), g.cell_boxes[c].min, g.cell_boxes[c].max});
        world->cell_graph_->locate_bins = BoxBins(locating);
        world->cell_graph_->cell_nodes.resize(cell_count);
        std::vector<std::vector<std::uint32_t>>& touching = world->cell_graph_->cell_portals;
        touching.resize(cell_count);
        const std::vector<Portal>& portals = world->cell_graph_->portals;
        for (std::size_t i = 0; i < portals.size(); ++i) {
            // With 4 cells, a portal between cells 2 and 9 is listed under 2 only, and a portal
            // with the same cell on both sides is listed once.
            const std::uint64_t a = portals[i].cell_a, b = portals[i].cell_b;
            if (a < cell_count) touching[a].push_back(static_cast<std::uint32_t>(i));
            if (b < cell_count && b != a) touching[b].push_back(static_cast<std::uint32_t>(i));
        }
        world->group_nodes_by_cell(initial_cells);
    }

    // Otherwise gravity keeps the value the World was constructed with.
    if (weightless(level)) world->gravity = 0.0f;
    return world;
}

// Puts each static node in exactly one place, a cell's list or the always list, by looking up its
// owner in `mapping`. All earlier grouping is replaced. It takes no lock, and the sweeps read
// these lists without one, so it must not run alongside them.
void World::group_nodes_by_cell(std::span<const CellMapping> mapping) {
    if (!cell_graph_) return;
    const std::size_t cell_count = cell_graph_->cell_boxes.size();
    std::vector<std::vector<std::uint32_t>> lists(cell_count);
    std::vector<std::uint32_t> always;
    // Nodes that go to the always list keep NO_CELL.
    node_cells_.assign(static_mesh.nodes.size(), NO_CELL);
    for (std::size_t n = 0; n < static_mesh.nodes.size(); ++n) {
        const std::uint32_t o = static_mesh.node_owners[n];
        const auto node = static_cast<std::uint32_t>(n);
        // Owners beyond the mapping, absent entries and cells out of range all fall through to the
        // always list, so no node is lost. Node numbers are visited in rising order, which leaves
        // each list sorted.
        if (o < mapping.size() && mapping[o].present && mapping[o].cell < cell_count) {
            lists[mapping[o].cell].push_back(node);
            node_cells_[n] = mapping[o].cell;
        } else {
            always.push_back(node);
        }
    }
    // The boxes carry node numbers, so surface_distance_in_cell can visit only the always nodes
    // near its point.
    std::vector<BinnedBox> boxes;
    boxes.reserve(always.size());
    for (const std::uint32_t n : always) boxes.push_back({n, static_mesh.nodes[n].min, static_mesh.nodes[n].max});
    cell_graph_->always_bins = BoxBins(boxes);
    cell_graph_->cell_nodes = std::move(lists);
    cell_graph_->always_nodes = std::move(always);
}

// Empty without a cell graph, for a node out of range and for a node in the always list.
std::optional<std::uint32_t> World::cell_of_node(std::uint32_t node) const {
    if (!cell_graph_ || node >= node_cells_.size() || node_cells_[node] == NO_CELL) return std::nullopt;
    return node_cells_[node];
}

// Works by whole nodes of the static mesh: a node whose box overlaps gives all its triangles, so
// some returned triangles may lie outside the box. The second mesh and moving objects are not
// included.
std::vector<Triangle> World::triangles_in_box(const Vec3& min, const Vec3& max) const {
    std::vector<Triangle> out;
    NodesInBox nodes = nodes_in_box(static_mesh, min, max);
    while (const std::optional<std::uint32_t> n = nodes.next()) {
        const Node& node = static_mesh.nodes[*n];
        if (!boxes_overlap(min, max, node.min, node.max)) continue;
        out.insert(out.end(), static_mesh.triangles.begin() + static_cast<std::ptrdiff_t>(node.first),
                   static_mesh.triangles.begin() + static_cast<std::ptrdiff_t>(node.end));
    }
    return out;
}

// Holds the lock exclusively, so segment queries see the moving objects either before or after an
// update, never halfway. Being noexcept, an exception such as a failed allocation ends the
// program.
void World::update_objects(std::span<const WorldObject> objects) noexcept {
    std::unique_lock lock(dynamic_lock_);
    update_dynamic(dynamic_, objects, ModelTables{&model_triangles, &model_materials, &model_flags_meshed});
}

std::vector<ObjectBox> World::object_boxes() const noexcept {
    std::shared_lock lock(dynamic_lock_);
    // Node i and motion i belong to the same object; stopping at the shorter list keeps both
    // lookups in range.
    const std::size_t count = std::min(dynamic_.mesh.nodes.size(), dynamic_.motions.size());
    std::vector<ObjectBox> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        boxes.push_back({dynamic_.motions[i].key, dynamic_.mesh.nodes[i].min, dynamic_.mesh.nodes[i].max});
    return boxes;
}

// Hands out a copy made under the lock, so the caller can go through it while another thread
// replaces the list.
std::vector<WorldObject> World::copy_external_objects() const noexcept {
    std::shared_lock lock(external_lock_);
    return external_objects_;
}

void World::set_external_objects(std::vector<WorldObject> objects) noexcept {
    std::unique_lock lock(external_lock_);
    external_objects_ = std::move(objects);
}

// Keys are kept in order of arrival and repeats are not removed.
void World::add_touched(std::uint64_t key) noexcept {
    std::lock_guard lock(touched_lock_);
    touched_.push_back(key);
}

std::vector<std::uint64_t> World::take_touched() noexcept {
    std::lock_guard lock(touched_lock_);
    // Reading and emptying happen under one lock, so a key added at the same time lands in this
    // batch or the next and is neither lost nor returned twice.
    return std::exchange(touched_, {});
}

// A portal's opening is made of two triangles, and crossing either one is enough.
bool portal_crossed(const Vec3& from, const Vec3& to, const Portal& portal) {
    return segment_crosses_triangle(from, to, portal.triangles[0]) ||
           segment_crosses_triangle(from, to, portal.triangles[1]);
}

// Takes the one point of the segment nearest the portal's centre and measures from there to the
// portal's triangles. This is an approximation: another point of the segment may lie closer to a
// triangle's edge.
bool portal_near_capsule(const Vec3& from, const Vec3& to, float radius, const Portal& portal) {
    const float reach = 1.5f * radius;
    // Squares are compared to avoid a root. Radius 2 gives reach 3 and limit 9, so a squared gap
    // of 8 counts and exactly 9 does not; radius 0 never matches.
    const float limit = reach * reach;
    const Vec3 d = sub(to, from);
    const float length2 = dot(d, d);
    Vec3 p = from;
    // A segment of no length keeps `from` as its point, which avoids dividing by zero.
    if (length2 > 0.0f) {
        // From (0,0,0) to (10,0,0) with the centre at (4,3,0), t is 40 / 100 = 0.4 and the point
        // is (4,0,0). The clamp after it keeps the point between the two ends.
        float t = dot(sub(portal.centre, from), d) / length2;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        p = add(from, scale(d, t));
    }
    for (const Triangle& triangle : portal.triangles) {
        const Vec3 q = closest_point_on_triangle(p, triangle).point;
        const Vec3 gap = sub(p, q);
        if (dot(gap, gap) < limit) return true;
    }
    return false;
}

World::~World() = default;

}  // namespace gw::world
