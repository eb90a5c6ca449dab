/*
 * Finds the surface and height of the ground with a downward ray, picks the foot part and effect
 * from that surface's row, and spawns the print using the normal and owner of the same ray hit.
 */
#include "game/ai/body/footsteps.hpp"

#include <cmath>

#include "game/ai/tick_refs.hpp"
#include "game/objects/effects.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

std::optional<FootGround> foot_ground(const world::World& world, Vec3 top, float depth) {
    const std::optional<world::NearestHit> hit = world.nearest_hit(top, {top.x, top.y - depth, top.z}, false);
    if (!hit) return std::nullopt;
    const std::uint8_t code = hit->material & 0x3F;
    if (code == 0) return std::nullopt;
    // The fraction runs along the ray: top.y 10, depth 1.5 and fraction 0.4 give height 9.4.
    return FootGround{code, top.y - depth * hit->fraction, *hit};
}

FootPrint foot_print(const SurfaceRow& row, bool second_foot) {
    return second_foot ? FootPrint{51, row.effect_b} : FootPrint{55, row.effect_a};
}

void place_footprint(objects::Effects& effects, const FootGround& ground, Vec3 foot, std::uint32_t effect) {
    // The negated comparison also turns away a NaN height difference.
    if (effect == 0 || !(std::fabs(foot.y - ground.height) <= FOOTPRINT_REACH)) return;
    objects::Attachment at = objects::FreeAttachment{};
    if (ground.hit.owner.tag == world::RayOwner::Tag::Object)
        at = objects::ParentAttachment{ground.hit.owner.record.key, ground.hit.owner.record.transform};
    effects.spawn({foot.x, ground.height + FOOTPRINT_LIFT, foot.z}, ground.hit.normal, effect, at);
}

}  // namespace gw::ai
