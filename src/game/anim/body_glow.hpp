// Where a glow attachment sits on a character's body: its small slot number
// (0 to 14, from the attachment's code) turned into a node of the character's
// skeleton through the character's per-part node map.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gw::anim {

// The body part of each glow slot (the numbering of the hit parts); slot 0
// has none and always sits on node 4.
inline constexpr std::array<std::uint8_t, 15> GLOW_BODY_PARTS{0,  19, 20, 21, 31, 32, 35, 49,
                                                              50, 51, 52, 53, 54, 55, 56};
inline constexpr std::uint32_t GLOW_ROOT_NODE = 4;
inline constexpr std::uint32_t NO_NODE = 127;

// The node of glow slot `slot`: the low 7 bits of the node map's entry for
// the slot's body part, NO_NODE when the map is too short to hold it. A slot
// above 14 comes from no valid attachment code: the process stops.
std::uint32_t body_glow_node(std::uint64_t slot, std::span<const std::uint8_t> node_map);

}  // namespace gw::anim
