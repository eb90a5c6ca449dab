/*
 * Builds two sequence tables: one without records, and one with records of four, four and two
 * values and the unused count bits 9 to 13 (0x3E00) set.
 */
#include "seeds/seeds.hpp"
#include "support/level/sequence_builder.hpp"

GW_SEEDS(sequence_table) {
    using gw::test::SequenceTableBuilder;
    return {
        {"empty", SequenceTableBuilder(0x06000001).build()},
        {"kinds", SequenceTableBuilder(0x06000042, 0x1234, true)
                      .record(0, 1, {1, 2, 3, 4})
                      .record(3, 2, {5, 6, 7, 8})
                      .record(9, 2, {10, 11})
                      .unused_count_bits(0x3E00)
                      .build()},
    };
}
