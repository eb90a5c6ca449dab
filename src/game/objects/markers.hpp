// Plain positioned records that the scene step, the guards' tick and the guard
// behaviour read: script objects, locks and keypads, bare spheres and the
// world-space collision triangles of placed models.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

using WorldTriangle = std::array<Vec3, 3>;

struct SphereMarker {
    Vec3 centre;
    float radius = 0.0f;
    bool operator==(const SphereMarker&) const = default;
};

// The run-time slots of a script object, filled by the script code.
struct ScriptSlots {
    std::array<std::optional<std::uint64_t>, 10> slots{};
    std::uint64_t word = 0;
    std::uint32_t value = 0;
};

struct ScriptObject {
    std::array<ScriptSlots, 2> blocks{};
    std::uint64_t placement = 0;
    std::uint16_t tag1 = 0, tag2 = 0, tag3 = 0, tag4 = 0;
    std::uint32_t model_id = 0;  // at least 0x6000000
    Vec3 centre;
};

struct ScriptObjects {
    std::vector<ScriptObject> objects;
    std::vector<SphereMarker> spheres;  // radius at least 1.0; the level-object builder drops them
};

struct Lock {
    std::vector<std::uint32_t> sounds;  // queued by the lock's run-time handling
    std::uint64_t placement = 0;
    Vec3 centre;
    float radius = 0.0f;
    std::uint32_t pair = 0;  // high half: tag 4, low half: tag 3 (the key sound); 0xFFFF for a 0 tag
    std::uint32_t spare = 0;
    std::uint32_t progress = 0;   // keypad progress toward the next digit
    Vec3 facing;                  // the player stands on the side it points to
    std::uint16_t channel = 0;    // set to 1 when the lock opens
    std::uint16_t lock_kind = 0;  // 0 and 2: keypad locks that open once their key is known
    std::uint16_t key = 0;   // the keypad's id: its display digits derive from it
    std::uint32_t code = 0;  // the keypad's code word; 0: none shown
    std::uint8_t state = 0;  // 1: open
    bool flag6 = false;
    bool unlocked = false;
    bool active = false;    // the player works the keypad
    bool finished = false;  // unlocked or open
    bool opened = false;    // one-shot: the next lock pass opens it
    bool give_key = false;  // one-shot: the next lock pass marks the key as known
    std::array<std::uint8_t, 2> marks{0xFF, 0xFF};
    std::uint8_t spare3 = 0;
    std::uint8_t digits = 0;  // keypad digits entered
};

// The hold counters of the ten-key pad: the direction bits 4, 8, 1 and 2 in
// this order, then confirm and cancel.
struct KeypadInput {
    std::array<std::uint16_t, 4> directions{};
    std::uint16_t confirm = 0;
    std::uint16_t cancel = 0;
    bool operator==(const KeypadInput&) const = default;
};

// The ten-key pad's state tag: closed, primed (the first tick after opening
// has passed); any other value is open and not yet primed.
inline constexpr std::uint8_t KEYPAD_CLOSED = 2;
inline constexpr std::uint8_t KEYPAD_PRIMED = 1;

// The on-screen ten-key pad, open on one keypad lock (`keypad`, an index into
// the locks) while its screen is up. Its typed digits go to that lock as key
// events, where the lock checks them against its code.
struct KeypadLock {
    std::uint64_t keypad = 0;
    std::uint64_t cursor = 0;  // the highlighted key, 0 to 9
    KeypadInput input;
    float text_id = 0.0f;  // the lock's hint text id, carried in a float
    std::uint8_t hint = 0;
    std::uint16_t shown = 0;
    std::array<std::uint8_t, 4> digits{};  // ASCII digits; the buffer holds no more than 4
    std::uint32_t code_length = 0;
    std::uint32_t count = 0;        // digits entered
    std::uint8_t entry_active = 0;  // 1 while digits may be typed
    std::uint8_t state = KEYPAD_CLOSED;
    bool open() const { return state != KEYPAD_CLOSED; }
    bool operator==(const KeypadLock&) const = default;
};

struct Locks {
    std::vector<Lock> locks;
    KeypadLock pad;
};

struct SphereMarkers {
    std::vector<SphereMarker> markers;
};

struct TriangleObject {
    std::vector<WorldTriangle> triangles;  // world space
    std::uint64_t placement = 0;
    Vec3 position;
    float value0 = 0.0f, value1 = 0.0f, value3 = 0.0f, value4 = 0.0f;
    std::int32_t value5 = 0;
    Vec3 box_min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    Vec3 box_max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    float height = 0.0f;
    Vec3 centre;
    float radius = 0.0f;
    std::uint16_t state = 0;  // a non-zero low byte turns the segment test off
    std::uint8_t flag = 0;
};

struct TriangleObjects {
    std::vector<TriangleObject> objects;
};

ScriptObjects build_script_objects(std::span<const Placement> placements, const Level& level, std::size_t primary_part);
Locks build_locks(std::span<const Placement> placements, std::uint32_t difficulty, const Level& level,
                  std::size_t primary_part);
SphereMarkers build_sphere_markers(std::span<const Placement> placements, const Level& level, std::size_t primary_part);
TriangleObjects build_triangle_objects(std::span<const Placement> placements, const Level& level,
                                       std::size_t primary_part);

// Every point replaced by transform_point(m, point), in the same storage.
std::vector<WorldTriangle> transform_triangles(std::vector<WorldTriangle> triangles, const Mat4& m);

// The smallest fraction in [0, 1] at which the segment a→b meets a triangle of
// the object that faces against it; none when the object is off, has no
// triangles, or the segment passes outside its sphere.
std::optional<float> segment_hits_triangle_object(const TriangleObject& object, Vec3 a, Vec3 b);

}  // namespace gw::objects
