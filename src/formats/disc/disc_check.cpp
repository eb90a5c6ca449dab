/*
 * Decides whether a picked file is the expected game disc and words the reason when it is not.
 * identify_disc opens the image, compares the volume identifier, reads the boot name and video
 * mode out of SYSTEM.CNF, checks the sector count, and last reads two files in full. The first
 * failure returns as a DiscCheck, whose message() picks a sentence by kind. The small text
 * functions below feed both the comparisons and the wording.
 */
#include "formats/disc/disc_check.hpp"

#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/sha1.hpp"
#include "core/text.hpp"
#include "formats/disc/iso9660.hpp"
#include "platform/file.hpp"

namespace gw {
namespace {

// Leaves both sector counts zero, so Incomplete is built through DiscCheck::incomplete instead.
std::unexpected<DiscCheck> fail(DiscCheck::Kind kind, std::string text) {
    return std::unexpected(DiscCheck{kind, std::move(text), 0, 0});
}

// Checks that the file is on the image and readable and, when a digest is
// given, that its SHA-1 matches.
std::optional<DiscCheck> verify_file(const IsoImage& image, std::string_view path, std::string_view digest) {
    // The name shown to the user drops the leading slashes, so "/ACTION.ELF" is reported as
    // "ACTION.ELF"; the lookup still uses the full path.
    std::string_view name = path;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    const std::optional<IsoEntry> entry = image.find(path);
    if (!entry) return DiscCheck{DiscCheck::Kind::Missing, std::string(name), 0, 0};
    // Widened to 64 bits before multiplying: a 32-bit product would wrap from sector 2097152 on.
    auto bytes = image.read_range(std::uint64_t{entry->extent} * IsoImage::LOGICAL_SECTOR, entry->size);
    // A failed read, whatever its cause, is reported with the same kind as a digest mismatch.
    if (!bytes) return DiscCheck{DiscCheck::Kind::Modified, std::string(name), 0, 0};
    if (digest.empty()) return std::nullopt;
    if (to_hex(sha1(*bytes)) != ascii_lowercase(digest))
        return DiscCheck{DiscCheck::Kind::Modified, std::string(name), 0, 0};
    return std::nullopt;
}

}  // namespace

std::string DiscCheck::message() const {
    switch (kind) {
    case Kind::CantOpen:
        return fmt::format("The file can't be opened ({}).", text);
    case Kind::NotADisc:
        return "That file isn't a disc image. Choose the .iso of your X-9: Glasswing disc.";
    case Kind::WrongTitle:
        // A volume identifier that is blank after trimming would leave empty quotes in the
        // sentence.
        if (text.empty()) return "That disc image isn't X-9: Glasswing.";
        return fmt::format("That disc image is \"{}\", not X-9: Glasswing.", text);
    case Kind::DifferentRelease:
        return fmt::format("This is a different release ({}). The port needs the USA disc, SLUS-28641.",
                           serial_text(text));
    case Kind::WrongVideoMode:
        return fmt::format("This disc is {}. The port needs the NTSC-U (USA) disc, SLUS-28641.", text);
    case Kind::Incomplete: {
        // identify_disc reports this kind only when present < expected, so the divisor is at least
        // 1 there. 1000 of 4000 sectors gives 25%.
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
    // Reached only by a value outside the enum, as each Kind returns above.
    return {};
}

std::expected<DiscInfo, DiscCheck> identify_disc(const std::filesystem::path& path, const ExpectedDisc& expected) {
    // Tested before opening, so that a directory and a path that does not exist each get their own
    // reason.
    if (!platform::is_regular_file(path))
        return fail(DiscCheck::Kind::CantOpen, platform::path_exists(path) ? "not a file" : "file not found");

    auto image = IsoImage::open(path);
    if (!image) {
        const ReadError& e = image.error();
        // Only an I/O error means the file could not be read; the other errors mean its content is
        // not a disc image.
        if (e.kind == ReadError::Kind::Io) return fail(DiscCheck::Kind::CantOpen, e.io.text);
        return fail(DiscCheck::Kind::NotADisc, e.message());
    }

    const std::string volume(trim_white_space(image->volume_id()));
    if (!equal_ignoring_ascii_case(volume, expected.label)) return fail(DiscCheck::Kind::WrongTitle, volume);

    const std::optional<IsoEntry> cnf_entry = image->find("/SYSTEM.CNF");
    if (!cnf_entry) return fail(DiscCheck::Kind::Missing, "SYSTEM.CNF");
    auto cnf_bytes = image->read_range(std::uint64_t{cnf_entry->extent} * IsoImage::LOGICAL_SECTOR, cnf_entry->size);
    if (!cnf_bytes) return fail(DiscCheck::Kind::NotADisc, cnf_bytes.error().message());
    const std::string cnf = utf8_lossy(Bytes(*cnf_bytes));

    const std::optional<std::string> boot2 = cnf_value(cnf, "BOOT2");
    // A missing BOOT2 line becomes an empty name and fails the comparison below like a wrong one.
    // The name comes back in upper case, so expected.boot_file has to be upper case to match.
    const std::string boot_name = boot2 ? boot_file_name(*boot2) : std::string();
    if (boot_name != expected.boot_file) return fail(DiscCheck::Kind::DifferentRelease, boot_name);

    const std::string video_mode = cnf_value(cnf, "VMODE").value_or("");
    if (!equal_ignoring_ascii_case(video_mode, expected.video_mode))
        return fail(DiscCheck::Kind::WrongVideoMode, video_mode);

    std::string version = cnf_value(cnf, "VER").value_or("");

    // Must come before the files are read: on a truncated image a file past the end would fail to
    // read and be called modified instead of incomplete.
    if (image->sector_count() < image->volume_space_size())
        return std::unexpected(DiscCheck::incomplete(image->sector_count(), image->volume_space_size()));

    const std::string boot_path = "/" + std::string(expected.boot_file);
    if (auto bad = verify_file(*image, boot_path, expected.boot_digest)) return std::unexpected(std::move(*bad));
    if (auto bad = verify_file(*image, expected.second_file, expected.second_digest))
        return std::unexpected(std::move(*bad));

    return DiscInfo{volume, serial_text(boot_name), video_mode, std::move(version), image->sector_count()};
}

std::optional<std::string> cnf_value(std::string_view cnf, std::string_view key) {
    while (!cnf.empty()) {
        const std::size_t end = cnf.find('\n');
        const std::string_view line = cnf.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0, nothing would be removed, and a last
        // line with no newline would loop forever.
        cnf.remove_prefix(end == std::string_view::npos ? cnf.size() : end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Splits at the first '=', so "A = b=c" gives "b=c". A key with nothing after the '='
        // gives an empty string, which differs from none.
        if (equal_ignoring_ascii_case(trim_white_space(line.substr(0, eq)), key))
            return std::string(trim_white_space(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::string boot_file_name(std::string_view boot2) {
    // For "cdrom0:\slus_286.41;1" the last separator is the backslash, leaving "slus_286.41;1";
    // the cut at ';' then drops the version. A value with neither passes through whole.
    if (const std::size_t sep = boot2.find_last_of("\\/:"); sep != std::string_view::npos)
        boot2.remove_prefix(sep + 1);
    boot2 = boot2.substr(0, boot2.find(';'));
    return ascii_uppercase(trim_white_space(boot2));
}

std::string serial_text(std::string_view boot_file) {
    std::string out;
    out.reserve(boot_file.size());
    bool replaced = false;
    for (const char c : boot_file) {
        if (c == '.') continue;
        // Only the first underscore becomes a hyphen; later ones are kept, while every dot is
        // dropped.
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
