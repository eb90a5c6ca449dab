// Character skins, with the loaded skeletons' bone counts in front of the entry.
//
// Input framing: byte 0 is the number n of loaded skeletons; then n pairs of
// bytes (skeleton id, bone count); the rest is the skin entry.
#include <cstddef>
#include <cstdint>
#include <map>

#include "formats/model/skin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t n = data[0];
    if (size < 1 + 2 * n) return 0;
    std::map<std::uint8_t, std::uint8_t> bone_counts;
    for (std::size_t i = 0; i < n; ++i) bone_counts[data[1 + 2 * i]] = data[2 + 2 * i];
    const std::size_t at = 1 + 2 * n;
    auto skin = gw::CharacterSkin::parse(gw::Bytes(data + at, size - at), bone_counts);
    if (!skin) return 0;
    const auto found = bone_counts.find(skin->skeleton);
    if (found == bone_counts.end() || skin->bone_map.size() != found->second) __builtin_trap();
    if (!skin->bone_poses.empty() && skin->bone_poses.size() != found->second) __builtin_trap();
    if (skin->part_refs.empty() && !skin->bone_poses.empty()) __builtin_trap();
    return 0;
}
