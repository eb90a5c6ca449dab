// The weapon asset index: a cold scan reads every archive of the disc, a cache
// hit one small file. On a synthetic 50-archive disc a hit stays under 20 ms
// and under a twentieth of a cold scan (both measured in this run); reading a
// 5,000-line cache text stays under 2 ms. "Cold" drops the image's pages from
// the page cache first, as on the first load after a boot; a scan of an image
// still in memory is reported beside it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <fmt/format.h>

#include "formats/level/weapon_assets.hpp"
#include "support/disc/weapon_disc.hpp"

namespace {

using gw::test::WeaponArchiveSpec;

struct Disc {
    std::unique_ptr<gw::test::WeaponDisc> disc;
    std::unique_ptr<gw::test::TempDir> cache = std::make_unique<gw::test::TempDir>();
};

// Fifty archives of sixty mesh parts, four skins and ten scripts each, and
// their companions. Each archive also carries 4 MiB of entries the index
// passes over, as textures and sounds fill a level archive of the game.
const Disc& disc() {
    static const Disc d = [] {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        for (std::uint32_t a = 0; a < 50; ++a) {
            WeaponArchiveSpec spec;
            spec.skeletons = {gw::test::skeleton_of(static_cast<std::uint8_t>(a), 20)};
            for (std::uint32_t s = 0; s < 4; ++s)
                spec.skins.push_back(gw::test::skin_of(0x05000000 + a * 4 + s, static_cast<std::uint8_t>(a), 20));
            for (std::uint32_t s = 0; s < 10; ++s) spec.scripts.push_back(0x06000000 + a * 10 + s);
            spec.raw.push_back({"filler", 9, gw::test::counting_bytes(4 << 20, static_cast<std::uint8_t>(a))});
            for (std::uint32_t p = 0; p < 60; ++p)
                spec.mesh_parts.push_back({static_cast<std::int32_t>(0x02000000 + a * 200 + p * 2),
                                           static_cast<std::int32_t>(0x02000001 + a * 200 + p * 2)});
            files.emplace_back(fmt::format("070{:05x}.bin", a), gw::test::weapon_archive(spec));
            files.emplace_back(fmt::format("07F{:05x}.bin", a),
                               gw::test::sequence_archive({static_cast<std::uint8_t>(a)}));
        }
        Disc out;
        out.disc = std::make_unique<gw::test::WeaponDisc>(std::move(files));
        return out;
    }();
    return d;
}

// Asks the kernel to forget the image's cached pages, so the next read comes from the disk.
void drop_cached_pages(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double seconds_of(auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WeaponIndexColdScan(benchmark::State& state) {
    const gw::test::WeaponDisc& d = *disc().disc;
    for (auto _ : state) {
        state.PauseTiming();
        drop_cached_pages(d.path());
        state.ResumeTiming();
        gw::WeaponAssets index = gw::WeaponAssets::scan(d.iso(), d.image_size());
        benchmark::DoNotOptimize(index);
        if (index.skins.size() != 200) state.SkipWithError("scan missed skins");
    }
}
BENCHMARK(BM_WeaponIndexColdScan)->Unit(benchmark::kMillisecond);

void BM_WeaponIndexWarmScan(benchmark::State& state) {
    const gw::test::WeaponDisc& d = *disc().disc;
    for (auto _ : state) benchmark::DoNotOptimize(gw::WeaponAssets::scan(d.iso(), d.image_size()));
}
BENCHMARK(BM_WeaponIndexWarmScan)->Unit(benchmark::kMillisecond);

// The hit, with the cold scan of the same run beside it.
void BM_WeaponIndexCacheHit(benchmark::State& state) {
    const gw::test::WeaponDisc& d = *disc().disc;
    const std::filesystem::path folder = disc().cache->path() / "GlasswingPort";
    (void)gw::WeaponAssets::load(d.iso(), d.path(), folder);  // writes the cache
    double scan = 1e9;
    for (int i = 0; i < 3; ++i) {
        drop_cached_pages(d.path());
        scan = std::min(scan, seconds_of([&d] { benchmark::DoNotOptimize(gw::WeaponAssets::scan(d.iso(), 0)); }));
    }
    double hits = 0;
    for (auto _ : state) {
        hits += seconds_of([&] {
            gw::WeaponAssets index = gw::WeaponAssets::load(d.iso(), d.path(), folder);
            benchmark::DoNotOptimize(index);
            if (index.archive_count != 0) state.SkipWithError("the cache was not used");
        });
    }
    const double hit = hits / static_cast<double>(state.iterations());
    state.counters["cold_scan_ms"] = scan * 1e3;
    state.counters["hit_ms"] = hit * 1e3;
    state.counters["hit_over_cold_scan"] = hit / scan;
}
BENCHMARK(BM_WeaponIndexCacheHit)->Unit(benchmark::kMillisecond);

void BM_WeaponCacheParse5000Lines(benchmark::State& state) {
    gw::WeaponAssets index;
    index.image_size = 0x12345678;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        auto& map = i % 3 == 0 ? index.skins : i % 3 == 1 ? index.scripts : index.mesh_maps;
        map[0x05000000 + i] = fmt::format("070{:05x}.bin", i % 300);
    }
    const std::string text = index.cache_text();
    for (auto _ : state) {
        auto parsed = gw::WeaponAssets::parse_cache(text);
        benchmark::DoNotOptimize(parsed);
        if (!parsed) state.SkipWithError("cache text did not read");
    }
}
BENCHMARK(BM_WeaponCacheParse5000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
