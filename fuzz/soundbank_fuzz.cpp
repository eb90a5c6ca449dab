// The sound-bank readers: the bank list, a bank's SHF and SFX pair, the
// lookup of parameter blocks by sound id and the parse of each block.
//
// Input: a u16 (little-endian) length n, then n bytes of SHF file (fewer when
// the input ends first); the rest of the input is the SFX file. The whole
// input is also read as a bank list, and the SFX bytes as one parameter block.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/sound/soundbank.hpp"

namespace {

// `inner` lies wholly inside `outer`.
bool inside(gw::Bytes outer, gw::Bytes inner) {
    if (inner.empty()) return true;
    return inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size();
}

void check_block(gw::Bytes block) {
    auto params = gw::SfxParams::parse(block);
    if (!params) return;
    // count + 1 voices, all of them read from inside the block.
    if (params->voices.size() != params->count + 1) __builtin_trap();
    if (68 + 28 * std::uint64_t{params->voices.size()} > block.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes input(data, size);

    auto banks = gw::parse_sbinfo(input);
    if (banks.has_value() != (size % 4 == 0)) __builtin_trap();
    if (banks && banks->size() != size / 4) __builtin_trap();

    const std::size_t prefix = std::min<std::size_t>(size, 2);
    const std::size_t shf_len = size >= 2 ? std::size_t{data[0]} | std::size_t{data[1]} << 8 : 0;
    const gw::Bytes shf = input.subspan(prefix, std::min(shf_len, size - prefix));
    const gw::Bytes sfx = input.subspan(prefix + shf.size());

    check_block(sfx);

    auto set = gw::parse_sound_banks(shf, sfx);
    if (!set) return 0;
    if (4 + 36 * std::uint64_t{set->headers.size()} != shf.size()) __builtin_trap();
    if (!std::equal(set->sfx.begin(), set->sfx.end(), sfx.begin(), sfx.end())) __builtin_trap();
    const gw::Bytes copy(set->sfx);
    // Each lookup parses a block that may hold thousands of voices: the first
    // entries are enough to reach every path of the lookup and the parse.
    const std::size_t looked_up = std::min<std::size_t>(set->sfx_table.size(), 32);
    for (std::size_t i = 0; i < looked_up; ++i) {
        const gw::SfxTableEntry& e = set->sfx_table[i];
        if (e.block_offset >= sfx.size()) __builtin_trap();
        auto block = set->sfx_block(e.sound_id);
        if (!block || !inside(copy, *block) || block->empty()) __builtin_trap();
        // The first entry with the id decides.
        const auto first = std::find_if(set->sfx_table.begin(), set->sfx_table.end(),
                                        [&](const gw::SfxTableEntry& t) { return t.sound_id == e.sound_id; });
        if (block->size() != copy.size() - first->block_offset) __builtin_trap();
        check_block(*block);
    }
    return 0;
}
