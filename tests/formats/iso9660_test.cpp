/*
 * Builds the same small disc in three sector layouts, opens it from a temporary directory and
 * holds every layout to one set of expectations, so raw sector framing must not show in listing,
 * lookup or reading.
 */
#include "formats/iso9660.hpp"

#include <gtest/gtest.h>

#include "support/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::BuiltIso;
using test::IsoBuilder;
using test::TempDir;

TEST(IsoImage, ListsATreeAndReadsItsFilesInPlainAndRawSectors) {
    struct Row { const char* name; int mode; std::uint64_t sector_size, data_offset; };
    const Row rows[] = {{"plain", 0, 2048, 0}, {"raw mode 1", 1, 2352, 16}, {"raw mode 2", 2, 2352, 24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IsoBuilder b;
        b.volume_id("GLASSWING")
            .add_text_file("/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_286.41;1\n")
            .add_file("/DATA/FILES.BIN", test::counting_bytes(5000, 7))
            .add_dir("/MOVIES/30_FPS")
            .add_file("/DATA/EMPTY.BIN", {});
        if (row.mode != 0) b.raw(static_cast<std::uint8_t>(row.mode));
        const BuiltIso built = b.build();
        TempDir dir;
        auto image = IsoImage::open(dir.write("disc.iso", built.bytes));
        ASSERT_TRUE(image.has_value()) << image.error().message();
        EXPECT_EQ(image->volume_id(), "GLASSWING");
        EXPECT_EQ(image->sector_size(), row.sector_size);
        EXPECT_EQ(image->data_offset(), row.data_offset);
        EXPECT_EQ(image->sector_count(), built.sectors);
        EXPECT_EQ(image->volume_space_size(), built.sectors);

        std::vector<std::string> paths;
        // The order is depth first and unsorted: FILES.BIN stays ahead of EMPTY.BIN, and both
        // follow /DATA/ although a MOVIES directory was added between them.
        for (const IsoEntry& e : image->entries()) paths.push_back(e.path + (e.is_dir ? "/" : ""));
        EXPECT_EQ(paths, (std::vector<std::string>{"/SYSTEM.CNF", "/DATA/", "/DATA/FILES.BIN", "/DATA/EMPTY.BIN",
                                                   "/MOVIES/", "/MOVIES/30_FPS/"}));
        // Lookup must accept lower case, a missing leading slash and a ;1 version suffix.
        auto files = image->find("data/files.bin;1");
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(files->name, "FILES.BIN");
        EXPECT_EQ(files->extent, built.at("/DATA/FILES.BIN").extent);
        // Offsets count 2048-byte user data even in a raw image, so the extent is not multiplied
        // by sector_size. The 5000 bytes span three sectors, so a raw read must also skip the
        // framing between them.
        auto bytes = image->read_range(std::uint64_t{files->extent} * 2048, files->size);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        EXPECT_EQ(*bytes, test::counting_bytes(5000, 7));
    }
}

}  // namespace
}  // namespace gw
