// Map block chains: split into blocks, each payload and id list taken.
#include <cstddef>
#include <cstdint>

#include "formats/level/map.hpp"

// Parses the input as one chain, then checks the shape of the block list before comparing each
// block's payload and id list with the raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes chain(data, size);
    auto parsed = gw::MapBlocks::parse(chain);
    if (!parsed) return 0;
    const auto& blocks = parsed->blocks;
    if (blocks.empty() || blocks.size() > gw::MapBlocks::MAX_BLOCKS || blocks.back().kind != gw::map_kind::END)
        __builtin_trap();
    for (const gw::MapBlock& block : blocks) {
        const gw::Bytes payload = gw::MapBlocks::payload(block, chain);  // throws when outside
        // The size includes four bytes ahead of the payload, so a block of 20 must give 16 bytes
        // and at most four ids.
        if (payload.data() != data + block.offset + 4 || payload.size() != block.size - 4) __builtin_trap();
        if (gw::MapBlocks::id_list(payload).size() > payload.size() / 4) __builtin_trap();
    }
    return 0;
}
