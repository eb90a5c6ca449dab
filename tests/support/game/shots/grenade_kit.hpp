#pragma once
// A stand-in for the thrown-object physics, which the multiplayer game owns:
// enough flight for the tick's runs to bounce grenades and set them off.
#include <array>
#include <cstdint>

#include "game/tick/tick.hpp"
#include "game/world/geometry.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/shots/bullet_kit.hpp"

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

// A trip mine of weapon `weapon` that nobody set, armed at `at` with its
// beam along +x.
// An armed trip mine's attachment with its beam along `beam`.
inline ai::ThrownAttachment armed_beam(Vec3 beam) {
    ai::ThrownAttachment a;
    a.beam = beam;
    a.armed = 1;
    return a;
}

inline ai::ThrownWeapon trip_mine(std::uint16_t weapon, Vec3 at) {
    ai::ThrownWeapon mine;
    mine.weapon = weapon;
    mine.position = at;
    mine.deployed = 1;
    mine.attachment = armed_beam({1, 0, 0});
    mine.owner = -1;
    return mine;
}

// What a whole-tick run of shots and grenades needs besides its world and
// weapons: empty surface rows, guards struck as spheres, flying grenades and
// plain guard types. The refs point into it, so it stays where it was made.
struct ShotRunServices {
    std::array<ai::SurfaceRow, 64> surfaces{};
    FakeBulletServices bodies;
    FlyingGrenades grenades;
    DroneTypes types = plain_property_types();

    ShotRunServices() {
        bodies.clearance = [](const objects::Drone& g, const Vec3& s, const Vec3& e) { return sphere_body(g, s, e); };
    }
    ShotRunServices(const ShotRunServices&) = delete;
    ShotRunServices& operator=(const ShotRunServices&) = delete;

    void attach(ai::TickRefs& refs) {
        refs.surfaces = &surfaces;
        refs.bullet_services = &bodies;
        refs.match = &grenades;
        refs.drone_types = &types;
    }
};

}  // namespace gw::test
