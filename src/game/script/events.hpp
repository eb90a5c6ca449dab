// What a script asks of the world, as records that the script event runner
// carries out later in the same frame: scripts never change the guard system
// themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/console_math.hpp"

namespace gw::script {

// An index into the scene's entities, or none.
using OptEntity = std::optional<std::uint64_t>;

namespace ev {
// Tag 0 without a matrix, tag 1 with one.
struct FreePlayer {
    // Its presence alone decides between tags 0 and 1, whatever mode holds.
    std::optional<Mat4> matrix;
    std::uint8_t mode = 0;
    bool operator==(const FreePlayer&) const = default;
};
// Carries the script_id and stream pair that StopScriptSounds also has; CueSound has neither
// field.
struct ScriptSound {  // 2
    OptEntity entity;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    std::uint32_t sound_id = 0;
    bool operator==(const ScriptSound&) const = default;
};
struct CueSound {  // 3
    OptEntity entity;
    std::uint32_t sound_id = 0;
    bool operator==(const CueSound&) const = default;
};
struct Footsteps {  // 4
    OptEntity entity;
    // Owned by the event, so the list stays valid until the runner reads it later in the frame.
    std::vector<std::uint8_t> codes;
    bool operator==(const Footsteps&) const = default;
};
struct SoundSpan {  // 5
    std::uint32_t first = 0, second = 0;
    bool operator==(const SoundSpan&) const = default;
};
struct StopScriptSounds {  // 6
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    bool operator==(const StopScriptSounds&) const = default;
};
// Without fields the kind is the whole message, and any two of these compare equal.
struct BeginSkip {  // 7
    bool operator==(const BeginSkip&) const = default;
};
struct Command {  // 8
    std::vector<std::uint32_t> params;
    std::uint8_t command = 0;
    bool operator==(const Command&) const = default;
};
struct HoldPlayer {  // 9
    bool operator==(const HoldPlayer&) const = default;
};
struct PlayerCommand {  // 10
    std::uint32_t value = 0;
    bool operator==(const PlayerCommand&) const = default;
};
struct LoadLevel {  // 12
    std::uint32_t level_id = 0;
    bool operator==(const LoadLevel&) const = default;
};
struct ScriptCamera {  // 13
    std::uint32_t script_id = 0;
    std::uint8_t on = 0;
    bool operator==(const ScriptCamera&) const = default;
};
struct SetAiActive {  // 14
    std::uint8_t on = 0;
    bool operator==(const SetAiActive&) const = default;
};
struct AttachEntity {          // 15
    // A plain number, unlike the OptEntity of other records: there is no way to say none, and the
    // default 0 is a number like any other.
    std::uint64_t player = 0;  // the number of the raising player
    std::uint64_t entity = 0;
    std::uint16_t slot = 0;
    bool operator==(const AttachEntity&) const = default;
};
struct Fade {             // 16
    float frames = 0.0f;  // the sign gives the direction
    std::uint8_t direction = 0;
    std::uint8_t hold = 0;
    bool operator==(const Fade&) const = default;
};
struct Line {  // 17
    std::uint32_t line_id = 0;
    std::uint16_t frames = 0;
    bool operator==(const Line&) const = default;
};
struct SpawnGuard {  // 18
    OptEntity entity;
    std::uint32_t guard_type = 0;
    std::uint32_t ai_script = 0;
    std::uint32_t variant = 0;
    bool operator==(const SpawnGuard&) const = default;
};
struct BreakNearby {  // 19
    OptEntity entity;
    bool operator==(const BreakNearby&) const = default;
};
}  // namespace ev

// Holds exactly one record at a time. A default-made event holds the first alternative, a
// FreePlayer without a matrix, and so has tag 0.
struct ScriptEvent {
    using Variant =
        std::variant<ev::FreePlayer, ev::ScriptSound, ev::CueSound, ev::Footsteps, ev::SoundSpan, ev::StopScriptSounds,
                     ev::BeginSkip, ev::Command, ev::HoldPlayer, ev::PlayerCommand, ev::LoadLevel, ev::ScriptCamera,
                     ev::SetAiActive, ev::AttachEntity, ev::Fade, ev::Line, ev::SpawnGuard, ev::BreakNearby>;
    Variant v;

    // The kind number: 0 to 19 (11 is never used).
    std::uint32_t tag() const {
        // Indexed by position in Variant, so the two lists must keep the same order and length.
        // PlayerCommand is at index 9 and gives 10; LoadLevel at index 10 gives 12, stepping over
        // 11. Inserting an alternative without its tag here would shift the tags of those after
        // it.
        static constexpr std::uint32_t TAGS[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19};
        // Two tags share this one alternative, so the table cannot tell them apart and its first
        // entry is never read.
        if (const auto* f = std::get_if<ev::FreePlayer>(&v)) return f->matrix ? 1u : 0u;
        return TAGS[v.index()];
    }
    // Null when the event holds another kind, so callers can test kinds one after another. The
    // pointer leads into v and ends its life when a different record is assigned.
    template <class T>
    T* get() {
        return std::get_if<T>(&v);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }
    // Events are equal only when they hold the same alternative and its fields match; a NaN in
    // Fade's frames makes an event unequal even to itself.
    bool operator==(const ScriptEvent&) const = default;
};

}  // namespace gw::script
