// Script objects: placed doors, lifts, machines, cut-scene starts and targets
// whose behaviour two level scripts play, one to go one way and one to come
// back, driven by a small trigger state machine (channel, contact or hit,
// pulse, damage) that also writes the object's channel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/script/events.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_player.hpp"

namespace gw::script {

// Trigger bits of `ScriptObject::trigger_mask`.
inline constexpr std::uint16_t TRIGGER_CHANNEL = 0x1, TRIGGER_CONTACT = 0x2, TRIGGER_PULSE = 0x4;

// What the tick hands to one step; the step consumes it.
struct ContactInput {
    std::vector<std::array<float, 4>> spheres;  // the player's contact spheres: x, y, z, radius
    std::uint32_t player_mode = 0;              // an armed object starts only while it is below 2
    std::uint32_t alert_level = 0;              // of the previous tick
    bool player_alive = false;
};

struct ScriptObject {
    SubPlayers sub_players;                       // nested players of either slot's script
    std::vector<std::uint16_t> hit_ids;           // weapon classes that touched the object last tick
    std::vector<std::uint16_t> incoming_hit_ids;  // moved into `hit_ids` by the bullet phase
    std::array<std::optional<ScriptPlayer>, 2> slots{};
    std::uint64_t placement = 0;                // the slot players' `number`
    std::array<std::uint32_t, 2> script_ids{};  // 0: none
    Mat4 base_matrix = IDENTITY_MATRIX;
    std::uint64_t current = 0;  // 0 or 1
    Mat4 matrix = IDENTITY_MATRIX;
    std::array<std::uint16_t, 2> modes{};  // start modes: 1, 8 or other
    float rate = 1.0f;
    float damage_threshold = 0.0f;  // 0: takes no damage
    float damage = 0.0f;
    float damage_in = 0.0f;  // this tick's damage, filled by the bullet phase
    std::uint16_t trigger_mask = 0;
    std::uint16_t channel = 0;         // 0: none
    std::uint16_t enable_channel = 0;  // 0: always enabled
    std::uint16_t state = 0;           // 0 armed ... 7 start now
    bool one_shot = false;
    bool pulse = false;  // one-tick activation request
    bool finished = false;
    std::uint8_t hidden = 0;      // its part is missing from the level
    std::uint8_t hold_off = 0;    // ticks in which channel and contact are ignored
    std::uint8_t hit_filter = 0;  // 0: any weapon class counts as a hit

    // From a placement of kind -39; none when neither slot has a script.
    static std::optional<ScriptObject> from_placement(std::uint64_t placement_index, const Placement& placement);

    // (Re)starts the current slot's script and sets `state`.
    void start_slot(const ScriptTable& scripts, ScriptScene& scene, Channels& channels, WorldAccess& world,
                    std::uint32_t frame, std::vector<ScriptEvent>& events);
    // One tick of the object.
    void step(const ScriptTable& scripts, ScriptScene& scene, Channels& channels, WorldAccess& world,
              std::uint32_t frame, std::vector<ScriptEvent>& events, bool skip_requested, ContactInput contact);
    // The start condition of the armed state; consumes the contact spheres.
    bool may_start(ContactInput& contact) const;
    bool has_other_script() const { return script_ids[1 - (current & 1)] != 0; }

    bool operator==(const ScriptObject&) const = default;
};

// A slot's player of `script`, placed at `base`, before its start.
ScriptPlayer new_slot_player(std::shared_ptr<const NisScript> script, const Mat4& base, float rate);

// Every kind -39 placement that names a script, in placement order.
std::vector<ScriptObject> collect_script_objects(std::span<const Placement> placements);

// Whether a playing cut-scene can be skipped now: the first player in state 2
// whose current script plays and has not ended (or loops).
bool cutscene_skippable(std::span<const ScriptObject> players);

}  // namespace gw::script
