// The records the tail of the guard tick keeps in the level's state.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/placement_services.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/world/world_objects.hpp"

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::ai {

struct Drones;
struct TickRefs;

struct MoverSound {
    std::int16_t sound = 0;
    Vec3 position;
};

// The settings the level's commands switch between: an active word (bit 0)
// and four values, with two stored presets.
struct SettingValues {
    std::uint32_t active = 0;
    std::array<std::uint32_t, 4> values{};
    bool operator==(const SettingValues&) const = default;
};
struct SettingRecord {
    SettingValues current;
    std::array<SettingValues, 2> presets{};  // A, B
    bool operator==(const SettingRecord&) const = default;
};

// The running mission's counters that the tick keeps.
struct TailStatistics {
    std::uint32_t spotted = 0;      // guards that spotted the player, summed over ticks
    std::uint32_t guard_total = 0;  // the guards' statistics counts
    std::array<std::uint32_t, 3> counters{};
    float player_health = 0.0f;
    std::uint32_t bonus_counter = 0;
    std::uint32_t clock_stamp = 0;    // hundredths of a second at the last tick
    std::uint32_t clock_elapsed = 0;  // hundredths of a second
    std::uint8_t clock_stopped = 0;
    std::uint32_t clock_off = 0;
    std::array<std::uint16_t, 10> bonus_flags{};  // channels 101 to 110
    bool operator==(const TailStatistics&) const = default;
};


// A world effect started by a request: smoke, sparks and the like, until its
// own code ends it. The tick starts, restarts and lists them; their running is
// the effect code's.
struct WorldEffect {
    std::uint32_t state = 0;  // 0: idle
    std::uint32_t has_target = 0;
    std::uint32_t target = 0;
    Vec3 point;  // of the effect's definition
    float radius = 0.0f;
    std::array<float, 16> block{};
    Vec3 position;
    Vec3 start_position;  // the request's position, kept as it was
    std::array<float, 4> params{};
    std::uint16_t kind = 0;
    std::uint32_t second_kind = 0;
    std::uint8_t kind_6 = 0;
    std::uint8_t live = 0;
    std::uint8_t restartable = 0;
    std::uint8_t timer = 0;
    std::array<std::uint32_t, 2> progress{};
    bool operator==(const WorldEffect&) const = default;
};
// (effect id, sub-id): how requests name an effect.
using EffectKey = std::pair<std::uint32_t, std::uint8_t>;
struct StartedEffect {
    std::uint64_t index = 0;  // into the world effects
    std::uint64_t value = 0;
    std::uint32_t effect = 0;
    std::uint8_t sub_id = 0;
    bool operator==(const StartedEffect&) const = default;
};
// An object of the level's movable lists as the collision world takes it.
struct MovableObject {
    std::uint32_t model = 0;
    Mat4 matrix{};
    std::uint16_t number = 0;  // the third list's own numbering
    std::uint8_t flags = 0;    // 0x10: the third list's second key range, and yields to the player; 0x20: never solid
};
// An effect bound to a script entity; while it holds the entity, the effect
// stands in for the entity's model.
struct BoundEffect {
    std::uint8_t present = 0;
    std::uint64_t entity = 0;
    std::uint8_t hold = 0;
    std::uint32_t tick = 0;
};

// The effect and object code the tail hands its lists to. The neutral one is
// the game's own, and its answers are final rather than waiting for a fuller
// effect system: `start_batch` enters each started effect as the active
// effect of its key and leaves the effect list alone, and
// `bound_effect_parts` adds no collision parts for effects bound to script
// entities. Tests override them to watch what the tail hands over or to feed
// it parts.
class TailServices {
public:
    virtual ~TailServices() = default;
    virtual void start_batch(std::span<const StartedEffect> started, std::vector<WorldEffect>& effects,
                             std::map<EffectKey, std::uint64_t>& active, const TickRefs& refs);
    virtual std::vector<world::WorldObject> bound_effect_parts(std::span<const BoundEffect> /*bound*/) { return {}; }

    static TailServices& neutral();
};

// What the tail keeps in the level's state besides the shared records.
struct TailState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    TailState();
    TailState(const TailState&);
    TailState& operator=(const TailState&);
    TailState(TailState&&) noexcept;
    TailState& operator=(TailState&&) noexcept;
    ~TailState();

    std::vector<world::WorldObject> dynamic_parts;  // built after the loop, handed to the World
    std::size_t subtitled_requests = 0;             // sound requests already given their subtitles
    float second_flash = 0.0f;                      // falls with the HUD flash
    std::vector<MoverSound> mover_sounds;
    TailStatistics statistics;
    std::uint32_t previous_alert_level = 0;
    SettingRecord settings;
    std::vector<std::uint64_t> setting_commands;
    std::vector<Spawner> spawners;
    PlacementSlots guard_classes;  // the guard groups that guard creation read from the placements
    std::vector<WorldEffect> world_effects;
    std::map<EffectKey, std::uint64_t> active_effects;
    std::vector<StartedEffect> started_effects;  // of this tick
    std::map<EffectKey, std::uint64_t> started_table;
    std::vector<MovableObject> movables_first;  // every one collides
    std::vector<MovableObject> movables_third;  // those `dynamic_part_solid` lets through collide
    std::vector<BoundEffect> bound_effects;
};

}  // namespace gw::ai
