// The settings file, read once at start and written on every kept option
// change: reading the default file (parse and apply onto the defaults) beside
// splitting the same text into lines and trimming them in the same run
// (target: at most 3 times), and writing the defaults' text (reported).
#include <cstddef>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "core/text.hpp"
#include "ui/option_settings.hpp"

namespace {

using namespace gw;

const std::string& default_file() {
    static const std::string text = ui::settings_text(ui::OptionSettings::defaults());
    return text;
}

void BM_ReadTheDefaultSettingsFile(benchmark::State& state) {
    const std::string& text = default_file();
    for (auto _ : state) {
        auto sections = ui::parse_settings_text(text);
        ui::OptionSettings settings = ui::OptionSettings::defaults();
        settings.apply_sections(*sections);
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_ReadTheDefaultSettingsFile);

// The least any reader of the text does: find its lines and trim them.
void BM_SplitAndTrimTheDefaultSettingsFile(benchmark::State& state) {
    const std::string& text = default_file();
    for (auto _ : state) {
        std::string_view rest = text;
        std::size_t kept = 0;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = trim_white_space(rest.substr(0, end));
            kept += line.size();
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_SplitAndTrimTheDefaultSettingsFile);

void BM_WriteTheDefaultSettingsText(benchmark::State& state) {
    const ui::OptionSettings defaults = ui::OptionSettings::defaults();
    for (auto _ : state) benchmark::DoNotOptimize(ui::settings_text(defaults));
}
BENCHMARK(BM_WriteTheDefaultSettingsText);

}  // namespace
