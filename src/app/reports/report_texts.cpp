#include "app/reports/report_texts.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/reports/build_info.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "platform/folder.hpp"
#include "render/gpu_device.hpp"

namespace gw::app {
namespace {

// One piece of the text that a pass replaces.
struct Found {
    std::size_t at = 0, length = 0;
};

// The scrub's passes, each over the output of the one before. A pass first
// finds its pieces in the text, then replaces them: into a new buffer the
// first time, in place afterwards when the replacement is no longer than
// what it replaces (the usual case), so a call allocates the text about once.
class Passes {
public:
    explicit Passes(std::string_view text) : text_(text) {}
    std::string_view text() const { return text_; }

    // `found` in text order, without overlaps.
    void replace(const std::vector<Found>& found, std::string_view with) {
        if (found.empty()) return;
        const bool shrinks = std::ranges::all_of(found, [&](const Found& f) { return f.length >= with.size(); });
        if (owned_ && shrinks) {
            // The write position never passes the read position, so what is
            // still to be read is never overwritten.
            char* const d = buffer_.data();
            std::size_t write = 0, read = 0;
            for (const Found& f : found) {
                std::memmove(d + write, d + read, f.at - read);
                write += f.at - read;
                std::memcpy(d + write, with.data(), with.size());
                write += with.size();
                read = f.at + f.length;
            }
            std::memmove(d + write, d + read, buffer_.size() - read);
            buffer_.resize(write + buffer_.size() - read);
        } else {
            std::string out;
            out.reserve(text_.size() + found.size() * with.size());
            std::size_t read = 0;
            for (const Found& f : found) {
                out.append(text_, read, f.at - read);
                out.append(with);
                read = f.at + f.length;
            }
            out.append(text_, read);
            buffer_ = std::move(out);
            owned_ = true;
        }
        text_ = buffer_;
    }

    std::string result() && { return owned_ ? std::move(buffer_) : std::string(text_); }

private:
    std::string_view text_;
    std::string buffer_;
    bool owned_ = false;
};

// Every occurrence of `value`, left to right without overlap.
void replace_all(Passes& passes, std::vector<Found>& found, std::string_view value, std::string_view with) {
    const std::string_view text = passes.text();
    found.clear();
    for (std::size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + value.size()))
        found.push_back({at, value.size()});
    passes.replace(found, with);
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
        for (; at < s.size() && is_digit(s[at]) && digits < 4; ++at, ++digits)
            value = value * 10 + static_cast<unsigned>(s[at] - '0');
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
void scrub_addresses(Passes& passes, std::vector<Found>& found) {
    const std::string_view s = passes.text();
    found.clear();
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
        if (!loopback && !unspecified) found.push_back({start, end - start});
        dot = s.find('.', end);
    }
    passes.replace(found, "<ip>");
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
    Passes passes(text);
    std::vector<Found> found;
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const std::optional<std::string> value = switch_text(name);
        if (!value || value->size() <= 3) continue;
        replace_all(passes, found, *value, "%USERPROFILE%");
        std::string slashes = *value;
        std::ranges::replace(slashes, '\\', '/');
        if (slashes != *value) replace_all(passes, found, slashes, "%USERPROFILE%");
    }
    for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
        const std::optional<std::string> value = switch_text(name);
        if (!value || value->size() <= 2) continue;
        replace_all(passes, found, *value, "<user>");
    }
    scrub_addresses(passes, found);
    return std::move(passes).result();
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
