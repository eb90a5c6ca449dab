// A PNG decoder for the tests, through libpng: an independent reader of the
// pictures the renderer writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace gw::test {

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

std::optional<DecodedPng> decode_png(std::span<const std::uint8_t> file);
// The PNG file at `path`; none when there is no such file or it does not decode.
std::optional<DecodedPng> read_png(const std::filesystem::path& path);

}  // namespace gw::test
