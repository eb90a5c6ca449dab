// Seeds of the stream target: a u16 STREAMS.LUT length, the table, STREAMS.BIN.
#include <utility>
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/le_writer.hpp"
#include "support/sound/sound_builders.hpp"

GW_SEEDS(streams) {
    using gw::test::ByteVec;
    // Two streams: one with a cue marker before its end marker, one whose
    // header keeps its table further in and holds two end markers.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> first_markers = {{0x40, 5}, {0x200, 9}};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> second_markers = {{0x1FF, 9}, {0x300, 9}};
    const ByteVec h1 = gw::test::stream_header(first_markers);
    const ByteVec h2 = gw::test::stream_header(second_markers, 48);
    ByteVec bin = h1;
    const auto h2_at = static_cast<std::uint32_t>(bin.size());
    bin.insert(bin.end(), h2.begin(), h2.end());
    const auto data_at = static_cast<std::uint32_t>(bin.size());
    const ByteVec samples = gw::test::adpcm_blocks(0x300 / 16, 7);
    bin.insert(bin.end(), samples.begin(), samples.end());

    const std::vector<gw::StreamLutEntry> entries = {
        {0, static_cast<std::uint32_t>(h1.size()), data_at, 0},
        {h2_at, static_cast<std::uint32_t>(h2.size()), data_at + 0x100, 1},
        {h2_at, 12, data_at, 2},  // a header too short for its table offset
    };
    ByteVec input;
    const ByteVec lut = gw::test::streams_lut(entries);
    gw::test::put_u16(input, static_cast<std::uint16_t>(lut.size()));
    input.insert(input.end(), lut.begin(), lut.end());
    input.insert(input.end(), bin.begin(), bin.end());
    return {{"two-streams", input}};
}
