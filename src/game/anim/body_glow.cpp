/*
 * Looks a glow slot up in two steps, first its body part and then the character's node map; slot 0
 * skips both, so it works even with an empty map.
 */
#include "game/anim/body_glow.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

namespace gw::anim {

std::uint32_t body_glow_node(std::uint64_t slot, std::span<const std::uint8_t> node_map) {
    if (slot >= GLOW_BODY_PARTS.size()) {
        fmt::print(stderr, "body glow: index {} outside the glow limbs ({} entries)\n", slot, GLOW_BODY_PARTS.size());
        // abort need not flush open streams, so the message is pushed out first.
        std::fflush(stderr);
        std::abort();
    }
    if (slot == 0) return GLOW_ROOT_NODE;
    const std::uint8_t part = GLOW_BODY_PARTS[slot];
    if (part >= node_map.size()) return NO_NODE;
    return node_map[part] & 0x7Fu;
}

}  // namespace gw::anim
