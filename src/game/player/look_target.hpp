// What the player looks at, refreshed every sixth tick: the look target, the
// crosshair's mark and the hints.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "game/objects/props.hpp"
#include "game/player/match_link.hpp"

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

// The look target and the hints are refreshed on the ticks whose frame count
// is a multiple of this.
inline constexpr std::uint32_t LOOK_PERIOD = 6;

// In the gun update: the look target becomes the look-target object that the
// 50-unit view ray from the eye meets nearer than the world and nearer than
// the guard under the view; none otherwise.
void refresh_look_target(PlayerSim& sim, const PlayerContext& ctx);

// After the use key: the crosshair's state, then the hints of the door and
// the prop under the view, queued as HUD text requests.
void look_and_hints_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);

// Whether the crosshair may mark what it rests on: on levels 0x7000005 to
// 0x7000008 always, elsewhere unless a gadget of 74 to 77 is in hand; with
// weapons 1, 53, 54, 67 and 68 only on those levels.
bool crosshair_marks(std::uint32_t level, std::uint8_t weapon);

struct ViewHit {
    std::uint64_t index = 0;
    float fraction = 0.0f;  // along the 50-unit view ray
    bool operator==(const ViewHit&) const = default;
};

// The prop whose world box the ray from `eye` along the normalised view
// enters first within `limit` (a fraction of 50 units), by the slab method
// over [0, 50 × limit]; destroyed props and props without a shape are passed
// by. A box without thickness along an axis does not limit the ray along it:
// only a ray parallel to that plane and off it misses, so a ray that is not
// parallel passes that axis wherever it crosses the plane.
std::optional<ViewHit> prop_under_view(std::span<const objects::ViewProp> props, Vec3 eye, Vec3 view, float limit);

struct BodyHit {
    bool hit = false;
    float fraction = 0.0f;  // along the segment
    bool operator==(const BodyHit&) const = default;
};

// The segment against a slot's standing body: a upright cylinder of radius
// 0.35 around the top point, from 1.1 below its height to 0.15 above it.
BodyHit body_cylinder_hit(const SlotFireEvent& body, Vec3 from, Vec3 to);

}  // namespace gw::player
