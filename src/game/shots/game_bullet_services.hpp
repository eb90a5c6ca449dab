// The bullets' services as the game answers them: a segment strikes a guard
// where it enters one of the guard's hit volumes (or its low sphere), posed
// from the level's character assets.
#pragma once

#include "game/shots/bullets.hpp"

namespace gw::anim {
struct PoseAssets;
}  // namespace gw::anim

namespace gw::ai {

class GameBulletServices : public BulletServices {
public:
    // The assets must outlive the services.
    explicit GameBulletServices(const anim::PoseAssets& assets) : assets_(&assets) {}

    GuardClearance segment_clearance(const objects::Drone& guard, const Vec3& start, const Vec3& end) override;

private:
    const anim::PoseAssets* assets_;
};

}  // namespace gw::ai
