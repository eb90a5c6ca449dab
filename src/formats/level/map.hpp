// A map block chain: typed, sized blocks ending with an END block, either back
// to back or placed by an offset table. The chain is split, not interpreted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// Block kinds named by their readers: the one table of them.
namespace map_kind {
inline constexpr std::uint8_t ENTITY = 4;
inline constexpr std::uint8_t AI_PATHS = 5;
inline constexpr std::uint8_t TEXTURE_HEADERS = 16;
inline constexpr std::uint8_t PALETTE = 18;
inline constexpr std::uint8_t PIXELS = 22;
inline constexpr std::uint8_t RAW = 25;
inline constexpr std::uint8_t PLACEMENTS = 26;
inline constexpr std::uint8_t END = 29;
inline constexpr std::uint8_t PORTALS = 33;
inline constexpr std::uint8_t LIGHTS = 38;
inline constexpr std::uint8_t ENTITY_REFS = 39;
inline constexpr std::uint8_t MAP_SOUNDS = 40;
inline constexpr std::uint8_t ENTITY_PARAMS = 43;
inline constexpr std::uint8_t ID_LIST = 44;
inline constexpr std::uint8_t PS2_GFX = 45;
inline constexpr std::uint8_t COLLISION = 46;
inline constexpr std::uint8_t POINT_SETS = 48;
}  // namespace map_kind

struct MapBlock {
    std::uint32_t offset = 0;  // of the block word, in the chain's bytes
    std::uint32_t size = 0;    // including the 4-byte block word
    std::uint8_t kind = 0;
    bool operator==(const MapBlock&) const = default;
};

class MapBlocks {
public:
    // A chain holds at most this many blocks, the END block included.
    static constexpr std::size_t MAX_BLOCKS = 65536;

    std::vector<MapBlock> blocks;  // chain order, END block last
    std::uint32_t header = 0;      // 1: the blocks are placed by an offset table

    static FormatResult<MapBlocks> parse(Bytes chain);

    // The bytes after the block word. A block of another chain that does not fit
    // is a programming error (throws std::out_of_range).
    static Bytes payload(const MapBlock& block, Bytes chain);

    // The payload as little-endian words, leaving out 0x06000000 (an empty
    // sequence id) and ignoring trailing bytes.
    static std::vector<std::uint32_t> id_list(Bytes payload);
};

}  // namespace gw
