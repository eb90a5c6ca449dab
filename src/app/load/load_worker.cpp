/*
 * Turns the frame update's request into a detached load job and passes its result back as a
 * `LoadOutcome`. The request is consumed in steps, carry-over first and the rest after, so the
 * order of moves matters.
 */
#include "app/load/load_worker.hpp"

#include <memory>
#include <utility>

#include <fmt/core.h>

#include "platform/thread.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t LEVEL_FILE_MASK = 0xFF0FFFFFu;

std::expected<LoadedLevel, Error> load_on_this_thread(LoadRequest request) { return load_level(std::move(request)); }

}  // namespace

// For example, id 0x07300014 gives "07000014.bin".
std::string level_file_name(std::uint32_t level_id) { return fmt::format("{:08x}.bin", level_id & LEVEL_FILE_MASK); }

LoadOutcome level_outcome(LoadedLevel level) {
    return LoadOutcome::of_level(std::make_unique<LoadedLevel>(std::move(level)));
}

std::unique_ptr<LoadedLevel> take_loaded_level(LoadOutcome& outcome) { return outcome.take_level<LoadedLevel>(); }

LoadRequest worker_load_request(WorkerRequest request) {
    // Read before `match_start` is moved from, since every later choice depends on it.
    const bool online = request.match_start.has_value();
    LoadRequest out;
    out.image_path = std::move(request.iso_path);
    out.level_name = std::move(request.level_file);
    out.all_instances = request.all_parts;
    out.weapon_models_all = online ? false : request.dev;
    out.weapon_models.clear();
    out.arena = online;
    out.mp_setup = online ? std::move(request.match_start) : std::move(request.mp_setup);
    out.difficulty = online ? 1 : request.difficulty;
    out.scene_word = online ? 0 : request.scene_word;
    return out;
}

PendingLoad start_load_worker(WorkerRequest request, Spawner spawner, LevelLoader load) {
    // An empty `std::function` would throw when called, so the default loader is put in before the
    // job captures it.
    if (!load) load = load_on_this_thread;
    LoadJob job = [req = std::move(request), loader = std::move(load)]() mutable {
        // The carry-over lives on this thread's frame for the whole load.
        const std::optional<objects::LevelCarry> carry = std::move(req.carry_over);
        // This gives away all of `req`, so the carry-over has to be taken out first.
        LoadRequest load_request = worker_load_request(std::move(req));
        // The loader gets only a pointer. It stays valid because `carry` outlives the loader call
        // below.
        load_request.carry_over = carry ? &*carry : nullptr;
        std::expected<LoadedLevel, Error> loaded = loader(std::move(load_request));
        if (!loaded) return LoadOutcome::of_error(error_chain_text(loaded.error()));
        // The level goes to the heap once here and travels by pointer from now on.
        return LoadOutcome::of_level(std::make_unique<LoadedLevel>(std::move(*loaded)));
    };
    return start_load_job(std::move(job), std::move(spawner));
}

}  // namespace gw::app
