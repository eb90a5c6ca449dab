// Blasts: one routine applies an explosion to everything in its reach (the
// player, guards, breakables, props, helicopters, lying charges, floating
// explosives, rigid bodies and items) with one falloff, and records the
// shake, flash and effect it leaves. What it sets off explodes later through
// new `ImpactEffect` records, never inside the same call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/ai/guard_state.hpp"
#include "core/console_math.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;

// Below this a radius, a strength or a delivered amount reaches nothing.
inline constexpr float BLAST_MIN = 2e-4f;
inline constexpr float BLAST_PLAYER_RADIUS = 1.0576f;
inline constexpr float BLAST_LYING_RADIUS = 0.25f;
inline constexpr float BLAST_SHAKE_MIN = 0.5f;
inline constexpr std::uint32_t BLAST_HURT_SOUND = 136;
inline constexpr std::uint8_t BLAST_DAMAGE_KIND = 12;
inline constexpr std::uint8_t BLAST_CONTACT_KIND = 5;
inline constexpr std::uint32_t EFFECT_PROP_KIND_1 = 0x6000027;
inline constexpr std::uint32_t EFFECT_PROP_KIND_2 = 0x600004F;
inline constexpr std::uint32_t EFFECT_EXPLOSION = 0x6000052;

// Whether a blast of this radius and strength reaches anything at all.
inline bool live_blast(float radius, float strength) { return radius >= BLAST_MIN && strength >= BLAST_MIN; }

// A queued explosion: drained by the tick, one blast each.
struct ImpactEffect {
    std::int64_t source = BLAST_NO_SOURCE;  // guard or thrower index; -1 none, -2 a prop
    Vec3 centre;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint32_t effect = 0;
    float scale = 0.0f;
    std::uint16_t weapon = 0;
    std::uint16_t extra = 0;  // surface material
    bool operator==(const ImpactEffect&) const = default;
};

struct BlastRecord {
    std::int64_t source = BLAST_NO_SOURCE;
    Vec3 centre;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint16_t weapon = 0;
    bool operator==(const BlastRecord&) const = default;
};

struct BlastFlash {
    std::int64_t source = BLAST_NO_SOURCE;
    Vec3 centre;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint32_t zero = 0;
    std::uint32_t effect = 0;
    std::array<float, 4> up{};  // the up row of the blast's basis
    Vec3 tangent;               // t1 + t2
    std::uint16_t life = 0;     // 165 with an effect, else 15
    std::uint16_t extra = 0;
    std::uint16_t weapon = 0;
    std::uint8_t has_effect = 0;
    std::uint8_t live = 1;
    bool operator==(const BlastFlash&) const = default;
};

// A target reduced to a sphere for one blast.
struct BlastSphere {
    std::uint64_t index = 0;  // in the target's own list
    Vec3 centre;
    float radius = 0.0f;
    std::uint8_t skip = 0;    // props only: skipped when set
    std::uint16_t flags = 0;  // props only: 0x20 never set off by a blast
};

struct RadiusHit {
    std::uint64_t index = 0;
    float value = 0.0f;
    bool operator==(const RadiusHit&) const = default;
};

struct RadiusLists {
    std::optional<float> player;
    std::vector<RadiusHit> guards;      // A
    std::vector<RadiusHit> breakables;  // B
    std::vector<std::uint64_t> props;   // C: reached with at least 1.0
    std::vector<RadiusHit> copters;     // D: summed over each helicopter's spheres
};

// Records the pass writes into the tick state.
struct PlayerHit {
    float amount = 0.0f;
    std::int64_t source = BLAST_NO_SOURCE;
    bool operator==(const PlayerHit&) const = default;
};
struct PlayerDamage {
    std::int64_t source = BLAST_NO_SOURCE;
    std::uint32_t frame = 0;
    float lost = 0.0f;
    bool operator==(const PlayerDamage&) const = default;
};
struct BreakSound {
    std::uint64_t placement = 0;
    std::uint8_t flag = 0;
    std::uint16_t sound = 0;
    bool operator==(const BreakSound&) const = default;
};
struct PlayerSphere {
    std::uint32_t set = 0;  // 1: the sphere below is valid
    Vec3 centre;
    float radius = 0.0f;
};
// A mark a placed weapon leaves (a trip beam from its position).
struct PlacedMark {
    Vec3 start;
    Vec3 end;
    bool operator==(const PlacedMark&) const = default;
};
// A floating explosive (level object kind 0xFE).
struct FloatingExplosive {
    Vec3 centre;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint32_t effect = 0;
    std::uint8_t set_off = 0;  // 3: a blast reached it; it goes off on a later tick
    std::uint8_t spent = 0;
};
// An item of the level that blasts damage.
struct LevelItem {
    Vec3 position;
    float health = 0.0f;
    std::uint32_t state = 0;
    std::uint32_t state_b = 0;
    std::uint32_t timer = 0;
    std::uint8_t skip = 0;
    std::int32_t holder = -1;  // -1: nobody holds the item
    std::uint16_t kind = 0;
    std::uint32_t attachment = 0;  // 0: none; else 1 + an index into `item_frames`
    std::uint8_t flags = 0;        // bit 0: `yaw` and `pitch` give the item's facing
    float yaw = 0.0f;              // radians
    float pitch = 0.0f;
    float dir_x = 0.0f;  // the facing as a horizontal direction, when bit 0 is clear
    float dir_z = 0.0f;
};
inline constexpr std::uint8_t ITEM_OWN_ANGLES = 0x01;

// A frame an item can be attached to; its matrix counts only while `state` is 0.
struct ItemFrame {
    std::uint8_t state = 0;
    Mat4 matrix{};  // rows: right, up, forward, position
};

// v = (1 - max(d, 0) / R) x S in single precision.
float blast_falloff(float d, float radius, float strength);
// sqrt((dx^2 + dy^2) + dz^2).
float blast_distance(Vec3 a, Vec3 b);

std::vector<BlastSphere> blast_guard_spheres(const ShotState& d);
std::vector<BlastSphere> blast_breakable_spheres(const ShotState& d);
std::vector<BlastSphere> blast_prop_spheres(const ShotState& d);

RadiusLists query_radius_lists(Vec3 centre, float radius, float strength, std::span<const BlastSphere> guards,
                               std::span<const BlastSphere> breakables, std::span<const BlastSphere> props,
                               std::span<const std::vector<BlastSphere>> copters, Vec3 player);

// Applies one blast to the level.
void drones_blast_pass(ShotState& d, const TickRefs& refs, Vec3 centre, float radius, float strength, std::int64_t source,
                       std::uint16_t weapon, Vec3 listener, std::uint32_t frame, std::uint32_t effect, float scale,
                       std::uint16_t extra);

}  // namespace gw::ai
