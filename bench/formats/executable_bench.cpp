// Everything the game reads from its executable at start-up, from one game-sized
// file (30,000 symbols): each reader on its own, as the readers are called today.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/disc/filelist.hpp"
#include "formats/exe/drone.hpp"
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

template <class T>
bool loaded(benchmark::State& state, const gw::FormatResult<T>& result) {
    if (result) {
        benchmark::DoNotOptimize(&*result);
        return true;
    }
    state.SkipWithError(result.error().message().c_str());
    return false;
}

void BM_LoadStartupTables(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = executable();
    for (auto _ : state) {
        auto weapons = gw::load_weapon_data(file);
        if (!loaded(state, weapons)) break;
        weapons->patch_for_level(0x07000001);
        if (!loaded(state, gw::load_ammo_data(file))) break;
        if (!loaded(state, gw::load_effect_info(file))) break;
        if (!loaded(state, gw::load_sfx_output_table(file))) break;
        if (!loaded(state, gw::load_sfx_output_data(file))) break;
        if (!loaded(state, gw::load_snd2lbl(file))) break;
        if (!loaded(state, gw::load_drone_type_settings(file))) break;
        if (!loaded(state, gw::DroneAnimTables::load(file))) break;
        if (!loaded(state, gw::load_drone_sfx_info(file))) break;
        if (!loaded(state, gw::load_tuning(file))) break;
        if (!loaded(state, gw::load_collision_bones(file))) break;
        if (!loaded(state, gw::load_map_music(file))) break;
        if (!loaded(state, gw::HudTables::load(file))) break;
        if (!loaded(state, gw::read_mp_anim_table(file))) break;
        if (!loaded(state, gw::load_mp_skins(file))) break;
        if (!loaded(state, gw::FileList::from_elf(file))) break;
    }
    state.counters["MiB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_LoadStartupTables)->Unit(benchmark::kMillisecond);

}  // namespace
