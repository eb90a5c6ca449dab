// The table initialisers' interpreter on arbitrary code.
// Input: u32 a0, u32 a1, u16 index of the fill routine's word in the code
// (0xFFFF: no fill routine), then the code, placed at CODE_BASE. A zeroed
// data region lies at DATA_BASE; the stack is the interpreter's own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/exe/ee.hpp"

namespace {
constexpr std::uint32_t CODE_BASE = 0x00100000;
constexpr std::uint32_t DATA_BASE = 0x00200000;
constexpr std::uint32_t DATA_SIZE = 0x10000;
// Far below the weapon initialiser's limit, so runaway loops cost little time per input.
constexpr std::uint64_t STEP_LIMIT = 50'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) return 0;
    const std::uint32_t a0 = gw::le32(data), a1 = gw::le32(data + 4);
    const std::uint16_t fill_index = gw::le16(data + 8);
    std::vector<gw::EeRegion> regions;
    regions.push_back(gw::EeRegion{CODE_BASE, std::vector<std::uint8_t>(data + 10, data + size)});
    regions.push_back(gw::EeRegion{DATA_BASE, std::vector<std::uint8_t>(DATA_SIZE)});
    std::optional<std::uint32_t> fill;
    if (fill_index != 0xFFFF) fill = CODE_BASE + 4u * fill_index;
    gw::Ee ee = gw::Ee::from_memory(std::move(regions), fill, DATA_BASE + 0x8000);
    auto run = ee.run(CODE_BASE, a0, a1, STEP_LIMIT);
    if (!run) (void)run.error().message();
    if (ee.gpr(0) != gw::Gpr{}) __builtin_trap();  // r0 stays zero
    auto bytes = ee.read(DATA_BASE, 64);
    if (!bytes || bytes->size() != 64) __builtin_trap();
    return 0;
}
