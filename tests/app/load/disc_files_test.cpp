/*
 * Builds small disc images in a temporary folder, opens them with open_disc and checks what the
 * readers return. The opened disc carries the image (iso) and the parsed FILES.BIN (files), and
 * the sound bank and extent readers work on that image. A disc that cannot be opened gives an
 * error, while a sound bank or extent that cannot be read gives nullopt. Expected contents come
 * from bytes_of, so a read from the wrong place shows up as unequal bytes.
 */
#include "app/load/disc_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/app/disc_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace disc_files_test {

using test::english_bank_path;
using test::LoaderDiscBuilder;

// The step of 7 wraps modulo 256: bytes_of(7, 40) starts 7, 14, 21. As 7 is odd, a run repeats
// only after 256 bytes, and runs with different first values differ at every index.
std::vector<std::uint8_t> bytes_of(std::uint8_t first, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i * 7);
    return out;
}

TEST(OpenDisc, ListsFilesBinOrSaysWhatIsMissing) {
    const test::TempDir dir;
    const auto good = open_disc(LoaderDiscBuilder().archive_file("usatxt.dat", bytes_of(1, 300)).write(dir, "good.iso"));
    ASSERT_TRUE(good) << good.error().message();
    // The entry was added as "usatxt.dat", so this lookup passes only if letter case is ignored.
    const FileListEntry* entry = good->files.list.find("USATxt.dat");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(read_entry(good->iso, good->files.files_bin, *entry).value(), bytes_of(1, 300));

    struct Row {
        LoaderDiscBuilder disc;
        const char* file;
        const char* message;
    };
    // The last row fixes the order of the checks: with both files gone, the missing executable is
    // the one reported.
    Row rows[] = {
        {LoaderDiscBuilder().without_executable(), "no-exe.iso", "no ACTION.ELF"},
        {LoaderDiscBuilder().without_files_bin(), "no-bin.iso", "no FILES.BIN"},
        {LoaderDiscBuilder().without_executable().without_files_bin(), "neither.iso", "no ACTION.ELF"},
    };
    for (Row& r : rows) {
        const auto opened = open_disc(r.disc.write(dir, r.file));
        ASSERT_FALSE(opened) << r.file;
        EXPECT_EQ(opened.error().message(), r.message);
    }
    EXPECT_FALSE(open_disc(dir.path() / "absent.iso"));
}

TEST(ReadSoundBankFile, ReadsTheSlotsFolderInTheEnglishTree) {
    const test::TempDir dir;
    const auto disc = open_disc(LoaderDiscBuilder()
                                    .disc_file("/PS2/ENGLISH/SB_0/SB_7.SFX", bytes_of(7, 40))
                                    .disc_file("/PS2/ENGLISH/SB_1/SB_8.SBF", bytes_of(8, 3000))
                                    .disc_file("/PS2/ENGLISH/SB_1/SB_13.SHF", bytes_of(13, 5))
                                    .disc_file("/PS2/FRENCH/SB_0/SB_7.SHF", bytes_of(9, 5))
                                    .write(dir));
    ASSERT_TRUE(disc) << disc.error().message();
    struct Row {
        std::uint64_t slot;
        const char* ext;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // The folder number is the slot divided by 8: slot 7 lies in SB_0, slots 8 and 13 in SB_1.
    const Row rows[] = {
        {7, "SFX", bytes_of(7, 40)}, {8, "SBF", bytes_of(8, 3000)}, {13, "SHF", bytes_of(13, 5)},
        {13, "shf", bytes_of(13, 5)},  // disc names compare without case
        {7, "SHF", std::nullopt},      // only in another language's folder
        {5, "SHF", std::nullopt},      {15, "SBF", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(read_sound_bank_file(disc->iso, r.slot, r.ext), r.bytes) << r.slot << r.ext;
}

TEST(ReadSoundBankFile, AFileCutOffByTheImagesEndIsNone) {
    const test::TempDir dir;
    const std::string cut = english_bank_path(13, "SHF");
    const auto disc = open_disc(LoaderDiscBuilder()
                                    .disc_file(english_bank_path(7, "SFX"), bytes_of(7, 40))
                                    .disc_file(cut, bytes_of(13, 5000))
                                    .cut_inside(cut)
                                    .write(dir));
    ASSERT_TRUE(disc) << disc.error().message();
    EXPECT_EQ(read_sound_bank_file(disc->iso, 7, "SFX"), bytes_of(7, 40));
    EXPECT_EQ(read_sound_bank_file(disc->iso, 13, "SHF"), std::nullopt);
}

TEST(ReadDiscExtent, ReadsInsideTheImageAndIsNoneBeyondIt) {
    const test::TempDir dir;
    const std::filesystem::path image = LoaderDiscBuilder().disc_file("/MFX_0.SSD", bytes_of(3, 4100)).write(dir);
    const auto disc = open_disc(image);
    ASSERT_TRUE(disc);
    const IsoEntry entry = disc->iso.find("/MFX_0.SSD").value();
    EXPECT_EQ(read_disc_extent(disc->iso, entry.extent, entry.size), bytes_of(3, 4100));
    // A read of no bytes succeeds with an empty vector, which is not the same as nullopt.
    EXPECT_EQ(read_disc_extent(disc->iso, entry.extent, 0), std::vector<std::uint8_t>{});
    // The image's size in 2048-byte sectors is also the number of the first sector past its end,
    // so even one byte there is out of reach.
    const auto sectors = static_cast<std::uint32_t>(std::filesystem::file_size(image) / 2048);
    EXPECT_EQ(read_disc_extent(disc->iso, sectors, 1), std::nullopt);
    // With start and length at their largest values, a bounds check that simply added them could
    // wrap round and let the read pass.
    EXPECT_EQ(read_disc_extent(disc->iso, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull), std::nullopt);
}

}  // namespace disc_files_test
}  // namespace gw::app
