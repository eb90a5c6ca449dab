// What a whole-tick run of shots and thrown objects needs besides its world
// and weapons; thrown objects move by the match's own rules.
#pragma once
#include <array>
#include <cstdint>

#include "game/mp/match_services.hpp"
#include "game/tick/tick.hpp"
#include "game/world/geometry.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/shots/bullet_kit.hpp"

namespace gw::test {

// An armed trip mine's attachment with its beam along `beam`.
inline ai::ThrownAttachment armed_beam(Vec3 beam) {
    ai::ThrownAttachment a;
    a.beam = beam;
    a.armed = 1;
    return a;
}

// A trip mine of weapon `weapon` that nobody set, stuck and armed at `at`
// with its beam along +x.
inline ai::ThrownWeapon trip_mine(std::uint16_t weapon, Vec3 at) {
    ai::ThrownWeapon mine;
    mine.weapon = weapon;
    mine.position = at;
    mine.deployed = 1;
    mine.landed = 1;
    mine.attachment = armed_beam({1, 0, 0});
    mine.owner = -1;
    return mine;
}

// What a whole-tick run of shots and grenades needs besides its world and
// weapons: empty surface rows, guards struck as spheres, the match's thrown
// steps and plain guard types. The refs point into it, so it stays where it was made.
struct ShotRunServices {
    std::array<ai::SurfaceRow, 64> surfaces{};
    FakeBulletServices bodies;
    DroneTypes types = plain_property_types();

    ShotRunServices() {
        bodies.clearance = [](const objects::Drone& g, const Vec3& s, const Vec3& e) { return sphere_body(g, s, e); };
    }
    ShotRunServices(const ShotRunServices&) = delete;
    ShotRunServices& operator=(const ShotRunServices&) = delete;

    void attach(ai::TickRefs& refs) {
        refs.surfaces = &surfaces;
        refs.bullet_services = &bodies;
        refs.match = &mp::match_services();
        refs.drone_types = &types;
    }
};

}  // namespace gw::test
