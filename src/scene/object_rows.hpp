// The palette rows of the level objects, the world objects and the items the
// attachments show: camera-facing billboards that flicker once per tick,
// searchlights with their second rows and coronas, doors, path movers,
// breakables, locks, turning props, security cameras, the scene's
// bound, placed, rigid and lifted models, the yaw of a pick-up item an
// attachment shows, and the near-clip wrap marks of the first-person view.
// A row that shows nothing holds the parked matrix.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::scene {

struct Scene;
struct PaletteLayout;

// What every object row of one frame shares, worked out once per frame
// rather than once per row: the billboards' unit camera axes, the hashed
// flicker time, the world objects' range table and the security camera the
// active monitor shows. `scene` and `view` must outlive it.
struct ObjectRowFrame {
    const Scene* scene = nullptr;
    const ViewRecord* view = nullptr;
    std::uint32_t flicker_time = 0;              // the tick, as the flicker hash mixes it
    Vec3 right, up, normal;                      // the billboards' axes, each of unit length
    std::array<std::uint64_t, 10> range_rows{};  // rows of each world range; all 0 without a simulation
    std::optional<std::uint64_t> monitor_camera;
    // Set when the keys a row looks its record up by strictly ascend, so a
    // binary search finds the same record as a walk from the front.
    bool marked_ascending = false, bodies_ascending = false, lifts_ascending = false;
};
ObjectRowFrame object_row_frame(const Scene& scene, float time, const ViewRecord& view);

// The flicker hash's finaliser: two multiply-xorshift rounds folded to 24 bits.
std::uint32_t flicker_mix(std::uint32_t x);
// A billboard's three scale factors at `time` (ticks): exactly 1 without its
// flicker flag, else 1 plus up to 5 % that changes once per tick.
std::array<float, 3> billboard_scales(std::uint64_t billboard, bool flicker, float time);
// Billboard `billboard` facing the camera; none past the scene's list.
std::optional<Mat4> billboard_matrix(const Scene& scene, std::uint64_t billboard, float time, const ViewRecord& view);
std::optional<Mat4> billboard_matrix(const ObjectRowFrame& frame, std::uint64_t billboard);
// Billboard rows 0, 1, ... into `out`, parked past the scene's list.
void write_billboard_rows(const ObjectRowFrame& frame, std::span<Mat4> out);
// A quad of size `size` at `p` spanned by the camera's axes as given
// (unnormalised), facing along z.
Mat4 camera_quad(float size, Vec3 p, const ViewRecord& view);

// Level-object row `object` (counted from the level objects' first row):
// searchlights, their second rows, their coronas. Parked without a simulation.
Mat4 level_object_row(const Scene& scene, std::uint64_t object, const ViewRecord& view);
Mat4 level_object_row(const ObjectRowFrame& frame, std::uint64_t object);

// A turning prop as its rows read it.
struct TurningProp {
    Vec3 position;
    float base_yaw = 0.0f;
    float yaw_offset = 0.0f;
    float pitch = 0.0f;
    std::uint8_t state = 0;
};
// A security camera as its rows read it.
struct SecurityCamera {
    Mat4 matrix{};
    float heading_x = 0.0f, heading_z = 0.0f;
    Vec3 head;
    std::uint32_t beam = 0;  // 0: no beam
    float beam_length = 0.0f;
    std::uint16_t state = 0;  // 3: off
};

// Turned by `yaw` about the vertical at `p`.
Mat4 yaw_matrix(float yaw, Vec3 p);
Mat4 prop_yaw_pitch(const TurningProp& prop);
Mat4 camera_head(const SecurityCamera& camera);
// The part a prop shows for its state byte; none above 11.
std::optional<std::uint8_t> prop_shown_part(std::uint8_t state);
// The security camera the active monitor shows, when it is one of the level's.
std::optional<std::uint64_t> active_monitor_camera(const sim::Sim& sim);

// The world-object ranges in row order.
enum class WorldRange : std::uint8_t {
    Doors,
    PathMovers,
    Breakables,
    Locks,    // 2 rows each: closed, open
    Props,    // 8 rows each
    Cameras,  // 3 rows each
    Bound,
    Placed,
    Rigid,
    Lifted,
};
// Which object of which range row `object` (counted from the world objects'
// first row) belongs to, and which of the object's rows it is; none past the
// last range and without a simulation.
struct WorldObjectSlot {
    WorldRange range = WorldRange::Doors;
    std::uint64_t object = 0;
    std::uint64_t part = 0;
    bool operator==(const WorldObjectSlot&) const = default;
};
std::optional<WorldObjectSlot> world_object_slot(const Scene& scene, std::uint64_t object);
std::optional<WorldObjectSlot> world_object_slot(const ObjectRowFrame& frame, std::uint64_t object);

struct WorldObjectRow {
    Mat4 row{};
    std::optional<std::uint64_t> door_key;  // the door's key, for the cut-scene hide
};
// World-object row `object` (counted from the world objects' first row), in
// range order: doors, path movers, breakables, locks (2 rows each),
// turning props (8), security cameras (3), bound, placed, rigid and lifted
// models. Parked past the last range and without a simulation.
WorldObjectRow world_object_row(const Scene& scene, std::uint64_t object);
WorldObjectRow world_object_row(const ObjectRowFrame& frame, std::uint64_t object);
// What a world object's row shows: parked while a cut-scene's camera runs
// and the object is a door the cut-scene marked, else its own row.
Mat4 shown_world_object(const WorldObjectRow& object, bool cutscene, const std::set<std::uint64_t>& marked_doors);
// World-object rows 0, 1, ... into `out` as `shown_world_object` shows them,
// walked range by range rather than looked up row by row.
void write_world_object_rows(const ObjectRowFrame& frame, std::span<Mat4> out, bool cutscene,
                             const std::set<std::uint64_t>& marked_doors);

// A pick-up item that turns the attachments showing its script object.
struct ItemYaw {
    std::uint8_t taken = 0;
    std::uint32_t state = 0;          // 1: turns
    std::uint32_t script_object = 0;  // 1-based index into the script player's objects, 0: none
    float yaw = 0.0f;
};
// The items of the simulation that carry a script object.
std::vector<ItemYaw> item_yaw_sources(const sim::Sim& sim);
// Turns every keyed attachment row that still equals its item's script
// object matrix (within 1e-4 per element) by the item's yaw.
void apply_item_yaw_from(const Scene& scene, std::span<const ItemYaw> items, std::uint32_t attach_row_base,
                         std::span<Mat4> pal);
void apply_item_yaw(const Scene& scene, const PaletteLayout& layout, std::span<Mat4> pal);

// The attachments whose triangles nearer to the eye than `distance` are not
// drawn.
struct WrapMarks {
    std::vector<std::uint64_t> attachments;
    float distance = 0.0f;
};
// The level's far value by level id.
float level_far_value(std::uint32_t level_id);
// The wrap distance for far value `far`, before it is narrowed to a float.
double wrap_distance(float far);
WrapMarks view_wrap_marks(const Scene& scene);
// Marks each listed attachment's row that is inside `pal` and not parked
// (its height above -9000): the fourth element of its translation row
// becomes distance + 1, which the shader reads as the wrap distance.
void apply_wrap_marks(std::span<Mat4> pal, std::uint32_t attach_row_base, const WrapMarks& marks);

}  // namespace gw::scene
