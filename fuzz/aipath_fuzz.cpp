// AI path blocks and the per-node link lists built from them.
#include <cstddef>
#include <cstdint>

#include "formats/level/aipath.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto paths = gw::AiPath::parse_block(gw::Bytes(data, size));
    if (!paths) return 0;
    for (const gw::AiPath& path : *paths) {
        const std::size_t values = (path.flags & 1) != 0 ? 2 : 10;
        for (const gw::AiPathNode& node : path.nodes)
            if (node.values.size() != values) __builtin_trap();
        const auto lists = gw::AiPath::node_links(path);
        if (lists.size() != path.nodes.size()) __builtin_trap();
        for (std::size_t n = 0; n < lists.size(); ++n)
            for (std::uint16_t link : lists[n]) {
                if (link >= path.links.size()) __builtin_trap();
                if (path.links[link].first != n && path.links[link].second != n) __builtin_trap();
            }
    }
    return 0;
}
