// The single-player simulation state of a level as the level objects see it:
// the guards, the trigger channels, the random generators and the per-kind
// object lists. Each subsystem adds the fields it reads and writes; the guard
// tick that drives it all lives with the guards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/objects/effects.hpp"
#include "game/objects/explosions.hpp"
#include "game/objects/use_objects.hpp"

namespace gw::objects {

// One guard record: the fields that the level objects read and write.
struct Drone {
    std::uint8_t active = 0;  // 1: active
    std::uint8_t type = 0;
    std::uint16_t class_id = 0;
    float hit_points = 0.0f;
    std::uint32_t weapon = 0;  // index of its weapon record
    Vec3 position;             // y is the guard's height
    std::uint8_t posture = 0;
    std::uint32_t group = 0;
    std::uint64_t placement_link = 0;  // 0: none
};

using NisActors = std::vector<CharacterInstance>;

// A self-aiming item of the level (kind-0x27 placement) with its two character
// instances.
struct ItemRecord {
    std::uint32_t first_model = 0;
    std::uint32_t second_model = 0;
    std::uint16_t facing_flag = 0;  // non-zero: the direction is the negated second axis
    Vec3 position;
    Vec3 facing;  // the direction the item faces
    std::array<std::uint64_t, 2> actors{};  // indices in `NisActors`
    std::int32_t target = 0;                // id of the tracked candidate, 0 = none
    std::int32_t own_id = -1;               // -1 = none
    float pitch = 0.0f;                     // radians
    float yaw_offset = 0.0f;                // radians
    std::int16_t unmarked_only = 0;         // non-zero: track only unmarked candidates without an id
};

// A kind-0x39 placement: on the space levels, a missile that flies as a
// character instance and reports a hit or a miss on its channels.
struct ScriptMarker {
    // The missile's own character instance, then four carried ones.
    std::array<std::optional<std::uint64_t>, 5> slots{};
    std::uint64_t placement_index = 0;
    Mat4 transform{};
    std::array<std::uint32_t, 4> tags_8_to_11{};
    float delay = 0.0f;  // seconds
    std::uint32_t tag0 = 0;
    std::uint32_t miss_model = 0;  // tag 1
    std::uint32_t hit_model = 0;   // tag 2
    std::uint16_t target_channel = 0;
    std::uint16_t miss_channel = 0;
    std::uint16_t hit_channel = 0;
    std::uint16_t start_channel = 0;
    std::uint16_t state = 0;
    std::uint16_t outcome = 0;
    std::uint8_t zero = 0;
};

struct Drones {
    std::vector<Drone> guards;
    Channels channels;
    std::uint32_t frame_counter = 0;
    std::uint32_t level_id = 0;    // 0x070000NN
    std::uint32_t difficulty = 1;  // 1 to 4
    Rng rng;
    Rng weather_rng;  // drawn by the weather only
    std::vector<ItemRecord> item_records;
    std::vector<ScriptMarker> script_markers;
    Effects effects;
    std::vector<ExplosionDebris> explosion_pieces;
};

}  // namespace gw::objects
