// What the host's reach state costs every poll once its outcome was taken
// and its STUN table finished: `reach_settled_step` should stay within three
// times `reach_mutex_lock_unlock`, one uncontended lock and unlock, in the
// same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "net/reach.hpp"

namespace {

using namespace gw::net;

void reach_settled_step(benchmark::State& state) {
    auto shared = std::make_shared<ReachShared>();
    shared->publish_servers({});
    shared->publish_outcome({MapOutcome::Failed{"UPnP: NoGateway; NAT-PMP: no gateway"}});
    HostReach reach(27500, 1, shared, ReachClients{});
    const ReachSend send = [](const gw::platform::SocketAddress&, std::span<const std::uint8_t>) {};
    reach.step(0, send);
    if (reach.kind() != ReachKind::no_public) {
        state.SkipWithError("the state did not settle");
        return;
    }
    std::uint64_t now = 1;
    for (auto _ : state) {
        reach.step(now++, send);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(reach_settled_step);

void reach_mutex_lock_unlock(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(reach_mutex_lock_unlock);

}  // namespace
