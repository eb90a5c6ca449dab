// The level load of the demo disc's level with the weapon-mesh cache warm,
// beside the two pieces of work it stands on, measured in the same run:
// parsing the level archive and building its scene from the same bytes and
// tables. Target: the whole load at most 1.3 times their sum (the loader's
// own work stays small), and under a second. The per-stage times of the
// last load are reported as counters.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/load/disc_files.hpp"
#include "app/load/exe_scene_tables.hpp"
#include "app/load/loader.hpp"
#include "formats/disc/filelist.hpp"
#include "formats/exe/executable.hpp"
#include "formats/level/level.hpp"
#include "scene/scene.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace {

const std::filesystem::path& demo_iso() {
    static const gw::test::TempDir dir;
    static const std::filesystem::path iso = gw::test::write_demo_disc(dir);
    return iso;
}

gw::app::LoadRequest demo_request() {
    gw::app::LoadRequest r;
    r.image_path = demo_iso();
    r.level_name = gw::test::demo::LEVEL;
    return r;
}

void BM_LoadLevel(benchmark::State& state) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    // A first load fills the process's archive cache.
    if (!gw::app::load_level(demo_request())) throw std::runtime_error("demo load failed");
    std::vector<std::pair<std::string, double>> stages;
    for (auto _ : state) {
        auto loaded = gw::app::load_level(demo_request());
        if (!loaded) throw std::runtime_error(loaded.error().message());
        stages = loaded->stage_timings;
        benchmark::DoNotOptimize(loaded);
    }
    for (const auto& [label, seconds] : stages)
        if (label.size() > 2 && label[0] != 'b') state.counters[label.substr(0, 2)] = seconds * 1e6;  // µs
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

// Level::parse and Scene::build of the same archive with the load's tables.
void BM_ParseAndBuild(benchmark::State& state) {
    const auto disc = gw::app::open_disc(demo_iso());
    if (!disc) throw std::runtime_error(disc.error().message());
    auto archive = gw::read_named(disc->iso, disc->files.files_bin, disc->files.list, gw::test::demo::LEVEL);
    const std::optional<std::vector<std::uint8_t>> exe_bytes = gw::app::read_disc_file(disc->iso, "/ACTION.ELF");
    if (!archive || !*archive || !exe_bytes) throw std::runtime_error("demo disc unreadable");
    auto exe = gw::Executable::open(*exe_bytes);
    auto tables = gw::app::read_exe_tables(*exe, gw::test::demo::LEVEL_ID);
    auto weapons = gw::load_weapon_data(*exe);
    if (!tables || !weapons) throw std::runtime_error("demo executable unreadable");
    const gw::sim::SceneBuildTables build_tables =
        gw::sim::exe_scene_tables(*tables, gw::test::demo::LEVEL_ID, 0, {}, *weapons);
    const std::map<std::uint8_t, gw::Skeleton> skeletons;
    const gw::sim::AnimBanks banks;
    for (auto _ : state) {
        auto level = gw::Level::parse(**archive);
        if (!level) throw std::runtime_error(level.error().message());
        gw::scene::LoadTimeline timeline;
        gw::scene::Scene scene = gw::scene::Scene::build(*level, true, skeletons, banks, &build_tables, 1, nullptr,
                                                         timeline, gw::scene::system_build_clock());
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace
