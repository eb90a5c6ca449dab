// The loader's disc reads beside the plain work they stand on, in the same
// run: every other sound bank of a 60-bank disc beside reading the same
// files' bytes (target: at most 1.3 times), the skin-carrier scan of 300
// archives beside parsing the same archives' directories (at most 1.5 times),
// and one load-stage mark (at most 200 ns).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/load/asset_tables.hpp"
#include "app/load/disc_files.hpp"
#include "app/load/load_timeline.hpp"
#include "app/load/skin_carriers.hpp"
#include "formats/level/levelbin.hpp"
#include "support/app/disc_kit.hpp"
#include "support/level/archive_builder.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace {

using gw::test::english_bank_path;

constexpr std::uint64_t BANKS = 60;
constexpr std::uint32_t ARCHIVES = 300;

std::vector<std::uint8_t> le(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// Sixty banks of 32 headers, 32 effects and 64 KiB of samples each, and 300
// archives of eight entries, four of them skins.
const gw::app::DiscFiles& bench_disc() {
    static const gw::test::TempDir dir;
    static const gw::app::DiscFiles disc = [] {
        gw::test::LoaderDiscBuilder b;
        std::vector<std::uint32_t> slots;
        for (std::uint64_t slot = 0; slot < BANKS; ++slot) {
            slots.push_back(static_cast<std::uint32_t>(slot + 100));
            std::vector<gw::ShfHeader> headers(32);
            std::vector<std::pair<std::uint32_t, gw::test::ByteVec>> effects;
            for (std::uint32_t e = 0; e < 32; ++e) effects.emplace_back(e, gw::test::ByteVec(96, 1));
            b.disc_file(english_bank_path(slot, "SHF"), gw::test::shf_file(headers))
                .disc_file(english_bank_path(slot, "SFX"), gw::test::sfx_file(effects).bytes)
                .disc_file(english_bank_path(slot, "SBF"), std::vector<std::uint8_t>(64 * 1024, 2));
        }
        b.disc_file("/PS2/SBINFO.SBI", gw::test::words_file(slots));
        for (std::uint32_t a = 0; a < ARCHIVES; ++a) {
            gw::test::BinArchiveBuilder archive;
            for (std::uint32_t e = 0; e < 8; ++e) {
                std::vector<std::uint8_t> data = le(e % 2 == 0 ? 0x05000000u + a + e : 0x03000000u);
                data.resize(4096, 0);
                archive.add("entry", static_cast<std::uint8_t>(e % 2 == 0 ? 3 : 4), data);
            }
            char name[16];
            std::snprintf(name, sizeof name, "%08x.bin", 0x07000000u + a);
            b.archive_file(name, archive.build().bytes);
        }
        auto opened = gw::app::open_disc(b.write(dir));
        if (!opened) throw std::runtime_error(opened.error().message());
        return std::move(*opened);
    }();
    return disc;
}

void other_sound_banks(benchmark::State& state) {
    const gw::IsoImage& iso = bench_disc().iso;
    for (auto _ : state) benchmark::DoNotOptimize(gw::app::load_other_sound_banks(iso, std::nullopt));
}
BENCHMARK(other_sound_banks)->Unit(benchmark::kMillisecond);

// The same slot list and the same 180 files, read and dropped.
void plain_bank_reads(benchmark::State& state) {
    const gw::IsoImage& iso = bench_disc().iso;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::app::read_disc_extent(iso, iso.find("/PS2/SBINFO.SBI")->extent, BANKS * 4));
        for (std::uint64_t slot = 0; slot < BANKS; ++slot)
            for (const char* ext : {"SHF", "SFX", "SBF"}) benchmark::DoNotOptimize(gw::app::read_sound_bank_file(iso, slot, ext));
    }
}
BENCHMARK(plain_bank_reads)->Unit(benchmark::kMillisecond);

void skin_carrier_scan(benchmark::State& state) {
    const gw::app::DiscFiles& disc = bench_disc();
    for (auto _ : state)
        benchmark::DoNotOptimize(gw::app::build_skin_carriers(disc.iso, disc.files.list, disc.files.files_bin.extent));
}
BENCHMARK(skin_carrier_scan)->Unit(benchmark::kMillisecond);

// The same archives read and their directories parsed.
void archive_directories(benchmark::State& state) {
    const gw::app::DiscFiles& disc = bench_disc();
    const std::uint64_t base = std::uint64_t{disc.files.files_bin.extent} * 2048;
    for (auto _ : state)
        for (const gw::FileListEntry& f : disc.files.list.entries) {
            const auto bytes = disc.iso.read_range(base + f.offset, f.size);
            if (bytes) benchmark::DoNotOptimize(gw::BinArchive::parse(*bytes));
        }
}
BENCHMARK(archive_directories)->Unit(benchmark::kMillisecond);

// One mark; the list is emptied every 65,536 marks so the run does not grow
// it without end (the clearing is counted, spread over those marks).
void mark_load_stage(benchmark::State& state) {
    gw::scene::LoadTimeline& timeline = gw::app::thread_load_timeline();
    const std::int64_t start = gw::scene::system_build_clock().now_ns();
    for (auto _ : state) {
        gw::app::mark_load_stage("06 skin merge + loadable packs", start);
        if (timeline.entries.size() == 65536) timeline.entries.clear();
    }
    timeline.entries.clear();
}
BENCHMARK(mark_load_stage);

}  // namespace
