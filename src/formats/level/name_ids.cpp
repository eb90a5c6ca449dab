#include "formats/level/name_ids.hpp"

#include <algorithm>

#include "core/number_text.hpp"

namespace gw {

std::optional<std::uint32_t> hex_id_from_name(std::string_view name) {
    if (const auto cut = name.find_last_of("\\/"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    const NumberResult<std::uint64_t> id = parse_u64_radix(name, 16);
    if (!id || *id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(*id);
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
