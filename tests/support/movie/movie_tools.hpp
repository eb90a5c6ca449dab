// Test movies made at run time by ffmpeg, the field's own encoder and probe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace gw::test {

// An MPEG-2 video elementary stream of `frames` pictures of the test pattern,
// a GOP of 6 with 2 B pictures; nullopt when ffmpeg is missing or fails.
std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, int width, int height, int frames,
                                                             const std::string& source = "testsrc");

}  // namespace gw::test
