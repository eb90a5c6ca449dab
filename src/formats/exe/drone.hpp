// The guard tables of the game executable: type settings with the flag-word bit
// fields, the animation state machine, and the sound events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

struct DroneTypeSetting {
    // Name of the type's initialisation routine up to its first "__"; none for address 0
    // or an address that no sized symbol carries.
    std::optional<std::string> init_routine;
    std::uint32_t word = 0;
};

struct DroneTypes {
    std::vector<std::uint16_t> bit_descs;
    std::vector<std::uint32_t> bit_masks;
    std::vector<DroneTypeSetting> settings;  // indexed by guard type number
};

FormatResult<DroneTypes> load_drone_type_settings(const Executable& exe);

struct AnimTransition {
    std::uint8_t event = 0;  // 0 answers every event
    std::uint8_t variants = 0;
    std::uint16_t anim_set = 0;
    std::uint8_t param = 0;
    std::uint8_t param_flag = 0;
    bool operator==(const AnimTransition&) const = default;
};

struct AnimState {
    std::uint16_t anim_set = 0;
    std::vector<AnimTransition> transitions;  // at most 256
};

// What `DroneAnimTables::resolve` answers: the resulting animation set and the matching entry.
struct AnimMatch {
    std::uint16_t anim_set = 0;
    std::uint8_t event = 0;
    std::uint8_t variants = 0;
    std::uint8_t param = 0;
    std::uint8_t param_flag = 0;
    bool operator==(const AnimMatch&) const = default;
};

class DroneAnimTables {
public:
    static constexpr std::size_t STATE_COUNT = 119;

    static FormatResult<DroneAnimTables> load(const Executable& exe);
    // The anim_set of the first transition of `state` (state 0 when out of range) that answers `event`.
    std::optional<std::uint16_t> transition(std::uint16_t event, std::uint16_t state) const;
    // As `transition`, falling back to state 0, with the variant added where the entry has that many.
    std::optional<AnimMatch> resolve(std::uint16_t event, std::uint16_t state, std::uint16_t variant) const;

    std::vector<AnimState> states;                    // STATE_COUNT, indexed by state number
    std::vector<std::array<std::uint8_t, 24>> info;   // Drone_AnimInfo records, raw
    std::vector<std::array<std::uint16_t, 27>> tables;  // Drone_AnimTables, low half of each word
};

struct DroneSfxInfo {
    std::uint32_t sound = 0;  // 0: the event has no sound
    std::uint32_t value_b = 0;
    std::uint32_t repeat_gap = 0;  // least guard ticks between two plays
    bool operator==(const DroneSfxInfo&) const = default;
};

// Indexed by event number.
FormatResult<std::vector<DroneSfxInfo>> load_drone_sfx_info(const Executable& exe);

}  // namespace gw
