// `launcher.toml` in the configuration folder: the disc image that last
// passed the check and whether developer mode is on. The launcher writes the
// file whole (a hand-edited file's comments and other keys are not kept) and
// reads it with its own line reader; a missing, unreadable or malformed file
// reads as the defaults.
//
//   # GlasswingPort launcher: the disc image PLAY starts the game with.
//   iso = "/home/ann/discs/glasswing.iso"
//   dev = true
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw::app {

struct LauncherSettings {
    std::optional<std::string> iso;  // never empty: an empty text reads back as none
    bool dev = false;
    bool operator==(const LauncherSettings&) const = default;
};

// The file's first line, with its line feed.
inline constexpr std::string_view LAUNCHER_SETTINGS_COMMENT =
    "# GlasswingPort launcher: the disc image PLAY starts the game with.\n";

// The file's text: lines split at line feeds (a carriage return before one
// is part of the line end), each trimmed; empty lines, "#" comments and
// "[section]" lines are skipped; every other line is "key = value". `dev`
// is on when its value up to a "#" is exactly "true"; `iso` is a
// '…' literal or "…" basic string with TOML's escapes, then nothing or a
// comment. Other keys are ignored; a later line overrides an earlier one.
// The error is "line <n>: <what>" for the first line that breaks a rule.
std::expected<LauncherSettings, std::string> parse_launcher_settings(std::string_view text);
// The comment line, then "iso = " and the path as a basic string when a disc
// is set, then "dev = true" when developer mode is on.
std::string launcher_settings_text(const LauncherSettings& settings);
// "line <number>: <message>".
std::string line_error(std::size_t number, std::string_view message);

// The defaults on any failure: no file, unreadable, not UTF-8, malformed.
LauncherSettings load_launcher_settings(const std::filesystem::path& path);
// Creates the file's folder with its missing ancestors, then replaces the
// file through a temporary beside it and a rename. The errors: "<folder>:
// <why>" and "<file>: <why>".
std::expected<void, std::string> save_launcher_settings(const LauncherSettings& settings,
                                                        const std::filesystem::path& path);
// Remembers a disc that passed the check: its absolute, canonical path (the
// path as given when that cannot be had) replaces the file's disc, its
// developer mode is kept. No settings path: nothing is done.
std::expected<void, std::string> remember_disc(const std::filesystem::path& disc,
                                               const std::optional<std::filesystem::path>& settings_path);

}  // namespace gw::app
