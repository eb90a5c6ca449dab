#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/exe/ee.hpp"
#include "formats/exe/executable.hpp"
#include "formats/exe/weapon.hpp"
#include "support/exe/compiled_initialiser.hpp"
#include "support/exe/mips_asm.hpp"

namespace {

using namespace gw::test::mips;

// A tight counting loop: three instructions per turn, 2,000,003 steps in all with the set-up and return.
void BM_EeRunTightLoop(benchmark::State& state) {
    constexpr std::uint32_t CODE = 0x00100000;
    constexpr std::uint32_t TURNS = 666'666;
    gw::test::MipsAsm code(CODE);
    code.li(T0, TURNS);
    const std::uint32_t loop = code.here();
    code.emit(addiu(T0, T0, -1)).emit(bne(T0, ZERO, code.offset_to(loop))).emit(addiu(V0, V0, 1)).emit({jr(RA), nop()});
    const std::vector<gw::EeRegion> regions{{CODE, code.bytes()}};
    std::uint64_t steps = 0;
    for (auto _ : state) {
        gw::Ee ee = gw::Ee::from_memory(regions);
        auto r = ee.run(CODE, 0, 0, 2'000'100);
        if (!r) state.SkipWithError(r.error().message().c_str());
        steps += ee.steps();
        benchmark::DoNotOptimize(ee.gpr(V0));
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EeRunTightLoop)->Unit(benchmark::kMillisecond);

void BM_LoadWeaponDataCompiled(benchmark::State& state) {
    static const gw::test::TempDir dir;
    static const auto elf = gw::test::compile_r5900_weapon_elf(dir);
    if (!elf) {
        state.SkipWithError(elf.error().c_str());
        return;
    }
    // The executable is opened once, as the game does; each load builds the
    // interpreter's memory image, runs the initialiser and copies the tables.
    static const auto exe = gw::Executable::open(*elf);
    if (!exe) {
        state.SkipWithError(exe.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto table = gw::load_weapon_data(*exe);
        if (!table) state.SkipWithError(table.error().message().c_str());
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_LoadWeaponDataCompiled)->Unit(benchmark::kMicrosecond);

}  // namespace
