#include "app/load/load_job.hpp"

#include <cstdio>
#include <variant>

namespace gw::app {
namespace {

void run_load_job(platform::Sender<LoadOutcome> sender, LoadJob& job) {
    try {
        // A receiver that is gone hands the outcome back; it dies here.
        (void)sender.send(job());
    } catch (...) {
        // A bug in the load: the sender goes with this frame and the
        // channel closes without a message, which the update reads as a
        // dead worker. Nothing crosses the thread.
    }
}

}  // namespace

LoadPoll poll_load(PendingLoad& pending) {
    if (pending.finished) return {};
    platform::Received<LoadOutcome> got = pending.receiver.try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(got)) return {};
    pending.finished = true;
    if (std::holds_alternative<platform::ChannelClosed>(got)) return {LoadPoll::Kind::Dead, std::nullopt};
    return {LoadPoll::Kind::Outcome, std::move(std::get<LoadOutcome>(got))};
}

PendingLoad start_load_job(LoadJob job, Spawner spawner) {
    auto [sender, receiver] = platform::make_channel<LoadOutcome>();
    // The body owns the job and the sender; a failed start destroys it
    // unrun, which closes the channel.
    auto body = [tx = std::move(sender), run = std::move(job)]() mutable { run_load_job(std::move(tx), run); };
    const bool started = spawner("level-load", std::move(body));
    if (!started) std::fputs("level-load: worker thread unavailable; the load is lost\n", stderr);
    return PendingLoad(std::move(receiver), std::chrono::steady_clock::now());
}

}  // namespace gw::app
