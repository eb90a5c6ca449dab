// Report archives made by hand for the bug-report replay: a report.txt of
// the given lines and the entries a player or desync report carries, laid
// out by the archive writer the game saves reports with.
//
//   const auto zip = test::report_zip({test::report_text({"kind: desync"}), ...});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/report_archive.hpp"
#include "core/zip.hpp"

namespace gw::test {

// "report.txt" with each line followed by a line feed.
inline app::ReportEntry report_text(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return app::text_entry("report.txt", text);
}

inline app::ReportEntry bytes_entry(std::string name, std::vector<std::uint8_t> data) {
    return app::ReportEntry{std::move(name), std::move(data)};
}

inline std::vector<std::uint8_t> report_zip(const std::vector<app::ReportEntry>& entries) {
    return write_stored_zip(entries);
}

}  // namespace gw::test
