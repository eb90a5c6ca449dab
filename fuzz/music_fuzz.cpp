// Music: the track index lookup, the SMF track description and the SSD
// decoder with its state carried from call to call.
//
// Input: one byte s, then the data. The data is read as an SMF file, as the
// music index, and as SSD data decoded twice: in one call, and in two calls
// split after s chunks (modulo the chunk count + 1) with the state carried over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/sound/music.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const gw::Bytes bytes = gw::Bytes(data, size).subspan(1);

    if (auto info = gw::parse_music_info(bytes)) {
        // Every record was read from the file, so the counts in its header match.
        if (info->segments.size() != gw::le32(bytes.data())) __builtin_trap();
        if (info->markers.size() != gw::le32(bytes.data() + 4)) __builtin_trap();
        // A segment's last word read ends at +40 of its 52 bytes, a marker's at +32.
        const std::uint64_t segments = info->segments.size(), markers = info->markers.size();
        if (segments > 0 && 52 * (segments - 1) + 40 > bytes.size()) __builtin_trap();
        if (markers > 0 && 32 * markers > bytes.size()) __builtin_trap();
    }

    if (bytes.size() >= 4) {
        // The first word is track 1; a word found later is the first equal one.
        const std::uint32_t first = gw::le32(bytes.data());
        if (gw::music_track_entry(bytes, first) != 1u) __builtin_trap();
        const std::uint32_t last = gw::le32(bytes.data() + (bytes.size() / 4 - 1) * 4);
        const auto track = gw::music_track_entry(bytes, last);
        if (!track || *track == 0 || *track > bytes.size() / 4) __builtin_trap();
        if (gw::le32(bytes.data() + (*track - 1) * 4) != last) __builtin_trap();
        (void)gw::music_track_path(*track, "SSD");
    }

    const std::size_t chunks = bytes.size() / gw::MUSIC_CHUNK_BYTES;
    gw::MusicDecodeState whole;
    const std::vector<std::uint32_t> once = gw::decode_music_chunks(whole, bytes);
    if (once.size() != chunks * gw::MUSIC_CHUNK_FRAMES) __builtin_trap();

    const std::size_t split = data[0] % (chunks + 1) * gw::MUSIC_CHUNK_BYTES;
    gw::MusicDecodeState carried;
    std::vector<std::uint32_t> twice = gw::decode_music_chunks(carried, bytes.first(split));
    const std::vector<std::uint32_t> rest = gw::decode_music_chunks(carried, bytes.subspan(split));
    twice.insert(twice.end(), rest.begin(), rest.end());
    if (twice != once || !(carried == whole)) __builtin_trap();
    return 0;
}
