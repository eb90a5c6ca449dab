// glasswingport IMAGE: until the game itself runs, lists the contents of a disc image.
#include <cstdio>

#include <fmt/format.h>

#include "core/page_advice.hpp"
#include "formats/disc/iso9660.hpp"
#include "platform/memory.hpp"

int main(int argc, char** argv) {
    // A level's collision tables are tens of megabytes written once: large
    // pages spare most of the faults of their first writes.
    gw::set_large_table_advice(&gw::platform::advise_large_pages);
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
