// Spent shell casings and the player's trigger pull. The casings live in a
// fixed ring of 32 records: a new casing overwrites the oldest, so a long burst
// never grows memory. A casing is thrown from a gun frame at once, or held on a
// gun until its delay runs out and then thrown from wherever the gun is by then.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"

namespace gw::objects {

struct Drones;
struct SoundEvents;

inline constexpr std::uint8_t CASING_FLYING = 0, CASING_WAITING = 3, CASING_FREE = 2;

struct Casing {
    std::optional<std::uint64_t> attach;  // the guard part holding it; none once thrown
    float delay = 0.0f;                   // ticks before it starts
    Vec3 position;
    Vec3 velocity;  // units per tick
    Vec3 spin;      // rotation per tick about x, y, z
    float turn = 0.0f;
    float age = 0.0f;  // ticks of flight
    float landing_height = 0.0f;
    std::uint32_t model = 0;
    Vec3 eject;                  // the weapon's ejection vector with y negated
    std::uint16_t material = 0;  // surface class: picks the landing sound
    std::uint8_t landed = 0;
    std::uint8_t held = 0;
    std::uint8_t zero = 0;
    std::uint8_t state = CASING_FREE;

    // Throws a held casing from its holder's current frame (rows 0-2 the axes,
    // row 3 the position). Seven draws: spin x3, jitter x3, one for the landing.
    void release(const Mat4& frame, float muzzle_height, Rng& rng);
};

// A guard's gun that its held casings are thrown from.
struct GuardEject {
    Mat4 frame{};  // rows 0-2 the axes, row 3 the position
    std::uint64_t owner = 0;
    float ground = 0.0f;  // the height the casing lands at, before its own drop
};

// A default-made ring is the fresh one: every record free.
struct Casings {
    static constexpr std::size_t CAPACITY = 32;

    std::array<Casing, CAPACITY> items{};
    std::uint64_t capacity = CAPACITY;
    std::uint64_t cursor = 0;  // the slot the next casing takes
    std::uint64_t zero = 0;    // non-zero: landed casings stay on the ground
    std::uint32_t spawned = 0;

    // One frame of every casing: held ones are thrown when their delay runs
    // out (from their guard's gun, or the player's when they have no guard),
    // flying ones move and land with their sound, old ones are freed.
    void step(const std::optional<Mat4>& player_frame, float player_ground, std::span<const GuardEject> guards,
              Rng& rng, SoundEvents& sounds);

    // Throws one casing of `weapon` from `frame`; without a casing model it
    // does nothing and draws nothing, else it draws seven times.
    void eject(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons, std::size_t weapon,
               const Mat4& frame, float muzzle_height, Rng& rng);
    // A casing held by `holder` (none: the player's gun) until its delay runs
    // out; draws nothing.
    void attach(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons, std::size_t weapon,
                std::optional<std::uint64_t> holder);
};

// The casing model of a weapon: 0 when its ammo kind lies outside the table.
std::uint32_t casing_model(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons,
                           std::size_t weapon);

// One record of the tracer list; a record whose first word is 0 is free.
struct Tracer {
    static constexpr std::uint32_t MODEL = 0x02000918;
    std::uint32_t state = 0;
    Vec3 start;
    Vec3 point;
    std::uint32_t model = 0;
    std::int16_t length = 0;
    std::int16_t second_length = 0;
    std::uint8_t flag = 0;
};

// The tracer list holds at most this many records.
inline constexpr std::size_t MAX_TRACERS = 512;

// A blast that a shot asks the guards' tick to set off.
struct ShotBlast {
    std::uint32_t word = 0;
    Vec3 position;
    std::array<float, 3> values{};
};

// What the player tick sets before a trigger pull: a spread that replaces the
// weapon's own for the next pull.
struct SpreadOverride {
    std::uint8_t flag = 0;
    float value = 0.0f;
};

// The request part of a blast: the word and three values; the muzzle gives the position.
struct BlastRequest {
    std::uint32_t word = 0;
    std::array<float, 3> values{};
};

// One trigger pull of the player: bullets (with tracers), the sounds, a
// casing and an optional blast. Three draws per pellet, then the casing's.
void player_fire_shot(Drones& drones, SoundEvents& sounds, const WeaponTable& weapons,
                      std::span<const std::uint32_t> casing_models, Vec3 muzzle, Vec3 direction, std::size_t weapon,
                      std::optional<BlastRequest> blast);

// Bullets in one trigger pull: the weapon's pellet count, 0 read as 1 and at most 16.
std::uint32_t pellets_of(const WeaponTable& weapons, std::size_t weapon);
// Whether the weapon's bullets draw a smoke trail (tracer).
bool leaves_trail(const WeaponTable& weapons, std::size_t weapon);
// A tracer at `at` in the first free record, else appended below MAX_TRACERS;
// none when the list is full.
std::optional<std::size_t> place_tracer(std::vector<Tracer>& tracers, Vec3 at, std::int16_t length);

// The player's gun frame for a casing: yaw and pitch of the aim direction, by
// the C library's single-precision routines.
Mat4 player_gun_frame(Vec3 direction, Vec3 muzzle);

}  // namespace gw::objects
