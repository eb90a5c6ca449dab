// The game's command line: resolving a whole line that carries every option
// of the table with a value (the positional image and level, then every
// option) beside one plain scan of the same list for one option, and the
// number parsers beside std::from_chars on the same texts, in the same run.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/entry/command_line.hpp"
#include "core/number_text.hpp"

namespace {

// The program path, the image and the level, then every option of the table
// with a value (and the face's own --game). Every value is valid, so the
// resolution reads the whole line rather than stopping at an error.
const std::vector<std::string>& full_line() {
    static const std::vector<std::string> line = {
        "/opt/gw/glasswingport", "disc.iso", "07000005", "--dev", "--all", "--rapid-fire", "--fps", "60",
        "--scenario", "autoaim", "--record", "r.bin", "--replay", "p.bin", "--give", "5,0x1f", "--mp-match", "2,3",
        "--mp", "--difficulty", "2", "--cam", "1", "2", "3", "0.5", "0", "--seq", "4", "--frame", "2", "--movie",
        "07100001", "--no-tex", "--no-fog", "--reinforcements", "--fire", "--hold-npcs", "--set-channel", "9",
        "--panel", "--arena", "--locked", "--no-intro", "--player-at", "1,2,3", "--net-host", "27420",
        "0x07000023", "--net-join", "10.0.0.2:9", "--bug-replay", "report.zip", "--shot", "out.png",
        "--dev-page", "weapons", "--mp-drive", "drive.txt", "--shot-cam", "1,2,3,4,5", "--pull", "10,20",
        "--mode", "5", "--draw", "0x1f", "--armour", "25", "--goggles", "3", "--settle", "7", "--keypad",
        "2:1234", "--mp-look", "1,5,2,90", "--debris-probe", "1,2,3", "--channels", "--zoom-hold", "--strafe-hold",
        "--skip-cutscenes", "--loading", "--game"};
    return line;
}

// The image is given, so the file check is never asked.
bool no_file(const std::string&) { return false; }

// From the process's arguments to the image, the level and every option.
void resolve_whole_line(benchmark::State& state) {
    const std::vector<std::string>& line = full_line();
    {
        const gw::app::GameArgs args(line);
        if (!gw::app::resolve_positional(args, std::nullopt, no_file) || !gw::app::read_game_options(args)) {
            state.SkipWithError("the benchmark's command line does not resolve");
            return;
        }
    }
    for (auto _ : state) {
        const gw::app::GameArgs args(line);
        auto choice = gw::app::resolve_positional(args, std::nullopt, no_file);
        auto options = gw::app::read_game_options(args);
        benchmark::DoNotOptimize(choice);
        benchmark::DoNotOptimize(options);
    }
    state.counters["arguments"] = static_cast<double>(line.size() - 1);
}
BENCHMARK(resolve_whole_line);

void scan_for_one_option(benchmark::State& state) {
    const std::vector<std::string>& line = full_line();
    for (auto _ : state) {
        // An option that is absent, so the scan runs the whole list.
        const auto it = std::ranges::find(line, std::string_view("--absent-option"));
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(scan_for_one_option);

// The share of the look-ups alone: every option of the line found through
// the index of a list made beforehand.
void look_up_every_option(benchmark::State& state) {
    const std::vector<std::string>& line = full_line();
    const gw::app::GameArgs args(line);
    std::vector<std::string_view> options;
    for (const std::string& a : line)
        if (a.starts_with("--") && a != "--game") options.push_back(a);
    for (auto _ : state)
        for (const std::string_view option : options) benchmark::DoNotOptimize(args.find(option));
    state.counters["options"] = static_cast<double>(options.size());
}
BENCHMARK(look_up_every_option);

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
