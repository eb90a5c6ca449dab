// Ids spelled by entry names, and the scene id list.
//
// Input: the bytes of a name; the same bytes, as up to 80 words, are the
// scene's records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/level/name_ids.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (const auto id = gw::hex_id_from_name(name)) {
        // Only hexadecimal digits (after an optional '+') of the last path component spell an id.
        const std::size_t cut = name.find_last_of("\\/");
        std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
        if (!last.empty() && last.front() == '+') last.remove_prefix(1);
        if (last.empty()) __builtin_trap();
        for (char c : last)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) __builtin_trap();
    }
    std::array<std::uint32_t, 80> records{};
    std::memcpy(records.data(), data, std::min(size, sizeof records));
    const auto ids = gw::collect_scene_ids(records);
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] == ids[j]) __builtin_trap();
    return 0;
}
