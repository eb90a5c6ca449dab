// The inputs of the collision world, made in memory: a `Level` whose map
// objects carry real collision data built from the kit's triangles, the static
// instances with their placements and transforms, the cell input, and the
// moving objects of each tick. The same level can also be written as a level
// archive, so a test can go from bytes through the reader to the world.
//
// Everything here is plain data in the reader's and the kit's types: the world
// tests turn `CellInput` and `MovingObject` into the world's own types with a
// field-by-field copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/model/gfx_builder.hpp"
#include "support/model/texture_builder.hpp"

namespace gw::test {

// Map-object flag bits as the world reads them.
namespace object_flag {
inline constexpr std::uint32_t EXCLUSION_10 = 0x10;  // tested by the segment queries
inline constexpr std::uint32_t NOT_STATIC = 0x20;    // kept out of the static geometry
inline constexpr std::uint32_t PASS_THROUGH = 0x40;  // triangles get a pass-through mark
inline constexpr std::uint32_t SECOND_MESH = 0x1000; // triangles go to the second static mesh
}  // namespace object_flag

// Keys of moving objects. Bits 40 to 47 name the list an object comes from;
// the world reads bits 42, 43, 45 and 46.
namespace object_key {
inline constexpr std::uint64_t DOOR = std::uint64_t{1} << 40;
inline constexpr std::uint64_t KIND_E2 = std::uint64_t{1} << 41;
inline constexpr std::uint64_t BREAKABLE = std::uint64_t{1} << 42;   // pass-through marks; rays ignore it
inline constexpr std::uint64_t RIGID_BODY = std::uint64_t{1} << 43;  // segment tests ignore exclusion bits
inline constexpr std::uint64_t USABLE = std::uint64_t{1} << 44;
inline constexpr std::uint64_t USABLE_10 = std::uint64_t{1} << 45;   // segment tests add exclusion bit 0x10
inline constexpr std::uint64_t PATH_OBJECT = std::uint64_t{1} << 46; // a keyed-path object of the scene
inline constexpr std::uint64_t KIND_E8 = std::uint64_t{1} << 47;

// An entry of the guards' own list: a plain object (part 0) or one collision
// part of a jointed object (part below 64).
constexpr std::uint64_t listed(std::uint64_t index, std::uint64_t part = 0) { return index * 64 + part; }
constexpr std::uint64_t door(std::uint64_t index) { return DOOR + index; }
constexpr std::uint64_t kind_e2(std::uint64_t index) { return KIND_E2 + index; }
constexpr std::uint64_t breakable(std::uint64_t index) { return BREAKABLE + index; }
constexpr std::uint64_t rigid_body(std::uint64_t index) { return RIGID_BODY + index; }
constexpr std::uint64_t usable(std::uint16_t id16, bool flag_10) {
    return USABLE + id16 + (flag_10 ? USABLE_10 : 0);
}
constexpr std::uint64_t path_object(std::uint64_t index) { return PATH_OBJECT + index; }
constexpr std::uint64_t kind_e8(std::uint64_t index) { return KIND_E8 + index; }
}  // namespace object_key

// The model id of a map object: its own id, or 0x80000000 | part << 16 | object
// when its id is -1.
constexpr std::uint32_t model_id(std::size_t part, std::size_t object, std::int32_t id) {
    return id != -1 ? static_cast<std::uint32_t>(id)
                    : 0x80000000u | static_cast<std::uint32_t>(part) << 16 | static_cast<std::uint32_t>(object);
}

// One moving object handed to the world for a tick.
struct MovingObject {
    std::uint64_t key = 0;
    std::uint32_t model = 0;
    Mat4 transform = identity_transform();
    bool operator==(const MovingObject&) const = default;  // floats compared as floats
};

// The cell input of the world, in the shapes the scene build hands over.
struct CellBox {
    Vec3 min, max;
};
struct CellPortal {
    std::array<std::array<Vec3, 3>, 2> triangles{};  // together they cover the opening
    std::uint64_t cell_a = 0, cell_b = 0;
    Vec3 centre{};
};
struct CellInput {
    std::vector<CellBox> cell_boxes;
    std::vector<CellPortal> portals;
    std::vector<std::uint8_t> cell_locate;  // 1: the cell takes part in point location
};
// A portal over the quad a, b, c, d: triangles (a, b, c) and (a, c, d), the
// centre the mean of the four corners.
CellPortal portal(Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint64_t cell_a, std::uint64_t cell_b);

// One map object of a part.
struct MapObject {
    std::string name;
    std::int32_t id = -1;
    std::uint32_t flags = 0;
    // None: no collision data. An empty list: collision data without a triangle.
    std::optional<Triangles> collision;
    // Collision data that parses but fails to expand (the list above is ignored).
    bool broken_collision = false;
    // What the model draws. None: the archive gets a one-triangle block and
    // the in-memory level no graphics; given, both get this block's.
    std::optional<GfxBlockBuilder> graphics{};
    // The entity header's bounds.
    Vec3 bounds_centre{};
    float bounds_radius = 1;
    Vec3 box_min{-1, -1, -1};
    Vec3 box_max{1, 1, 1};
};

// Parameters of a kind-0xE4 placement that hurts on contact: tag 0 holds the
// cause in its low byte, tag 1 the damage as an integer (left out when none),
// tag 2 when given (only a value with 0 in its low 16 bits keeps the damage).
std::vector<PlacementParam> contact_damage_params(std::uint8_t cause, std::optional<std::int32_t> damage,
                                                  std::optional<std::uint32_t> param_2 = {});

// A level built part by part. Instances are kept as given: `instances()` is the
// list a test hands to the world; `level().queries(true)` is the list the
// level's own selection yields (by kind word) with the console's rotations.
class LevelFixture {
public:
    // A part (a map block chain); kind 1 makes it the primary part. Returns its index.
    std::size_t add_part(std::uint8_t kind, std::string name);
    // A map object at the end of the part's list.
    EntityRef add_object(std::size_t part, MapObject object);
    // A placement at the end of the part's list; returns its index there.
    std::size_t add_placement(std::size_t part, Placement placement);
    // A placement in `part` that names `target` (by id, or by index when its id
    // is -1, in which case `target` must lie in `part`), its position the
    // transform's translation; and a static instance of it with `transform`.
    // Returns the instance's index.
    std::size_t add_placed(std::size_t part, EntityRef target, std::uint32_t kind_word, const Mat4& transform,
                           std::uint16_t id16 = 0, std::vector<PlacementParam> params = {});
    std::size_t placement_count(std::size_t part) const { return parts_.at(part).placements.size(); }
    // An instance as given, which may name parts or objects the level lacks.
    void add_instance(PlacedInstance instance);
    // A light record at the end of the part's light block (written when the part has one).
    void add_light(std::size_t part, MapLight light);
    void add_map_sound(std::size_t part, MapSound sound);
    // An AI path at the end of the part's AI path block; a part without one has no block.
    void add_ai_path(std::size_t part, AiPath path);
    // A portal record at the end of the part's portal block; its cels name
    // model indices of placements without id.
    void add_portal(std::size_t part, Portal portal);
    // A texture at the end of the part's texture blocks (no `pixel_bytes`).
    void add_texture(std::size_t part, TextureSpec texture);

