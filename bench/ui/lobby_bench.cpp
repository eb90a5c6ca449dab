// The lobby page's rows, which the drawing builds every frame: 16 present
// players in a team scenario (77 rows), against building the same number of
// rows with fixed texts of the same lengths. The rows may take at most three
// times as long, and at most 2 microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/lobby_state.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace {

LobbyState full_lobby() {
    LobbyState lobby = MenuState::reset(false).lobby;
    lobby.scenario = 0x20000002;
    for (std::size_t s = 0; s < LOBBY_SLOTS; ++s)
        lobby.players[s] = {"Player " + std::to_string(s + 1), static_cast<std::uint32_t>(s), s % 2 == 0 ? 1u : 0u,
                            40 + static_cast<std::uint32_t>(s), 1, 1};
    for (std::size_t b = 0; b < 4; ++b) lobby.bots[b].enabled = 1;
    return lobby;
}

void BM_LobbyRows(benchmark::State& s) {
    LobbyState lobby = full_lobby();
    for (auto _ : s) benchmark::DoNotOptimize(lobby.rows());
    s.counters["rows"] = static_cast<double>(lobby.rows().size());
}
BENCHMARK(BM_LobbyRows);

// The yardstick: as many rows, each given a fixed text as long as the real
// row's, so that only the choosing and formatting differ.
void BM_FixedRows(benchmark::State& s) {
    LobbyState lobby = full_lobby();
    std::vector<std::string> texts;
    for (const SetupRow& row : lobby.rows()) texts.push_back(std::string(row.value_text.size(), 'x'));
    for (auto _ : s) {
        std::vector<SetupRow> rows;
        rows.reserve(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SetupRow& row = rows.emplace_back();
            row.value_text = texts[i];
            row.kind = SetupRowKind::Player;
            row.number = i;
            row.label = "Player";
            row.editable = 1;
            row.available = 1;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FixedRows);

}  // namespace
}  // namespace gw::ui
