// The collision world of one loaded level: two static meshes built once from
// the level's static instances, the cell graph's node lists, the model maps,
// the contact-damage table and gravity; and, behind locks, the dynamic mesh of
// the moving objects, the scene's keyed-path objects and the list of objects
// that bodies were pushed out of.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/box_bins.hpp"
#include "game/world/collision_mesh.hpp"
#include "game/world/line_queries.hpp"
#include "game/world/object_queries.hpp"
#include "game/world/ray_cast.hpp"
#include "game/world/segment_queries.hpp"
#include "game/world/world_objects.hpp"

namespace gw::world {

// An opening between two cells of the level, covered by two triangles.
struct Portal {
    std::array<Triangle, 2> triangles{};
    std::uint64_t cell_a = 0, cell_b = 0;
    Vec3 centre;
};

struct CellBox {
    Vec3 min, max;
};

// The cells and portals the scene build derives from the level's cell graph.
struct WorldCellInput {
    std::vector<CellBox> cell_boxes;
    std::vector<Portal> portals;
    std::vector<std::uint8_t> cell_locate;  // 1: the cell takes part in point location
};

struct WorldCellGraph {
    std::vector<CellBox> cell_boxes;
    std::vector<Portal> portals;
    std::vector<std::uint8_t> cell_locate;
    std::vector<std::vector<std::uint32_t>> cell_nodes;  // per cell, its static-mesh nodes
    std::vector<std::uint32_t> always_nodes;             // the nodes no cell lists
    // Per cell, the portals with that cell on either side, in portal order: a
    // flood visits exactly the portals a scan of the whole list would match.
    std::vector<std::vector<std::uint32_t>> cell_portals;
    BoxBins locate_bins;  // the boxes of the cells that take part in point location
    BoxBins always_bins;  // the boxes of the always-visited nodes, by node number
};

// Where one static-mesh object lies in the cell graph, if anywhere.
struct CellMapping {
    bool present = false;
    std::uint32_t cell = 0;
};

// A static object that hurts whoever touches it.
struct ContactDamage {
    float damage = 0;
    std::uint8_t cause = 0;
    std::uint64_t placement = 0;  // the placement's 16-bit id, widened
};

// Why a level cannot be made into a world.
struct WorldError {
    std::string text;
    const std::string& message() const { return text; }
};

// Map-object flag bits the world reads.
inline constexpr std::uint32_t OBJECT_NOT_STATIC = 0x20;     // takes no part in the static geometry
inline constexpr std::uint32_t OBJECT_PASS_THROUGH = 0x40;   // its triangles get a pass-through mark
inline constexpr std::uint32_t OBJECT_SECOND_MESH = 0x1000;  // its triangles go to the second mesh

// The model id of a level object without an id of its own.
inline std::uint32_t anonymous_model_id(std::size_t part, std::size_t object) {
    return 0x80000000u | static_cast<std::uint32_t>(part) << 16 | static_cast<std::uint32_t>(object);
}

// The two portal filters of the cell walks.
bool portal_crossed(const Vec3& from, const Vec3& to, const Portal& portal);
// Whether a capsule from `from` to `to` with radius `radius` comes within 1.5
// radii of either portal triangle (strictly).
bool portal_near_capsule(const Vec3& from, const Vec3& to, float radius, const Portal& portal);

// Built once per level and never moved: its locks stay where the threads that
// use them expect them, so it lives behind a unique_ptr. The static fields are
// read without locking by every simulation thread and never change after sim
// creation; functions that take a lock are noexcept, so a failure while a lock
// is held stops the program instead of leaving the lock behind.
class World {
public:
    // Instances must name parts and objects of the level; one that does not,
    // or collision data that cannot be expanded, makes the level unusable.
    static std::expected<std::unique_ptr<World>, WorldError> build(const Level& level,
                                                                   std::span<const PlacedInstance> instances,
                                                                   std::optional<WorldCellInput> cells);

    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // Objects are numbered in instance order, counting every accepted instance
    // of `static_mesh`, also one whose collision yields no triangle: object
    // marks, contact-damage keys and node owners use this numbering.
    CollisionMesh static_mesh;
    CollisionMesh second_mesh;               // objects with flag 0x1000; an object without triangles is dropped
    std::vector<std::uint8_t> object_marks;  // per static object: bit 15 of its placement's kind word

