// The player's bullets as the guard tick flies them: the bullet record, the
// per-tick lists the bullets phase fills for the passes after it, and the
// phase's own entry points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/guard_scans.hpp"

namespace gw::objects {
struct Drone;
}  // namespace gw::objects

namespace gw::ai {

struct ShotState;
struct TickRefs;

// One bullet of the player's list. The firing code appends it with
// `first_tick` set, `done` clear and `travelled` 0; the phase never removes
// one (done bullets stay until the tail compacts the list).
struct PlayerBullet {
    std::uint64_t target_set = 0;  // 1 while a homing target is held
    std::uint64_t target_index = 0;
    std::uint64_t owner_set = 0;  // 1: the item hit shape keyed `owner_key` is never hit
    std::uint64_t owner_key = 0;
    std::uint16_t trail_present = 0;  // the smoke trail, set by the firing code
    std::uint16_t trail_index = 0;
    Vec3 pos;
    Vec3 dir;            // unit length
    float speed = 0.0f;  // per tick
    float travelled = 0.0f;
    float range = 0.0f;
    float damage = 0.0f;
    std::uint32_t voice_link = 0;  // 1 + the following voice's index; 0 none
    std::uint32_t fired_tick = 0;
    std::uint16_t weapon = 0;
    std::uint8_t first_tick = 0;  // the first step is shortened at random
    std::uint8_t done = 0;
    std::uint8_t homing = 0;
    std::uint8_t target_kind = 0;  // 0 guard, 1 helicopter
    std::uint8_t gravity = 0;
    std::uint8_t quiet = 0;      // guard and helicopter hits add no impact effect
    std::uint8_t ricochets = 0;  // the last byte; always 0 here
    bool operator==(const PlayerBullet&) const = default;
};

inline constexpr std::uint16_t IMPACT_GUARD = 0;
inline constexpr std::uint16_t IMPACT_BREAKABLE = 1;

struct BulletImpact {
    std::uint16_t tag = IMPACT_GUARD;
    std::uint16_t body_part = 0;  // guards only
    Vec3 point;
    std::uint64_t guard = 0;  // guards only
    bool operator==(const BulletImpact&) const = default;
};

// A bullet stopped by world geometry, for the pass that applies world impacts.
struct BulletWorldHit {
    std::uint64_t bullet = 0;
    Vec3 start;
    Vec3 seg;
    bool operator==(const BulletWorldHit&) const = default;
};

// A bullet that flew through a pane; its exact crossing is found in the tail.
struct GlassHit {
    std::uint64_t bullet = 0;
    std::uint64_t breakable = 0;
    Vec3 start;
    Vec3 end;
    float t = 0.0f;  // of the box hit
    bool operator==(const GlassHit&) const = default;
};

struct BulletSegment {
    Vec3 start, end;
    bool operator==(const BulletSegment&) const = default;
};

struct BulletDamageSegment {
    Vec3 start, end;
    float damage = 0.0f;  // the weapon's fire value
    std::uint8_t long_flag = 0;
    bool operator==(const BulletDamageSegment&) const = default;
};

struct BulletClassSegment {
    Vec3 start, end;
    std::uint16_t weapon_class = 0;  // 0 for a weapon number past the table
    bool operator==(const BulletClassSegment&) const = default;
};

// Queued damage to a script character (its index, the amount).
struct CharacterDamage {
    std::uint64_t character = 0;
    float amount = 0.0f;
    bool operator==(const CharacterDamage&) const = default;
};

// A queued hit on a script character (its index, the weapon id).
struct CharacterHit {
    std::uint64_t character = 0;
    std::uint16_t weapon_id = 0;
    bool operator==(const CharacterHit&) const = default;
};

// One helicopter as the bullets see it this tick: the spheres of the parts
// they may hit, which is part 2 alone when it is there.
using HeliSnapshot = objects::CharacterSpheres;
inline constexpr std::uint8_t HELI_HIT_PART = 2;

// An object a kind-0x31 slot holds up as a target: a static shape (kind 0),
// a set of dynamic body parts (kind 1), or released (255).
inline constexpr std::uint8_t ATTACHABLE_SHAPE = 0;
inline constexpr std::uint8_t ATTACHABLE_PARTS = 1;
inline constexpr std::uint8_t ATTACHABLE_RELEASED = 255;
struct AttachableObject {
    std::uint8_t kind = ATTACHABLE_SHAPE;
    std::vector<std::uint64_t> part_ids;  // dropped on release of a static shape
    std::uint32_t shape_key = 0;
    Mat4 matrix{};  // rows 0-2 the axes, row 3 the position
    Vec3 centre;
    bool operator==(const AttachableObject&) const = default;
};
// A breakable that held the object up broke: the object is released (a static
// shape drops its part list). An index past the list changes nothing.
void release_attachable(std::vector<AttachableObject>& objects, std::uint64_t index);

// The box of a static shape in its own frame (the shape-box map).
struct ShapeBox {
    Vec3 min, max;
    bool operator==(const ShapeBox&) const = default;
};

// A kind-0x2E object the cutting weapons work open: each cut wears its two
// strengths down; it breaks once the second is 3 or less.
struct CuttableObject {
    std::uint16_t state = 0;  // 1: can be cut
    std::uint8_t broken = 0;
    std::uint8_t held = 0;
    std::array<std::uint8_t, 2> strength{};
    std::uint8_t visited = 0;
    std::array<std::uint8_t, 2> broken_flags{};
    std::uint16_t channel = 0;
    Vec3 position;
    float radius = 0.0f;
    bool operator==(const CuttableObject&) const = default;
};

// The services of other parts of the game that the bullets call. Every
// operation has a neutral default (nothing there, nothing hit).
class BulletServices {
public:
    virtual ~BulletServices() = default;
    // `Drone::segment_clearance`: where the segment strikes the guard's body.
    virtual GuardClearance segment_clearance(const objects::Drone& /*guard*/, const Vec3& /*start*/,
                                             const Vec3& /*end*/) {
        return {};
    }
    // `set_dynamic_parts`: the positions of the object's dynamic body parts.
    virtual std::vector<Vec3> dynamic_parts(const AttachableObject& /*object*/) { return {}; }
    virtual std::vector<ItemShape> item_shapes() { return {}; }

