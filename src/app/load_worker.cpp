#include "app/load_worker.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "platform/thread.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t LEVEL_FILE_MASK = 0xFF0FFFFFu;

std::expected<LoadedLevel, Error> load_on_this_thread(LoadRequest request) { return load_level(std::move(request)); }

}  // namespace

std::string level_file_name(std::uint32_t level_id) { return fmt::format("{:08x}.bin", level_id & LEVEL_FILE_MASK); }

LoadPoll poll_load(PendingLoad& pending) {
    if (pending.finished) return {};
    platform::Received<LoadOutcome> got = pending.receiver.try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(got)) return {};
    pending.finished = true;
    if (std::holds_alternative<platform::ChannelClosed>(got)) return {LoadPoll::Kind::Dead, std::nullopt};
    return {LoadPoll::Kind::Outcome, std::move(std::get<LoadOutcome>(got))};
}

LoadRequest worker_load_request(WorkerRequest request) {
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

void load_worker_main(platform::Sender<LoadOutcome> sender, WorkerRequest request, const LevelLoader& load) {
    try {
        std::optional<LoadOutcome> outcome;
        {
            // The carry-over lives on this thread's frame for the whole load.
            const std::optional<objects::LevelCarry> carry = std::move(request.carry_over);
            LoadRequest load_request = worker_load_request(std::move(request));
            load_request.carry_over = carry ? &*carry : nullptr;
            std::expected<LoadedLevel, Error> loaded = load(std::move(load_request));
            if (loaded)
                outcome.emplace(std::in_place_index<0>, std::move(*loaded));
            else
                outcome.emplace(std::in_place_index<1>, error_chain_text(loaded.error()));
        }
        // A receiver that is gone hands the outcome back; it dies here.
        (void)sender.send(std::move(*outcome));
    } catch (...) {
        // A bug in the load: the sender goes with this frame and the
        // channel closes without a message, which the update reads as a
        // dead worker. Nothing crosses the thread.
    }
}

PendingLoad start_load_worker(WorkerRequest request, Spawner spawner, LevelLoader load) {
    auto [sender, receiver] = platform::make_channel<LoadOutcome>();
    if (!load) load = load_on_this_thread;
    // The body owns the request and the sender; a failed start destroys it
    // unrun, which closes the channel.
    auto body = [tx = std::move(sender), req = std::move(request), loader = std::move(load)]() mutable {
        load_worker_main(std::move(tx), std::move(req), loader);
    };
    const bool started = spawner("level-load", std::move(body));
    if (!started) std::fputs("level-load: worker thread unavailable; the load is lost\n", stderr);
    return PendingLoad(std::move(receiver), std::chrono::steady_clock::now());
}

}  // namespace gw::app