    // The model maps are looked up by id only; no result depends on their order.
    std::unordered_map<std::uint32_t, std::vector<Triangle>> model_triangles;  // model coordinates
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> model_materials;
    std::unordered_map<std::uint32_t, std::uint32_t> model_flags_meshed;  // models with collision data
    std::unordered_map<std::uint32_t, std::uint32_t> model_flags;         // every model
    std::unordered_map<std::uint32_t, ContactDamage> contact_damage;      // by static object number
    float gravity = -9.8f;  // metres per second squared; 0 on weightless levels

    // The cell graph; its node lists change only through group_nodes_by_cell.
    const std::optional<WorldCellGraph>& cell_graph() const { return cell_graph_; }
    // Rebuilds the cell node lists: node n goes to the cell its owner object
    // maps to, or to the always list when the object is not mapped, not
    // present, or mapped to a cell the graph does not have.
    void group_nodes_by_cell(std::span<const CellMapping> mapping);

    static void build_collision(CollisionMesh& mesh) { world::build_collision(mesh); }
    static NodesInBox nodes_in_box(const CollisionMesh& mesh, const Vec3& min, const Vec3& max) {
        return NodesInBox(mesh, min, max);
    }
    // Copies of the static-mesh triangles of every node whose box overlaps the query box.
    std::vector<Triangle> triangles_in_box(const Vec3& min, const Vec3& max) const;

    // Moving objects (the dynamic part).
    void update_objects(std::span<const WorldObject> objects) noexcept;
    std::vector<ObjectBox> object_boxes() const noexcept;
    // Runs `read` on the dynamic part under its read lock.
    template <class F>
    decltype(auto) read_dynamic(F&& read) const noexcept {
        std::shared_lock lock(dynamic_lock_);
        return read(static_cast<const WorldDynamic&>(dynamic_));
    }

    std::vector<WorldObject> copy_external_objects() const noexcept;
    void set_external_objects(std::vector<WorldObject> objects) noexcept;

    // Keys of what bodies were pushed out of this tick: a static object number
    // (bit 46 clear) or a keyed-path object's key (bit 46 set).
    void add_touched(std::uint64_t key) noexcept;
    std::vector<std::uint64_t> take_touched() noexcept;

    // Ray casts. Nearly every line query of the simulation ends here.
    RayCast cast_ray(const Vec3& start, const Vec3& end, bool with_second_mesh, bool pass_marked,
                     bool pass_class16) const noexcept;
    // The nearest blocking fraction with every surface solid.
    std::optional<float> first_hit(const Vec3& start, const Vec3& end) const noexcept;
    // The same with see-through surfaces passed.
    std::optional<float> first_hit_through(const Vec3& start, const Vec3& end) const noexcept;
    // The height of the ground below `p`, searched from 0.5 above it down to
    // `depth` below it.
    std::optional<float> ground_below(const Vec3& p, float depth) const noexcept;
    // The first cell whose node list holds the static-mesh node.
    std::optional<std::uint32_t> cell_of_node(std::uint32_t node) const;

    // Object queries and capsule pushes. The cell-aware forms start from the
    // cells a portal flood reaches; without a cell graph (or a cell) they fall
    // back to the whole level.

