// Seeds of the PS-ADPCM target: a u16 scan start, a header count, 8 bytes per
// header (SBF offset and size), then the sample data.
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/le_writer.hpp"
#include "support/sound/sound_builders.hpp"

namespace {

using gw::test::ByteVec;

// Sets the flags byte of block k.
void flag(ByteVec& data, std::size_t k, std::uint8_t flags) { data.at(16 * k + 1) = flags; }

ByteVec adpcm_input(std::uint16_t start, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& headers,
                    const ByteVec& data) {
    ByteVec out;
    gw::test::put_u16(out, start);
    out.push_back(static_cast<std::uint8_t>(headers.size()));
    for (const auto& [offset, size] : headers) {
        gw::test::put_u32(out, offset);
        gw::test::put_u32(out, size);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

GW_SEEDS(adpcm) {
    // Three samples: a one-shot, a loop with two loop-start flags, a one-block
    // sample that loops on itself; every shift and filter appears.
    ByteVec sbf = gw::test::adpcm_blocks(16, 3);
    flag(sbf, 3, 0x01);
    flag(sbf, 6, 0x04);
    flag(sbf, 9, 0x04);
    flag(sbf, 11, 0x03);
    flag(sbf, 12, 0x07);
    const ByteVec filters = gw::test::adpcm_blocks(10, 9, 4, 0x00);
    ByteVec unterminated = gw::test::adpcm_blocks(3, 5);
    return {
        {"bank", adpcm_input(64, {{0, 64}, {64, 128}, {192, 16}, {208, 64}}, sbf)},
        {"filter-4-run", adpcm_input(0, {{0, 160}}, filters)},
        {"no-end-flag", adpcm_input(16, {{0, 48}, {8, 16}}, unterminated)},
    };
}
