/*
 * Decides whether a disc image is the expected release and, if not, which message the user sees.
 * identify_disc runs a fixed chain of checks and stops at the first that fails: the file, the
 * image format, the volume label, the boot settings in SYSTEM.CNF, the image length and last the
 * contents of two files. The text helpers trim and compare what the disc says, so that padding and
 * ASCII letter case don't count as differences. A failure travels as a DiscCheck, whose text field
 * means something different for each kind, and message turns that pair into a sentence.
 */
#include "formats/disc_check.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/buf.hpp"
#include "formats/iso9660.hpp"
#include "formats/sha1.hpp"
#include "platform/file.hpp"

namespace gw {
namespace {

// The code point starting at s[i] and its length in bytes; an invalid
// sequence gives a non-space value, so it is never trimmed.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    // The caller must pass i < s.size(). The lead byte gives the length, and a continuation byte
    // in that place gives 0, which counts as invalid.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || len > s.size() - i) return {0xFFFD, 1};
    // The mask strips the length bits of the lead byte. For E3 80 80, len is 3 and the mask 0x0F
    // leaves 3; two rounds of shifting by 6 then give 0x3000, the ideographic space.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = cp << 6 | (c & 0x3F);
    }
    return {cp, len};
}

// Unicode White_Space, which includes the ASCII spaces, tabs and line ends.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Returns a view into the caller's text, so the result lives only as long as that text does.
std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        const auto [cp, len] = decode_at(s, 0);
        if (!is_white_space(cp)) break;
        s.remove_prefix(len);
    }
    while (!s.empty()) {
        // Step back to the start of the last code point (at most 3 continuation bytes).
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const auto [cp, len] = decode_at(s, start);
        // The sequence decoded must end exactly at the end of the text. For "a" followed by a
        // stray 0x80, the step back lands on "a" with length 1, which does not reach the end, so
        // trimming stops there.
        if (start + len != s.size() || !is_white_space(cp)) break;
        s.remove_suffix(len);
    }
    return s;
}

// Both case helpers change ASCII letters alone and ignore the locale, so bytes of multi-byte
// characters pass through unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Both sector counts stay 0 here, because message reads them for Incomplete alone.
std::unexpected<DiscCheck> fail(DiscCheck::Kind kind, std::string text) {
    return std::unexpected(DiscCheck{kind, std::move(text), 0, 0});
}

// Checks that the file is on the image and readable and, when a digest is
// given, that its SHA-1 matches.
std::optional<DiscCheck> verify_file(const IsoImage& image, std::string_view path, std::string_view digest) {
    // The leading slashes are dropped for the message only; the lookup below still uses the path
    // as given.
    std::string_view name = path;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    const std::optional<IsoEntry> entry = image.find(path);
    if (!entry) return DiscCheck{DiscCheck::Kind::Missing, std::string(name), 0, 0};
    // The extent is widened before the multiplication: sector 0x200000 times 2048 is 2^32, which
    // 32 bits would wrap to 0.
    auto bytes = image.read_range(std::uint64_t{entry->extent} * IsoImage::LOGICAL_SECTOR, entry->size);
    if (!bytes) return DiscCheck{DiscCheck::Kind::Modified, std::string(name), 0, 0};
    // Without a digest the check ends here, but only after the whole file has been read, so an
    // unreadable file is still reported.
    if (digest.empty()) return std::nullopt;
    std::string want(digest);
    std::transform(want.begin(), want.end(), want.begin(), ascii_lower);
    if (to_hex(sha1(*bytes)) != want) return DiscCheck{DiscCheck::Kind::Modified, std::string(name), 0, 0};
    return std::nullopt;
}

}  // namespace

// What text holds depends on the kind: the reason for CantOpen, the volume label for WrongTitle,
// the boot file name for DifferentRelease, the video mode for WrongVideoMode and a file path for
// Missing and Modified.
std::string DiscCheck::message() const {
    switch (kind) {
    case Kind::CantOpen:
        return fmt::format("The file can't be opened ({}).", text);
    case Kind::NotADisc:
        return "That file isn't a disc image. Choose the .iso of your X-9: Glasswing disc.";
    case Kind::WrongTitle:
        if (text.empty()) return "That disc image isn't X-9: Glasswing.";
        return fmt::format("That disc image is \"{}\", not X-9: Glasswing.", text);
    case Kind::DifferentRelease:
        return fmt::format("This is a different release ({}). The port needs the USA disc, SLUS-28641.",
                           serial_text(text));
    case Kind::WrongVideoMode:
        return fmt::format("This disc is {}. The port needs the NTSC-U (USA) disc, SLUS-28641.", text);
    case Kind::Incomplete: {
        const double percent = static_cast<double>(sectors_present) * 100.0 / static_cast<double>(sectors_expected);
        return fmt::format("The image is incomplete ({:.0f}% of the disc). Copy or rip it again.", percent);
    }
    case Kind::Missing:
        return fmt::format("The image is missing {}. It may be damaged; rip it again.", text);
    case Kind::Modified:
        return fmt::format(
            "{} on this image differs from the retail disc (patched or damaged). The port needs an unmodified "
            "SLUS-28641 image.",
            text);
    }
    // Reached only by a kind outside the enumeration, since each case above returns.
    return {};
}