    // The cells reached from `start` through portals `accept` lets pass, start
    // first, in the order reached; at most 126.
    std::vector<std::uint64_t> portal_flood(std::uint64_t start, PortalFilter accept) const;
    // The static-mesh nodes of those cells, then the always-listed nodes, each
    // once; none without a cell graph.
    std::optional<std::vector<std::uint32_t>> cell_nodes(std::uint64_t start, PortalFilter accept) const;
    // The moving object below a probe from `from` to `to`, unless a static
    // triangle is strictly nearer, with how it moved since the update before.
    RideMotion ride_below(const Vec3& from, const Vec3& to) const noexcept;
    // The nearest triangle whose front faces `centre` within `radius`.
    SphereContact sphere_contact(const Vec3& centre, float radius, bool skip_class_14) const noexcept;
    // The nearest blocking fraction; mode 1 tests only the static mesh of the
    // cells reached, and per static object only its nearest triangle decides.
    std::optional<float> line_of_sight(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from, const Vec3& to,
                                       bool pass_class16) const noexcept;
    // cast_ray with the static mesh cut to the cells reached (mode 1).
    RayCast cast_ray_from_cell(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from, const Vec3& to,
                               bool pass_class16) const noexcept;
    std::optional<float> first_stop_from_cell(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from,
                                              const Vec3& to) const noexcept;
    // Pulls a capsule (after its move `move`) back along the move out of the
    // static and moving triangles.
    CapsuleRetraction capsule_retract(const Vec3& top, const Vec3& bottom, float radius, bool wall_skip,
                                      const Vec3& move) const noexcept;
    // Capsule pushes over the whole level (static mesh, then moving objects).
    CapsulePush capsule_push_out_grid(const Vec3& top, const Vec3& bottom, float radius, bool wall_skip,
                                      const Vec3& reference) const noexcept;
    bool capsule_floor_contact_grid(const Vec3& top, const Vec3& bottom, float radius, float height,
                                    const Vec3& reference) const noexcept;
    // The push-out of a walking body from the cells near its cell, recording
    // the static objects and keyed-path objects that pushed it in `touched`.
    CapsulePush capsule_push_out(std::optional<std::uint64_t> cell, const Vec3& top, const Vec3& bottom, float radius,
                                 bool wall_skip, const Vec3& reference) noexcept;
    // The push against the static mesh of the cells near `cell` only.
    Vec3 capsule_push_cell(std::uint64_t cell, const Vec3& top, const Vec3& bottom, float radius,
                           const Vec3& reference) const;
    // Whether the bottom centre starts above `height` and the capsule touches a floor.
    bool capsule_floor_contact(std::optional<std::uint64_t> cell, const Vec3& top, const Vec3& bottom, float radius,
                               float height, const Vec3& reference) const noexcept;
    // The push out of the moving objects rays ignore (key bit 42), with the key
    // (bit 42 cleared) of the last one that pushed.
    struct ObjectsPush {
        Vec3 push;
        std::optional<std::uint64_t> touched;
    };
    ObjectsPush capsule_push_objects(const Vec3& top, const Vec3& bottom, float radius) const noexcept;

    // Area queries (area_queries.cpp). The cells whose portals come within 1.5
    // radii of the capsule's axis, flooding from `start` (start first).
    std::vector<std::uint64_t> cells_near_capsule(std::uint64_t start, const Vec3& a, const Vec3& b,
                                                  float radius) const;
    // capsule_retract over the static nodes of the cells near a known start
    // cell (`known` 1) and the moving objects in the capsule's box; the whole
    // level when the cell is not known or there is no cell graph.
    CapsuleRetraction capsule_retract_from_cell(std::uint64_t known, std::uint64_t start, const Vec3& a, const Vec3& b,
                                                float r, bool wall_skip, const Vec3& move) const noexcept;

    // Segment tests and sweeps (segment_queries.cpp, sweeps.cpp). A segment of
    // no length, or one with a coordinate that is not a number, meets nothing.
    //
    // Whether no triangle blocks the segment, with the filters of the flag
    // word (segment_flag); objects whose model is in `skip_models` never
    // block, nor, with `skip_broken`, objects whose key has bit 42.
    bool segment_clear(const Vec3& start, const Vec3& end, std::uint32_t flags,
                       std::span<const std::uint32_t> skip_models, bool skip_broken) const noexcept;
    bool segment_clear_simple(const Vec3& start, const Vec3& end, std::uint32_t flags) const noexcept;
    // The same, with the static mesh narrowed to the cells reached from a
    // known start cell through the portals the segment crosses.
    bool segment_clear_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start, const Vec3& end,
                                 std::uint32_t flags) const noexcept;
    // The nearest blocking fraction under the same filters, or none.
    std::optional<float> first_hit_filtered(const Vec3& start, const Vec3& end, std::uint32_t flags) const noexcept;
    // 1 when `target` is among the cells reached from `start_cell` through
    // portals the segment crosses, 0 when not, 2 without a cell graph.
    std::uint8_t portal_reachable(std::uint64_t start_cell, const Vec3& start, const Vec3& end,
                                  std::uint64_t target) const;
    // The material bytes the world keeps for a model, if any.
    std::optional<std::span<const std::uint8_t>> materials_of(std::uint32_t model) const;

