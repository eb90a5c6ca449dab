#include "formats/level/map.hpp"

#include <stdexcept>

#include <fmt/core.h>

namespace gw {

FormatResult<MapBlocks> MapBlocks::parse(Bytes chain) {
    const std::uint64_t len = chain.size();
    MapBlocks out;
    GW_TRY(out.header, read_u32_le(chain, 0));
    std::uint64_t a = 4;
    for (std::uint64_t i = 0;;) {
        if (out.header == 1) {
            GW_TRY(const auto entry, read_u32_le(chain, 4 * (i + 1)));
            a = std::uint64_t{entry} + 4;  // 64 bits: a table value near 2^32 must not wrap
        }
        GW_TRY(const auto word, read_u32_le(chain, a));
        const auto kind = static_cast<std::uint8_t>(word >> 24);
        const std::uint32_t size = word & 0xFFFFFF;
        if (size < 4)
            return std::unexpected(
                FormatError::invalid(fmt::format("map: block {:#x} at {:#x} has size {}", kind, a, size)));
        if (!detail::fits(a, size, len))
            return std::unexpected(FormatError::out_of_bounds("map block", a, size, len));
        // a < len, and a chain is an archive entry with a 32-bit size.
        out.blocks.push_back(MapBlock{static_cast<std::uint32_t>(a), size, kind});
        if (kind == map_kind::END) return out;
        a += size;
        // Ends a chain without END and a table that points back at earlier blocks.
        if (++i == MAX_BLOCKS) return std::unexpected(FormatError::invalid("map: no END block within 65,536 blocks"));
    }
}

Bytes MapBlocks::payload(const MapBlock& block, Bytes chain) {
    if (block.size < 4 || !detail::fits(block.offset, block.size, chain.size()))
        throw std::out_of_range("MapBlocks::payload: block outside its chain");
    return chain.subspan(std::size_t{block.offset} + 4, block.size - 4);
}

std::vector<std::uint32_t> MapBlocks::id_list(Bytes payload) {
    std::vector<std::uint32_t> ids;
    ids.reserve(payload.size() / 4);
    for (std::size_t at = 0; payload.size() - at >= 4; at += 4) {
        const std::uint32_t id = le32(payload.data() + at);
        if (id != 0x06000000) ids.push_back(id);
    }
    return ids;
}

}  // namespace gw
