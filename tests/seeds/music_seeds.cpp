// Seeds of the music target: a split byte, then data read as an SMF file, a
// music index and SSD chunks.
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/sound/sound_builders.hpp"

GW_SEEDS(music) {
    using gw::test::ByteVec;
    const std::vector<gw::MusicSegment> segments = {{0, 0, false}, {0x1100, 2, true}, {0x2200, 3, false}};
    const std::vector<gw::MusicMarker> markers = {
        {0, 0x80, 5, 1, 2}, {1, 0x400, 6, 0, 0}, {2, 0x1100, 7, 3, 4}, {3, 0x3000, 9, 0, 0}};
    ByteVec smf = gw::test::smf_file(segments, markers, 0x16).bytes;
    smf.insert(smf.begin(), 1);

    // Four chunks of two channels, with shifts and filters cycling so that
    // clamping and carried history matter.
    const ByteVec left = gw::test::adpcm_blocks(32, 11), right = gw::test::adpcm_blocks(32, 12, 4);
    ByteVec ssd = gw::test::ssd_chunks(left, right);
    ssd.insert(ssd.begin(), 2);

    ByteVec index = gw::test::words_file(std::vector<std::uint32_t>{4, 9, 4, 17, 3});
    index.insert(index.begin(), 0);
    return {{"smf", smf}, {"ssd", ssd}, {"index", index}};
}
