/*
 * Tests a table of slots that fire pulses at random intervals, from its construction out of
 * placements to its tick-by-tick stepping. A slot waits, counts down a delay or fires, and the
 * state it is in decides how many random numbers a tick takes. All slots of a table draw from one
 * generator, so these cases check the number and order of draws as closely as the results. Several
 * cases first search for a generator whose next draws lead to the wanted branch. The last case
 * checks the conversion of two angles to a far point.
 */
#include "game/objects/slot_table.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::objects {
namespace {

using test::rng_drawing;
using test::slot_placement;

TEST(SlotTable, IsBuiltFromTheLastPlacementOfEachSlot) {
    // A slot's first and second hold the placement's index plus one, so that 0 can mean none. The
    // low byte of arming picks the field: 0x101 has low byte 1 and goes to second, 0x100 has low
    // byte 0 and goes to first. Placements of other kinds still count towards the index.
    const std::vector<Placement> placements{
        slot_placement({.slot = 3, .key = 7}),                                                // 0: first, replaced
        test::of_kind(0x10),                                                                  // 1: counted, not a slot
        slot_placement({.slot = 3, .arming = 0, .key = 1}),                                   // 2: first = 3
        slot_placement({.slot = 21, .arming = 1, .range = 5, .reload = 9}),                   // 3: no slot 21
        slot_placement({.slot = 0x10004, .arming = 0x101, .range = 600, .reload = 0x12345}),  // 4: slot 4
        slot_placement({.slot = 5, .arming = 0x100, .range = 10}),                            // 5: low byte 0: first
        slot_placement({.arming = 2, .range = 10, .reload = 4, .key = 0x1FF}),                // 6: slot 0
    };
    const SlotTable t = build_slot_table(placements);
    EXPECT_EQ(t.slots[3].first, 3u);
    EXPECT_EQ(t.slots[3].second, 0u);
    EXPECT_EQ(t.slots[3].key, 1);
    EXPECT_EQ(t.slots[4].second, 5u);
    EXPECT_EQ(t.slots[4].range, 32767);  // 600 s is 36000 ticks
    // Only the low sixteen bits of 0x12345 are kept.
    EXPECT_EQ(t.slots[4].reload, 0x2345);
    EXPECT_EQ(t.slots[5].first, 6u);
    // The placement asked for a range of 10, but this slot is not armed, so none is stored. Slot 0
    // asks for the same 10 while armed and gets 600 ticks.
    EXPECT_EQ(t.slots[5].range, 0);
    EXPECT_EQ(t.slots[0].second, 7u);
    EXPECT_EQ(t.slots[0].range, 600);
    EXPECT_EQ(t.slots[0].reload, 4);
    EXPECT_EQ(t.slots[0].key, 0xFF);
    // With the four expected slots wiped, the rest must equal an empty table. That shows the
    // placement for slot 21 and the one of another kind wrote nothing anywhere.
    SlotTable rest = t;
    for (const std::size_t i : {0u, 3u, 4u, 5u}) rest.slots[i] = {};
    EXPECT_EQ(rest, SlotTable::empty());
    EXPECT_EQ(build_slot_table(std::vector<Placement>{slot_placement({})}).slots[0].first, 1u);
}

TEST(SlotTable, RangeTicksAreSixtyPerSecondClampedToSixteenBits) {
    struct Row {
        std::uint32_t tag;
        std::int16_t ticks;
    };
    // 546 * 60 = 32760 still fits, 547 * 60 = 32820 does not and is held at 32767. The tag is cut
    // to its low sixteen bits before the multiplication, so 0x1000A counts as 10.
    for (const Row& row : {Row{0, 0}, Row{10, 600}, Row{546, 32760}, Row{547, 32767}, Row{0x10000 | 10, 600}})
        EXPECT_EQ(slot_range_ticks(row.tag), row.ticks) << row.tag;
}

// An armed slot on key `key` that fires on its next tick.
SlotTable one_armed(std::uint8_t key, std::int16_t range, std::uint16_t reload) {
    SlotTable t;
    // A nonzero second is what arms the slot. With wait_ticks and delay left at zero nothing holds
    // it back from firing.
    t.slots[2] = Slot{.second = 1, .range = range, .reload = reload, .key = key};
    return t;
}

TEST(SlotTable, DrawsAsTheLedgerSays) {
    struct Row {
        const char* name;
        Slot slot;
        std::uint32_t first_draw;
        std::uint64_t draws;
        SlotTickKind kind;
        bool active;
    };
    // Waiting costs one draw, and a value from 0x8290 up makes the slot active for that tick.
    // Firing costs two draws for a short pulse and three for a long one. Idle slots and those
    // counting down take none, so they do not shift the numbers other slots get. A link4 arms a
    // slot just as second does.
    const Row rows[] = {
        {"idle link", {.first = 1}, 0, 0, SlotTickKind::Idle, false},
        {"waiting low", {.second = 1, .wait_ticks = 3}, 0x8280, 1, SlotTickKind::Waiting, false},
        {"waiting high", {.second = 1, .wait_ticks = 3}, 0x8290, 1, SlotTickKind::Waiting, true},
        {"counting down", {.second = 1, .delay = 5}, 0, 0, SlotTickKind::Idle, false},
        {"firing short", {.second = 1}, 0x8280, 2, SlotTickKind::ShortPulse, true},
        {"firing long", {.second = 1}, 0, 3, SlotTickKind::LongPulse, true},
        {"link4 arms", {.link4 = 1}, 0, 3, SlotTickKind::LongPulse, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Slot s = row.slot;
        std::array<std::uint8_t, 3> states{};
        // The firing rows decide on their second draw: search a first word
        // whose successor lands on the wanted side of the threshold.
        Rng rng = rng_drawing(row.first_draw);
        if (row.kind == SlotTickKind::ShortPulse || row.kind == SlotTickKind::LongPulse)
            for (std::uint32_t w = 0; w < 0x10000; ++w) {
                Rng r = rng_drawing(w);
                r.step();
                r.step();
                // Two steps lead to the draw that decides: below 0x8290 gives a short pulse,
                // otherwise a long one. Clearing the low four bits does not move the limit, since
                // 0x8290 is itself a multiple of 16.
                if ((((r.b & 0xFFFFu) & 0xFFF0u) < 0x8290u) == (row.kind == SlotTickKind::ShortPulse)) {
                    rng = rng_drawing(w);
                    break;
                }
            }
        const SlotTick t = slot_tick(s, states, rng);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(t.kind, row.kind);
        EXPECT_EQ(t.active, row.active);
        EXPECT_FALSE(t.sound.has_value());
    }
}

TEST(SlotTable, WithoutArmedSlotsReturnsNothing) {
    SlotTable t;
    // These slots are linked through first only, which does not arm them, so the step must leave
    // the generator untouched.
    t.slots[0].first = 1;
    t.slots[1].first = 2;
    t.slots[1].key = 1;
    Rng rng;
    EXPECT_TRUE(t.step(rng).empty());
    EXPECT_EQ(t.fired_mask, 0u);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(SlotTable, ShortPulseEndsWithByteOneAndLongWithZero) {
    for (const bool short_pulse : {true, false}) {
        SCOPED_TRACE(short_pulse);
        SlotTable t = one_armed(0, 0, 0);
        Rng rng;
        // Find a generator whose firing picks the wanted pulse.
        for (std::uint32_t seed = 1;; ++seed) {
            SlotTable probe = t;
            Rng r = Rng::from_seed(seed);
            probe.step(r);
            if ((probe.states[2] == 1) == short_pulse) {
                rng = Rng::from_seed(seed);
                break;
            }
        }
        EXPECT_TRUE(t.step(rng).empty());
        EXPECT_EQ(t.fired_mask, 1u << 2);
        const std::int16_t pulse = t.slots[2].pulse;
        if (short_pulse)
            EXPECT_EQ(pulse, 10);
        else {
            EXPECT_GE(pulse, 30);
            EXPECT_LE(pulse, 149);
        }
        // Disarm it so that the pulse simply runs out.
        t.slots[2].second = 0;
        // The slot can no longer fire, yet the pulse already running has to count down to its end.
        t.slots[2].first = 1;
        std::vector<std::uint8_t> heard;
        for (int k = 0; k < pulse; ++k) {
            const auto out = t.step(rng);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        // Exactly one byte over the whole run-out: a second one, or none, would fail as well as a
        // wrong value.
        EXPECT_EQ(heard, std::vector<std::uint8_t>{static_cast<std::uint8_t>(short_pulse ? 1 : 0)});
        EXPECT_EQ(t.slots[2].pulse, 0);
    }
}

TEST(SlotTable, ZeroRangeFiresAgainRightAfterWaiting) {
    SlotTable t = one_armed(0, 0, 2);
    Rng rng = Rng::from_seed(7);
    std::vector<std::uint64_t> fired;
    for (std::uint64_t tick = 0; tick < 9; ++tick) {
        const std::uint64_t before = rng.draws;
        t.step(rng);
        // A waiting tick takes one draw and a firing one at least two, so the count alone tells
        // them apart. With a reload of 2 the slot fires on tick 0, waits through 1 and 2, and
        // fires on 3.
        if (rng.draws - before >= 2) fired.push_back(tick);
    }
    // Fire, two waiting ticks, fire, ...
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{0, 3, 6}));
    EXPECT_EQ(t.slots[2].delay, 0);
}

TEST(SlotTable, StepsKeyOneBeforeKeyZeroAndClearsTheSecondStatePerPass) {
    // Two waiting slots that draw high after a short pulse: the key-1 one sets
    // states[1], the key-0 pass clears it first, so only the key-0 slot shows.
    for (const bool key0_waiting : {true, false}) {
        SCOPED_TRACE(key0_waiting);
        SlotTable t;
        // With no wait left the slot merely counts down its delay and draws nothing. The key-0
        // pass has then cleared states[1] without setting it again, so 0 is expected.
        t.slots[0] = Slot{.second = 1, .wait_ticks = static_cast<std::int16_t>(key0_waiting ? 2 : 0), .delay = 9};
        t.slots[1] = Slot{.second = 2, .wait_ticks = 2, .key = 1};
        t.states[2] = 1;
        // A generator whose first two draws are both high.
        Rng rng;
        // The first draw is w itself, high by the loop's bound; the second is checked after two
        // steps. The key-1 slot takes the first and the key-0 slot the second.
        for (std::uint32_t w = 0xFFFF; w >= 0x8290; --w) {
            Rng probe = rng_drawing(w);
            probe.step();
            probe.step();
            if (((probe.b & 0xFFFFu) & 0xFFF0u) >= 0x8290u) {
                rng = rng_drawing(w);
                break;
            }
        }
        t.step(rng);
        EXPECT_EQ(t.fired_mask & 2u, 2u);
        EXPECT_EQ(t.states[1], key0_waiting ? 1 : 0);
        const auto passes = t.key_pass(1, rng);
        // Slot 0 has key 0, so a pass over key 1 reports slot 1 alone.
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].first, 1u);
    }
}

