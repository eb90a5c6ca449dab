// json_parse_whole of a 1 MB lobby list (5,000 entries) as a time ratio
// against one utf8_valid pass over the same text: a single walk over the
// bytes that builds no tree.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "../audio/best_of.hpp"
#include "core/json.hpp"
#include "core/text.hpp"

namespace {

// Builds one large JSON text on first use, then times a full parse of it against a plain
// validation pass. The accented names put two-byte characters in the text, so neither routine sees
// pure ASCII. Both times are a best of several runs, and their ratio is the figure to watch.
const std::string& lobby_list() {
    static const std::string text = [] {
        std::string s = "{\"lobbies\":[";
        for (int i = 0; i < 5000; ++i) {
            if (i) s += ',';
            s += "{\"code\":\"K7QZ\",\"name\":" + gw::json_quote("Lobby number " + std::to_string(i) + " \xC3\xA9t\xC3\xA9") +
                 ",\"map\":" + std::to_string(i * 7919 % 100000) + ",\"scenario\":" + std::to_string(i % 9) +
                 ",\"players\":" + std::to_string(1 + i % 16) + ",\"max\":16,\"region\":\"eu-west\"," +
                 "\"ping_hint\":" + std::to_string(i % 300) + ".5,\"tags\":[\"coop\",\"open\"],\"padding\":\"" +
                 std::string(70, 'p') + "\"}";
        }
        return s + "]}";
    }();
    return text;
}

void BM_JsonParseWhole_LobbyList(benchmark::State& state) {
    const std::string& text = lobby_list();
    // Measured once before the loop, as the best of nine passes, so it does not count towards the
    // benchmark's own time.
    const double base = gw::bench::best_of(9, [&] { benchmark::DoNotOptimize(gw::utf8_valid(text)); });
    double ours = 1e9;
    for (auto _ : state) {
        // The loop supplies the repetition here, so best_of runs the closure once and the minimum
        // is kept across iterations.
        ours = std::min(ours, gw::bench::best_of(1, [&] {
            // The value is destroyed at the end of the closure, so freeing the tree belongs to the
            // measured work.
            auto value = gw::json_parse_whole(text);
            benchmark::DoNotOptimize(value);
        }));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["parse_ms"] = ours * 1e3;  // aim 20
    state.counters["utf8_valid_ms"] = base * 1e3;
    state.counters["ratio"] = ours / base;  // target ≤ 8
}

}  // namespace

BENCHMARK(BM_JsonParseWhole_LobbyList)->Unit(benchmark::kMillisecond)->MinTime(1.0);
