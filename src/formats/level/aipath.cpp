/*
 * Decodes a block of AI paths from little-endian bytes into AiPath records, and works out for a
 * decoded path which links touch which node. parse_block walks the payload with one running
 * offset: where a path's nodes, its link count and the next path begin follows from the sizes read
 * before them, so paths can only be read in order. A failed read or a wrong version ends the parse
 * with an error and no partial list. node_links needs only the finished record.
 */
#include "formats/level/aipath.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "core/text.hpp"

namespace gw {

namespace {

constexpr std::uint32_t VERSION = 8;
constexpr std::uint64_t NAME_SIZE = 128;
// Name, flags, eight words, node count, extra length, link count.
constexpr std::uint64_t MIN_PATH_SIZE = 176;

}  // namespace

FormatResult<std::vector<AiPath>> AiPath::parse_block(Bytes payload) {
    const std::uint64_t len = payload.size();
    GW_TRY(const auto version, read_u32_le(payload, 0));
    if (version != VERSION) return std::unexpected(FormatError::invalid(fmt::format("AI path version {}", version)));
    GW_TRY(const auto count, read_u32_le(payload, 4));
    std::vector<AiPath> paths;
    // The two reads above prove that len is at least 8, so the subtraction cannot wrap. The stored
    // count is capped by what the payload has room for: 360 bytes allow (360 - 8) / 176 = 2 paths,
    // whatever count claims.
    paths.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, (len - 8) / MIN_PATH_SIZE)));
    std::uint64_t p = 8;
    for (std::uint64_t n = 0; n < count; ++n) {
        GW_TRY(const Bytes name, sub_slice(payload, p, NAME_SIZE, "AI path name"));
        AiPath path;
        // A name that fills all 128 bytes has no zero; find then returns the end and the whole
        // field is taken.
        const auto zero = std::find(name.begin(), name.end(), std::uint8_t{0});
        path.name = utf8_lossy(Bytes(name.data(), static_cast<std::size_t>(zero - name.begin())));
        GW_TRY(path.flags, read_u32_le(payload, p + 128));
        for (std::size_t w = 0; w < 8; ++w) {
            GW_TRY(path.words[w], read_u32_le(payload, p + 132 + 4 * w));
        }
        GW_TRY(const auto k, read_u32_le(payload, p + 164));
        GW_TRY(const auto x, read_u32_le(payload, p + 168));
        GW_TRY(const Bytes extra, sub_slice(payload, p + 172, x, "AI path extra"));
        path.extra.assign(extra.begin(), extra.end());

        const bool short_layout = (path.flags & 1) != 0;
        const std::uint64_t node_size = short_layout ? 32 : 64;
        const std::uint64_t link_size = short_layout ? 20 : 16;
        const std::uint64_t nodes_at = p + 172 + x;
        // The whole node region is tested before any node is reserved or read.
        GW_TRY(const Bytes node_bytes, sub_slice(payload, nodes_at, node_size * k, "AI path nodes"));
        path.nodes.reserve(k);
        for (std::uint64_t i = 0; i < k; ++i) {
            const std::uint64_t at = i * node_size;
            AiPathNode node;
            // The values lie on both sides of the position, which takes bytes 16 to 27. One
            // further value ends at byte 32 and nine end at 28 + 36 = 64, matching the two node
            // sizes.
            const std::size_t further = short_layout ? 1 : 9;
            node.values.reserve(1 + further);
            GW_TRY(const auto first, read_u32_le(node_bytes, at + 4));
            node.values.push_back(first);
            for (std::size_t v = 0; v < further; ++v) {
                GW_TRY(const auto value, read_u32_le(node_bytes, at + 28 + 4 * v));
                node.values.push_back(value);
            }
            for (std::size_t c = 0; c < 3; ++c) {
                GW_TRY(node.position[c], read_f32_le(node_bytes, at + 16 + 4 * c));
            }
            path.nodes.push_back(std::move(node));
        }
        // With short nodes, x = 0, k = 2 and m = 1, the link count is at p + 172 + 64 = p + 236
        // and the next path starts at p + 236 + 4 + 20 = p + 260.
        const std::uint64_t links_count_at = nodes_at + node_size * k;
        GW_TRY(const auto m, read_u32_le(payload, links_count_at));
        GW_TRY(const Bytes link_bytes, sub_slice(payload, links_count_at + 4, link_size * m, "AI path links"));
        path.links.reserve(m);
        for (std::uint64_t i = 0; i < m; ++i) {
            GW_TRY(const auto a, read_u16_le(link_bytes, i * link_size + 8));
            GW_TRY(const auto b, read_u16_le(link_bytes, i * link_size + 10));
            path.links.emplace_back(a, b);
        }
        paths.push_back(std::move(path));
        p = links_count_at + 4 + link_size * m;
    }
    // The paths must use the payload exactly; bytes left after the last one mean the sizes were
    // misread.
    if (p != len)
        return std::unexpected(FormatError::invalid(fmt::format("AI path block: {} of {} bytes used", p, len)));
    return paths;
}

std::vector<std::vector<std::uint16_t>> AiPath::node_links(const AiPath& path) {
    std::vector<std::vector<std::uint16_t>> lists(path.nodes.size());
    for (std::size_t i = 0; i < path.links.size(); ++i) {
        const auto [a, b] = path.links[i];
        const auto index = static_cast<std::uint16_t>(i);
        // parse_block does not compare link ends with the node count, so an end past the last node
        // is skipped here.
        if (a < lists.size()) lists[a].push_back(index);
        // A link from a node to itself is listed once: with two nodes, links (0,1) and (1,1) give
        // {0} and {0, 1}.
        if (b != a && b < lists.size()) lists[b].push_back(index);
    }
    return lists;
}

}  // namespace gw
