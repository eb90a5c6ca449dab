#include "app/reports/report_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/reports/build_info.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "platform/folder.hpp"
#include "render/gpu_device.hpp"

namespace gw::app {
namespace {

// Every occurrence of `value` in `text`, left to right without overlap,
// replaced by `with`; `text` is left alone when there is none.
void replace_all(std::string& text, std::string_view value, std::string_view with) {
    std::size_t at = text.find(value);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(value, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + value.size();
    }
    out.append(text, from);
    text = std::move(out);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of a dotted IPv4 address starting at `at` (four octets of one to
// three digits, each at most 255), or 0 when there is none.
std::size_t address_end(std::string_view s, std::size_t at, std::array<unsigned, 4>& octets) {
    for (std::size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= s.size() || s[at] != '.') return 0;
            ++at;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (at < s.size() && is_digit(s[at]) && digits < 4) value = value * 10 + unsigned(s[at++] - '0'), ++digits;
        if (digits == 0 || digits > 3 || value > 255) return 0;
        octets[part] = value;
    }
    return at;
}

// A digit, or a dot that joins digits, continues a dotted number; a dot
// that ends a sentence does not, so "from 203.0.113.7." is still an address.
bool continues_after(std::string_view s, std::size_t at) {
    if (at >= s.size()) return false;
    if (is_digit(s[at])) return true;
    return s[at] == '.' && at + 1 < s.size() && is_digit(s[at + 1]);
}
bool continues_before(std::string_view s, std::size_t at) {
    if (at == 0) return false;
    if (is_digit(s[at - 1])) return true;
    return s[at - 1] == '.' && at >= 2 && is_digit(s[at - 2]);
}

// Addresses are found from their dots: one memchr-fast scan for the text's
// few dots instead of a look at every digit.
void scrub_addresses(std::string& text) {
    const std::string_view s = text;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t dot = s.find('.'); dot != std::string_view::npos;) {
        std::size_t start = dot;
        while (start > 0 && dot - start < 3 && is_digit(s[start - 1])) --start;
        std::array<unsigned, 4> octets{};
        const std::size_t end =
            start < dot && !continues_before(s, start) ? address_end(s, start, octets) : std::size_t{0};
        if (end == 0 || continues_after(s, end)) {
            dot = s.find('.', dot + 1);
            continue;
        }
        const bool loopback = octets[0] == 127;
        const bool unspecified = octets == std::array<unsigned, 4>{};
        if (!loopback && !unspecified) {
            out.append(s, copied, start - copied);
            out.append("<ip>");
            copied = end;
        }
        dot = s.find('.', end);
    }
    if (copied == 0) return;
    out.append(s, copied);
    text = std::move(out);
}

}  // namespace

std::string version_text() { return fmt::format("{} (commit {})", BUILD_VERSION, BUILD_COMMIT); }

std::string os_version_text(const std::optional<std::string>& pretty_name,
                            const std::optional<platform::KernelName>& kernel) {
    const bool named = pretty_name && !pretty_name->empty();
    if (!named && !kernel) return "linux";
    std::string out = named ? *pretty_name : std::string();
    if (named && kernel) out += "; ";
    if (kernel) out += fmt::format("{} {} {}", kernel->sysname, kernel->release, kernel->machine);
    return out;
}

std::string os_version_text() { return os_version_text(platform::os_pretty_name(), platform::kernel_name()); }

std::optional<std::string> gpu_adapter_text() {
    std::string text = render::gpu_description();
    if (text.empty()) return std::nullopt;
    return text;
}

std::string scrub_user_names(std::string_view text) {
    std::string out(text);
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const std::optional<std::string> value = switch_text(name);
        if (!value || value->size() <= 3) continue;
        replace_all(out, *value, "%USERPROFILE%");
        std::string slashes = *value;
        std::ranges::replace(slashes, '\\', '/');
        if (slashes != *value) replace_all(out, slashes, "%USERPROFILE%");
    }
    for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
        const std::optional<std::string> value = switch_text(name);
        if (!value || value->size() <= 2) continue;
        replace_all(out, *value, "<user>");
    }
    scrub_addresses(out);
    return out;
}

std::optional<std::string> log_tail(const std::optional<std::filesystem::path>& config_folder, std::size_t n) {
    if (!config_folder) return std::nullopt;
    const std::expected<std::vector<std::uint8_t>, IoError> bytes = platform::DiskFolder(*config_folder).read("gw-view.log");
    if (!bytes) return std::nullopt;
    const std::string text = utf8_lossy(*bytes);
    // Walks back from the end, so only the last n lines are looked at.
    std::string_view rest = text;
    bool ended_by_feed = rest.ends_with('\n');
    if (ended_by_feed) rest.remove_suffix(1);
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < n) {
        const std::size_t feed = rest.rfind('\n');
        std::string_view line = feed == std::string_view::npos ? rest : rest.substr(feed + 1);
        if (ended_by_feed && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (feed == std::string_view::npos) break;
        rest = rest.substr(0, feed);
        ended_by_feed = true;
    }
    std::string joined;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it != lines.rbegin()) joined += '\n';
        joined += *it;
    }
    return scrub_user_names(joined);
}

}  // namespace gw::app
