/*
 * Finds out whether a release newer than the running program exists, with curl run as a child
 * process. check_for_update downloads a feed into the work folder, reads it back under a size cap
 * and picks a release; if that yields none, it asks for the repository's latest release. The JSON
 * is scanned as text for the few keys needed, not parsed in full. run_curl checks the address
 * before it starts curl, and failures travel up as message strings.
 */
#include "app/launcher/update_check.hpp"

#include <cerrno>

#include <fmt/core.h>

#include "app/reports/build_info.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace gw::app {
namespace {

// curl's own message is kept up to this size: a line or two in practice.
constexpr std::size_t MAX_CURL_MESSAGE_BYTES = 4096;

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One number of a version: trimmed, an optional "+", then digits only.
std::optional<std::uint32_t> parse_version_piece(std::string_view piece) {
    piece = trim_white_space(piece);
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        // One odd character makes the whole version unreadable: "1.2.3-rc1" has the piece "3-rc1",
        // so a release with that tag is passed over.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the sum small: it is at most 4294967295 * 10 + 9 before
        // the next test, so 64 bits cannot overflow however long the piece is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// What the address rule needs of a URL: its scheme and host, lower-cased.
struct UrlParts {
    std::string scheme, host;
};
std::optional<UrlParts> url_parts(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    UrlParts parts{ascii_lowercase(url.substr(0, colon)), {}};
    std::string_view authority = url.substr(colon + 3);
    // The path, query and fragment are cut off first, so that an "@" or ":" in them cannot be
    // mistaken for part of the host. From "me@LOCALHOST:8080" the next steps leave "localhost".
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 host contains colons, so it ends at its bracket and not at the first colon. The
    // brackets stay in the result, as the loopback comparison expects.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parts.host = ascii_lowercase(authority.substr(0, close + 1));
    } else {
        parts.host = ascii_lowercase(authority.substr(0, authority.find(':')));
    }
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

// The protocols curl may use for `url`: none when the address is refused.
std::optional<std::string_view> allowed_protocols(std::string_view url) {
    // Control characters, blanks and backslashes have no place in an address
    // that curl is handed, and could make it read the address otherwise than
    // checked here (a backslash is a slash to some URL readers).
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    const std::optional<UrlParts> parts = url_parts(url);
    if (!parts) return std::nullopt;
    // The result is handed to curl's --proto option, where "=" means these protocols and no
    // others.
    if (parts->scheme == "https") return "=https";
    // Plain http is accepted only for these exact spellings of this machine; another address in
    // the 127 range is refused.
    const bool loopback = parts->host == "127.0.0.1" || parts->host == "[::1]" || parts->host == "localhost";
    if (parts->scheme == "http" && loopback) return "=http,https";
    return std::nullopt;
}

// A list of releases or one release, by the feed's first character.
std::optional<Release> parse_feed_text(std::string_view text) {
    // Leading blanks are skipped only to see the first character; the chosen parser gets the whole
    // text.
    std::size_t lead = 0;
    while (lead < text.size() && ascii_space(text[lead])) ++lead;
    if (text.substr(lead).starts_with('[')) return parse_release_list(text);
    return parse_release(text);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;  // the build checks that the key is hexadecimal
}

}  // namespace

UpdateSite built_in_update_site() {
    UpdateSite site{GW_UPDATE_API_BASE, GW_UPDATE_REPOSITORY, {}};
    constexpr std::string_view key = GW_UPDATE_PUBLIC_KEY;
    // Two hexadecimal digits make one byte, so 64 characters fill 32 bytes: "a7" gives 10 << 4 | 7
    // = 167. A key of another length stops the build.
    static_assert(key.size() == 64);
    for (std::size_t i = 0; i < site.key.size(); ++i)
        site.key[i] = static_cast<std::uint8_t>(hex_digit(key[2 * i]) << 4 | hex_digit(key[2 * i + 1]));
    return site;
}

std::string_view update_accept_header() { return GW_UPDATE_ACCEPT; }

bool updater_built_in() { return GW_UPDATER != 0; }

std::optional<ReleaseVersion> parse_version(std::string_view text) {
    text = trim_white_space(text);
    while (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t dot = text.find('.');
        // Without a dot left, substr takes the rest, so the last piece is stored before the loop
        // ends. A trailing dot, as in "1.2.", adds an empty piece that is refused below.
        pieces.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
    ReleaseVersion v;
    std::uint32_t* const fields[3] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::optional<std::uint32_t> n = parse_version_piece(pieces[i]);
        if (!n) return std::nullopt;
        *fields[i] = *n;
    }
    return v;
}

// Collects the string values of a key at any nesting depth, in text order. That is why callers
// pass the text of a single release when they want only its values.
std::vector<std::string> json_string_values(std::string_view text, std::string_view key) {
    const std::string quoted = fmt::format("\"{}\"", key);
    std::vector<std::string> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = text.find(quoted, from);
        if (found == std::string_view::npos) break;
        // The search resumes right after the key, not after the value, so a key holding null or a
        // number is skipped and later ones are still found.
        from = found + quoted.size();
        std::size_t at = text.find(':', from);
        if (at == std::string_view::npos) break;
        ++at;
        while (at < text.size() && ascii_space(text[at])) ++at;
        if (at >= text.size() || text[at] != '"') continue;
        std::string value;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // An escaped quote, slash or backslash becomes the plain character, so "\/" in a
            // download address turns into "/". Other escapes are kept as written, backslash
            // included. Stepping over both characters stops an escaped quote from ending the
            // value.
            if (text[at] == '\\' && at + 1 < text.size()) {
                const char next = text[at + 1];
                if (next == '"' || next == '/' || next == '\\') {
                    value += next;
                } else {
                    value += '\\';
                    value += next;
                }
                ++at;
                continue;
            }
            value += text[at];
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::optional<Release> parse_release(std::string_view text) {
    const std::vector<std::string> tags = json_string_values(text, "tag_name");
    if (tags.empty()) return std::nullopt;
    const std::optional<ReleaseVersion> version = parse_version(tags.front());
    if (!version) return std::nullopt;
    const std::vector<std::string> urls = json_string_values(text, "browser_download_url");
    const auto first_ending = [&](std::string_view suffix) -> std::optional<std::string> {
        // The leading slash makes the whole file name match, so a download whose name merely ends
        // in the wanted one is not taken.
        const std::string tail = fmt::format("/{}{}", UPDATE_EXE_NAME, suffix);
        for (const std::string& url : urls)
            if (url.ends_with(tail)) return url;
        return std::nullopt;
    };
    std::optional<std::string> exe = first_ending(""), sha = first_ending(".sha256"), sig = first_ending(".sig");
    // A release counts only with the program, its checksum file and its signature file all
    // present; one still lacking any of them is treated as no release.
    if (!exe || !sha || !sig) return std::nullopt;
    return Release{tags.front(), std::move(*exe), std::move(*sha), std::move(*sig), *version};
}

// Cuts the array into its outermost objects by counting braces and gives each to parse_release.
// Nested objects, such as the downloads, stay inside the release they belong to.
std::optional<Release> parse_release_list(std::string_view text) {
    std::optional<Release> best;
    int depth = 0;
    bool in_string = false, escaped = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{') {
            if (depth == 0) start = i;
            ++depth;
        } else if (c == '}' && depth > 0) {
            if (--depth != 0) continue;
            const std::string_view object = text.substr(start, i + 1 - start);
            // A draft is passed over before parsing, whether the feed is written with or without a
            // blank after the colon.
            if (object.find("\"draft\":true") != std::string_view::npos ||
                object.find("\"draft\": true") != std::string_view::npos)
                continue;
            std::optional<Release> release = parse_release(object);
            // The highest version wins wherever it stands in the feed; of two equal versions the
            // later one is kept.
            if (release && (!best || release->version >= best->version)) best = std::move(release);
        }
    }
    return best;
}

std::expected<void, std::string> run_curl(const std::string& url, const std::filesystem::path& out,
                                          std::uint32_t limit_s, std::uint64_t max_bytes) {
    const std::optional<std::string_view> protocols = allowed_protocols(url);
    if (!protocols) return std::unexpected(fmt::format("refused address {} (https only)", url));
    const std::optional<std::filesystem::path> curl = platform::find_program("curl");
    // The message is built from ENOENT so that a curl that was not found reads like one that could
    // not be started.
    if (!curl) return std::unexpected(fmt::format("couldn't run curl: {}", IoError::from_errno(ENOENT).text));
    platform::ChildSpec spec;
    // In the arguments below, -f turns an HTTP error status into a failed exit, so an error page
    // is not taken for a feed, and -sS silences progress but keeps the error message captured
    // further down. curl restarts the --max-time clock for each retry, so a call can last longer
    // than limit_s.
    spec.program = *curl;
    // "-q" first: no .curlrc may add options. Redirects may only lead to https.
    spec.args = {"-q",
                 "-fsSL",
                 "--proto",
                 std::string(*protocols),
                 "--proto-redir",
                 "=https",
                 "--retry",
                 "2",
                 "--max-time",
                 std::to_string(limit_s),
                 "--max-filesize",
                 std::to_string(max_bytes),
                 "-H",
                 "User-Agent: GlasswingPort-launcher",
                 "-H",
                 fmt::format("Accept: {}", update_accept_header()),
                 "-o",
                 out.string(),
                 "--url",
                 url};
    spec.capture_errors = true;
    const std::expected<platform::ChildRun, platform::SpawnError> run =
        platform::run_child_capture(spec, MAX_CURL_MESSAGE_BYTES);
    if (!run) return std::unexpected(fmt::format("couldn't run curl: {}", run.error().io.text));
    // A child ended by a signal has failed even if its exit code reads 0.
    if (run->exit_code == 0 && !run->signal) return {};
    const std::string status =
        run->signal ? fmt::format("signal: {}", *run->signal) : fmt::format("exit code: {}", run->exit_code);
    // curl's message can hold arbitrary bytes, so it is made valid UTF-8 before it is trimmed and
    // shown.
    return std::unexpected(
        fmt::format("download failed ({}): {}", status, trim_white_space(utf8_lossy(run->error))));
}

// This must succeed before a download, because curl writes its output file into the folder.
std::expected<std::filesystem::path, std::string> update_work_folder(const UpdateSetup& setup) {
    if (!setup.work_folder) return std::unexpected(std::string("temp folder: no cache folder (XDG_CACHE_HOME or HOME)"));
    const std::expected<void, IoError> made = platform::create_private_folder(*setup.work_folder);
    if (!made) return std::unexpected(fmt::format("temp folder: {}", made.error().text));
    return *setup.work_folder;
}

// The cap is applied again on reading, independently of the limit given to curl. One invalid byte
// refuses the whole text; nothing is replaced.
std::expected<std::string, std::string> read_text_capped(const std::filesystem::path& path, std::uint64_t max_bytes) {
    const std::expected<std::vector<std::uint8_t>, IoError> bytes = platform::read_whole_file(path, max_bytes);
    if (!bytes) return std::unexpected(bytes.error().text);
    std::string text(bytes->begin(), bytes->end());
    if (!utf8_valid(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

UpdateSetup default_update_setup() {
    UpdateSetup setup;
    setup.site = built_in_update_site();
    setup.feed_override = switch_text("GW_UPDATE_API");
    // Without a cache folder the setup is still returned, and update_work_folder reports the lack
    // when a check is made.
    if (const std::optional<std::filesystem::path> cache = platform::user_cache_folder())
        setup.work_folder = *cache / "update";
    // BUILD_VERSION is a literal of this program; a form that does not parse
    // leaves 0.0.0, and then every release counts as newer, so it is checked
    // by the tests instead.
    setup.current = parse_version(BUILD_VERSION).value_or(ReleaseVersion{});
    return setup;
}

// There are three outcomes: an error message, a newer release, or success holding no release when
// the program is up to date.
std::expected<std::optional<Release>, std::string> check_for_update(const UpdateSetup& setup) {
    const std::string repo = fmt::format("{}/repos/{}", setup.site.api_base, setup.site.repository);
    // The override replaces this first address only; the fallback below still goes to the site's
    // own repository.
    const std::string feed = setup.feed_override.value_or(repo + "/releases?per_page=20");
    const std::expected<std::filesystem::path, std::string> folder = update_work_folder(setup);
    if (!folder) return std::unexpected(folder.error());
    const std::filesystem::path latest = *folder / "latest.json";

    std::optional<Release> release;
    // Any release found here settles the matter, even one that is not newer: the fallback runs
    // only when the feed gave none.
    if (run_curl(feed, latest, setup.limits.feed_s, MAX_FEED_BYTES))
        if (const std::expected<std::string, std::string> text = read_text_capped(latest, MAX_FEED_BYTES))
            release = parse_feed_text(*text);
    // Whatever kept the feed from naming a release, the repository's latest
    // release is asked for before giving up; the first error is not shown.
    if (!release) {
        if (std::expected<void, std::string> fetched =
                run_curl(repo + "/releases/latest", latest, setup.limits.feed_s, MAX_FEED_BYTES);
            !fetched)
            return std::unexpected(std::move(fetched.error()));
        // The second download went to the same file, so this reads the new answer and not the
        // feed.
        const std::expected<std::string, std::string> text = read_text_capped(latest, MAX_FEED_BYTES);
        if (!text) return std::unexpected(fmt::format("release info: {}", text.error()));
        // This address answers with one release and not a list, so the list parser is not needed.
        release = parse_release(*text);
        if (!release) return std::unexpected(std::string("the latest release has no Linux download"));
    }
    // The comparison is strict, so the running version itself and older ones are not offered.
    if (release->version > setup.current) return release;
    return std::optional<Release>{};
}

}  // namespace gw::app
