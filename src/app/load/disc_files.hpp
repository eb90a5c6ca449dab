// The loader's view of a disc: the open image with the file list of
// FILES.BIN, and the reads of whole files and extents that never fail loudly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/disc/filelist.hpp"
#include "formats/disc/iso9660.hpp"

namespace gw::app {

// An open disc image with FILES.BIN's list and place on the disc.
struct DiscFiles {
    IsoImage iso;
    DiscFileList files;
};

// Opens the image and reads its file list; the image's or the list's error unchanged.
ReadResult<DiscFiles> open_disc(const std::filesystem::path& image);

// `size` bytes from logical sector `sector`; none on any read error.
std::optional<std::vector<std::uint8_t>> read_disc_extent(const IsoImage& iso, std::uint32_t sector,
                                                          std::uint64_t size);

// A whole disc file by its path; none when the disc lacks it or it cannot be read.
std::optional<std::vector<std::uint8_t>> read_disc_file(const IsoImage& iso, std::string_view path);

// The whole file `ext` ("SHF", "SFX", "SBF") of sound bank `slot` in the
// ENGLISH folder, the only language the game reads; none when the disc lacks
// it or it cannot be read.
std::optional<std::vector<std::uint8_t>> read_sound_bank_file(const IsoImage& iso, std::uint64_t slot,
                                                              std::string_view ext);

}  // namespace gw::app
