// AI paths: named node sets joined by links, along which guards move.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/buf.hpp"

namespace gw {

struct AiPathNode {
    std::vector<std::uint32_t> values;  // ten (64-byte nodes) or two (32-byte nodes)
    std::array<float, 3> position{};
};

struct AiPath {
    std::string name;
    std::vector<std::uint8_t> extra;
    std::vector<AiPathNode> nodes;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> links;  // node indices within this path
    std::array<std::uint32_t, 8> words{};
    std::uint32_t flags = 0;  // bit 0: short nodes and long links

    // Reads every path of a kind-5 block payload.
    static FormatResult<std::vector<AiPath>> parse_block(Bytes payload);
    // For each node, the indices of the links that touch it, in link order.
    static std::vector<std::vector<std::uint16_t>> node_links(const AiPath& path);
};

}  // namespace gw
