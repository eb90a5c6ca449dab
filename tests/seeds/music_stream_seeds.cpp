// Seeds of the music stream target: a start section, the SMF file's length
// and the file, then data whose bytes also script the frames.
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/sound/sound_builders.hpp"

GW_SEEDS(music_stream) {
    using gw::test::ByteVec;
    const auto seed = [](const std::vector<gw::MusicSegment>& segments, const std::vector<gw::MusicMarker>& markers,
                         std::size_t chunks) {
        const ByteVec smf = gw::test::smf_file(segments, markers, 100).bytes;
        ByteVec out = {0, static_cast<std::uint8_t>(smf.size()), static_cast<std::uint8_t>(smf.size() >> 8)};
        out.insert(out.end(), smf.begin(), smf.end());
        const ByteVec left = gw::test::adpcm_blocks(8 * chunks, 5), right = gw::test::adpcm_blocks(8 * chunks, 6);
        const ByteVec ssd = gw::test::ssd_chunks(left, right);
        out.insert(out.end(), ssd.begin(), ssd.end());
        return out;
    };
    // Loops that are switch points, a plain loop, an end, a section that
    // switches at once and one without a position.
    const std::vector<gw::MusicSegment> segments = {
        {0, 0, false, 0}, {2048, 1, false, 0}, {2048, 1, true, 1}, {1024, 0, true, 2}};
    const std::vector<gw::MusicMarker> loops = {{0, 1024, 6, 0, 0}, {0, 3072, 7, 2048, 1}};
    const std::vector<gw::MusicMarker> walk = {
        {0, 300, 1, 0, 0}, {0, 700, 3, 0, 0}, {0, 1500, 6, 256, 0}, {0, 2600, 9, 0, 0}};
    return {{"loops", seed(segments, loops, 16)}, {"walk", seed(segments, walk, 12)}};
}
