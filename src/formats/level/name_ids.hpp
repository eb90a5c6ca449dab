// Ids written in the names of archive entries, and the list of sequence ids
// that a scene prepares before it plays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gw {

// The id that an entry's name spells in hexadecimal. Only the last path
// component counts (the text after the last '\' or '/'). It must be an
// optional '+' followed by one or more hexadecimal digits of either case and
// nothing else, with a value that fits 32 bits (leading zeros do not count
// against the width); any other name has no id. The level loader and the
// cut-scene script collection both name scripts through this one function, so
// a script is always looked up under the id it was filed under.
std::optional<std::uint32_t> hex_id_from_name(std::string_view name);

// The sequence ids of a scene: the non-zero ids of the 16 five-id records in
// order, then the fixed ids every scene needs, each id once, in first-seen order.
std::vector<std::uint32_t> collect_scene_ids(const std::array<std::uint32_t, 80>& records);

}  // namespace gw
