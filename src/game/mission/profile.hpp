// A player's profile: name, settings, cheats, bonus unlocks and mission
// progress, kept as one "{name}.profile" file of tagged bit-packed blocks
// closed by a CRC-32. The files live in a folder the application chooses and
// reaches through `Folder`; the game never sees a path.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder.hpp"
#include "game/mission/progress.hpp"

namespace gw::script {

struct Profile {
    static constexpr std::size_t FILE_SIZE = 1026;
    static constexpr std::size_t NEW_NAME_MAX = 31;     // bytes of a name `unique_name` accepts
    static constexpr std::size_t LISTED_NAME_MAX = 32;  // bytes of a stem `list` shows

    std::string name;
    Progress progress;
    std::uint32_t mp_value = 0;
    std::uint8_t mp_flag = 1;
    std::uint32_t gs_a = 70;  // gs_a to gs_c keep 7 bits in the file
    std::uint32_t gs_b = 100;
    std::uint32_t gs_c = 6;
    std::uint32_t gs_d = 0;
    std::uint32_t gs_e = 2;
    std::uint32_t gs_f = 0;
    std::uint32_t gs_g = 0;
    std::uint16_t gs_h = 4;
    std::uint8_t gs_flag1 = 0;
    std::uint8_t gs_flag2 = 0;
    std::uint16_t pl_a = 7;  // pl_a and pl_b keep 4 bits in the file, pl_c 2
    std::uint16_t pl_b = 0;
    std::uint8_t pl_c = 1;
    std::uint8_t pl_flag0 = 0;
    std::uint8_t pl_flag1 = 1;
    std::uint8_t pl_flag2 = 0;
    std::uint8_t pl_flag3 = 0;
    std::uint8_t pl_flag4 = 1;
    std::uint8_t pl_flag5 = 1;
    std::uint8_t pl_flag6 = 1;
    std::uint8_t pl_flag7 = 1;
    std::uint8_t pl_flag8 = 0;
    std::uint8_t cheat1 = 0;
    std::uint8_t cheat2 = 0;
    std::uint8_t cheat3 = 0;

    bool operator==(const Profile&) const = default;

    static Profile make(std::string name);
    // The file's name in the folder: "{name}.profile".
    static std::string file_name(std::string_view name);

    // Always FILE_SIZE bytes.
    std::vector<std::uint8_t> serialize() const;
    // Fills this profile from the file bytes; errors "short", "crc mismatch",
    // "missing block". Fields decoded before an error stay.
    std::expected<void, std::string> parse(std::span<const std::uint8_t> bytes);

    // Atomic: a failed save leaves the old file whole.
    static std::expected<void, IoError> save(Folder& folder, const Profile& profile);
    // `file` is an entry of the folder; its stem is the profile's name.
    static std::expected<Profile, std::string> load(const Folder& folder, std::string_view file);
    // The profile names in the folder, sorted by unsigned bytes; a folder that
    // does not exist yet has none.
    static std::expected<std::vector<std::string>, IoError> list(const Folder& folder);
    static std::expected<void, IoError> remove(Folder& folder, std::string_view name);

    enum class NameError : std::uint32_t { Empty = 0, TooLong = 1, Clash = 2, Unsafe = 3 };
    // The name to use for a new or renamed profile: trimmed and lower-cased.
    static std::expected<std::string, NameError> unique_name(std::string_view proposed,
                                                             std::span<const std::string> names);
    // False for names a folder on some system could not hold as they are:
    // empty, separators, wildcards, control characters, a leading dot, a
    // trailing dot or space, or a device name.
    static bool safe_name(std::string_view name);
};

}  // namespace gw::script
