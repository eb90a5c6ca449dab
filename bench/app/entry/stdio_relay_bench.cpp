// Throughput of 64 MiB through the standard-output relay beside the same
// bytes written straight into the same reader (`cat > /dev/null`), in the
// same run. Each run is a child process whose standard output is the pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/entry/stdio_relay.hpp"
#include "platform/process.hpp"
#include "platform/stdio_relay.hpp"

namespace {

constexpr std::size_t TOTAL = 64u << 20;
constexpr std::size_t CHUNK = 64u << 10;

// Seconds the child took to write TOTAL bytes into `cat > /dev/null` and see them read.
double pipe_run(bool relayed) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        gw::platform::ignore_broken_pipes();
        FILE* cat = ::popen("cat > /dev/null", "w");
        if (cat == nullptr || ::dup2(::fileno(cat), 1) < 0) _exit(2);
        if (relayed && !gw::app::relay_std_handle(gw::app::Stream::Out)) _exit(3);
        const std::vector<char> chunk(CHUNK, 'g');
        for (std::size_t done = 0; done < TOTAL;) {
            const ssize_t put = ::write(1, chunk.data(), chunk.size());
            if (put <= 0) _exit(4);
            done += static_cast<std::size_t>(put);
        }
        if (relayed) gw::platform::finish_std_relays();
        ::close(1);
        ::pclose(cat);
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void pipe_bench(benchmark::State& state, bool relayed) {
    for (auto _ : state) {
        const double seconds = pipe_run(relayed);
        if (seconds < 0) {
            state.SkipWithError("the writing child failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TOTAL));
}

void direct_to_cat(benchmark::State& state) { pipe_bench(state, false); }
void relayed_to_cat(benchmark::State& state) { pipe_bench(state, true); }
BENCHMARK(direct_to_cat)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(relayed_to_cat)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
