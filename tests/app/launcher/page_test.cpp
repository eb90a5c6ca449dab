// The launcher page's clickable parts and its disc line.
#include <gtest/gtest.h>

#include <vector>

#include "app/launcher/page.hpp"

namespace gw::app {
namespace page_test {

// Keeps the order of the targets, so a comparison checks both which parts can be clicked and their
// sequence.
std::vector<LauncherButton> ids(const LauncherState& state) {
    std::vector<LauncherButton> out;
    for (const HitTarget& t : launcher_hit_targets(state)) out.push_back(t.id);
    return out;
}

CheckedDisc disc(std::string video_mode, std::string serial, std::string version, std::uint64_t size) {
    CheckedDisc d;
    d.path = "/discs/game.iso";
    d.check.serial = std::move(serial);
    d.check.video_mode = std::move(video_mode);
    d.check.version = std::move(version);
    d.size = size;
    return d;
}

// One state grows through the test. A crash report adds ReportCrash just before Quit, and a disc
// replaces SelectDisc with Play and ChangeDisc. The rectangles are read last because their indexes
// rely on that full list of five: 0 is Play, 2 ReportCrash, 4 DevToggle.
TEST(LauncherPage, TargetsFollowTheDiscAndTheCrashReport) {
    using enum LauncherButton;
    LauncherState state;
    EXPECT_EQ(ids(state), (std::vector{SelectDisc, Quit, DevToggle}));
    state.crash = PendingCrashReport{"r.zip", ""};
    EXPECT_EQ(ids(state), (std::vector{SelectDisc, ReportCrash, Quit, DevToggle}));
    state.disc = disc("NTSC", "SLUS-28641", "1.00", 1);
    EXPECT_EQ(ids(state), (std::vector{Play, ChangeDisc, ReportCrash, Quit, DevToggle}));
    const std::vector<HitTarget> targets = launcher_hit_targets(state);
    EXPECT_EQ(targets[0].rect.x, 468);
    EXPECT_EQ(targets[0].rect.w, 440);
    EXPECT_EQ(targets[2].rect.x, 628);
    EXPECT_EQ(targets[4].rect.y, 524);
}

// A gigabyte here is 2^30 bytes: 3511140680 / 1073741824 gives 3.27, where 10^9 would give 3.51.
// The video mode matches in either case, NTSC becomes NTSC-U for the SLUS serial but not for SLPM,
// and an empty version drops out together with its separator.
TEST(LauncherPage, DiscLineNamesSerialRegionVersionAndSize) {
    const struct {
        CheckedDisc disc;
        std::string line;
    } cases[] = {
        {disc("NTSC", "SLUS-28641", "1.00", 3511140680u), "SLUS-28641  \u00b7  NTSC-U  \u00b7  v1.00  \u00b7  3.27 GB"},
        {disc("ntsc", "SLUS-28641", "", 0), "SLUS-28641  \u00b7  NTSC-U  \u00b7  0.00 GB"},
        {disc("NTSC", "SLPM-12345", "", 1u << 30), "SLPM-12345  \u00b7  NTSC  \u00b7  1.00 GB"},
        {disc("PAL", "SLUS-28641", "2", 0), "SLUS-28641  \u00b7  PAL  \u00b7  v2  \u00b7  0.00 GB"},
    };
    for (const auto& c : cases) {
        LauncherState state;
        state.disc = c.disc;
        EXPECT_EQ(disc_info_line(state), c.line);
    }
}

}  // namespace page_test
}  // namespace gw::app
