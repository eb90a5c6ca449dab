// A walking character of the player side: its record, how it spawns on the
// ground, and its movement one 1/60 s tick at a time (walking, crouching,
// jumping, ladders, ledges, guide lines, the guided approach, swimming and
// free flight), with the push of its capsule out of the level and away from
// other characters.
//
// Angles are radians; heading 0 faces +z, so a heading h walks along
// (sin h, 0, cos h) and sidesteps along (cos h, 0, -sin h). Where the console
// computes a sine, a cosine or a product in its own rounding the code says so
// and calls core's console maths; every other step is plain single precision
// in the order written.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"
#include "game/anim/motion_track.hpp"

namespace gw::world {

class World;

// A climbable ladder as the walk sees it.
struct Ladder {
    std::vector<Triangle> triangles;  // its collision triangles
    std::uint8_t enabled = 1;         // the ladder's enabled flag as it stands this tick
    std::uint32_t id = 0;
    float half_x = 0, half_z = 0;  // half extents along its two horizontal axes
    float bottom = 0, top = 0;     // heights of its ends
    Vec3 centre;
    float half_height = 0;
    float heading = 0;
};

// A ledge that a jumping body may grab.
struct Ledge {
    Vec3 centre;
    float half_length = 0;
    float yaw = 0;
    float tilt = 0;
    std::uint16_t kind = 0;     // 1 never grabbed, 2 a sloping ledge, any other a plain ledge
    std::uint16_t path_id = 0;  // the key path the view follows while hanging here; 0 none
};
inline constexpr std::uint16_t LEDGE_NEVER = 1;
inline constexpr std::uint16_t LEDGE_SLOPING = 2;

struct LedgeEnds {
    Vec3 first, second;
};
// centre ± vector_from_angles(half_length, yaw + π/2, tilt).
LedgeEnds ledge_end_points(const Ledge& ledge);
// The same with the half length shortened by 2.
LedgeEnds ledge_end_points_inset(const Ledge& ledge);

// Another character's capsule: an axis and a radius.
struct ObstacleCapsule {
    Vec3 a, b;
    float radius = 0;
};

// What the scene hands to the walk every tick.
struct WalkContext {
    std::optional<float> water_level;
    std::vector<Ladder> ladders;
    std::vector<Ledge> ledges;
    std::vector<HeadingSegment> guides;     // guide lines
    std::vector<std::uint64_t> ladder_ids;  // when not empty, only these (enabled) ladders are grabbed
    std::vector<ObstacleCapsule> obstacles;
    // The first `grounded_obstacles` obstacles also push a body that stands on
    // the ground; the rest push only airborne bodies.
    std::size_t grounded_obstacles = 0;
    // Root motion by animation id: the simulation's own table, which the step
    // that walks the body points at just before the walk (the pointer would
    // not follow a move of the simulation).
    const std::map<std::uint32_t, MotionTrack>* root_motion = nullptr;
};

// One tick of movement input.
struct MoveInput {
    float forward = 0;  // -1 to 1
    float strafe = 0;
    float turn = 0;    // radians added to the heading
    float look = 0;    // added to the pitch
    float unused = 0;  // carried by the input, not read by the walk
    float rise = 0;    // free flight: up and down
    bool jump = false;
    bool crouch = false;
    bool hold_still = false;   // the forward input is ignored
    bool hold = false;         // guided mode: stay at the target
    bool level_out = false;    // free flight: turn back toward level
    bool crouch_hold = false;  // crouch works while held rather than as a toggle
};

// Movement modes.
namespace body_mode {
inline constexpr std::uint8_t WALK = 0;
inline constexpr std::uint8_t LADDER = 1;
inline constexpr std::uint8_t GUIDED = 2;
inline constexpr std::uint8_t WATER = 3;
inline constexpr std::uint8_t LEDGE = 6;
inline constexpr std::uint8_t GUIDE_LINE = 7;
inline constexpr std::uint8_t FLY = 8;
inline constexpr std::uint8_t FLY_B = 9;
inline constexpr std::uint8_t SLOPING_LEDGE = 15;
}  // namespace body_mode

struct SoundAt {
    std::uint32_t id = 0;
    Vec3 at;
    bool operator==(const SoundAt&) const = default;
};

// A pair of (side, forward) values.
struct SideForward {
    float side = 0, forward = 0;
    bool operator==(const SideForward&) const = default;
};

inline constexpr float STANDING_EYE_HEIGHT = float_from_bits(0x3F8471A6u);  // 1.0347183
inline constexpr float CROUCHED_EYE_HEIGHT = 0.55f;

struct Body {
    std::optional<std::uint64_t> ladder;
    std::optional<std::uint64_t> guide;
    std::optional<std::uint64_t> cell;  // written by the scene step before each walk
    std::optional<std::uint64_t> ledge;
    std::vector<std::uint64_t> touched_obstacles;
    std::vector<SoundAt> sounds_at;     // played and emptied by the scene step
    std::vector<std::uint32_t> sounds;  // likewise
    std::optional<float> fall_damage;
    std::optional<float> drown_damage;
    std::optional<Vec3> guided;
    float guided_speed = 0;
    std::uint8_t guided_phase = 0;  // 1 approaching, 2 arrived
    SideForward move_smooth;
    SideForward guided_smooth;
    SideForward move_raw;
    Vec3 position;  // the eye point; the floor lies eye_height below
    Vec3 spawn_position;
    float heading = 0;
    float pitch = 0;  // -1 to 1; times π/2 the look angle
    Vec3 velocity;    // units per second
    float ground_ny = 1.0f;
    std::uint32_t crouch_cooldown = 0;
    float eye_height = STANDING_EYE_HEIGHT;
    float crouch_blend = 0;
    float water_ease = 0.7f;
    std::uint32_t air_ticks = 0;
    float ladder_top = 0, ladder_bottom = 0;
    float breath = 100.0f;
    float underwater_blend = 0;
    std::uint32_t drown_ticks = 0;
    float forward_boost = 0;
    float ledge_time = 0;
    std::uint32_t anim_id = 0;
    float anim_time = 0;
    float anim_speed = 1.0f;
    float gravity = -9.8f;
    std::array<Vec3, 3> fly_axes{};  // rows: side, up, forward
    float fly_rise = 0;
    Vec3 previous_position;
    Vec3 anchor;  // the sum of every capsule push applied so far
    std::uint16_t ground_history = 8;
    std::uint16_t exit_code = 0;
    std::uint16_t action = 0;
    std::uint16_t level_out_ticks = 0;
    bool grounded = true;
    bool crouched = false;
    bool head_blocked = false;
    bool underwater = false;
    bool slow = false;
    bool jump_refused = false;
    bool fell_out = false;
    bool landed = false;
    bool flying = false;
    std::uint8_t jump_state = 0;  // 0 none, 1 rising, 2 falling after a ceiling
    std::uint8_t land_guard = 0;
    std::uint8_t mode = body_mode::WALK;
    std::uint8_t mode_cooldown = 0;
    std::uint8_t substate = 0;
    std::uint8_t grab_permit = 0xFF;
    // Set by the scene step before each walk in the level that keeps the
    // player's moves restricted; the walk does not read it yet.
    bool restricted_move = false;
    // Raised by the body's own code; the scene step clears them and sets the
    // level's request channel or plays the click.
    bool channel_request = false;
    bool click_sound = false;
    std::uint8_t land_ticks = 0;
    std::uint8_t gravity_ticks = 0;
    // How the body entered the level; a level load sets them after spawning
    // by the kind of its start (the walk does not read them yet).
    std::uint8_t spawn_mode = 0;
    std::uint8_t spawn_class = 0;
    std::uint8_t spawn_flag = 0;
    std::array<float, 2> spawn_pair{1.0347f, 0.0f};

