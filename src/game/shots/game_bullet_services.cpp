/*
 * Answers the bullets' segment query with the posed skeleton's hit test, run on the stored assets.
 */
#include "game/shots/game_bullet_services.hpp"

#include "game/ai/body/posed_skeleton.hpp"

namespace gw::ai {

GuardClearance GameBulletServices::segment_clearance(const objects::Drone& guard, const Vec3& start, const Vec3& end) {
    const SegmentHit h = segment_hit(guard, *assets_, start, end);
    return {h.hit, h.part, h.t};
}

}  // namespace gw::ai
