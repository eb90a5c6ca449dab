// The graphics of a level entity in the console's display-list form: a table
// of boxes, each pointing at a DMA chain whose VIF codes unpack vertex data
// into vector-unit 1 memory and whose GIF packets set GS registers. The chains
// are replayed, not executed: at each kick the batch the micro program would
// draw is read from the memory model in one fixed input layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// GS register addresses of the A+D writes that set render state.
namespace gs_reg {
inline constexpr std::uint8_t ALPHA_1 = 0x42;
inline constexpr std::uint8_t TEST_1 = 0x47;
inline constexpr std::uint8_t ZBUF_1 = 0x4E;
}  // namespace gs_reg

struct GfxVertex {
    std::array<float, 2> uv{};
    std::array<float, 3> position{};
    std::array<std::uint8_t, 4> colour{};
    std::int32_t flag = 0;  // strip flag word: -1 (unskinned) or bit 15 (skinned) means "do not draw"
    float weight = 1.0f;
    std::uint16_t bone_a = 0, bone_b = 0;
    std::array<std::int8_t, 3> normal{};
};

struct GfxBatch {
    std::vector<GfxVertex> vertices;
    std::optional<std::uint32_t> last_ref;  // ADDR of the latest plain REF tag before the kick
    std::uint64_t alpha = 0, test = 0, zbuf = 0;  // ALPHA_1, TEST_1, ZBUF_1 at the kick
    std::uint16_t prim = 0, nloop = 0, regs_high = 0;
    std::uint8_t eop = 0, skinned = 0;
    // The strip's material words as the scene build reads them: texture mode
    // (1: textured), index into the part's textures, and the tag word (16:
    // the normals stay in the model's frame). The chain walk does not know
    // where the game keeps them, so it leaves all three 0 and every strip it
    // reads draws untextured until it learns to fill them.
    std::uint32_t texture_mode = 0;
    std::uint32_t texture_index = 0;
    std::uint16_t tag_word = 0;

    // The strip as a triangle list with the strip's alternating winding.
    std::vector<std::array<std::uint16_t, 3>> triangle_indices() const;
};

struct RegWrite {
    std::uint64_t value = 0;
    std::uint8_t reg = 0;    // GS register address
    std::size_t batch = 0;   // batches recorded before the write
};

struct GfxPacket {
    std::size_t box = 0;  // index into Ps2Gfx::boxes
    std::vector<GfxBatch> batches;
    std::vector<RegWrite> reg_writes;
    std::uint32_t plain_kicks = 0;  // kicks that drew no vertex batch
};

struct GfxBox {
    std::array<float, 6> bounds{};
    std::uint32_t tag_a = 0, tag_b = 0;
    std::uint32_t chain = 0;  // as stored: 0 means no chain; the walk clears the low 2 bits
    std::array<std::uint32_t, 5> aux{};
};

struct Ps2Gfx {
    // Bounds on a damaged block: boxes in the table, DMA tags of one chain,
    // and tags and VIF data bytes walked for the whole block (many boxes may
    // share one long chain, and skin REF tags may re-read the same data).
    static constexpr std::uint32_t MAX_BOXES = 65536;
    static constexpr std::uint32_t MAX_CHAIN_TAGS = 65536;
    static constexpr std::uint64_t MAX_BLOCK_TAGS = 1048576;
    static constexpr std::uint64_t MAX_BLOCK_VIF_BYTES = std::uint64_t{256} << 20;
    // Bounds on what a block records. A byte of VIF data can make a 40-byte
    // vertex (a one-byte UNPACK element marks a whole quadword written), so the
    // byte budget alone would let a 1 MiB block ask for gigabytes.
    static constexpr std::uint64_t MAX_BLOCK_VERTICES = 4194304;
    static constexpr std::uint64_t MAX_BLOCK_REG_WRITES = 1048576;

    std::vector<GfxBox> boxes;
    std::vector<GfxPacket> packets;  // one per box with a chain, in box order
    std::vector<std::uint8_t> skin_bytes;
    std::uint32_t skin_info = 0;  // the raw header word; 0: no skin info
    std::uint32_t extra = 0;

    // `block` is the whole map block, its block word included.
    static FormatResult<Ps2Gfx> parse(Bytes block);
};

}  // namespace gw
