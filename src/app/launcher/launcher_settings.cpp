/*
 * Turns the launcher's settings into text and back, and moves that text to and from disk. Reading
 * runs from load_launcher_settings to parse_launcher_settings, which hands a disc value to
 * iso_value and its two string readers; writing runs through launcher_settings_text, whose escapes
 * basic_string undoes. The string readers report plain messages, and the parser adds the line
 * number. remember_disc joins both directions: it loads, changes one field and saves. Nothing is
 * kept in memory between calls, so each load reads the file afresh.
 */
#include "app/launcher/launcher_settings.hpp"

#include <fmt/core.h>

#include <span>
#include <system_error>
#include <vector>

#include "core/text.hpp"
#include "platform/folder.hpp"

namespace gw::app {
namespace {

// Shifts in four bits per digit, so 00e9 gives 0xE9. One character that is not a hex digit rejects
// the whole run. The result has room for eight digits, the most that basic_string passes.
std::optional<std::uint32_t> hex_value(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | d;
    }
    return value;
}

struct ParsedString {
    std::string text;
    std::size_t end = 0;  // just after the closing quote
};

// `value` begins with a single quote: everything up to the next one, as it is.
std::expected<ParsedString, std::string> literal_string(std::string_view value) {
    // The search starts at 1 to step over the opening quote. For 'ab' the close is at 3, the text
    // is the two characters from 1, and end is 4. A backslash has no meaning here, so this form
    // cannot hold a single quote.
    const std::size_t close = value.find('\'', 1);
    if (close == std::string_view::npos) return std::unexpected(std::string("unterminated '...' string"));
    return ParsedString{std::string(value.substr(1, close - 1)), close + 1};
}

// `value` begins with a double quote: the text up to the closing one, escapes decoded.
std::expected<ParsedString, std::string> basic_string(std::string_view value) {
    ParsedString out;
    std::size_t at = 1;
    while (at < value.size()) {
        const char c = value[at];
        if (c == '"') {
            out.end = at + 1;
            return out;
        }
        if (c != '\\') {
            out.text += c;
            ++at;
            continue;
        }
        if (at + 1 >= value.size()) return std::unexpected(std::string("dangling escape"));
        const char e = value[at + 1];
        // Steps past the backslash and the letter. The check above ensures that at is now at most
        // the size, which keeps the subtraction in the hex case from wrapping.
        at += 2;
        switch (e) {
        case '"': out.text += '"'; continue;
        case '\\': out.text += '\\'; continue;
        case 'b': out.text += '\b'; continue;
        case 'f': out.text += '\f'; continue;
        case 'n': out.text += '\n'; continue;
        case 'r': out.text += '\r'; continue;
        case 't': out.text += '\t'; continue;
        case 'u':
        case 'U': {
            const std::size_t digits = e == 'u' ? 4 : 8;
            const std::optional<std::uint32_t> code =
                value.size() - at >= digits ? hex_value(value.substr(at, digits)) : std::nullopt;
            if (!code) return std::unexpected(fmt::format("bad \\{} escape", e));
            // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they are refused
            // before anything is appended.
            if ((*code >= 0xD800 && *code <= 0xDFFF) || *code > 0x10FFFF)
                return std::unexpected(std::string("escape is not a character"));
            utf8_append(out.text, static_cast<char32_t>(*code));
            at += digits;
            continue;
        }
        default: {
            // The whole character after the backslash, which may be several bytes.
            const std::size_t length = utf8_decode(value, at - 1).length;
            return std::unexpected(fmt::format("unknown escape \\{}", value.substr(at - 1, length)));
        }
        }
    }
    return std::unexpected(std::string("unterminated \"...\" string"));
}

// The result has two layers: the error means a malformed value, while a success holding nothing
// means a well-formed but empty string, read as no disc.
std::expected<std::optional<std::string>, std::string> iso_value(std::string_view raw) {
    const std::string_view value = trim_white_space(raw);
    if (value.empty() || (value.front() != '\'' && value.front() != '"'))
        return std::unexpected(std::string("expected a quoted string"));
    std::expected<ParsedString, std::string> parsed = value.front() == '\'' ? literal_string(value) : basic_string(value);
    if (!parsed) return std::unexpected(parsed.error());
    // Only blanks or a comment may follow the closing quote: 'a' # b passes, while 'a' b fails
    // with b in the message.
    const std::string_view rest = trim_white_space(value.substr(parsed->end));
    if (!rest.empty() && !rest.starts_with('#')) return std::unexpected(fmt::format("text after the string: {}", rest));
    if (parsed->text.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(parsed->text));
}

// Escapes the text so that basic_string reads the same text back. A line feed must not stay raw,
// because the parser splits the file at line feeds before it looks at quotes.
void append_basic_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    out += '"';
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::string line_error(std::size_t number, std::string_view message) {
    return fmt::format("line {}: {}", number, message);
}

std::expected<LauncherSettings, std::string> parse_launcher_settings(std::string_view text) {
    LauncherSettings out;
    std::size_t number = 0;
    // A line feed at the very end starts no further line.
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = trim_white_space(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.starts_with('#') || line.starts_with('[')) continue;
        // Only the first equals sign separates, so a path that contains one, as in iso =
        // "/a=b.iso", stays whole.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::unexpected(line_error(number, "expected `key = value`"));
        const std::string_view key = trim_white_space(line.substr(0, eq));
        const std::string_view value = line.substr(eq + 1);
        if (key == "dev") {
            // Any value other than true, even True or a quoted "true", turns the mode off without
            // an error.
            out.dev = trim_white_space(value.substr(0, value.find('#'))) == "true";
        } else if (key == "iso") {
            std::expected<std::optional<std::string>, std::string> iso = iso_value(value);
            if (!iso) return std::unexpected(line_error(number, iso.error()));
            // An empty string here also removes a disc set by an earlier line.
            out.iso = std::move(*iso);
        }
    }
    return out;
}

