// Everything the game reads from its executable at start-up, from one game-sized
// file (30,000 symbols): the executable is opened once and every reader takes it.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/disc/filelist.hpp"
#include "formats/exe/drone.hpp"
#include "formats/exe/executable.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/hud.hpp"
#include "formats/exe/mpanim.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "support/exe/game_executable.hpp"

namespace {

const std::vector<std::uint8_t>& executable() {
    static const std::vector<std::uint8_t> bytes = gw::test::startup_executable();
    return bytes;
}

// Keeps a good result from being optimised away, or marks the benchmark as failed with the
// reader's message. SkipWithError doesn't leave the loop by itself, so callers must break on
// false, and must do so before they dereference the result.
template <class T>
bool loaded(benchmark::State& state, const gw::FormatResult<T>& result) {
    if (result) {
        benchmark::DoNotOptimize(&*result);
        return true;
    }
    state.SkipWithError(result.error().message().c_str());
    return false;
}

// From the file's bytes (copied into the executable) to every table.
void BM_LoadStartupTables(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) {
        // Opened anew in every iteration, so this time includes the open; BM_OpenExecutable
        // measures that share alone.
        const auto exe = gw::Executable::open(file);
        if (!loaded(state, exe)) break;
        // Held in a variable because it is used again after its check. The results passed straight
        // to loaded are temporaries that die at the end of their condition, so freeing each table
        // is timed too.
        auto weapons = gw::load_weapon_data(*exe);
        if (!loaded(state, weapons)) break;
        weapons->patch_for_level(0x07000001);
        if (!loaded(state, gw::load_ammo_data(*exe))) break;
        if (!loaded(state, gw::load_effect_info(*exe))) break;
        if (!loaded(state, gw::load_sfx_output_table(*exe))) break;
        if (!loaded(state, gw::load_sfx_output_data(*exe))) break;
        if (!loaded(state, gw::load_snd2lbl(*exe))) break;
        if (!loaded(state, gw::load_drone_type_settings(*exe))) break;
        if (!loaded(state, gw::DroneAnimTables::load(*exe))) break;
        if (!loaded(state, gw::load_drone_sfx_info(*exe))) break;
        if (!loaded(state, gw::load_tuning(*exe))) break;
        if (!loaded(state, gw::load_collision_bones(*exe))) break;
        if (!loaded(state, gw::load_map_music(*exe))) break;
        if (!loaded(state, gw::HudTables::load(*exe))) break;
        if (!loaded(state, gw::read_mp_anim_table(*exe))) break;
        if (!loaded(state, gw::load_mp_skins(*exe))) break;
        if (!loaded(state, gw::FileList::from_elf(*exe))) break;
    }
    state.counters["MiB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_LoadStartupTables)->Unit(benchmark::kMillisecond);

// The open alone: headers, 30,000 symbols and their indices.
void BM_OpenExecutable(benchmark::State& state) {
    // Fetched before the loop: the first benchmark to run builds the shared bytes, and neither one
    // times that.
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) {
        const auto exe = gw::Executable::open(file);
        if (!loaded(state, exe)) break;
    }
}
BENCHMARK(BM_OpenExecutable)->Unit(benchmark::kMillisecond);

}  // namespace
