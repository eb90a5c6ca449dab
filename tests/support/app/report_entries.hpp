// A report archive's entries read back as the tests check them: their names
// in order, and one entry's bytes as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/reports/report_archive.hpp"

namespace gw::test {

inline std::vector<std::string> entry_names(const std::vector<app::ReportEntry>& entries) {
    std::vector<std::string> out;
    for (const app::ReportEntry& e : entries) out.push_back(e.name);
    return out;
}

// "(missing)" when no entry has the name.
inline std::string entry_text(const std::vector<app::ReportEntry>& entries, std::string_view name) {
    for (const app::ReportEntry& e : entries)
        if (e.name == name) return std::string(e.data.begin(), e.data.end());
    return "(missing)";
}

}  // namespace gw::test
