/*
 * Opens a disc image and reads byte ranges from it for the rest of the loader. A read by path
 * looks up the file's directory entry and passes its sector and size to the extent read, and a
 * sound bank read only builds the path first. Opening keeps the error for the caller, while the
 * reads reduce every failure to an empty optional.
 */
#include "app/load/disc_files.hpp"

#include <utility>

namespace gw::app {
namespace {

constexpr std::string_view LANGUAGE = "ENGLISH";

}  // namespace

ReadResult<DiscFiles> open_disc(const std::filesystem::path& image) {
    auto iso = IsoImage::open(image);
    if (!iso) return std::unexpected(iso.error());
    // The list is read through the image before the image is moved into the result.
    auto files = open_disc_files(*iso);
    if (!files) return std::unexpected(files.error());
    return DiscFiles{std::move(*iso), std::move(*files)};
}

std::optional<std::vector<std::uint8_t>> read_disc_extent(const IsoImage& iso, std::uint32_t sector,
                                                          std::uint64_t size) {
    // The sector is widened before the multiplication, as a byte offset can pass 32 bits: with
    // 2048-byte sectors, sector 0x200000 already starts at 4 GiB.
    auto bytes = iso.read_range(std::uint64_t{sector} * IsoImage::LOGICAL_SECTOR, size);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::vector<std::uint8_t>> read_disc_file(const IsoImage& iso, std::string_view path) {
    const std::optional<IsoEntry> entry = iso.find(path);
    if (!entry) return std::nullopt;
    return read_disc_extent(iso, entry->extent, entry->size);
}

std::optional<std::vector<std::uint8_t>> read_sound_bank_file(const IsoImage& iso, std::uint64_t slot,
                                                              std::string_view ext) {
    return read_disc_file(iso, sound_bank_path(LANGUAGE, slot, ext));
}

}  // namespace gw::app
