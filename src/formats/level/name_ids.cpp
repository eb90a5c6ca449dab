#include "formats/level/name_ids.hpp"

#include <algorithm>

namespace gw {

std::optional<std::uint32_t> hex_id_from_name(std::string_view name) {
    if (const auto cut = name.find_last_of("\\/"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    if (name.starts_with('+')) name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    std::uint64_t id = 0;
    for (const char c : name) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        id = id * 16 + digit;
        // Checked per digit, so a long run of digits cannot wrap the 64-bit sum.
        if (id > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(id);
}

std::vector<std::uint32_t> collect_scene_ids(const std::array<std::uint32_t, 80>& records) {
    // The sequence pairs of the values 1 to 6, the default pair (taken for the
    // values 0 and 999, so it appears twice), then three ids every scene needs.
    static constexpr std::uint32_t FIXED[] = {
        0x060009DD, 0x060009DA, 0x060009B1, 0x060009AE, 0x060001DC, 0x060001DD, 0x060001D0, 0x060001D1, 0x060001E8,
        0x060001E9, 0x060009B9, 0x060009B6, 0x060001F3, 0x060001F4, 0x060001F3, 0x060001F4, 0x06000151, 0x060008E0,
        0x060001D4,
    };
    std::vector<std::uint32_t> ids;
    ids.reserve(records.size() + std::size(FIXED));
    auto add = [&](std::uint32_t id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    for (const std::uint32_t id : records)
        if (id != 0) add(id);
    for (const std::uint32_t id : FIXED) add(id);
    return ids;
}

}  // namespace gw
