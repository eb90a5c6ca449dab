#pragma once
// A stand-in for the thrown-object physics, which the multiplayer game owns:
// enough flight for the tick's runs to bounce grenades and set them off.
#include <cstdint>

#include "game/ai/tick.hpp"
#include "game/world/geometry.hpp"

namespace gw::test {

// Grenades fly by their velocity under a little gravity, bounce off the
// floor and go off when their life runs out; placed objects stay put.
class FlyingGrenades : public ai::MatchServices {
public:
    ai::ThrownEvent thrown_step(ai::ThrownWeapon& o, const world::World*, Rng& rng) override {
        if (o.deployed != 0) return {};
        o.velocity.y -= 0.01f;
        o.position = world::add(o.position, o.velocity);
        o.life -= 1.0f;
        if (o.life <= 0.0f) {
            o.state = 2;
            return {2, 0, o.weapon, o.position, 4.0f, 60.0f, static_cast<std::uint64_t>(o.owner)};
        }
        if (o.position.y < 0.1f) {
            o.position.y = 0.1f;
            o.velocity = {o.velocity.x * 0.6f, -o.velocity.y * 0.5f, o.velocity.z * 0.6f};
            ++o.bounces;
            (void)rng.next_unit();  // the bounce's scatter
            return {0, 1, o.weapon, o.position};
        }
        return {};
    }
};

}  // namespace gw::test
