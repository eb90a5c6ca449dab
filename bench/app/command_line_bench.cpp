// The game's command line: reading every option of a 60-argument line beside
// one plain scan of the same list for one option, and the number parsers
// beside std::from_chars on the same texts, in the same run.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/command_line.hpp"
#include "core/number_text.hpp"

namespace {

// The program path, two positionals and every option of the table, 60 arguments after the path.
const std::vector<std::string>& full_line() {
    static const std::vector<std::string> line = {
        "/opt/gw/glasswingport", "disc.iso", "07000005", "--dev", "--all", "--rapid-fire", "--fps", "60",
        "--scenario", "autoaim", "--record", "r.bin", "--give", "5,0x1f", "--mp-match", "2,3", "--mp",
        "--difficulty", "2", "--cam", "1", "2", "3", "0.5", "0", "--seq", "4", "--frame", "2.5", "--no-tex",
        "--no-fog", "--reinforcements", "--fire", "--hold-npcs", "--set-channel", "9", "--panel", "--arena",
        "--locked", "--no-intro", "--player-at", "1,2,3", "--net-join", "10.0.0.2:9", "--shot-cam", "1,2,3,4,5",
        "--pull", "10,20", "--draw", "0x1f", "--armour", "25", "--goggles", "3", "--settle", "7", "--channels",
        "--zoom-hold", "--loading", "--game"};
    return line;
}

void read_every_option(benchmark::State& state) {
    const std::vector<std::string>& line = full_line();
    for (auto _ : state) {
        const gw::app::GameArgs args(line);
        auto options = gw::app::read_game_options(args);
        benchmark::DoNotOptimize(options);
    }
}
BENCHMARK(read_every_option);

void scan_for_one_option(benchmark::State& state) {
    const std::vector<std::string>& line = full_line();
    for (auto _ : state) {
        // An option that is absent, so the scan runs the whole list.
        const auto it = std::ranges::find(line, std::string_view("--bug-replay"));
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(scan_for_one_option);

const std::vector<std::string>& integer_texts() {
    static const std::vector<std::string> texts = {"0", "7", "255", "27420", "65535", "4294967295", "123456",
                                                   "99", "1000000", "42"};
    return texts;
}
const std::vector<std::string>& float_texts() {
    static const std::vector<std::string> texts = {"0", "1.5", "-2.25", "60", "1e3", "3.14159", "-0.4",
                                                   "1234.5678", "25", "0.001"};
    return texts;
}

void parse_u32_texts(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& t : integer_texts()) benchmark::DoNotOptimize(gw::parse_u32(t));
}
BENCHMARK(parse_u32_texts);

void from_chars_u32_texts(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& t : integer_texts()) {
            std::uint32_t v = 0;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v));
            benchmark::DoNotOptimize(v);
        }
}
BENCHMARK(from_chars_u32_texts);

void parse_f32_texts(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& t : float_texts()) benchmark::DoNotOptimize(gw::parse_f32(t));
}
BENCHMARK(parse_f32_texts);

void from_chars_f32_texts(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& t : float_texts()) {
            float v = 0;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general));
            benchmark::DoNotOptimize(v);
        }
}
BENCHMARK(from_chars_f32_texts);

}  // namespace
