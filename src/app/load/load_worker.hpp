// A level load on the load worker (see load_job), so the window keeps
// drawing the loading screen while the level is read and built.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/load/load_job.hpp"
#include "app/load/loaded_level.hpp"
#include "app/load/loader.hpp"
#include "core/error.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/level_carry.hpp"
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

using LevelLoader = std::function<std::expected<LoadedLevel, Error>(LoadRequest)>;

// The level archive of a level id: its bits 20..23 do not name another
// archive ("{:08x}.bin" of id & 0xFF0FFFFF).
std::string level_file_name(std::uint32_t level_id);

// The loader's request for a worker request. An online match loads as a
// match, with difficulty 1, no developer load and scene word 0, whatever the
// request says; its match settings are the setup the level is loaded with.
// A developer load merges every weapon's models; no weapon is given on
// this path.
LoadRequest worker_load_request(WorkerRequest request);

// A loaded level as the worker hands it back, and the installer's side:
// the level moved out once (none for an error or a level already taken).
LoadOutcome level_outcome(LoadedLevel level);
std::unique_ptr<LoadedLevel> take_loaded_level(LoadOutcome& outcome);

// Starts the load as a job on the worker (`start_load_job`): the loader's
// request is built there from the moved request, and the carry-over lives
// on the worker's frame for the whole load.
PendingLoad start_load_worker(WorkerRequest request, Spawner spawner = platform::spawn_detached,
                              LevelLoader load = {});

}  // namespace gw::app
