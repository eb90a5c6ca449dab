// A level load on a thread of its own, so the window keeps drawing the
// loading screen while the level is read and built. The worker sends exactly
// one outcome back, or closes its channel without one when it dies; the frame
// update polls for it without ever blocking.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/loaded_level.hpp"
#include "app/loader.hpp"
#include "core/error.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/level_carry.hpp"
#include "platform/channel.hpp"
#include "platform/thread.hpp"

namespace gw::app {

// What the frame update hands the worker; moved in whole.
struct WorkerRequest {
    std::filesystem::path iso_path;
    std::string level_file;                     // inside FILES.BIN, as `level_file_name` makes it
    std::optional<mp::MatchStart> match_start;  // an online match the host has started
    std::optional<mp::MatchStart> mp_setup;     // the level's match setup; absent for single player
    std::uint64_t scene_word = 0;
    std::uint32_t difficulty = 1;
    bool all_parts = false;
    bool dev = false;
    std::optional<objects::LevelCarry> carry_over;  // none: the level starts cold
    double loading_screen_value = 0.0;
};

// The level, or the text of the error that ended its load.
using LoadOutcome = std::variant<LoadedLevel, std::string>;

struct PendingLoad {
    PendingLoad(platform::Receiver<LoadOutcome> from, std::chrono::steady_clock::time_point at)
        : receiver(std::move(from)), started(at) {}

    platform::Receiver<LoadOutcome> receiver;
    std::chrono::steady_clock::time_point started;
    bool finished = false;
    // The level being loaded, and what came back once something did: the
    // outcome, or none with `worker_died` when the channel closed empty.
    std::uint32_t level_id = 0;
    std::optional<LoadOutcome> outcome;
    bool worker_died = false;
};

// What one poll of a pending load found.
struct LoadPoll {
    enum class Kind { Waiting, Outcome, Dead };
    Kind kind = Kind::Waiting;
    std::optional<LoadOutcome> outcome;  // Outcome only
};

// Looks once without blocking; an outcome or a dead worker sets `finished`,
// after which nothing more is looked at (Waiting is answered).
LoadPoll poll_load(PendingLoad& pending);

using LevelLoader = std::function<std::expected<LoadedLevel, Error>(LoadRequest)>;
// Starts a named thread nobody joins; false when none can be started (the
// body is then dropped unrun).
using Spawner = std::function<bool(std::string_view name, std::move_only_function<void()> body)>;

// The level archive of a level id: its bits 20..23 do not name another
// archive ("{:08x}.bin" of id & 0xFF0FFFFF).
std::string level_file_name(std::uint32_t level_id);

// The loader's request for a worker request. An online match loads as a
// match, with difficulty 1, no developer load and scene word 0, whatever the
// request says; its match settings are the setup the level is loaded with.
// A developer load merges every weapon's models; no weapon is given on
// this path.
LoadRequest worker_load_request(WorkerRequest request);

// The worker's body: the load, then its one outcome on `sender`. A send to a
// receiver that is gone drops the outcome silently; an exception escaping
// the load (a bug) only closes the channel.
void load_worker_main(platform::Sender<LoadOutcome> sender, WorkerRequest request, const LevelLoader& load);

// Starts the worker on a thread named "level-load". When no thread can be
// started it prints "level-load: worker thread unavailable; the load is
// lost" and the returned handle's channel is closed with no outcome.
PendingLoad start_load_worker(WorkerRequest request, Spawner spawner = platform::spawn_detached,
                              LevelLoader load = {});

}  // namespace gw::app