    static BulletServices& neutral();
};

// What one bullet's tests found, as its resolution reads it: the world (hw,
// tw), the nearest guard (hg, tg), the blocking breakable (tb; nb: none
// blocks), the nearest mine (hm, tm) and thrown weapon (ho, to).
struct HitSummary {
    bool hw = false;
    float tw = 0.0f;
    bool hg = false;
    float tg = 0.0f;
    float tb = 0.0f;
    bool nb = true;
    bool hm = false;
    float tm = 0.0f;
    bool ho = false;
    float to = 0.0f;
};
enum class BulletOutcome : std::uint8_t { Guard, World, Fly };

// The guard is taken unless the world, the blocking breakable, a mine or a
// thrown weapon lies at or before it; else the world unless the breakable
// lies at or before it.
BulletOutcome resolve_hits(const HitSummary& h);
// No breakable blocks: none was hit, or the world lies strictly before it, or
// a guard lies at or before it.
bool no_breakable_blocks(bool hit, float tb, bool hw, float tw, bool hg, float tg);
// Whether the nearest thrown weapon (exact test) or mine takes the bullet.
bool thrown_weapon_taken(float t, std::uint8_t material, const HitSummary& h);
bool mine_taken(float t, const HitSummary& h);

// The segment clipped against a box that `matrix` places (its eight corners
// transformed, their bounding box widened by 0.01): the entry t in [0, 1].
// An axis the segment barely moves along (|d| < 1e-9) only tests containment.
std::optional<float> segment_placed_box(const Vec3& start, const Vec3& seg, const ShapeBox& box, const Mat4& matrix);

// "phase: bullets": flies every live player bullet one tick, tests it and
// applies what it hit. The tick copies the frame counter into
// `bullets_frame` just before.
void run_bullets_phase(ShotState& d, const TickRefs& refs);

// Puts the phase's list back in front of what was stored meanwhile: bullets
// fired while the phase ran are kept after the phase's own list.
void put_back_bullets(std::vector<PlayerBullet>& stored, std::vector<PlayerBullet> flown);

// The hit of a guard by bullet `bullet` (already filled into its `last_hit`
// and the bullet's impact): the message and its effects. The trace pass calls
// it too for queued hits.
void drone_take_bullet(ShotState& d, const TickRefs& refs, std::uint64_t guard, const PlayerBullet& bullet,
                       std::uint16_t body_part, const Vec3& point, const Vec3& seg);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void bullets_phase(ShotState& d, const TickArgs& a);  // inside "phase: bullets"

}  // namespace gw::ai
