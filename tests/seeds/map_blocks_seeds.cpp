#include "seeds/seeds.hpp"
#include "support/level/archive_builder.hpp"

GW_SEEDS(map_blocks) {
    using gw::test::MapChainBuilder;
    // An id list: two sequence ids around an empty one, and two trailing bytes.
    const std::vector<std::uint8_t> ids{1, 0, 0, 6, 0, 0, 0, 6, 2, 0, 0, 6, 9, 9};
    return {
        {"end-only", MapChainBuilder{}.end().build().bytes},
        {"sequential", MapChainBuilder{}.block(4, {1, 2, 3, 4}).block(44, ids).block(26, {}).end().build().bytes},
        {"table", MapChainBuilder{}.with_offset_table().block(4, {1, 2, 3, 4}).block(44, ids).end().build().bytes},
        {"header", MapChainBuilder{}.header(7).block(45, {16, 0, 0, 0}).end().trailing({5, 5}).build().bytes},
    };
}
