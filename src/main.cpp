// glasswingport IMAGE: until the game itself runs, lists the contents of a disc image.
#include <cstdio>

#include <fmt/format.h>

#include "formats/disc/iso9660.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: glasswingport IMAGE\n");
        return 2;
    }
    auto image = gw::IsoImage::open(argv[1]);
    if (!image) {
        fmt::print(stderr, "{}\n", image.error().message());
        return 1;
    }
    fmt::print("volume id: {}\n", image->volume_id());
    fmt::print("sector size: {}\n", image->sector_size());
    for (const gw::IsoEntry& e : image->entries())
        fmt::print("{}{} {} {}\n", e.path, e.is_dir ? "/" : "", e.extent, e.size);
    return 0;
}
