#include "app/launcher/notices.hpp"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace notices_test {

TEST(NoticesText, ListsEveryLinkedPackageInOrderWithCrLfLines) {
    const std::string_view text = notices_text();
    EXPECT_TRUE(text.starts_with("GlasswingPort \u2014 third-party software notices\r\n\r\n"));
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at byte " << at;
    std::vector<std::string> packages;
    std::ifstream list(test::source_path("packaging/notices-packages.txt"));
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && !line.starts_with('#')) packages.push_back(line);
    ASSERT_FALSE(packages.empty());
    const std::string rule(100, '=');
    std::size_t previous = 0;
    for (const std::string& package : packages) {
        SCOPED_TRACE(package);
        // Each section: a rule, "name version — licence", the source address, a rule, then the copyright file.
        const std::size_t at = text.find("\r\n" + rule + "\r\n" + package + " ");
        ASSERT_NE(at, std::string_view::npos);
        EXPECT_GT(at, previous);  // the list is sorted, and so are the sections
        previous = at;
        const std::size_t line_end = text.find("\r\n", at + rule.size() + 4);
        const std::string_view heading = text.substr(at + rule.size() + 4, line_end - at - rule.size() - 4);
        EXPECT_NE(heading.find(" \u2014 "), std::string_view::npos) << heading;
        const std::size_t address_end = text.find("\r\n", line_end + 2);
        EXPECT_TRUE(text.substr(address_end + 2).starts_with(rule + "\r\n--- copyright ---\r\n"));
    }
}

TEST(WriteNoticesFile, WritesOnlyWhenTheFileDiffers) {
    const test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "config";
    const std::filesystem::path path = folder / NOTICES_FILE;
    write_notices_file(folder);
    EXPECT_EQ(test::read_text(path), notices_text());
    // An unchanged file is left alone: its time stays.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old_time);
    write_notices_file(folder);
    EXPECT_EQ(std::filesystem::last_write_time(path), old_time);
    // An edited one, shorter or longer, is put right.
    for (const std::string& edited : {std::string("edited"), std::string(notices_text()) + "more"}) {
        dir.write_text("config/THIRD_PARTY_NOTICES.txt", edited);
        write_notices_file(folder);
        EXPECT_EQ(test::read_text(path), notices_text());
    }
    // A folder that cannot be made is passed over.
    dir.write_text("file", "");
    write_notices_file(dir.path() / "file" / "config");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "file" / "config"));
}

}  // namespace notices_test
}  // namespace gw::app
