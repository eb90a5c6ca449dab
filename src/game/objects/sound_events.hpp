// The simulation's side of sound: voices queued by the game state, and once
// per frame the commands that the audio step hands to the sound system. Voices,
// handles and the frame a voice is released on are game state: they depend on
// the simulation and on the sound system's answers only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/level/records.hpp"

namespace gw::objects {

// Attenuation range handed to the audio side with a start.
struct SoundRange {
    float near_distance = 0.0f;
    float far_distance = 0.0f;
    bool operator==(const SoundRange&) const = default;
};

enum class VoicePhase : std::uint8_t { Queued = 0, Started = 1, Stopping = 2 };

struct SoundVoice {
    std::optional<SoundRange> range;
    std::uint32_t id = 0;  // all 32 bits as requested
    Vec3 position;         // zero for voices without a position
    std::uint32_t age = 0;
    std::uint32_t poll_counter = 0;
    bool positional = false;
    VoicePhase phase = VoicePhase::Queued;
};

struct SoundRequest {
    std::uint32_t id = 0;
    std::uint32_t positional = 0;  // 0 or 1
    Vec3 position;
    bool operator==(const SoundRequest&) const = default;
};

// A command for the audio step; the kind numbers are part of that contract.
struct SoundCommand {
    enum class Kind : std::uint8_t { Start = 0, Move = 1, Stop = 2, Listener = 3, Span = 4 };  // span: handle, sound
    Kind kind = Kind::Start;
    std::uint32_t handle = 0;
    std::uint32_t sound = 0;          // start: id & 0xFFFFF
    std::uint32_t positional = 0;     // start: 0 or 1
    Vec3 position;                    // positional start, move
    std::optional<SoundRange> range;  // positional start
    std::array<Vec3, 4> listener{};   // listener: position, then three directions

    static SoundCommand start(std::uint32_t handle, std::uint32_t sound, bool positional, Vec3 position,
                              std::optional<SoundRange> range);
    static SoundCommand move(std::uint32_t handle, Vec3 position);
    static SoundCommand stop(std::uint32_t handle);
    static SoundCommand listener_at(const std::array<Vec3, 4>& listener);
    bool operator==(const SoundCommand&) const = default;
    // One line for test failures and logs.
    std::string describe() const;
};

// A level's map sound: where it plays, how far it carries.
struct AmbientSound {
    std::uint32_t id = 0;
    Vec3 position;
    float unused = 0.0f;
    float radius = 0.0f;
    float near_distance = 0.0f;

    static AmbientSound from_map_sound(const MapSound& sound);
};

struct AmbientState {
    std::uint32_t playing = 0;  // 0 or 1
    std::uint32_t handle = 0;
};

// The ambient list and its play states, always of the same length.
struct Ambients {
    std::vector<AmbientSound> sounds;
    std::vector<AmbientState> states;

    static Ambients from_map_sounds(std::span<const MapSound> sounds);
};

struct SoundEvents {
    static constexpr std::size_t MAX_VOICES = 256;
    static constexpr std::size_t MAX_REQUESTS = 256;
    // The highest sound id the parameter table is read for.
    static constexpr std::uint32_t LAST_TABLE_ID = 1548;

    std::vector<std::optional<SoundVoice>> voices;  // free entries stay and are reused
    std::vector<SoundCommand> commands;             // taken whole by the audio step
    std::vector<SoundRequest> requests;             // taken whole by the guards' tick
    Vec3 listener;

    // Each returns the voice's handle (index + 1), or 0 when no voice was made.
    std::uint32_t play(std::uint32_t id);
    std::uint32_t play_at(std::uint32_t id, Vec3 position, std::optional<SoundRange> range = std::nullopt);
    // The handle of a queued, not yet started voice with this id when there is one.
    std::uint32_t play_at_once(std::uint32_t id, Vec3 position);
    void stop(std::uint32_t id);

    void update_ambients(Ambients& ambients, Vec3 listener_position);

    // Once per frame. `table` is the sound output table (empty when the level
    // has none); `still_playing` answers whether the sound system still plays
    // the voice with a handle.
    template <class StillPlaying>
    void build_commands(std::span<const SfxOutput> table, const std::array<Vec3, 4>& listener_vectors,
                        StillPlaying&& still_playing) {
        using F = std::remove_reference_t<StillPlaying>;
        build_commands_with(table, listener_vectors, const_cast<void*>(static_cast<const void*>(&still_playing)),
                            [](void* f, std::uint32_t h) -> bool { return (*static_cast<F*>(f))(h); });
    }

private:
    std::uint32_t queue(std::uint32_t id, bool positional, Vec3 position, std::optional<SoundRange> range);
    void build_commands_with(std::span<const SfxOutput> table, const std::array<Vec3, 4>& listener_vectors,
                             void* context, bool (*still_playing)(void*, std::uint32_t));
};

}  // namespace gw::objects