    Level level() const;
    const std::vector<PlacedInstance>& instances() const { return instances_; }
    // The same level as a level archive: one map block chain per part, each
    // object as graphics, collision and entity blocks, then the placements.
    std::vector<std::uint8_t> archive() const;

    std::uint32_t model(EntityRef object) const;
    const MapObject& object(EntityRef object) const;
    // The instance's model triangles through its transform (none without collision).
    Triangles placed_triangles(std::size_t instance) const;

private:
    struct Part {
        std::uint8_t kind = 0;
        std::string name;
        std::vector<MapObject> objects;
        std::vector<Placement> placements;
        std::vector<MapLight> lights;
        std::optional<std::vector<AiPath>> ai_paths;
        std::vector<Portal> portals;
        std::vector<TextureSpec> textures;
        std::vector<MapSound> map_sounds;
    };
    std::vector<Part> parts_;
    std::vector<PlacedInstance> instances_;
};

// The standard scene: one level with every kind of input the world reads.
//
// Parts: 0 "props" (kind 0), 1 "main" (kind 1, primary), 2 "annex" (kind 11).
// The instances are listed in the order of `level.queries(true)` and name the
// same placements, but with exact transforms (quarter turns, power-of-two scales):
//
//  inst  placement        object            flags          what
//   0    main 0  (0x8001) main 0  FLOOR  1   0              32 x 32 floor at y 0, 512 triangles, scale 4
//   1    main 1  (0x8001) main 1  ROOM   2   0              room box seen from inside
//   2    main 2  (0x8001) main 2  STAIRS -1  0              4 steps, turned a quarter
//   3    main 3  (0x8001) main 3  RAMP   3   0x1000         second mesh
//   4    main 4  (0x8001) main 4  SCREEN 4   0x1040         second mesh, every byte 0x40
//   5    main 5  (0x8001) main 5  DOOR   5   0x20           moving only
//   6    main 6  (0x8001) main 6  LAMP   6   0              no collision data
//   7    main 7  (0x8001) main 7  HOLLOW 7   0              collision data without a triangle
//   8    main 8  (0x8001) main 8  LADDER 8   0x10
//   9    main 9  (0x8001) main 9  NET    9   0              two-sided, surface class 16
//  10    props 0 (0x19)   props 0 CRATE  100 0              scale 1/2
//  11    props 1 (0x19)   props 0 CRATE  100 0              a second crate
//  12    props 2 (0x19)   props 1 GLASS  101 0x40           two-sided pane, bytes 0x40
//  13    props 3 (0x19)   props 2 ROCK   -1  0              seeded soup of 40
//  14    annex 0 (0x19)   annex 0 WALL   300 0              two-sided wall
//  15    main 10 (0xD5)   main 10 BLOCK  10  0              scale 2
//  16    props 4 (0xE4)   props 3 SPIKES 102 0              contact damage 25, cause 7, id16 0x0E41
//  17    props 5 (0xE4)   props 3 SPIKES 102 0              no parameter 1 (damage 0), cause 3, tag 2 = 0x10000, id16 0x0E42
//
// Also in the level: main 11 (kind 0x24, parameter (3, 2) when weightless, else
// (3, 1)); props 6 (0xE4 with tag 2 = 1: no contact damage, left out of
// queries(true); `held_back` is an instance of it); the moving-only models
// BREAKABLE 11, LIFT 12 and SWITCH 13 (flags 0x20, SWITCH also 0x10) in main;
// and annex 1, a second object with id 100, which the id map does not take.
struct StandardScene {
    LevelFixture fixture;
    Level level;
    std::vector<PlacedInstance> instances;
    PlacedInstance held_back;
    CellInput cells;
};
struct SceneOptions {
    bool weightless = false;
};
StandardScene standard_scene(const SceneOptions& options = {});

namespace standard {
inline constexpr std::size_t PROPS = 0, MAIN = 1, ANNEX = 2;
inline constexpr std::uint32_t FLOOR = 1, ROOM = 2, RAMP = 3, SCREEN = 4, DOOR = 5, LAMP = 6, HOLLOW = 7,
                               LADDER = 8, NET = 9, BLOCK = 10, BREAKABLE = 11, LIFT = 12, SWITCH = 13,
                               CRATE = 100, GLASS = 101, SPIKES = 102, WALL = 300;
inline constexpr std::uint32_t STAIRS = model_id(MAIN, 2, -1), ROCK = model_id(PROPS, 2, -1);
inline constexpr std::uint32_t UNKNOWN_MODEL = 0xDEADBEEF;
inline constexpr std::size_t INSTANCE_COUNT = 18;
}  // namespace standard

// The moving objects of the standard scene at one tick. In order: the door
// (sliding 1/4 per tick), the lift (rising 1/8 per tick), a breakable (bit 42),
// a rigid-body crate (bit 43), a usable switch (bits 44 and 45), a listed
// object (stairs), a jointed object's part 1 (ramp), kind 0xE8 spikes, kind
// 0xE2 net, kind 0xE8 glass; then, when asked, objects that take no part (an
// unknown model, HOLLOW without triangles, LAMP without collision), a second
// object with the door's key, and a rigid body whose transform holds a NaN.
struct ObjectsOptions {
    int tick = 0;
    bool bystanders = false;  // the three objects that take no part
    bool duplicate = false;
    bool nan = false;
};
std::vector<MovingObject> standard_objects(const ObjectsOptions& options = {});

// A reproducible run of ticks: each list grows out of the one before by moves
// (1/8 steps), insertions, removals, swaps, model changes, repeated keys and
// NaN transforms, with keys from every source list. `models` may hold ids the
// world does not know.
std::vector<std::vector<MovingObject>> seeded_object_ticks(std::uint64_t seed, std::span<const std::uint32_t> models,
                                                            std::size_t ticks, std::size_t max_objects = 24);

}  // namespace gw::test
