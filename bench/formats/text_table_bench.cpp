/*
 * Times parsing a string table and looking strings up by id in the parsed result. Both benchmarks
 * build the same table before their timed loop, so only the parse or the lookup is measured.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "formats/text/text_table.hpp"
#include "support/text/text_table_builder.hpp"

namespace {

// About 200 KiB of strings: menu lines with a few of the game's curly quotes
// and accented letters in them.
std::vector<std::uint8_t> table_200k() {
    gw::test::TextTableBuilder b;
    std::size_t block = 0;
    // Each string adds 47 bytes plus its digits, terminator included, so the loop stops after
    // 4,038 strings, enough for the ids that cycle from 1 to 4000 in BM_TextTableGet.
    for (std::uint32_t i = 0; block < 200 * 1024; ++i) {
        std::string s = "Mission " + std::to_string(i) + ": \x92Reach the extraction point\x93 caf\xE9 %s";
        block += s.size() + 1;
        b.add_string(s);
    }
    b.fixups({0, 1000, 2000, 3000});
    return b.build().bytes;
}

void BM_TextTableParse200KiB(benchmark::State& state) {
    const std::vector<std::uint8_t> file = table_200k();
    for (auto _ : state) {
        auto table = gw::TextTable::parse(file);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_TextTableParse200KiB);

void BM_TextTableGet(benchmark::State& state) {
    const auto table = gw::TextTable::parse(table_200k()).value();
    std::uint32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.get(id));
        id = id % 4000 + 1;
    }
}
BENCHMARK(BM_TextTableGet);

}  // namespace