    // The nearest front face along the segment over all three meshes.
    std::optional<SweepHit> segment_sweep(const Vec3& start, const Vec3& end, bool skip_class_14,
                                          bool skip_pass_through) const noexcept;
    std::optional<SweepHit> segment_sweep_simple(const Vec3& start, const Vec3& end) const noexcept;
    std::optional<SweepHit> segment_sweep_all(const Vec3& start, const Vec3& end, bool skip_class_14) const noexcept;
    // The sight line of the laser: the nearest front face, pass-through
    // surfaces let by, answered as fraction and normal.
    std::optional<SurfaceHit> capsule_sweep_simple(const Vec3& start, const Vec3& end) const noexcept;
    // From a body's cell: the static nodes of the cells its segment reaches
    // (class 14 passed over), then the moving objects near the segment.
    std::optional<SurfaceHit> segment_sweep_near(std::optional<std::uint64_t> cell, const Vec3& start,
                                                 const Vec3& end) const noexcept;
    // Only the cell's own static nodes, without filters or lock.
    std::optional<SurfaceHit> segment_sweep_cell(std::uint64_t cell, const Vec3& start, const Vec3& end) const;
    // The distance from `p` to the nearest triangle of the cell's nodes and
    // the always-listed nodes.
    std::optional<float> surface_distance_in_cell(std::uint64_t cell, const Vec3& p) const;

    // Narrow line queries (line_queries.cpp).
    //
    // The point-location cell whose box holds `p`; where boxes overlap, the
    // one whose floor or ceiling is nearest. None without a cell graph.
    CellLookup cell_at(const Vec3& p) const;
    std::optional<std::uint64_t> cell_of_point(const Vec3& p) const { return cell_at(p).cell; }
    // The cell of a point that moved from `old_point` to `new_point`: through
    // a portal of the previous cell, else the previous cell while its box holds
    // the new point, else the cell of `locate`.
    std::optional<std::uint64_t> track_cell(std::optional<std::uint64_t> previous, const Vec3& old_point,
                                            const Vec3& new_point, const Vec3& locate) const;
    bool segment_blocked(const Vec3& start, const Vec3& end, bool skip_pass, bool skip_class16) const noexcept;
    bool segment_open(const Vec3& start, const Vec3& end) const noexcept {
        return !segment_blocked(start, end, false, false);
    }
    // Whether nothing but see-through surfaces and the objects whose model is
    // in `skip_models` lies on the segment.
    bool sight_clear(const Vec3& start, const Vec3& end, std::span<const std::uint32_t> skip_models) const noexcept;
    // The nearest front face from a known cell (classes 13 and 14 of the
    // static mesh passed over), or over the level without one.
    std::optional<float> first_hit_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start,
                                             const Vec3& end) const noexcept;
    // The nearest surface that stops a body: see-through and special surfaces
    // and some objects are passed, the second mesh is not tested.
    std::optional<float> first_solid_hit(const Vec3& start, const Vec3& end) const noexcept;
    // Whether no moving object (but those rays ignore) blocks the segment.
    bool objects_clear(const Vec3& start, const Vec3& end) const noexcept;
    std::optional<NearestHit> nearest_hit(const Vec3& start, const Vec3& end, bool skip_class14) const noexcept;
    std::optional<NearestHit> nearest_hit_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start,
                                                    const Vec3& end) const noexcept;
    // The segment against the first moving object with this key.
    std::optional<float> object_hit(std::uint64_t key, const Vec3& start, const Vec3& end) const noexcept;
    std::optional<Mat4> object_transform(std::uint64_t key) const noexcept;

private:
    World() = default;

    static constexpr std::uint32_t NO_CELL = 0xFFFFFFFFu;

    std::optional<WorldCellGraph> cell_graph_;
    // Per static node, the first cell whose list holds it (NO_CELL for none):
    // the answer of a scan of the cell lists, kept beside them.
    std::vector<std::uint32_t> node_cells_;

    mutable std::shared_mutex dynamic_lock_;
    WorldDynamic dynamic_;
    mutable std::shared_mutex external_lock_;
    std::vector<WorldObject> external_objects_;
    // Taken after dynamic_lock_ when both are held, never the other way round.
    mutable std::mutex touched_lock_;
    std::vector<std::uint64_t> touched_;
};

}  // namespace gw::world
