// PS2_GFX blocks: the box table, every DMA chain replayed through the VIF and
// VU1 memory models, and each batch's strip turned into triangles.
#include <cstddef>
#include <cstdint>

#include "formats/model/ps2gfx.hpp"

// Parses the whole input as one block and traps when a packet, batch or triangle refers outside
// what was parsed, or a count passes its limit. Input that does not parse ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto gfx = gw::Ps2Gfx::parse(gw::Bytes(data, size));
    if (!gfx) return 0;
    if (gfx->boxes.size() > gw::Ps2Gfx::MAX_BOXES || gfx->packets.size() > gfx->boxes.size() ||
        gfx->skin_bytes.size() > 256)
        __builtin_trap();
    // Summed over all packets, because the limits checked at the end hold for the block, not for
    // one packet.
    std::uint64_t vertices = 0, reg_writes = 0;
    for (const gw::GfxPacket& packet : gfx->packets) {
        reg_writes += packet.reg_writes.size();
        for (const gw::GfxBatch& batch : packet.batches) vertices += batch.vertices.size();
        // The range test comes first, so the box is only indexed when it exists.
        if (packet.box >= gfx->boxes.size() || gfx->boxes[packet.box].chain == 0) __builtin_trap();
        for (const gw::GfxBatch& batch : packet.batches) {
            if (batch.vertices.size() != batch.nloop) __builtin_trap();
            for (const auto& tri : batch.triangle_indices())
                for (std::uint16_t i : tri)
                    if (i >= batch.vertices.size()) __builtin_trap();
        }
        // The batch index may equal the batch count: with two batches, 2 passes and 3 traps.
        for (const gw::RegWrite& w : packet.reg_writes)
            if (w.batch > packet.batches.size()) __builtin_trap();
    }
    if (vertices > gw::Ps2Gfx::MAX_BLOCK_VERTICES || reg_writes > gw::Ps2Gfx::MAX_BLOCK_REG_WRITES) __builtin_trap();
    return 0;
}
