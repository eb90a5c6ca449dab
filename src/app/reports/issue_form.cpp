/*
 * Builds the address of a prefilled issue form and hands addresses and files to the desktop
 * through a platform::Opener. Text passes through first_characters and then percent_encode on its
 * way into the address; one environment switch stops both hand-overs.
 */
#include "app/reports/issue_form.hpp"

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"

// Build settings, checked when the build is configured (an https site, an
// owner/name repository); these defaults stand for a build made without CMake.
#ifndef GW_ISSUE_SITE
#define GW_ISSUE_SITE "https://github.com"
#endif
#ifndef GW_REPOSITORY
#define GW_REPOSITORY "Corvane/GlasswingPort"
#endif

namespace gw::app {
namespace {

constexpr const char* NO_OPEN_SWITCH = "GW_BUG_REPORT_NO_OPEN";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

// Steps through whole characters, so the cut never splits a valid one: "aéb" with a limit of 2
// keeps 3 bytes, as "é" takes two.
std::string_view first_characters(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < limit; ++count) at += utf8_decode(text, at).length;
    return text.substr(0, at);
}

std::string percent_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // A plain char may be negative, which would index HEX out of bounds below.
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High half first: the byte 0xC3 becomes "%C3".
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

std::string issue_form_url(std::string_view title, std::span<const FormField> fields) {
    std::string url = fmt::format("{}/{}/issues/new?template=bug_report.yml&title={}", GW_ISSUE_SITE, GW_REPOSITORY,
                                  percent_encode(title));
    // Cutting comes before encoding, so no "%XX" group is split. Keys are inserted unencoded and
    // must already suit a query.
    for (const FormField& field : fields)
        url += fmt::format("&{}={}", field.key, percent_encode(first_characters(field.value, FORM_VALUE_CHARACTERS)));
    return url;
}

std::expected<void, std::string> open_url_in_browser(platform::Opener& opener, const std::string& url) {
    if (switch_present(NO_OPEN_SWITCH)) {
        diag_text(fmt::format("[bug-report] (not opening) {}\n", url));
        return {};
    }
    return opener.open_url(url);
}

void reveal_in_file_manager(platform::Opener& opener, const std::filesystem::path& file) {
    if (switch_present(NO_OPEN_SWITCH)) return;
    (void)opener.reveal(file);
}

}  // namespace gw::app
