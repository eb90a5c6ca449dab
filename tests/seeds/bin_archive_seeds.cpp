/*
 * Builds small archives in memory as seeds, varying the entry kinds, the bytes in names, empty
 * contents, directory padding and trailing data.
 */
#include "seeds/seeds.hpp"
#include "support/level/archive_builder.hpp"

GW_SEEDS(bin_archive) {
    using gw::test::BinArchiveBuilder;
    // The byte FF cannot occur in UTF-8, while C3 A9 is one valid character, so the names seed
    // holds both cases.
    return {
        {"empty", BinArchiveBuilder{}.build().bytes},
        {"kinds", BinArchiveBuilder{}
                      .add("level.map", 0, {0, 0, 0, 0, 4, 0, 0, 29})
                      .add("guard.skn", 3, {1, 2, 3})
                      .add("walk.anm", 4, std::vector<std::uint8_t>(70, 7))
                      .add("1a2b", 7, {0x1C, 0})
                      .build()
                      .bytes},
        {"names", BinArchiveBuilder{}.add("x\xFFy", 0, {}).add("caf\xC3\xA9", 2, {1}).add("a", 2, {}).build().bytes},
        {"padding", BinArchiveBuilder{}.add("one", 6, {9, 9}).directory_padding(12).trailing({1, 2, 3}).build().bytes},
    };
}
