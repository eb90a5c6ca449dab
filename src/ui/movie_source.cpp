/*
 * Resolves a movie name to a file on the disc image, splits it into video and audio streams, and
 * cuts the video into ranges that can be decoded without the whole stream. open_movie comes first,
 * since its MovieFile supplies the bytes the later steps read. build_chunk_index makes one chunk
 * per GOP that holds pictures, while movie_first_frame uses longer ranges that run from one closed
 * GOP to the next. Ranges are half-open byte offsets into the video stream, and failures come back
 * as Error values.
 */
#include "ui/movie_source.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/number_text.hpp"
#include "core/png.hpp"
#include "core/text.hpp"

namespace gw::ui {

namespace {

constexpr std::uint8_t SEQUENCE_HEADER_CODE = 0xB3;
constexpr std::uint8_t GOP_CODE = 0xB8;

// Hexadecimal digits as the usual unsigned parse reads them (a leading "+"
// taken); none for anything else.
std::optional<std::uint32_t> hex_u32(std::string_view text) {
    // Parsing in 64 bits lets a value too wide for 32 be refused instead of cut: "100000000" gives
    // none, not 0.
    const NumberResult<std::uint64_t> value = parse_u64_radix(text, 16);
    if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The stream joined from the movie's prefix and one range of it.
std::vector<std::uint8_t> prefixed(Bytes video, std::uint64_t prefix_length, std::uint64_t a, std::uint64_t b) {
    std::vector<std::uint8_t> out;
    // Needs a <= b, both within the video: the difference is unsigned, so a reversed pair would
    // ask for a huge reserve.
    out.reserve(prefix_length + (b - a));
    out.insert(out.end(), video.begin(), video.begin() + static_cast<std::ptrdiff_t>(prefix_length));
    out.insert(out.end(), video.begin() + static_cast<std::ptrdiff_t>(a),
               video.begin() + static_cast<std::ptrdiff_t>(b));
    return out;
}

}  // namespace

MovieName movie_name(std::string_view name) {
    // Prefixes and suffixes are stripped repeatedly, and only in these exact spellings:
    // "0x07100001.pss" leaves "07100001", while ".Pss" would stay in the stem.
    std::string_view stem = name;
    while (stem.starts_with("0x")) stem.remove_prefix(2);
    while (stem.ends_with(".PSS")) stem.remove_suffix(4);
    while (stem.ends_with(".pss")) stem.remove_suffix(4);
    // The file name is rebuilt from the number, so "0710000a" becomes "0710000A.PSS". Other stems
    // are kept in upper case: "07100001_b" gives "07100001_B.PSS" with hash 0x07100001, and
    // "intro" gives "INTRO.PSS" with hash 0.
    if (stem.size() == 8)
        if (const std::optional<std::uint32_t> hash = hex_u32(stem))
            return MovieName{fmt::format("{:08X}.PSS", *hash), *hash};
    // The first eight bytes, cut anywhere in a character: only digits count,
    // and a cut character is not one.
    return MovieName{ascii_uppercase(stem) + ".PSS", hex_u32(stem.substr(0, 8)).value_or(0)};
}

std::expected<MovieFile, Error> open_movie(const IsoImage& image, std::string_view name) {
    MovieName found = movie_name(name);
    const std::string path = fmt::format("{}{}", MOVIE_FOLDER, found.file_name);
    const std::optional<IsoEntry> entry = image.find(path);
    if (!entry) return std::unexpected(Error(fmt::format("{} is not in the image tree", path)));
    if (entry->size == 0)
        return std::unexpected(
            Error(fmt::format("{} is a stub on this image (the slim on-foot ISO has no movie data); "
                              "point GW_MOVIE_ISO (or GW_ISO) at an image with movies",
                              path)));
    // The extent counts sectors; it is widened before the multiplication so that the byte offset
    // is computed in 64 bits.
    auto bytes = image.read_range(std::uint64_t{entry->extent} * IsoImage::LOGICAL_SECTOR, entry->size);
    if (!bytes) return std::unexpected(Error::from(bytes.error()));
    auto pss = Pss::demux(*bytes);
    if (!pss) return std::unexpected(Error::from(pss.error()));

    MovieFile file;
    file.pss = std::move(*pss);
    file.file_name = std::move(found.file_name);
    file.hash = found.hash;
    const Bytes video = file.pss.video;
    // A header whose four bytes are cut off by the stream's end cannot be read:
    // the movie is refused as if it had none.
    const std::optional<std::uint64_t> at = find_start_code(video, 0, SEQUENCE_HEADER_CODE);
    // Eight bytes are the four of the start code plus the four read through b below.
    if (!at || video.size() - *at < 8) return std::unexpected(Error("no MPEG sequence header in the video stream"));
    const std::uint8_t* b = video.data() + *at + 4;
    // Width and height are 12 bits each and share the middle byte: 28 01 C0 gives 0x280 = 640 and
    // 0x1C0 = 448.
    file.width = std::uint32_t{b[0]} << 4 | std::uint32_t{b[1]} >> 4;
    file.height = (std::uint32_t{b[1]} & 0x0F) << 8 | b[2];
    file.frame_rate_code = b[3] & 0x0Fu;
    return file;
}

std::expected<MovieSoundStream, Error> movie_audio_stream(const MovieFile& file) {
    // begin() on an empty map must not be dereferenced, so a silent movie is turned away here.
    if (file.pss.audio.empty()) return std::unexpected(Error("movie has no audio stream"));
    auto parsed = parse_pss_audio(file.pss.audio.begin()->second);
    if (!parsed) return std::unexpected(Error::from(parsed.error()));
    return MovieSoundStream{parsed->first, parsed->second};
}

std::vector<RecordedGop> scan_gops(Bytes video) {
    std::vector<RecordedGop> gops;
    const std::uint64_t len = video.size();
    for (std::uint64_t i = 0; i + 8 <= len;) {
        const std::optional<std::uint64_t> at = find_start_code(video, i, GOP_CODE);
        // A GOP header cut off by the stream's end is not recorded, and ends the scan.
        if (!at || len - (*at + 4) < 4) break;
        // Bytes 4 to 6 and the top bit of byte 7 hold the 25-bit time code; the next bit, 0x40, is
        // the closed flag.
        gops.push_back(RecordedGop{*at, (video[*at + 7] & 0x40) != 0});
        // Stepping past the code just found keeps the search from finding it again.
        i = *at + 4;
    }
    return gops;
}

std::expected<ChunkIndex, Error> build_chunk_index(Bytes video, std::string_view file_name) {
    const std::vector<RecordedGop> gops = scan_gops(video);
    ChunkIndex index;
    // Without any GOP the prefix is the whole stream and no chunk follows, so the call ends in the
    // error below.
    index.prefix_length = gops.empty() ? video.size() : gops.front().offset;
    for (std::size_t g = 0; g < gops.size(); ++g) {
        const std::uint64_t start = gops[g].offset;
        const std::uint64_t end = g + 1 < gops.size() ? gops[g + 1].offset : video.size();
        // The count must cover this GOP alone: the decode pool keeps that many pictures from the
        // end of its output and drops the lead-in's before them.
        const std::uint64_t pictures = picture_start_offsets(video.subspan(start, end - start)).size();
        if (pictures == 0) continue;
        // With GOPs at 100 (closed) and 500 (open) in a stream of 900 bytes, the chunks are [100,
        // 500) without a lead-in and [500, 900) with lead-in [100, 500). An open first GOP has
        // none before it and gets no lead-in.
        GopChunk chunk{std::nullopt, start, end, pictures};
        // Also when the GOP before made no chunk of its own.
        if (g > 0 && !gops[g].closed) chunk.lead_in = std::pair{gops[g - 1].offset, start};
        index.chunks.push_back(chunk);
    }
    if (index.chunks.empty()) return std::unexpected(Error(fmt::format("no decodable GOP chunks in {}", file_name)));
    return index;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> gop_chunk_ranges(const std::vector<std::uint64_t>& offsets) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    // Writing i + 1 < size keeps an empty list from wrapping around. Offsets 0, 100, 100, 400 give
    // (0, 100) and (100, 400).
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        if (offsets[i] < offsets[i + 1]) ranges.emplace_back(offsets[i], offsets[i + 1]);
    return ranges;
}

std::vector<std::uint64_t> collect_present_values(const std::vector<RecordedGop>& gops) {
    std::vector<std::uint64_t> closed;
    for (const RecordedGop& g : gops)
        if (g.closed) closed.push_back(g.offset);
    return closed;
}

std::vector<std::int16_t> collect_chained(const std::vector<StereoFrame>& frames) {
    std::vector<std::int16_t> samples;
    samples.reserve(frames.size() * 2);
    for (const StereoFrame& f : frames) samples.insert(samples.end(), f.begin(), f.end());
    return samples;
}

std::expected<VideoFrame, Error> decode_movie_picture(Bytes video, std::uint64_t n) {
    // The whole stream is decoded whatever n is, so an early picture costs as much as a late one.
    auto pictures = mpeg2_open(video);
    if (!pictures) return std::unexpected(Error::from(pictures.error()));
    // n counts from 0. The total in the message counts picture start codes, which may differ from
    // the number of pictures decoded.
    if (n >= pictures->size())
        return std::unexpected(
            Error(fmt::format("no frame {} (the movie has {} pictures)", n, picture_start_offsets(video).size())));
    return std::move((*pictures)[n]);
}

std::expected<std::vector<std::uint8_t>, Error> movie_picture_png(const MovieFile& file, std::uint64_t n) {
    auto picture = decode_movie_picture(file.pss.video, n);
    if (!picture) return std::unexpected(picture.error());
    const std::vector<std::uint8_t> rgba = mpeg2_frame_to_rgba(*picture);
    return write_png(static_cast<std::uint32_t>(picture->width), static_cast<std::uint32_t>(picture->height), rgba);
}

std::expected<MovieStill, Error> movie_first_frame(const std::filesystem::path& image_path, std::uint32_t id,
                                                   std::uint64_t n) {
    auto image = IsoImage::open(image_path);
    if (!image) return std::unexpected(Error::from(image.error()));
    auto file = open_movie(*image, fmt::format("{:08X}", id));
    if (!file) return std::unexpected(file.error());
    const Bytes video = file->pss.video;
    const std::vector<RecordedGop> gops = scan_gops(video);
    const std::uint64_t first = gops.empty() ? video.size() : gops.front().offset;

    // Only closed GOPs bound a range, so an open GOP stays behind the pictures it refers to. GOPs
    // at 100 (closed), 300 (open) and 600 (closed) in 900 bytes give [100, 600) and [600, 900).
    std::vector<std::uint64_t> bounds = collect_present_values(gops);
    // When the first GOP is open, a range from 0 takes in what precedes the first closed one: with
    // 100 open and 600 closed, the ranges are [0, 600) and [600, 900).
    if (first > 0 && (bounds.empty() || first < bounds.front())) bounds.insert(bounds.begin(), 0);
    bounds.push_back(video.size());
    const auto ranges = gop_chunk_ranges(bounds);
    if (ranges.empty()) return std::unexpected(Error("no closed-GOP chunk in the movie"));

    std::uint64_t before = 0;
    for (const auto& [a, b] : ranges) {
        auto pictures = mpeg2_open(prefixed(video, first, a, b));
        // A refused range ends the search, because without its picture count n could not be placed
        // in the ranges after it.
        if (!pictures) return std::unexpected(Error::from(pictures.error()));
        // before never exceeds n here, so the subtraction cannot wrap. With 15 pictures per range
        // and n = 20, the first range fails the test (20), before becomes 15, and the second gives
        // its picture 5.
        if (n - before < pictures->size()) {
            const VideoFrame& picture = (*pictures)[n - before];
            return MovieStill{mpeg2_frame_to_rgba(picture), static_cast<std::uint32_t>(picture.width),
                              static_cast<std::uint32_t>(picture.height), id};
        }
        before += pictures->size();
    }
    return std::unexpected(Error(fmt::format("no frame {} in the first {} chunks (the movie has {} pictures)", n,
                                             ranges.size(), count_pictures(video).total)));
}

std::expected<void, Error> movie_probe(const IsoImage& image, std::string_view name, std::uint64_t n,
                                       const std::filesystem::path& out, Folder& out_folder) {
    auto file = open_movie(image, name);
    if (!file) return std::unexpected(file.error());
    const PictureCounts counts = count_pictures(file->pss.video);
    // Checked before anything is printed: a movie without sound yields an error and no summary. A
    // picture that fails later leaves the summary already written.
    auto audio = movie_audio_stream(*file);
    if (!audio) return std::unexpected(audio.error());
    const double seconds = pss_audio_seconds(audio->body.size(), audio->header);
    diag_text(
        fmt::format("{}: {} packs, {} video pkts, {} audio pkts, video {}x{} frc {}, {} pictures (I{} P{} B{}), "
                    "audio kind {} {} Hz x {} ch, {:.2f} s\n",
                    file->file_name, file->pss.packs, file->pss.video_packets, file->pss.audio_packets, file->width,
                    file->height, file->frame_rate_code, counts.total, counts.i_pictures, counts.p_pictures,
                    counts.b_pictures, audio->header.kind, audio->header.rate, audio->header.channels, seconds));
    auto png = movie_picture_png(*file, n);
    if (!png) return std::unexpected(png.error());
    // Only the last part of the path is used for writing, so out_folder must already be the folder
    // that out names.
    if (auto written = out_folder.replace(out.filename().string(), *png); !written)
        return std::unexpected(Error::from(written.error()));
    diag_text(fmt::format("frame {} -> {} ({} bytes)\n", n, out.string(), png->size()));
    return {};
}

}  // namespace gw::ui