    bool operator==(const Body&) const = default;

    // A body standing 1.1 above the ground below `p` (or at `p` with no
    // ground within 9 below).
    static Body spawn(const World& world, Vec3 p, float heading);

    Vec3 view_dir() const;
    // The point the body sees and shoots from, and its head's height when
    // shots test it: its position lowered by the crouch. The position already
    // is the eye, so the eye height is never added to it; every eye of a
    // slot's body comes from here.
    Vec3 eye_point() const;
    Vec3 hand_point() const;
    void set_mode(std::uint8_t new_mode);
    // The ground test of a body that may not move this tick.
    bool ground_check(World& world);
    void attach_guide(std::uint64_t index, const World& world, const WalkContext& context);
    // The use key's ladder: the guide line `index` of `ladders`, attached as
    // `attach_guide` does (projected onto it, facing it, mode 7); nothing
    // when the index is past the list or the body is already on one.
    void mount_ladder(std::uint64_t index, const World& world, std::span<const HeadingSegment> ladders);

    // One tick. Returns `underwater`.
    bool walk(World& world, const WalkContext& context, const MoveInput& input);
    void grab_ladder(const WalkContext& context);
    bool fall_step(World& world);
    void grab_ledge(std::uint64_t index, const WalkContext& context);
    void place_for_anim(std::uint32_t id, float speed, float side, Vec3 p);
    // True when the root-motion animation is over, or there is none.
    bool play_root_motion(const WalkContext& context);
    void push_step(World& world, const WalkContext& context, const MoveInput& input, bool swimming, bool flying_on);

    // The push capsule (radius 0.55) at the current position and crouch state.
    Vec3 push_top() const;
    Vec3 push_bottom() const;

private:
    void walk_mode(World& world, const WalkContext& context, const MoveInput& input);
    void ladder_mode(World& world, const WalkContext& context, const MoveInput& input);
    void guided_mode(const MoveInput& input);
    void water_mode(World& world, const WalkContext& context, const MoveInput& input);
    void ledge_mode(World& world, const WalkContext& context, const MoveInput& input);
    void guide_mode(const WalkContext& context, const MoveInput& input);
    void sloping_ledge_mode(World& world, const WalkContext& context, const MoveInput& input);
    // Flight steps 1 to 5: turn, smooth, level out and move along the axes.
    void fly_steer(const MoveInput& input);
    // Pushes the body away from other characters' capsules, adding to `push`.
    void push_from_obstacles(const World& world, const WalkContext& context, Vec3& push);
};

Vec3 hand_point_at(Vec3 position, float heading);

bool ladder_overlaps(const Ladder& ladder, Vec3 p, float a, float b, float radius);

// Nothing solid between p and q raised by 0.95.
bool headroom_clear(const World& world, Vec3 p, Vec3 q);

// The ledge whose centre is nearest `p`, among those nearer than 1000.
std::optional<std::uint64_t> nearest_ledge(std::span<const Ledge> ledges, Vec3 p);

// The walk's smoothing of a step toward its target: a fifth of the way per
// tick, landing on the target when that would overshoot, snapping near-zero
// values to 0, and limited to ±0.1.
float smooth_step(float current, float target);

}  // namespace gw::world
