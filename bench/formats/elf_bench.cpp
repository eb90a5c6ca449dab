// A level load runs some twenty table readers, each parsing the executable
// anew; parse + symbols + segments of a game-sized file must stay under 5 ms.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "formats/exe/elf.hpp"
#include "formats/exe/exe_tables.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/game_executable.hpp"

namespace {

// 4 MiB of loaded data and 30,000 symbols (with the tuning values among them).
std::vector<std::uint8_t> game_sized_executable() {
    gw::test::ElfBuilder b = gw::test::tuning_executable();
    gw::test::add_game_sized_code(b, 0x00100000);
    return b.build().bytes;
}

const std::vector<std::uint8_t>& executable() {
    static const std::vector<std::uint8_t> bytes = game_sized_executable();
    return bytes;
}

void BM_ElfParseSymbolsSegments(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) {
        auto image = gw::ElfImage::parse(file);
        auto symbols = image->symbols(file);
        auto segments = image->segments(file);
        benchmark::DoNotOptimize(symbols->data());
        benchmark::DoNotOptimize(segments->data());
    }
    state.counters["symbols"] = static_cast<double>(gw::ElfImage::parse(file)->symbols(file)->size());
    state.counters["MiB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_ElfParseSymbolsSegments)->Unit(benchmark::kMillisecond);

// The reader with the most lookups: 65 names over 30,000 symbols.
void BM_LoadTuning(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) benchmark::DoNotOptimize(gw::load_tuning(file)->Plr_AimSpeed_X);
}
BENCHMARK(BM_LoadTuning)->Unit(benchmark::kMillisecond);

}  // namespace
