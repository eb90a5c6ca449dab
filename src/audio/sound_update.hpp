// What one frame of the sound system is given: the game's sound requests with
// its zone and fade request, the front end's stop and play lists, one play, or
// nothing. Whatever the source, the update then steps the voice shadow and the
// items, runs the music commands, feeds the music and delivers one batch.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "audio/mixer.hpp"
#include "core/console_math.hpp"

namespace gw::audio {

// One request of the game's frame, in the order the game made it.
struct SoundRequest {
    struct Play {
        Play() = default;
        Play(std::uint32_t handle_, std::uint32_t id_, std::optional<Vec3> position_ = std::nullopt,
             std::optional<std::pair<float, float>> distances_ = std::nullopt)
            : handle(handle_), id(id_), position(position_), distances(distances_) {}

        std::uint32_t handle = 0;
        std::uint32_t id = 0;
        std::optional<Vec3> position;                     // metres
        std::optional<std::pair<float, float>> distances;  // near, far in metres
        bool operator==(const Play&) const = default;
    };
    struct Move {
        std::uint32_t handle = 0;
        Vec3 position;
        bool operator==(const Move&) const = default;
    };
    // Handle 0 stops every item.
    struct Stop {
        std::uint32_t handle = 0;
        bool operator==(const Stop&) const = default;
    };
    struct Listener {
        Vec3 position;
        Vec3 left;
        Vec3 up;  // not used: the manager works out the height from the other two
        Vec3 forward;
        bool operator==(const Listener&) const = default;
    };
    struct Precache {
        std::uint32_t id = 0;
        std::int32_t frames = 0;
        bool operator==(const Precache&) const = default;
    };
    using Op = std::variant<Play, Move, Stop, Listener, Precache>;

    template <class T>
        requires std::convertible_to<T, Op>
    SoundRequest(T&& request) : op(std::forward<T>(request)) {}
    bool operator==(const SoundRequest&) const = default;

    Op op;
};

// The sound zone around the listener: its level and its flag.
struct SoundZone {
    std::int32_t level = 0;
    bool flag = false;
    bool operator==(const SoundZone&) const = default;
};

// The game's frame: the zone (none leaves it as it was), its requests, a fade
// request (0 the effects only, 1 the music with them), and for the request
// log its frame number, the listener position and the log switch.
struct GameFrameSound {
    std::optional<SoundZone> zone;
    std::vector<SoundRequest> requests;
    std::optional<std::int32_t> fade;
    std::uint32_t frame = 0;
    Vec3 listener;
    bool log = false;
};

// The front end's lists: every item of each `stop` id is stopped, then each
// `play` id is played; both lists pass over the two menu music sounds.
struct StopAndPlay {
    std::vector<std::uint32_t> stop;
    std::vector<std::uint32_t> play;
};

// Every item of each id is stopped, and always those of the two menu music sounds.
struct StopList {
    std::vector<std::uint32_t> ids;
};

struct OnePlay {
    std::uint32_t id = 0;
    std::uint32_t handle = 0;
};

struct NoRequests {};

using SoundSource = std::variant<GameFrameSound, StopAndPlay, StopList, OnePlay, NoRequests>;

// A music command as the game queues it: kind 0 starts track `a` at section
// `b`; any other kind asks the playing stream for section `a`, at once when
// `b` is not 0.
struct MusicCommand {
    std::uint32_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    bool operator==(const MusicCommand&) const = default;
};

// A copy of every command the sound system delivers, for whoever watches it
// from another thread.
class MirrorSink {
public:
    void append(std::span<const MixCommand> commands) {
        const std::scoped_lock lock(mutex_);
        pending_.insert(pending_.end(), commands.begin(), commands.end());
    }
    // The commands delivered since the last call, in order.
    std::vector<MixCommand> take() {
        const std::scoped_lock lock(mutex_);
        return std::exchange(pending_, {});
    }

private:
    std::mutex mutex_;
    std::vector<MixCommand> pending_;
};

}  // namespace gw::audio
