/*
 * Reports the kernel's identity and looks up a distribution's display name. os_pretty_name passes
 * the whole text of the first readable file to os_release_value, which trims each line, matches
 * the key and unquotes the value.
 */
#include "platform/system_info.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace gw::platform {
namespace {

std::string_view trim_ascii(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The shell-like quoting of an os-release value.
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    // A lone quote character is shorter than two, so it comes back unchanged instead of being cut
    // at both ends.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool escape = value[i] == '\\' && i + 1 < value.size();
        // Only these four characters lose their backslash: a\$b becomes a$b, while a\nb keeps both
        // the backslash and the n.
        if (escape && std::string_view("\"\\$`").find(value[i + 1]) != std::string_view::npos) ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

std::optional<KernelName> kernel_name() {
    utsname name{};
    if (::uname(&name) != 0) return std::nullopt;
    return KernelName{name.sysname, name.release, name.machine};
}

std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim_ascii(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The length test keeps the index in range, and the equals sign must follow the key
        // directly, so NAME does not match NAME_X=1. A later match replaces an earlier one.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=')
            found = unquote(line.substr(key.size() + 1));
    }
    return found;
}

std::optional<std::string> os_pretty_name(std::span<const std::string_view> files) {
    for (const std::string_view file : files) {
        std::ifstream in{std::filesystem::path(file), std::ios::binary};
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) continue;
        // The first file read decides: if it lacks the key the answer is none, and later files are
        // not tried.
        return os_release_value(text.str(), "PRETTY_NAME");
    }
    return std::nullopt;
}

}  // namespace gw::platform
