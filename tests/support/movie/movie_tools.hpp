// Test movies made at run time by ffmpeg, the field's own encoder and probe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/movie/mpeg2.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

// An MPEG-2 video elementary stream of `frames` pictures of the test pattern,
// a GOP of 6 with 2 B pictures; nullopt when ffmpeg is missing or fails.
std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, int width, int height, int frames,
                                                             const std::string& source = "testsrc");

// A stream whose every picture shows its own index (see painted_index), so a
// test can tell which picture it holds after any decode.
struct IndexedStream {
    int width = 64;
    int height = 32;
    int frames = 24;
    int gop = 6;
    int b_frames = 2;  // open GOPs whose first B pictures refer to the GOP before
    bool closed_gops = false;
    // A lavfi source ("testsrc2") in place of the painted index, for pictures
    // with more detail than stripes; they then carry no index.
    const char* source = "";
};
// Scene-change detection is off, so the GOPs follow `gop` alone.
std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, const IndexedStream& movie);
// The index painted in eight vertical luma stripes, the lowest bit leftmost
// (dark 0, light 1); -1 for a picture too small to hold them.
int painted_index(const VideoFrame& frame);

// A movie file: a pack with a system header, the audio sub-stream (when
// given) in private stream 1, the video in packets of 2000 bytes, the end code.
std::vector<std::uint8_t> movie_pss(std::span<const std::uint8_t> video, std::span<const std::uint8_t> audio = {});

// Runs `program` with `args` (no shell between); its standard output, or none
// when it is missing, cannot start or exits with another code than 0.
std::optional<std::string> run_tool(const std::string& program, const std::vector<std::string>& args);

}  // namespace gw::test
