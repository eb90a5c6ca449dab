// How one shot of a networked match becomes records: a fire event, then a
// detonation of the slot's live projectiles, one projectile, or one hitscan
// bullet per pellet. The combat step moves and resolves the records; the
// spread draws made here are part of the match state that the peers compare.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"

namespace gw::objects {

struct NetShotEvent {
    std::uint64_t slot = 0;
    Vec3 origin;
    Vec3 direction;  // as aimed, before any spread
    std::uint16_t weapon = 0;
};

// One hitscan pellet.
struct NetBullet {
    std::optional<std::uint64_t> result;
    std::uint64_t owner = 0;  // the firing slot
    Vec3 origin;
    Vec3 direction;  // this pellet's spread direction
    float range = 0.0f;
    float full_range = 0.0f;
    float spare = 0.0f;
    float reach = 0.0f;
    std::array<float, 2> fire_pair{};  // the words at 0x0C and 0x08, in that order
    std::uint32_t frame = 0;
    std::uint16_t weapon = 0;
    std::uint8_t quarter_range = 0;
    std::uint8_t active = 0;
    std::uint8_t flag_6c_3 = 0;
    std::uint8_t flag_6c_17 = 0;
    std::uint8_t beam = 0;  // a continuous shot that the combat step follows
    std::uint8_t flag_70_mask = 0;
    std::uint8_t spent = 0;
};

// The steering record of the guided projectiles.
struct NetProjectileAim {
    std::array<float, 4> values{0.0f, 1.0f, 0.0f, 0.0f};
    Vec3 direction;  // unit length
    std::uint16_t zero = 0;
    std::uint8_t zero_a = 0;
    std::uint8_t zero_b = 0;
};

struct NetProjectile {
    std::optional<std::uint64_t> result;
    std::uint64_t owner = 0;
    std::optional<NetProjectileAim> aim;
    Vec3 position;
    Vec3 velocity;
    float speed = 0.0f;
    float age = 0.0f;
    float fuse = 0.0f;  // the age at which it goes off
    std::array<float, 2> fire_pair{};
    std::uint32_t word_5c = 0;
    std::uint32_t zero_a = 0;
    std::uint16_t weapon = 0;
    std::uint16_t counter = 0;
    std::uint32_t zero_b = 0;
    std::uint8_t state = 0;
    std::uint8_t zero_c = 0;
    std::uint8_t frame_byte = 0;
};

struct NetShots {
    static constexpr std::size_t SLOTS = 16;

    std::vector<NetBullet> bullets;
    std::vector<NetProjectile> projectiles;
    std::vector<NetShotEvent> fire_events;
    std::array<std::uint16_t, SLOTS> beam_marks{};

    // One shot of `slot`. Draws nothing for a detonation, three for a
    // projectile and three per pellet for a hitscan shot.
    void fire(const WeaponTable& weapons, std::uint64_t slot, std::uint8_t weapon, Vec3 origin, Vec3 direction,
              Rng& rng, std::uint32_t frame);
    // The slot's first live beam bullet in list order; null when there is none.
    const NetBullet* find_marked_bullet(std::uint64_t slot) const;
};

}  // namespace gw::objects
