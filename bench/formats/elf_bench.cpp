// The game opens its executable once and reads some twenty tables from it;
// parse + symbols + segments of a game-sized file must stay under 5 ms.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/exe/elf.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/executable.hpp"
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

// The reader with the most lookups, 65 names over 30,000 symbols, from the file's
// bytes: the executable is opened (and its symbols indexed) for this one reader.
void BM_LoadTuning(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) {
        auto exe = gw::Executable::open(file);
        benchmark::DoNotOptimize(gw::load_tuning(*exe)->Plr_AimSpeed_X);
    }
}
BENCHMARK(BM_LoadTuning)->Unit(benchmark::kMillisecond);

// The same lookups in an executable that is already open.
void BM_LoadTuningOpened(benchmark::State& state) {
    const auto exe = gw::Executable::open(executable());
    for (auto _ : state) benchmark::DoNotOptimize(gw::load_tuning(*exe)->Plr_AimSpeed_X);
}
BENCHMARK(BM_LoadTuningOpened)->Unit(benchmark::kMicrosecond);

}  // namespace
