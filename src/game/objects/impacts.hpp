// Bullet impacts: what a shot leaves where it strikes a surface (a world
// effect burst, flying debris, particle emitters, a persistent mark, and a
// ricochet direction when it bounces), driven by the `EffectInfo` entry of the
// struck surface's class. Every random choice is a draw of the level's
// generator in a fixed order, so impacts replay bit for bit. Also here: whether
// a shot passes through a surface, and a shot's test against a standing body.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/sfx.hpp"
#include "game/objects/effects.hpp"
#include "game/objects/particles.hpp"

namespace gw::objects {

// Bits of the impact's flag word.
inline constexpr std::uint32_t IMPACT_EFFECTS = 1u << 1;   // burst, debris, particles and the mark
inline constexpr std::uint32_t IMPACT_RICOCHET = 1u << 4;  // the shot may bounce
// Surface class whose debris flies against its normal.
inline constexpr std::uint8_t IMPACT_CLASS_INVERTED = 16;

// Starts the level's world-effect burst `id` at a point, facing along a normal;
// it draws nothing. The guards' tick binds it to the level's world effects; an
// empty one drops the bursts.
using BurstSink = std::function<void(std::uint32_t id, const Vec3& point, const Vec3& normal)>;

struct ImpactRefs {
    Effects& effects;
    Rng& rng;
    std::span<const EffectInfo> effect_info;  // by surface class
    ParticleList& particles;
    const BurstSink& world_fx;
};

struct ImpactShot {
    Vec3 point;
    Vec3 normal;
    std::uint8_t material = 0;  // the class is its low 6 bits
    Vec3 direction;             // of the incoming shot
    std::uint32_t flags = 0;
    std::uint8_t shot_class = 0;  // below 3 may ricochet
    bool always_particles = false;
    std::uint8_t ricochet_mask = 0;  // 0: never
    Attachment attachment = FreeAttachment{};
    FlowSample flow;  // copied into every particle
};

// Everything one shot leaves where it struck; the result is the ricochet
// direction (a unit vector) or none.
std::optional<Vec3> bullet_impact(const ImpactRefs& refs, const ImpactShot& shot);
// The same with a free mark, as the multiplayer effects step calls it.
std::optional<Vec3> bullet_impact_free(const ImpactRefs& refs, ImpactShot shot);

// Whether the shot passes through the surface. A material with its top bit
// set always takes one draw, also when the answer is already known.
bool penetration_roll(Rng& rng, std::uint8_t material, std::uint16_t weapon, bool forced, std::uint32_t flags);

// A standing character of the player tick's body list.
struct StandingBody {
    float x = 0.0f;
    float y = 0.0f;  // the body's height reference
    float z = 0.0f;
    float top = 0.0f;
};
struct BodyHit {
    bool hit = false;
    float fraction = 0.0f;
    bool operator==(const BodyHit&) const = default;
};
// The segment start → end against the body's upright cylinder of radius 0.35.
BodyHit shot_hits_body(const StandingBody& body, const Vec3& start, const Vec3& end);

// The debris spread axes t1 + t2 of a surface normal m; zero when m has no
// usable direction.
Vec3 impact_spread_axes(const Vec3& m);

// Three centred draws of `spread`, one per axis.
Vec3 random_spin(Rng& rng, float spread);

}  // namespace gw::objects