// The order of the checks decides which message wins. Label, boot file and video mode come before
// the length, so a truncated image of another disc is reported as the wrong disc and not as
// incomplete. The digests come last because they need whole files to be read.
std::expected<DiscInfo, DiscCheck> identify_disc(const std::filesystem::path& path, const ExpectedDisc& expected) {
    if (!platform::is_regular_file(path))
        return fail(DiscCheck::Kind::CantOpen, platform::path_exists(path) ? "not a file" : "file not found");

    auto image = IsoImage::open(path);
    if (!image) {
        const ReadError& e = image.error();
        // An I/O error says nothing about the contents, so it is kept apart from a file that was
        // read but has the wrong format.
        if (e.kind == ReadError::Kind::Io) return fail(DiscCheck::Kind::CantOpen, e.io.text);
        return fail(DiscCheck::Kind::NotADisc, e.message());
    }

    // ISO 9660 pads the volume identifier with spaces, which would otherwise make the comparison
    // with the label fail.
    const std::string volume(trim(image->volume_id()));
    if (!equal_ignoring_ascii_case(volume, expected.label)) return fail(DiscCheck::Kind::WrongTitle, volume);

    const std::optional<IsoEntry> cnf_entry = image->find("/SYSTEM.CNF");
    if (!cnf_entry) return fail(DiscCheck::Kind::Missing, "SYSTEM.CNF");
    auto cnf_bytes = image->read_range(std::uint64_t{cnf_entry->extent} * IsoImage::LOGICAL_SECTOR, cnf_entry->size);
    if (!cnf_bytes) return fail(DiscCheck::Kind::NotADisc, cnf_bytes.error().message());
    const std::string cnf = utf8_lossy(Bytes(*cnf_bytes));

    const std::optional<std::string> boot2 = cnf_value(cnf, "BOOT2");
    const std::string boot_name = boot2 ? boot_file_name(*boot2) : std::string();
    // This comparison is exact. boot_file_name returns upper case, so expected.boot_file has to be
    // given in upper case too.
    if (boot_name != expected.boot_file) return fail(DiscCheck::Kind::DifferentRelease, boot_name);

    const std::string video_mode = cnf_value(cnf, "VMODE").value_or("");
    if (!equal_ignoring_ascii_case(video_mode, expected.video_mode))
        return fail(DiscCheck::Kind::WrongVideoMode, video_mode);

    // VER is passed on in the result but not checked; a missing key gives an empty version.
    std::string version = cnf_value(cnf, "VER").value_or("");

    // The volume states its own length in sectors. An image with fewer is refused before any
    // digest is computed, and one with extra sectors at the end is accepted.
    if (image->sector_count() < image->volume_space_size())
        return std::unexpected(DiscCheck::incomplete(image->sector_count(), image->volume_space_size()));

    const std::string boot_path = "/" + std::string(expected.boot_file);
    if (auto bad = verify_file(*image, boot_path, expected.boot_digest)) return std::unexpected(std::move(*bad));
    if (auto bad = verify_file(*image, expected.second_file, expected.second_digest))
        return std::unexpected(std::move(*bad));

    return DiscInfo{volume, serial_text(boot_name), video_mode, std::move(version), image->sector_count()};
}

// The first line with a matching key wins, and the key's ASCII case is ignored. A key with nothing
// after the "=" gives an empty string, while an absent key gives no value.
std::optional<std::string> cnf_value(std::string_view cnf, std::string_view key) {
    while (!cnf.empty()) {
        const std::size_t end = cnf.find('\n');
        const std::string_view line = cnf.substr(0, end);
        // The rest is advanced before the line is examined, so the continue below cannot loop on
        // the same line. A last line without a newline consumes everything that is left.
        cnf.remove_prefix(end == std::string_view::npos ? cnf.size() : end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Trimming also removes the carriage return that a CR LF file leaves at the end of each
        // line.
        if (equal_ignoring_ascii_case(trim(line.substr(0, eq)), key)) return std::string(trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

// For "cdrom0:\SLUS_286.41;1" the cut after the last separator leaves "SLUS_286.41;1", and the cut
// at ";" leaves "SLUS_286.41". A name without either is only trimmed and upper-cased.
std::string boot_file_name(std::string_view boot2) {
    if (const std::size_t sep = boot2.find_last_of("\\/:"); sep != std::string_view::npos)
        boot2.remove_prefix(sep + 1);
    boot2 = boot2.substr(0, boot2.find(';'));
    std::string name(trim(boot2));
    std::transform(name.begin(), name.end(), name.begin(), ascii_upper);
    return name;
}

// "SLUS_286.41" becomes "SLUS-28641": dots are dropped and the first underscore turns into a
// hyphen. Later underscores are kept.
std::string serial_text(std::string_view boot_file) {
    std::string out;
    out.reserve(boot_file.size());
    bool replaced = false;
    for (const char c : boot_file) {
        if (c == '.') continue;
        if (c == '_' && !replaced) {
            out += '-';
            replaced = true;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace gw