TEST(FarPoint, MatchesDoubleTrigonometry) {
    for (const float s : {1.0f, 1000.0f})
        for (float a = -3.0f; a <= 3.0f; a += 0.37f)
            for (float b = -1.5f; b <= 1.5f; b += 0.29f) {
                const Vec3 p = far_point_from_angles(s, a, b);
                const double ca = std::cos(double{b});
                // Rounding error in a float grows with its size, so the tolerance is scaled by the
                // distance.
                const double tol = 1e-5 * s;
                EXPECT_NEAR(p.x, s * std::sin(double{a}) * ca, tol) << a << " " << b;
                EXPECT_NEAR(p.y, s * std::sin(double{b}), tol);
                EXPECT_NEAR(p.z, s * std::cos(double{a}) * ca, tol);
            }
    // Products toward zero: 1000 · console_sin(0) stays +0, cos 0 gives 1000.0001.
    const Vec3 p = far_point_from_angles(1000.0f, 0.0f, 0.0f);
    // Compared as bits because -0 would pass an ordinary comparison with zero.
    EXPECT_EQ(float_bits(p.x), 0u);
    // Both products are cut toward zero one after the other, distance first, so the expected value
    // is built in the same order to match exactly.
    EXPECT_EQ(p.z, rtz_mul(rtz_mul(1000.0f, console_cos(0.0f)), console_cos(0.0f)));
}

}  // namespace
}  // namespace gw::objects
