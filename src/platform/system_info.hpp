// What the running system calls itself, for the reports: the distribution's
// name from its os-release file and the kernel's own words. Neither starts a
// process, so a failing process may still ask.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gw::platform {

// uname(2)'s system name, release and machine ("Linux", "6.1.0-18-amd64", "x86_64").
struct KernelName {
    std::string sysname;
    std::string release;
    std::string machine;
};
std::optional<KernelName> kernel_name();

// The files that name the distribution, in the order they are asked.
inline constexpr std::string_view OS_RELEASE_FILES[] = {"/etc/os-release", "/usr/lib/os-release"};

// PRETTY_NAME of the first of `files` that can be read; none when that file
// has no such line or no file can be read.
std::optional<std::string> os_pretty_name(std::span<const std::string_view> files = OS_RELEASE_FILES);

// The value of `key` in os-release text: the last line "KEY=value" wins; the
// value may be in double quotes (with \" \\ \$ \` escapes) or single quotes.
std::optional<std::string> os_release_value(std::string_view text, std::string_view key);

}  // namespace gw::platform
