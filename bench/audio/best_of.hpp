// The best of several timings of a piece of work, as the audio benchmarks
// compare a routine with its yardstick.
#pragma once

#include <algorithm>
#include <chrono>
#include <limits>

namespace gw::bench {

// The best of `runs` timings of `work`, in seconds.
template <class F>
double best_of(int runs, F&& work) {
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace gw::bench
