// A turret: one of the level's guns or the gun case the player's gadget
// deploys. The script events see the case's entity slots; the turret step
// (turrets.hpp) runs the rest.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/console_math.hpp"

namespace gw::ai {

// A candidate target of a turret, as the tick lists it.
struct TurretTarget {
    std::uint32_t id = 0;
    Vec3 pos;
    std::uint8_t visible = 0;  // the tick's line-of-sight test passed
    bool operator==(const TurretTarget&) const = default;
};

inline constexpr std::uint64_t NO_SCRIPT_OBJECT = ~std::uint64_t{0};
inline constexpr std::uint32_t GADGET_CASE = 0xFFFFFFFFu;  // `gadget_mark` of a case nobody carries

// The gun case's own words sit beside the turret step's: the holder is
// `gadget_mark`, the fold word `timer` and `fire_timer`, the remote-control
// words `stick_pitch` and `stick_yaw`, the own pose `aim_yaw`, `aim_pitch`
// and `aim_set`, the case value `health`, the range word `ammo`.
struct Turret {
    std::int64_t placement_index = 0;                                                 // -1: deployed by the player
    std::array<std::uint64_t, 2> script_objects{NO_SCRIPT_OBJECT, NO_SCRIPT_OBJECT};  // first is the body
    std::uint64_t owner = 0;                      // the owner word its script objects carry (the attach key)
    std::array<std::uint32_t, 2> script_ids{};    // the scripts of its two objects
    std::uint16_t param_c = 0;                    // third parameter word
    std::uint8_t active = 0;                      // lists the case id in the active list
    std::array<std::uint32_t, 3> entity_slots{};  // entity index + 1; 0: none; slot 0 is the case id
    std::uint32_t spin_out = 0;                   // 1: `spin_angle_out` is valid this tick
    float spin_angle_out = 0.0f;
    std::array<float, 2> damage{};  // this tick's; the second counts only while active
    std::uint32_t aim_set = 0;      // 1 once the aim holds a tracked aim
    float aim_yaw = 0.0f;           // absolute heading of the aim
    float aim_pitch = 0.0f;
    float health = 0.0f;            // destroyed below 0
    float timer = 0.0f;             // seconds in the state
    float fire_timer = 0.0f;        // seconds since the last shot
    std::uint32_t target_id = 0;    // 0: none
    std::uint32_t gadget_mark = 0;  // 0xFFFFFFFF: the gadget's gun case
    std::uint32_t cooldown_on = 0;
    std::uint32_t spins = 0;  // the barrel spins
    float stick_pitch = 0.0f;
    float stick_yaw = 0.0f;
    float spin_angle = 0.0f;
    float spin_speed = 0.0f;  // radians per tick while controlled
    float muzzle_dist = 0.0f;
    Vec3 pos;             // pivot
    float base_x = 0.0f;  // the heading when built
    float base_z = 0.0f;
    std::int16_t mode = 0;  // 1: waits for its channels and a target
    std::uint16_t channel_on = 0;
    std::uint16_t channel_off = 0;
    std::int16_t ammo = 0;
    std::int16_t state =
        0;  // 0 dormant, 1 opening, 2 closing delay, 3 closing, 4 active, 5 shaking, 6 destroyed, 7 player
    std::int16_t state_after_shake = 0;
    std::int16_t cooldown_ticks = 0;
    std::uint8_t toggle = 0;  // alternates with every shot
    std::uint8_t cooldown_done = 0;
    std::uint8_t removed = 0;
    std::uint8_t anim_done = 0;  // set by the tick when the opening or closing animation ended
    std::uint8_t controlled = 0;

    // Picks the nearest visible target in front of the turret within reach
    // (squared distance below 2500, or 500 with `near_only`); the first wins a
    // tie. Writes `target_id` (0: none) and answers whether there is one.
    bool find_target(std::span<const TurretTarget> targets, bool near_only);
    // The turret's transform: yaw `aim_yaw` (the base heading before the aim
    // was set), pitch `aim_pitch`, at `pos`; row 2 is the firing direction.
    Mat4 matrix() const;
    // atan2(`base_x`, `base_z`), the heading the turret was built facing.
    float base_heading() const;
    bool operator==(const Turret&) const = default;
};

}  // namespace gw::ai
