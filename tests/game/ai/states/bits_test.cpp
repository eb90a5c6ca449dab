/*
 * Checks reading and writing of property fields packed into a guard's three 32-bit words. A slow,
 * plain model of the descriptor format is compared with has_bits and set_bit_field on random
 * tables, then hand-worked cases pin single results. The last test covers keeps_place, which
 * combines one such property with the stay flag.
 */
#include <gtest/gtest.h>

#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/fake_brain.hpp"

namespace gw::ai {
namespace {

// The property words read bit by bit, with 64-bit arithmetic: an independent
// reading of "the descriptor's low byte names word and shift, its high byte the mask".
struct PlainField {
    bool exists = false;
    unsigned word = 0, shift = 0;
    std::uint64_t mask = 0;
};

// The low three bits of the descriptor, mod 3, pick the word, the next five give a shift of 0 to
// 31, and the high byte indexes the masks. A mask index past the list yields mask 0, while a
// property past the descriptors does not exist at all.
PlainField plain_field(const DroneTypes& types, std::uint64_t k) {
    if (k >= types.bit_descs.size()) return {};
    const unsigned lo = types.bit_descs[k] % 256, hi = types.bit_descs[k] / 256;
    return {true, (lo % 8) % 3, lo / 8, hi < types.bit_masks.size() ? types.bit_masks[hi] : 0};
}

// The mask applies to the word in place, and the scan starts at the shift, so set bits below it do
// not count. With shift 4 and mask 0xFF, a word of 0x0F reads as false.
bool plain_has(const std::array<std::uint32_t, 3>& words, const DroneTypes& types, std::uint64_t k) {
    const PlainField f = plain_field(types, k);
    if (!f.exists) return false;
    for (unsigned bit = f.shift; bit < 32; ++bit)
        if (((f.mask & words[f.word]) >> bit) & 1u) return true;
    return false;
}

// Clears the whole mask, then ors in the shifted value without masking it. Bits pushed past bit 31
// are lost in the final cast: value 2 at shift 31 leaves nothing.
std::array<std::uint32_t, 3> plain_set(std::array<std::uint32_t, 3> words, const DroneTypes& types, std::uint64_t k,
                                       std::uint32_t value) {
    const PlainField f = plain_field(types, k);
    if (!f.exists) return words;
    std::uint64_t w = words[f.word];
    w &= ~f.mask;
    w |= std::uint64_t{value} << f.shift;
    words[f.word] = static_cast<std::uint32_t>(w);
    return words;
}

TEST(PropertyBits, AgreeWithAPlainReadingOnRandomTablesAndWords) {
    Rng rng = Rng::from_seed(0xB175);
    const auto next = [&] {
        rng.step();
        return rng.a ^ (rng.b << 16) ^ (rng.b >> 16);
    };
    int beyond_masks = 0, beyond_count = 0, shift_31 = 0;
    DroneTypes types = test::drone_types({}, {});
    // References into types, so refilling the lists changes the tables that both implementations
    // read.
    std::vector<std::uint16_t>& descs = types.bit_descs;
    std::vector<std::uint32_t>& masks = types.bit_masks;
    for (int n = 0; n < 100000; ++n) {
        descs.resize(next() % 80);
        for (std::uint16_t& d : descs) d = static_cast<std::uint16_t>(next());
        masks.resize(next() % 8);
        for (std::uint32_t& m : masks) m = next() % 4 == 0 ? 0xFFFFFFFFu : next();
        // Braced initializers are evaluated left to right, so the draws have a fixed order and a
        // failing n can be reproduced.
        const std::array<std::uint32_t, 3> words{next(), next(), next()};
        const std::uint32_t k = next() % 96;
        // Small values most of the time, as the game writes them; any value otherwise.
        const std::uint32_t value = next() % 2 == 0 ? next() % 4 : next();
        if (k >= descs.size()) {
            ++beyond_count;
        } else {
            beyond_masks += (descs[k] >> 8) >= masks.size() ? 1 : 0;
            shift_31 += (descs[k] & 0xFF) >> 3 == 31 ? 1 : 0;
        }
        ASSERT_EQ(has_bits(words, types, k), plain_has(words, types, k)) << n;
        std::array<std::uint32_t, 3> set = words;
        set_bit_field(types, k, set, value);
        ASSERT_EQ(set, plain_set(words, types, k, value)) << n;
    }
    // Guards against a vacuous run: the random data must really have hit missing masks, missing
    // properties and the largest shift.
    EXPECT_GT(beyond_masks, 1000);
    EXPECT_GT(beyond_count, 1000);
    EXPECT_GT(shift_31, 100);
}

TEST(PropertyBits, ReadAndWriteTheFieldsTheDescriptorsName) {
    // Property 0: word 1, shift 4, mask 0xF0. Property 1: word (7 & 7) mod 3 = 1,
    // shift 31, mask 0x80000000. Property 2: mask index 5 beyond the list.
    const DroneTypes types = test::drone_types({0x0021, 0x01FF, 0x0500}, {0xF0, 0x80000000u});
    std::array<std::uint32_t, 3> words{};
    EXPECT_FALSE(has_bits(words, types, 0));
    // 3 shifted by 4 gives 0x30 in word 1.
    set_bit_field(types, 0, words, 3);
    EXPECT_EQ(words, (std::array<std::uint32_t, 3>{0, 0x30, 0}));
    EXPECT_TRUE(has_bits(words, types, 0));
    // Written unmasked: a value wider than the field spills over its neighbours.
    set_bit_field(types, 0, words, 0x1F);
    EXPECT_EQ(words[1], 0x1F0u);
    // Only bit 31 is cleared and set, so the 0x1F0 of the neighbouring field survives.
    set_bit_field(types, 1, words, 1);
    EXPECT_EQ(words[1], 0x800001F0u);
    EXPECT_TRUE(has_bits(words, types, 1));
    words = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_FALSE(has_bits(words, types, 2));
    set_bit_field(types, 2, words, 0);  // mask 0: only the value's bits are or-ed in
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    // Property 3 is past the three descriptors: it reads as false and writing it changes nothing.
    EXPECT_FALSE(has_bits(words, types, 3));
    set_bit_field(types, 3, words, 0);
    EXPECT_EQ(words, (std::array<std::uint32_t, 3>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(KeepsPlace, IsTheStayFlagOrProperty64) {
    std::vector<std::uint16_t> descs(65, 0x0000);
    descs[64] = 0x0002;  // word 2, shift 0, mask 0
    // Holds properties 0 to 63 only, each of which would read as set below, so an index clamped to
    // the last entry would show up as true.
    const DroneTypes short_list = test::drone_types(std::vector<std::uint16_t>(64, 0x0002), {0x1});
    const DroneTypes long_list = test::drone_types(descs, {0x1});
    std::vector<std::uint16_t> beyond = descs;
    beyond[64] = 0x0302;  // mask index 3 beyond the list
    const DroneTypes mask_beyond = test::drone_types(beyond, {0x1});

    objects::Drone g = test::brain_guard();
    g.bit_words = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_FALSE(keeps_place(g, short_list));
    EXPECT_TRUE(keeps_place(g, long_list));
    EXPECT_FALSE(keeps_place(g, mask_beyond));
    // Clears just the bit that property 64 reads. Word 0 stays full, so reading any earlier
    // descriptor by mistake would still give true.
    g.bit_words[2] = 0xFFFFFFFE;
    EXPECT_FALSE(keeps_place(g, long_list));
    // The flag alone suffices: the words are zero and this list has no property 64.
    g.stay = 1;
    g.bit_words = {};
    EXPECT_TRUE(keeps_place(g, short_list));
}

}  // namespace
}  // namespace gw::ai
