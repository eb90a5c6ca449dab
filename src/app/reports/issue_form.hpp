// The new-issue form of the program's repository, prefilled through its
// address, and the two hand-overs to the desktop after a report is saved:
// the form in the browser and the report's folder in the file manager.
// GW_BUG_REPORT_NO_OPEN (any value, an empty one too) keeps both closed for
// unattended runs.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/opener.hpp"

namespace gw::app {

// One field of the form: its query key and the caller's value.
struct FormField {
    std::string key;
    std::string value;
    bool operator==(const FormField&) const = default;
};

// Each UTF-8 byte but A–Z, a–z, 0–9 and "-._~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// The first `limit` characters of `text`; an invalid byte sequence counts as one.
std::string_view first_characters(std::string_view text, std::size_t limit);

// A form value is cut to this many characters (not bytes) before it is encoded.
inline constexpr std::size_t FORM_VALUE_CHARACTERS = 1500;

// "<site>/<repository>/issues/new?template=bug_report.yml&title=<title>"
// then "&<key>=<value>" for each field in order, values cut and encoded.
std::string issue_form_url(std::string_view title, std::span<const FormField> fields);

// Hands `url` to the browser through `opener`; with GW_BUG_REPORT_NO_OPEN it
// prints "[bug-report] (not opening) <url>" instead and succeeds.
std::expected<void, std::string> open_url_in_browser(platform::Opener& opener, const std::string& url);

// Shows the folder of `file` in the file manager, unless GW_BUG_REPORT_NO_OPEN
// is set; a failure passes silently (the browser's failure is the one told).
void reveal_in_file_manager(platform::Opener& opener, const std::filesystem::path& file);

}  // namespace gw::app
