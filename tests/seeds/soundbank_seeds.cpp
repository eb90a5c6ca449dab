// Seeds of the sound-bank target: a u16 SHF length, the SHF file, the SFX file.
#include <utility>
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/le_writer.hpp"
#include "support/sound/sound_builders.hpp"

namespace {

using gw::test::ByteVec;

ByteVec soundbank_input(const ByteVec& shf, const ByteVec& sfx) {
    ByteVec out;
    // The length is cut to 16 bits, so the SHF part must stay below 65536 bytes for the two files
    // to be split at the right place.
    gw::test::put_u16(out, static_cast<std::uint16_t>(shf.size()));
    out.insert(out.end(), shf.begin(), shf.end());
    out.insert(out.end(), sfx.begin(), sfx.end());
    return out;
}

gw::SfxParams params(std::size_t voices, std::uint32_t kind) {
    gw::SfxParams p;
    p.kind = kind;
    p.max_instances = 2;
    p.priority = 60;
    p.duck_percent = 30;
    p.seq_rand_min = 1;
    p.seq_rand_max = 4;
    for (std::size_t i = 0; i < voices; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // Odd voices store the complement, which is negative: k = 0, 1, 2, 3 gives 0, -2, 2, -4.
        p.voices.push_back({k % 2 == 0 ? k : ~k, 50 * k, 10, 80, 5, -20 * k, 3});
    }
    return p;
}

}  // namespace

GW_SEEDS(soundbank) {
    // The second and third numbers lay the ranges end to end: 0 + 64 = 64, then 64 + 320 = 384.
    const std::vector<gw::ShfHeader> headers = {
        {1, 0, 64, 4096, {1, 2, 3, 4, 5}},
        {0, 64, 320, 2048, {0, 0, 0, 0, 0xFFFFFFFF}},
        {0, 384, 16, 1024, {}},
    };
    const ByteVec shf = gw::test::shf_file(headers);
    // Counts 0, 2 and a negative one; a repeated id; the last block cut short
    // so that its extra voice is missing.
    const std::vector<std::pair<std::uint32_t, ByteVec>> entries = {
        {100, gw::test::sfx_block(params(1, 0), 0)},
        {200, gw::test::sfx_block(params(3, 3), 2)},
        {100, gw::test::sfx_block(params(1, 2), -5)},
        {300, gw::test::sfx_block(params(2, 1), 2)},
    };
    const ByteVec sfx = gw::test::sfx_file(entries).bytes;
    // The count leaves out the first voice, so four voices go with 3. In the same way entry 200
    // has three voices and count 2, while entry 300 has two voices and lacks one.
    const ByteVec one_block = gw::test::sfx_block(params(4, 0), 3);
    // The block-only seed has an SHF length of 0, so its block follows the prefix at once. The
    // bank-list seed is the one that gets no length prefix.
    return {
        {"bank", soundbank_input(shf, sfx)},
        {"empty-bank", soundbank_input(gw::test::shf_file({}), gw::test::sfx_file({}).bytes)},
        {"block-only", soundbank_input({}, one_block)},
        {"bank-list", gw::test::words_file(std::vector<std::uint32_t>{3, 7, 12, 40})},
    };
}
