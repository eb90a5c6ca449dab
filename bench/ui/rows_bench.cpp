// The row labels of every page against the text lookups they make (the
// yardstick: within 2 times), and the confirm page's summary of a full
// local match (four players, four bots), as a report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/ui/numbered_texts.hpp"
#include "ui/menu_state.hpp"
#include "ui/mp_contents.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

constexpr std::uint64_t ROWS = 30;  // past the end of the longest list

const TextTable& texts() {
    static const TextTable table = test::numbered_texts(1500);
    return table;
}

MenuState bench_state() {
    MenuState s = MenuState::reset(false);
    s.profile_names = {"al", "bea", "cy"};
    s.results_failed = 1;
    return s;
}

// The ids a page's labels read: each "text n" of the numbered table and
// each id in angle brackets.
std::vector<std::uint32_t> looked_up_ids() {
    MenuState s = bench_state();
    const std::regex id(R"(text (\d+)|<(0x[0-9a-f]+)>)");
    std::vector<std::uint32_t> ids;
    for (std::size_t p = 0; p < PAGE_COUNT; ++p) {
        s.page = static_cast<Page>(p);
        for (std::uint64_t i = 0; i < ROWS; ++i) {
            const std::string label = menu_row_label(s, &texts(), i);
            for (auto m = std::sregex_iterator(label.begin(), label.end(), id); m != std::sregex_iterator(); ++m)
                ids.push_back(static_cast<std::uint32_t>(
                    (*m)[1].matched ? std::stoul((*m)[1].str()) : std::stoul((*m)[2].str(), nullptr, 16)));
        }
    }
    return ids;
}

void BM_TextLookupsAlone(benchmark::State& st) {
    const std::vector<std::uint32_t> ids = looked_up_ids();
    for (auto _ : st)
        for (const std::uint32_t id : ids) {
            const std::optional<std::string_view> text = texts().get(id);
            std::string copy = text ? std::string(*text) : std::string();
            benchmark::DoNotOptimize(copy);
        }
}
BENCHMARK(BM_TextLookupsAlone);

// Should stay within 2 times the lookups alone.
void BM_MenuRowLabelAllPages(benchmark::State& st) {
    MenuState s = bench_state();
    for (auto _ : st)
        for (std::size_t p = 0; p < PAGE_COUNT; ++p) {
            s.page = static_cast<Page>(p);
            for (std::uint64_t i = 0; i < ROWS; ++i) benchmark::DoNotOptimize(menu_row_label(s, &texts(), i));
        }
}
BENCHMARK(BM_MenuRowLabelAllPages);

void BM_ConfirmSummaryFourPlayersFourBots(benchmark::State& st) {
    MenuState s = bench_state();
    for (std::size_t p = 0; p < 4; ++p) {
        s.local_players[p].joined = 1;
        s.local_players[p].skin = static_cast<std::uint32_t>(p);
        s.local_players[p].name = p == 0 ? "" : "Kade";
    }
    for (std::size_t b = 0; b < 4; ++b) {
        s.mp_setup.bots[b].enabled = 1;
        s.mp_setup.bots[b].skin_flag = static_cast<std::uint8_t>(b % 2);
    }
    s.mp_setup.scenario = 0x20000002;
    for (auto _ : st) benchmark::DoNotOptimize(mp_confirm_page_rows(s, &texts()));
}
BENCHMARK(BM_ConfirmSummaryFourPlayersFourBots);

}  // namespace
}  // namespace gw::ui
