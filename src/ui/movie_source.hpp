// The game's movies on the disc image: finding one by name or id, its
// demultiplexed streams and first sequence header, its audio stream, the index
// of GOP chunks through which the decode pool works, and the two headless
// services built on them: a movie's still picture and the command-line probe.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/buf.hpp"
#include "core/error.hpp"
#include "core/folder.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/movie/mpeg2.hpp"
#include "formats/movie/pss.hpp"

namespace gw::ui {

inline constexpr std::string_view MOVIE_FOLDER = "/MOVIES/30_FPS/";

// What a movie's name stands for: the file in the movie folder and the
// 32-bit number that names the movie's threads.
struct MovieName {
    std::string file_name;  // e.g. "07100001.PSS"
    std::uint32_t hash = 0;
    bool operator==(const MovieName&) const = default;
};
// "0x07100001.pss", "07100001" and "07100001.PSS" all name 07100001.PSS.
MovieName movie_name(std::string_view name);

struct MovieFile {
    Pss pss;  // the video stream, the audio sub-streams and the counts
    std::string file_name;
    std::uint32_t hash = 0;
    // From the first sequence header; the frame-rate code is only reported.
    std::uint32_t width = 0, height = 0, frame_rate_code = 0;
};

std::expected<MovieFile, Error> open_movie(const IsoImage& image, std::string_view name);

// The movie's sound: the header of its lowest sub-stream and the body after
// it, borrowed from the file.
struct MovieSoundStream {
    AudioHeader header;
    Bytes body;
};
std::expected<MovieSoundStream, Error> movie_audio_stream(const MovieFile& file);

// One GOP of the video stream that holds pictures, decodable by itself after
// the stream's prefix (and, for an open GOP, the filtered GOP before it).
struct GopChunk {
    // [start, end) of the GOP before, present only when this GOP is open.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> lead_in;
    std::uint64_t start = 0;  // of this GOP's start code
    std::uint64_t end = 0;    // the next GOP's start code, or the stream's end
    std::uint64_t pictures = 0;
    bool operator==(const GopChunk&) const = default;
};

struct ChunkIndex {
    std::uint64_t prefix_length = 0;  // the bytes before the first GOP
    std::vector<GopChunk> chunks;
};

// A GOP start code of the video stream and its closed flag.
struct RecordedGop {
    std::uint64_t offset = 0;
    bool closed = false;
    bool operator==(const RecordedGop&) const = default;
};
// Every GOP start code that has the four bytes of its header after it.
std::vector<RecordedGop> scan_gops(Bytes video);

// Fails with "no decodable GOP chunks in <file name>" when no GOP holds a picture.
std::expected<ChunkIndex, Error> build_chunk_index(Bytes video, std::string_view file_name);

// The pairs of neighbouring offsets whose first is below the second.
std::vector<std::pair<std::uint64_t, std::uint64_t>> gop_chunk_ranges(const std::vector<std::uint64_t>& offsets);
// The offsets of the closed GOPs, in order.
std::vector<std::uint64_t> collect_present_values(const std::vector<RecordedGop>& gops);
// Left and right of each frame in turn.
std::vector<std::int16_t> collect_chained(const std::vector<StereoFrame>& frames);

// Picture n of the whole stream decoded in one go.
std::expected<VideoFrame, Error> decode_movie_picture(Bytes video, std::uint64_t n);
std::expected<std::vector<std::uint8_t>, Error> movie_picture_png(const MovieFile& file, std::uint64_t n);

struct MovieStill {
    std::vector<std::uint8_t> rgba;  // width x height x 4, rows top to bottom
    std::uint32_t width = 0, height = 0;
    std::uint32_t movie_id = 0;
};
// Picture n of the movie `id` on the disc image at `image`, decoded from the
// closed GOP that holds it.
std::expected<MovieStill, Error> movie_first_frame(const std::filesystem::path& image, std::uint32_t id,
                                                   std::uint64_t n);

// Writes the movie's summary line to standard error, then picture n as a PNG
// file at `out` (written into `out_folder`, the folder that holds it, as a
// whole replacement) and a line naming it.
std::expected<void, Error> movie_probe(const IsoImage& image, std::string_view name, std::uint64_t n,
                                       const std::filesystem::path& out, Folder& out_folder);

}  // namespace gw::ui