std::string launcher_settings_text(const LauncherSettings& settings) {
    std::string out(LAUNCHER_SETTINGS_COMMENT);
    if (settings.iso && !settings.iso->empty()) {
        out += "iso = ";
        append_basic_string(out, *settings.iso);
        out += '\n';
    }
    // Off is written by leaving the line out, since the parser starts with dev off.
    if (settings.dev) out += "dev = true\n";
    return out;
}

LauncherSettings load_launcher_settings(const std::filesystem::path& path) {
    if (!path.has_filename()) return {};
    const std::expected<std::vector<std::uint8_t>, IoError> bytes =
        platform::DiskFolder(folder_of(path)).read(path.filename().string());
    if (!bytes) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!utf8_valid(text)) return {};
    // A parse error also discards the values read before it: a bad iso line loses a dev line above
    // it.
    return parse_launcher_settings(text).value_or(LauncherSettings{});
}

std::expected<void, std::string> save_launcher_settings(const LauncherSettings& settings,
                                                        const std::filesystem::path& path) {
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return std::unexpected(fmt::format("{}: {}", path.parent_path().string(), ec.message()));
    }
    const std::string text = launcher_settings_text(settings);
    // This is a view into text, which must stay alive until replace returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::expected<void, IoError> written = platform::DiskFolder(folder_of(path)).replace(path.filename().string(), bytes);
    if (!written) return std::unexpected(fmt::format("{}: {}", path.string(), written.error().text));
    return {};
}

std::expected<void, std::string> remember_disc(const std::filesystem::path& disc,
                                               const std::optional<std::filesystem::path>& settings_path) {
    if (!settings_path) return {};
    std::error_code ec;
    std::filesystem::path kept = std::filesystem::absolute(disc, ec);
    // canonical resolves symbolic links and fails when the file does not exist. ec then brings
    // back the path as given, so a failure in either step is not reported.
    if (!ec) kept = std::filesystem::canonical(kept, ec);
    if (ec) kept = disc;
    // The file holds UTF-8 text: a path that is not would make the whole file
    // read as the defaults, losing developer mode with it.
    const std::string text = kept.string();
    if (!utf8_valid(text)) return std::unexpected(fmt::format("{}: the path is not UTF-8 text", text));
    // Loading comes first because the save rewrites the whole file; starting from fresh settings
    // would turn dev off.
    LauncherSettings settings = load_launcher_settings(*settings_path);
    settings.iso = text;
    return save_launcher_settings(settings, *settings_path);
}

}  // namespace gw::app
