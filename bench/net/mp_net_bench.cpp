// The front end's network interface over an idle hosting session: its poll
// beside the session's own poll on the same session, in the same run (the
// interface's cost is one borrow; target: at most 1.05 times), and the phase
// the pages read every frame (report; target: 20 ns at most).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "net/mp_net.hpp"
#include "net/session.hpp"

namespace {

using namespace gw::net;

SharedSession idle_host() {
    std::expected<SharedSession, std::string> bound = bind_session(0);
    if (!bound || !(*bound)->borrow_mut()->host(0)) std::abort();
    return *bound;
}

void session_poll(benchmark::State& state) {
    const SharedSession session = idle_host();
    for (auto _ : state) session->borrow_mut()->poll();
}

void interface_poll(benchmark::State& state) {
    const SharedSession session = idle_host();
    const std::unique_ptr<MpNet> net = make_mp_net(session);
    for (auto _ : state) net->poll();
}

void interface_phase(benchmark::State& state) {
    const SharedSession session = idle_host();
    const std::unique_ptr<MpNet> net = make_mp_net(session);
    for (auto _ : state) benchmark::DoNotOptimize(net->phase());
}

BENCHMARK(session_poll);
BENCHMARK(interface_poll);
BENCHMARK(interface_phase);

}  // namespace
