// The report scrubber over a 3,000-line log tail (about 200 KB, the home
// folder and the login name on every line, an address on some), beside one
// std::string::find pass over the same text for each value it replaces; and
// the launcher settings reader on a 40-line file.
#include <cstdlib>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/launcher/launcher_settings.hpp"
#include "app/reports/report_texts.hpp"

namespace {

constexpr const char* HOME = "/home/kadeuser";
constexpr const char* LOGIN = "kadeuser";

// The scrubber reads these at every call; the benchmark sets them once.
void set_names() {
    setenv("HOME", HOME, 1);
    setenv("USER", LOGIN, 1);
    unsetenv("USERPROFILE");
    unsetenv("USERNAME");
    unsetenv("LOGNAME");
}

const std::string& log_text() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < 3000; ++i) {
            out += fmt::format("[load] {:4} 07000001.bin from {}/g.iso by {} in 0.{:03} s", i, HOME, LOGIN, i % 1000);
            if (i % 10 == 0) out += fmt::format(" [net] peer 203.0.113.{}:7777", i % 250);
            out += '\n';
        }
        return out;
    }();
    return text;
}

void scrub_log_tail(benchmark::State& state) {
    set_names();
    const std::string& text = log_text();
    if (gw::app::scrub_user_names(text).find(LOGIN) != std::string::npos) {
        state.SkipWithError("the scrubber left the login in the text");
        return;
    }
    for (auto _ : state) {
        std::string scrubbed = gw::app::scrub_user_names(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(scrub_log_tail);

// The yardstick: finding every occurrence of the two replaced values, once each.
void find_each_value(benchmark::State& state) {
    const std::string& text = log_text();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string_view value : {std::string_view(HOME), std::string_view(LOGIN)})
            for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + value.size()))
                ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(find_each_value);

void parse_launcher_settings_file(benchmark::State& state) {
    std::string text(gw::app::LAUNCHER_SETTINGS_COMMENT);
    for (int i = 0; i < 18; ++i) text += fmt::format("# note {}\nkey{} = value {}\n", i, i, i);
    text += "iso = \"/home/kadeuser/discs/X-9 \\\"Glasswing\\\"\\t\\u00e9.iso\"  # the disc\n";
    text += "dev = true\n";
    if (!gw::app::parse_launcher_settings(text)) {
        state.SkipWithError("the benchmark's file does not parse");
        return;
    }
    for (auto _ : state) {
        auto settings = gw::app::parse_launcher_settings(text);
        benchmark::DoNotOptimize(settings);
    }
    state.counters["lines"] = 40;
}
BENCHMARK(parse_launcher_settings_file);

}  // namespace
