// The update check: asks the release feed of the program's repository whether
// a build newer than this one exists and which files make it up. Runs on the
// launcher's update thread; the network is reached only through the system's
// `curl`, run as a child with an argument list and waited for.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ed25519.hpp"

namespace gw::app {

struct ReleaseVersion {
    std::uint32_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const ReleaseVersion&) const = default;
};

// The executable asset a release must carry; its checksum and signature
// assets are this name followed by ".sha256" and ".sig".
inline constexpr std::string_view UPDATE_EXE_NAME = "glasswingport";

struct Release {
    std::string tag;  // the feed's "tag_name", unchanged (v0.1.39)
    std::string exe_url, sha_url, sig_url;
    ReleaseVersion version;  // parsed from the tag
};

// Where the feed lives and what the updater trusts: the build's settings, or
// a test's. `feed_override` stands for GW_UPDATE_API.
struct UpdateSite {
    std::string api_base;    // https://host, no trailing "/"
    std::string repository;  // owner/name
    Ed25519PublicKey key{};  // the release key that signs every executable
};
// The build's own site (the settings GW_UPDATE_API_BASE, GW_UPDATE_REPOSITORY
// and GW_UPDATE_PUBLIC_KEY).
UpdateSite built_in_update_site();
// The Accept header's value of every request (the setting GW_UPDATE_ACCEPT).
std::string_view update_accept_header();
// False in a build made with GW_UPDATER=OFF, whose updates come from a package manager.
bool updater_built_in();

// The time limits of the client's runs, in seconds.
struct UpdateLimits {
    std::uint32_t feed_s = 15, small_s = 60, exe_s = 900;
};

// The caps on what the client may fetch.
inline constexpr std::uint64_t MAX_FEED_BYTES = 4u << 20;
inline constexpr std::uint64_t MAX_SMALL_ASSET_BYTES = 4u << 10;  // checksum and signature
inline constexpr std::uint64_t MAX_EXE_BYTES = 512ull << 20;

struct UpdateSetup {
    UpdateSite site;
    std::optional<std::string> feed_override;
    // The private folder that the check and the download share; none when the
    // user has no cache folder.
    std::optional<std::filesystem::path> work_folder;
    ReleaseVersion current;
    UpdateLimits limits;
};
// The launcher's own: the built-in site, GW_UPDATE_API, the "update" folder of
// the user's cache folder, BUILD_VERSION.
UpdateSetup default_update_setup();

// "v0.1.39", " V0.1.39 ", "vv0.2" (patch 0): major.minor[.patch] after any
// leading "v"s; each number unsigned 32-bit, digits with one optional "+".
std::optional<ReleaseVersion> parse_version(std::string_view text);

// A loose scan, not a JSON reader: the string values that follow the quoted
// key and a ":", in text order; a key with a value of another kind adds
// nothing. Inside a value \" \/ and \\ are undone, other escapes kept as written.
std::vector<std::string> json_string_values(std::string_view text, std::string_view key);

// One release object: its tag and the three asset addresses (ending in
// "/glasswingport", "/glasswingport.sha256", "/glasswingport.sig"); none when
// the tag does not parse or an asset is missing.
std::optional<Release> parse_release(std::string_view text);

// The highest version among the usable non-draft releases of a list (the
// later of equal ones); none without one.
std::optional<Release> parse_release_list(std::string_view text);

// Fetches `url` into `out` with the system's curl: https only, but plain http
// for an address on this machine (127.0.0.1, [::1], localhost); every other
// address is refused before curl runs. At most `limit_s` seconds and
// `max_bytes` bytes. The errors: "refused address {url} (https only)",
// "couldn't run curl: …", "download failed (exit code: N): {curl's message}".
std::expected<void, std::string> run_curl(const std::string& url, const std::filesystem::path& out,
                                          std::uint32_t limit_s, std::uint64_t max_bytes);

// The release newer than `setup.current`, none when there is none, or an error
// text: the feed first, and whenever that yields no release the repository's
// latest release.
std::expected<std::optional<Release>, std::string> check_for_update(const UpdateSetup& setup);

// The work folder made private (0700) with its parents; "temp folder: …" when
// it cannot be.
std::expected<std::filesystem::path, std::string> update_work_folder(const UpdateSetup& setup);

// The file's bytes as text, at most `max_bytes`: "release info: …" style
// failures carry the system's text; invalid UTF-8 is "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_text_capped(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace gw::app
