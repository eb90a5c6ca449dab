/*
 * Makes five profile files: two straight from field sets, and three whose block lists are altered
 * before profile_file joins them. The altered ones have blocks cut to their least size, a block
 * that comes twice and a block with a foreign tag.
 */
#include "seeds/seeds.hpp"
#include "support/profile_file.hpp"

GW_SEEDS(profile) {
    using gw::test::ProfileBlock;
    std::vector<gw::test::Seed> out;
    out.push_back({"new", gw::test::profile_file(gw::test::new_profile_fields())});
    out.push_back({"distinct", gw::test::profile_file(gw::test::distinct_profile_fields())});

    // Every block as short as its rules go.
    std::vector<ProfileBlock> blocks = gw::test::profile_blocks(gw::test::distinct_profile_fields());
    const std::uint32_t short_sizes[] = {9, 8, 8, 904, 8, 12};
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        // The size stored little-endian in bytes 4 to 7 must match the new length: 904 is 0x388,
        // so 0x88, 3, 0, 0. No size may be below 8, or these writes would not fit, and there may
        // be no more blocks than sizes.
        blocks[k].bytes.resize(short_sizes[k]);
        for (std::size_t b = 0; b < 4; ++b)
            blocks[k].bytes[4 + b] = static_cast<std::uint8_t>(short_sizes[k] >> (8 * b));
    }
    out.push_back({"short_blocks", gw::test::profile_file(blocks)});

    std::vector<ProfileBlock> duplicate = gw::test::profile_blocks(gw::test::new_profile_fields());
    duplicate.push_back(gw::test::profile_blocks(gw::test::distinct_profile_fields())[1]);
    out.push_back({"duplicate", gw::test::profile_file(duplicate)});

    std::vector<ProfileBlock> unknown = gw::test::profile_blocks(gw::test::new_profile_fields());
    unknown.insert(unknown.begin() + 2, gw::test::empty_block("XTRA", 24));
    out.push_back({"unknown_tag", gw::test::profile_file(unknown)});
    return out;
}
