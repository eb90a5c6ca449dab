// Identification of the disc image the user picked: is it a disc image, the
// right game, release and region, complete, with an unmodified boot file and
// executable. The checks run in a fixed order and the first failure is the
// one sentence the user is shown.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// What the disc must be; texts are borrowed from the caller.
struct ExpectedDisc {
    std::string_view label;          // volume identifier, compared ignoring ASCII case
    std::string_view boot_file;      // boot file name from SYSTEM.CNF, compared exactly
    std::string_view video_mode;     // VMODE value, compared ignoring ASCII case
    std::string_view boot_digest;    // SHA-1 of the boot file, 40 hex digits; empty: not compared
    std::string_view second_file;    // disc path of the second file to verify
    std::string_view second_digest;  // SHA-1 of second_file, 40 hex digits; empty: not compared
    std::string_view title;          // the release's name as the launcher shows it; not compared
};

// The SHA-1 of the retail disc's boot file and of its ACTION.ELF. Their
// values are not known yet, so they stay empty and only the presence and
// readability of both files is checked.
inline constexpr std::string_view RETAIL_BOOT_SHA1 = "";
inline constexpr std::string_view RETAIL_EXECUTABLE_SHA1 = "";

// The disc the launcher asks for.
inline constexpr ExpectedDisc RETAIL_DISC{
    .label = "GLASSWING",
    .boot_file = "SLUS_286.41",
    .video_mode = "NTSC",
    .boot_digest = RETAIL_BOOT_SHA1,
    .second_file = "/ACTION.ELF",
    .second_digest = RETAIL_EXECUTABLE_SHA1,
    .title = "X-9: Glasswing (USA, SLUS-28641)",
};

// A usable disc.
struct DiscInfo {
    std::string volume;      // volume identifier, trimmed
    std::string serial;      // e.g. "SLUS-28641"
    std::string video_mode;  // VMODE value found; empty when absent
    std::string version;     // VER value found; empty when absent
    std::uint32_t sector_count = 0;

    bool operator==(const DiscInfo&) const = default;
};

// Why a disc is not usable; message() is the text the launcher shows unchanged.
struct DiscCheck {
    enum class Kind { CantOpen, NotADisc, WrongTitle, DifferentRelease, WrongVideoMode, Incomplete, Missing, Modified };
    Kind kind = Kind::NotADisc;
    // CantOpen: the reason; NotADisc: the reader's error (not shown); WrongTitle:
    // the volume identifier; DifferentRelease: the boot file name; WrongVideoMode:
    // the VMODE value; Missing, Modified: the file name.
    std::string text;
    std::uint32_t sectors_present = 0;   // Incomplete only
    std::uint32_t sectors_expected = 0;  // Incomplete only

    static DiscCheck incomplete(std::uint32_t present, std::uint32_t expected) {
        return DiscCheck{Kind::Incomplete, {}, present, expected};
    }
    std::string message() const;
    bool operator==(const DiscCheck&) const = default;
};

// Opens the image (and closes it again) and runs the checks in order.
std::expected<DiscInfo, DiscCheck> identify_disc(const std::filesystem::path& path, const ExpectedDisc& expected);

// The value of the first "key = value" line whose key matches ignoring ASCII case, trimmed.
std::optional<std::string> cnf_value(std::string_view cnf, std::string_view key);
// The file name in a BOOT2 value: "cdrom0:\slus_286.41;1" gives "SLUS_286.41".
std::string boot_file_name(std::string_view boot2);
// The product serial of a boot file name: "SLUS_286.41" gives "SLUS-28641".
std::string serial_text(std::string_view boot_file);

}  // namespace gw
