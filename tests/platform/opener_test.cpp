/*
 * Checks how addresses and folders are handed to the desktop's xdg-open, using a fake one placed
 * first on PATH. The fake records its arguments in a file, and the tests read that file to see
 * whether the helper ran and with what. PATH and the display variables are process-wide, so each
 * test sets them through scoped objects that must exist before the opener is used.
 */
#include "platform/opener.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::platform {
namespace {

// A folder on PATH whose `xdg-open` writes its argument count and arguments
// to "called" (and a shell would have run the "; touch" part of an address).
struct FakeDesktop {
    // The order of these members matters: the later ones are built from dir, and search is given a
    // pointer into path, so path must be built first.
    test::TempDir dir;
    std::filesystem::path called = dir.path() / "called";
    // The system folders stay on the search path because the script itself needs mv.
    std::string path = dir.path().string() + ":/usr/bin:/bin";
    test::ScopedVariable search{"PATH", path.c_str()};
    FakeDesktop() {
        // The script writes to a .tmp name and then renames it, so whoever sees "called" exist
        // finds the complete text in it.
        const std::filesystem::path tool = dir.path() / "xdg-open";
        std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << called.string() << ".tmp\"\n"
                            << "mv \"" << called.string() << ".tmp\" \"" << called.string() << "\"\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    // What the fake was called with, waiting for it up to five seconds; empty when it never ran.
    std::string calls(std::chrono::milliseconds wait = std::chrono::seconds(5)) const {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(called) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(called);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(DesktopOpener, WithoutADisplayNothingIsStarted) {
    FakeDesktop desktop;
    const test::ScopedVariable x("DISPLAY", nullptr);
    // One variable is given as null and the other as an empty string; neither may count as a
    // display.
    const test::ScopedVariable wayland("WAYLAND_DISPLAY", "");
    DesktopOpener opener;
    EXPECT_FALSE(display_available());
    const auto url = opener.open_url("https://example.org/issues/new");
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error(), "no display");
    const auto shown = opener.reveal(desktop.dir.path() / "report.zip");
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error(), "no display");
    // Nothing should appear, so the whole wait is spent on every passing run; it is kept far below
    // the default five seconds.
    EXPECT_EQ(desktop.calls(std::chrono::milliseconds(300)), "");
}

TEST(DesktopOpener, OnADesktopHandsOneArgumentToTheHelperWithoutAShell) {
    struct Row {
        const char* display;
        const char* wayland;
    };
    for (const Row r : {Row{":99", nullptr}, Row{nullptr, "wayland-0"}}) {
        FakeDesktop desktop;
        const test::ScopedVariable x("DISPLAY", r.display);
        const test::ScopedVariable wayland("WAYLAND_DISPLAY", r.wayland);
        DesktopOpener opener;
        const std::string address = "https://example.org/new?title=a b;touch " + (desktop.dir.path() / "pwned").string();
        ASSERT_TRUE(opener.open_url(address).has_value());
        // The count of 1 shows that the space and the semicolon did not split the address.
        EXPECT_EQ(desktop.calls(), "1\n" + address + "\n");
        EXPECT_FALSE(std::filesystem::exists(desktop.dir.path() / "pwned"));
    }
}

TEST(DesktopOpener, ShowsTheArchivesFolderAndRefusesPlainAddresses) {
    FakeDesktop desktop;
    const test::ScopedVariable x("DISPLAY", ":99");
    DesktopOpener opener;
    for (const char* refused : {"http://example.org/", "file:///etc/passwd", "javascript:alert(1)", ""}) {
        const auto url = opener.open_url(refused);
        ASSERT_FALSE(url.has_value()) << refused;
        EXPECT_EQ(url.error(), NOT_HTTPS_ERROR);
    }
    // This has to come before the reveal, which makes the fake write its file.
    EXPECT_EQ(desktop.calls(std::chrono::milliseconds(300)), "");
    // Neither the folder nor the archive is created here: reveal passes on the parent path all the
    // same.
    ASSERT_TRUE(opener.reveal(desktop.dir.path() / "reports" / "r1.zip").has_value());
    EXPECT_EQ(desktop.calls(), "1\n" + (desktop.dir.path() / "reports").string() + "\n");
}

}  // namespace
}  // namespace gw::platform
