// The launcher's disc check on a disc laid out as the retail one, the demo
// disc, a truncated copy and a text file.
#include "app/launcher/disc_check.hpp"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "support/app/demo_disc.hpp"
#include "support/app/retail_like_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace disc_check_test {

TEST(CheckDisc, TheSupportedDiscPassesWithItsSize) {
    const test::TempDir dir;
    const std::filesystem::path iso = test::write_retail_like_disc(dir);
    const std::expected<CheckedDisc, std::string> checked = check_disc(iso);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(checked->path, iso);
    EXPECT_EQ(checked->size, std::filesystem::file_size(iso));
    EXPECT_EQ(checked->check.serial, "SLUS-28641");
    EXPECT_EQ(checked->check.video_mode, "NTSC");
    EXPECT_EQ(checked->check.version, "1.00");
    EXPECT_EQ(RETAIL_DISC.title, "X-9: Glasswing (USA, SLUS-28641)");
}

TEST(CheckDisc, RefusalsAreTheIdentificationsSentences) {
    const test::TempDir dir;
    // Two sectors short: the end of ACTION.ELF, the last file, is gone.
    const std::vector<std::uint8_t> whole = test::read_bytes(test::write_retail_like_disc(dir));
    const std::filesystem::path truncated = dir.write("truncated.iso", std::span(whole).first(whole.size() - 4096));
    const std::filesystem::path text = dir.write_text("notes.txt", "not a disc image\n");
    // The demo disc carries the game's files for the loader, not the retail
    // disc's volume label and SYSTEM.CNF, so the launcher refuses it.
    const std::filesystem::path demo = test::write_demo_disc(dir);
    for (const std::filesystem::path& path : {truncated, text, demo, dir.path() / "missing.iso"}) {
        const std::expected<CheckedDisc, std::string> checked = check_disc(path);
        ASSERT_FALSE(checked.has_value()) << path;
        EXPECT_EQ(checked.error(), identify_disc(path, RETAIL_DISC).error().message()) << path;
    }
    EXPECT_EQ(check_disc(text).error(), "That file isn't a disc image. Choose the .iso of your X-9: Glasswing disc.");
    EXPECT_TRUE(check_disc(truncated).error().starts_with("The image is incomplete (")) << check_disc(truncated).error();
}

}  // namespace disc_check_test
}  // namespace gw::app
