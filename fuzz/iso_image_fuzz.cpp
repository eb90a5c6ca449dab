// A disc image as the user's file: the directory walk at open, then lookups and
// byte ranges of a few entries. The input is the whole image file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/disc/iso9660.hpp"
#include "input_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static gw::fuzz::InputFile file;
    auto image = gw::IsoImage::open(file.write(data, size));
    if (!image) {
        (void)image.error().message();
        return 0;
    }
    if (std::uint64_t{image->sector_count()} * image->sector_size() > size) __builtin_trap();
    std::size_t looked = 0;
    for (const gw::IsoEntry& e : image->entries()) {
        if (looked++ == 8) break;
        // Every listed path finds an entry of that path (the first of that name).
        const auto found = image->find(e.path);
        if (!found || found->path != e.path) __builtin_trap();
        const std::uint64_t len = std::min<std::uint64_t>(e.size, 64 * 1024);
        auto bytes = image->read_range(std::uint64_t{e.extent} * gw::IsoImage::LOGICAL_SECTOR, len);
        if (bytes && bytes->size() != len) __builtin_trap();
        if (!bytes) (void)bytes.error().message();
    }
    (void)image->find("/SYSTEM.CNF");
    (void)image->find("action.elf;1");
    // A range across the first sector boundaries of the logical space.
    auto across = image->read_range(2040, 4100);
    if (across && across->size() != 4100) __builtin_trap();
    return 0;
}
