// How the sound system hears an item: the listener and item positions in
// millimetres, the placement modes, and one sub-slot's left, right and rear
// gains, against worked values and against a re-computation in doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include "audio/sound_system.hpp"

namespace gw::audio {
namespace sound_gains_test {

// Drives a SoundSystem through the order a sound needs: listener and volumes set, an item placed
// with place_item(), then voice_gains() for sub-slot 0. Hand-worked rows pin individual rules,
// while random scenes go through a second calculation in doubles whose results must match to the
// last step. Gains are compared exactly, because the expected value is a whole number of 1/16383
// steps and a misplaced truncation shows up as a different step. A last scene at the integer
// limits asks only that gains stay between 0 and 1.
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();

// Left at its defaults this describes a plain panned sound at full volume. A duck_depth of 0
// matters: such a sound is lowered by the duck level, while a nonzero one is not.
struct DefFields {
    std::int32_t placement = 0;
    std::int32_t volume = 100;
    std::uint16_t duck_depth = 0;
    std::uint8_t zone_scaled = 0;
};

// The distances are in metres, whereas positions are in millimetres. Only sub-slot 0 gets a
// volume, so the tests ask for the gains of that slot alone.
SoundItem item_of(std::uint32_t id, DefFields f, std::int32_t near_m = 10, std::int32_t far_m = 40) {
    auto def = std::make_shared<SfxDef>();
    def->placement_mode = f.placement;
    def->volume = f.volume;
    def->duck_depth = f.duck_depth;
    def->zone_scaled = f.zone_scaled;
    SoundItem item;
    item.definition = std::move(def);
    item.sound_id = id;
    item.volume[0] = 100;
    item.near_distance = near_m;
    item.far_distance = far_m;
    return item;
}

// The gains as whole steps of 1/16383.
std::array<std::int32_t, 3> steps(const std::array<float, 3>& g) {
    std::array<std::int32_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Rounding only recovers the step number; the comparison below then fails for a gain that
        // lies between two steps, which rounding alone would hide.
        out[i] = static_cast<std::int32_t>(std::lround(g[i] * 16383.0));
        EXPECT_EQ(g[i], static_cast<float>(out[i]) / 16383.0f);  // exactly g / 16383
    }
    return out;
}

TEST(VoiceGains, WorkedCases) {
    struct Row {
        const char* name;
        std::uint32_t id;
        DefFields def;
        std::int32_t pan;
        Position at;  // mm, the listener at the origin facing +y
        // A plain function pointer is enough because the setup lambdas capture nothing.
        void (*setup)(SoundSystem&);
        std::array<std::int32_t, 3> want;
    };
    const auto none = [](SoundSystem&) {};
    // Gains are worked in whole percent and turned into steps last: pan 50 gives 25 and 75, hence
    // 4095 and 12287. At the listener each side gets 25 and the rear 50 * 75 / 100 = 37, hence
    // 6061; in mono (25 + 25 + 37) / 3 = 29 goes to all three. Straight behind, 50 dm has the root
    // 51, so the direction is 980 rather than 1000, the rear share 99, and 99 * 75 / 100 = 74
    // gives 12123 steps.
    const Row rows[] = {
        {"pan 0 halves both sides", 5, {}, 0, {}, none, {8191, 8191, 0}},
        {"pan -100 is all left", 5, {}, -100, {}, none, {16383, 0, 0}},
        {"pan 50", 5, {}, 50, {}, none, {4095, 12287, 0}},
        {"pan 50 in mono", 5, {}, 50, {}, [](SoundSystem& s) { s.stereo = 0; }, {8191, 8191, 0}},
        {"at the listener", 5, {.placement = 2}, 0, {0, 0, 0}, none, {4095, 4095, 6061}},
        {"at the listener in mono",
         5,
         {.placement = 2},
         0,
         {0, 0, 0},
         [](SoundSystem& s) { s.stereo = 0; },
         {4751, 4751, 4751}},
        {"straight behind", 5, {.placement = 2}, 0, {0, -5000, 0}, none, {0, 0, 12123}},
        {"beyond the far distance", 5, {.placement = 2}, 0, {0, 50000, 0}, none, {0, 0, 0}},
        {"just ahead", 5, {.placement = 3}, 0, {}, none, {8191, 8191, 4914}},
        {"restricted halves a plain sound",
         5,
         {},
         0,
         {},
         [](SoundSystem& s) { s.restricted_mode = true; },
         {1965, 1965, 0}},
        {"restricted spares an exempt sound",
         1492,
         {},
         0,
         {},
         [](SoundSystem& s) { s.restricted_mode = true; },
         {8191, 8191, 0}},
        {"menu music takes the music volume", MENU_MUSIC_SOUND_A, {}, 0, {}, none, {3931, 3931, 0}},
        {"menu music ignores restriction and zone",
         MENU_MUSIC_SOUND_B,
         {.zone_scaled = 1},
         0,
         {},
         [](SoundSystem& s) {
             // Either setting would lower the result if it applied; 3931 is the same as in the row
             // without them.
             s.restricted_mode = true;
             s.zone_volume = 10;
         },
         {3931, 3931, 0}},
        {"a zone-scaled sound follows the zone volume",
         5,
         {.zone_scaled = 1},
         0,
         {},
         [](SoundSystem& s) { s.zone_volume = 50; },
         {1965, 1965, 0}},
        {"ducked by others", 5, {}, 0, {}, [](SoundSystem& s) { s.duck_level = 70; }, {6553, 6553, 0}},
        {"not by its own ducking",
         5,
         {.duck_depth = 20},
         0,
         {},
         [](SoundSystem& s) { s.duck_level = 70; },
         {8191, 8191, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh system per row keeps one row's settings out of the next.
        SoundSystem s = SoundSystem::create();
        row.setup(s);
        SoundItem item = item_of(row.id, row.def);
        item.pan[0] = row.pan;
        item.world_position = row.at;
        // Placing comes after the position and the setup, since the positional modes measure from
        // the effective position derived here.
        s.place_item(item);
        EXPECT_EQ(steps(s.voice_gains(item, 0)), row.want);
    }
}

TEST(SoundSystem, StoresTheListenerInMillimetresAndMovesItemsByHandle) {
    SoundSystem s = SoundSystem::create();
    // Metres become millimetres truncated toward zero, so -1.5 mm is stored as -1. NaN becomes 0
    // and values too large for 32 bits stop at the limits.
    s.set_listener({1.5f, -0.0015f, NAN}, {1e30f, -1e30f, 0.25f}, {-1.0f, 0.0f, 0.001f});
    EXPECT_EQ(s.listener, (Position{1500, -1, 0}));
    EXPECT_EQ(s.forward, (Position{I32_MAX, I32_MIN, 250}));
    EXPECT_EQ(s.left, (Position{-1000, 0, 1}));

    s.items.resize(3);
    s.items[0].handle = 4;
    s.items[1].handle = 0;
    s.items[2].handle = 9;
    s.move_items(4, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(s.items[0].world_position, (Position{1000, 2000, 3000}));
    EXPECT_EQ(s.items[1].world_position, (Position{}));
    // Handle 0 addresses all items, including those with a handle of their own; the call with 4
    // above left the item with handle 0 alone.
    s.move_items(0, {-2.0f, 0.0f, 0.5f});
    for (const SoundItem& item : s.items) EXPECT_EQ(item.world_position, (Position{-2000, 0, 500}));
}

TEST(SoundSystem, PlacesAnItemByItsPlacementMode) {
    SoundSystem s = SoundSystem::create();
    s.listener = {1000, 0, 0};
    s.forward = {0, 0, 1000};
    for (const std::int32_t mode : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(mode);
        SoundItem item = item_of(5, {.placement = mode});
        item.world_position = {4000, 0, -4000};  // 3 m and 4 m off: 50 dm, whose root here is 51
        s.place_item(item);
        // Mode 1 keeps the distance but puts the item straight ahead: 51 dm along the forward
        // vector is 5100 mm. Mode 3 puts it one metre ahead and replaces the near and far
        // distances with 2 and 3. The other modes listed keep the world position.
        const Position want = mode == 1   ? Position{1000, 0, 5100}
                              : mode == 3 ? Position{1000, 0, 1000}
                                          : item.world_position;
        EXPECT_EQ(item.effective_position, want);
        EXPECT_EQ(item.near_distance, mode == 3 ? 2 : 10);
        EXPECT_EQ(item.far_distance, mode == 3 ? 3 : 40);
    }
}

// The gains' steps again in doubles, every division truncated by hand. The
// square root is the one the isqrt tests check on its own.
std::array<std::int32_t, 3> oracle(const SoundSystem& s, const SoundItem& item) {
    const auto t = [](double x) { return std::trunc(x); };
    const SfxDef& def = *item.definition;
    const bool exempt = std::ranges::find(RESTRICTED_EXEMPT_IDS, item.sound_id) != RESTRICTED_EXEMPT_IDS.end();
    double v = item.volume[0];
    // These two ids follow the music volume and skip the effects factor, the zone volume and the
    // restriction.
    if (item.sound_id == 0x1D7 || item.sound_id == 0x470) {
        v = t(v * s.music_volume() / 100);
    } else {
        // The three factors are multiplied before a single truncation; cutting after each one
        // could lose a step.
        v = t(v * s.effects_volume() * s.effects_factor / 100);
        if (def.zone_scaled) v = t(v * s.zone_volume / 100);
        if (s.restricted_mode && !exempt) v = t(v / 2);
    }
    v = t(v * s.master_fade / 10000);
    v = t(v * item.item_volume / 100);
    v = t(v * def.volume / 100);
    // A third of the missing duck level is taken off: level 70 gives 100 - 30 / 3 = 90, so a
    // volume of 100 drops to 90.
    if (def.duck_depth == 0) v = t((100 - t((100.0 - s.duck_level) / 3)) * v / 100);
    // Loudness goes with the square of the volume, so the restricted 50 gives 25, a centred side
    // 12, and 12 percent is 1965 steps.
    const double loud = t(v * v / 100);
    double g[3];
    if (def.placement_mode == 0) {
        const double p = item.pan[0];
        double a = std::clamp(t(t((100 - p) / 2) * loud / 100), 0.0, 100.0);
        double b = std::clamp(t(t((p + 100) / 2) * loud / 100), 0.0, 100.0);
        if (s.stereo == 0) a = b = t((a + b) / 2);
        g[0] = a, g[1] = b, g[2] = 0;
    } else if (def.placement_mode == 3) {
        g[0] = g[1] = t(v * v / 200);
        g[2] = t(loud * 30 / 100);
    } else {
        double d[3];
        // Widening before the subtraction keeps it from overflowing. Distances from here on are in
        // decimetres, cut toward zero.
        for (int i = 0; i < 3; ++i) d[i] = t((static_cast<double>(item.effective_position[i]) - s.listener[i]) / 100);
        const double q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        EXPECT_LT(q, 2147483648.0) << "a scene beyond the 32-bit sum";
        const double n = isqrt(static_cast<std::int32_t>(q));
        const double dist = std::max(n - item.near_distance * 10.0, 0.0);
        // The span is at least 10 dm, so a far distance at or below the near one, which the random
        // scenes do draw, cannot divide by zero.
        const double span = std::max((static_cast<double>(item.far_distance) - item.near_distance) * 10, 10.0);
        // Falls from 100 at the near distance to 0 at the far one: 150 dm into a span of 300 gives
        // 50.
        const double att = std::min(t(std::max(1000 - t(dist * 1000 / span), 0.0) / 10), 100.0);
        // An item at the listener has no direction; its zero vector shares the sound evenly
        // between front and back.
        if (n != 0)
            for (double& c : d) c = t(c * 1000 / n);
        // 5243 / 524288 is just over 1/100, so this squares the percentage: 50 becomes 25 and 100
        // stays 100.
        const double a = std::floor(att * att * 5243 / 524288);
        const double side = s.left[0] * d[0] + s.left[1] * d[1] + s.left[2] * d[2];
        const double fwd = s.forward[0] * d[0] + s.forward[1] * d[1] + s.forward[2] * d[2];
        // The rear share runs from 0 straight ahead to the full attenuation straight behind, and
        // what it takes is withheld from both sides below.
        const double rear0 = t((t(-fwd / 1000) + 1000) * a / 2000);
        g[0] = t(t((t(side / 1000) + 1000) * a / 2000) * (100 - rear0) / 100);
        g[1] = t(t((t(-side / 1000) + 1000) * a / 2000) * (100 - rear0) / 100);
        g[2] = t(rear0 * 75 / 100);
        if (s.stereo == 0) g[0] = g[1] = g[2] = t((g[0] + g[1] + g[2]) / 3);
        // The clamp is needed because the random forward and left vectors are not unit length and
        // can push a share below 0 or above 100. Loudness is applied after it, so the mono average
        // is also taken before loudness.
        for (double& x : g) x = t(std::clamp(x, 0.0, 100.0) * loud / 100);
    }
    std::array<std::int32_t, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::int32_t>(std::clamp(t(g[i] * 16383 / 100), 0.0, 16383.0));
    return out;
}

TEST(VoiceGains, MatchADoubleRecomputationOverRandomScenes) {
    // The fixed seed repeats the scenes within one build. The order of draws made inside function
    // arguments is up to the compiler, so round numbers need not agree between builds.
    std::mt19937 rng(194);
    const auto in = [&rng](std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution(lo, hi)(rng); };
    const std::uint32_t ids[] = {5, 9, 0x1D7, 0x470, 1492, 1000};
    // Counts every mismatch, but only the first four are printed.
    std::int64_t wrong = 0;
    for (int round = 0; round < 100000; ++round) {
        SoundSystem s = SoundSystem::create();
        s.set_volumes(in(0, 100), in(0, 100));
        for (std::size_t i = 0; i < 3; ++i) {
            s.listener[i] = in(-1000000, 1000000);
            s.forward[i] = in(-1000, 1000);
            s.left[i] = in(-1000, 1000);
        }
        s.stereo = in(0, 3) == 0 ? 0 : 1;
        // A factor of 3 can raise the volume to 300 and the loudness to 900, which exercises the
        // upper clamps.
        s.effects_factor = in(0, 3);
        s.zone_volume = in(0, 100);
        s.master_fade = in(0, 10000);
        s.duck_level = in(0, 100);
        s.restricted_mode = in(0, 1) == 1;
        // Mode 5 has no rule of its own in the re-computation and takes the positional path, as 1
        // and 2 do.
        const std::int32_t modes[] = {0, 1, 2, 3, 5};
        SoundItem item = item_of(ids[in(0, 5)],
                                 {.placement = modes[in(0, 4)],
                                  .volume = in(0, 100),
                                  .duck_depth = static_cast<std::uint16_t>(in(0, 1) * 25),
                                  .zone_scaled = static_cast<std::uint8_t>(in(0, 1))},
                                 in(0, 60), in(0, 200));
        item.volume[0] = in(0, 100);
        item.pan[0] = in(-100, 100);
        item.item_volume = in(0, 100);
        // Within 150 m on each axis: even a straight-ahead item, placed by a
        // root that falls short far out, keeps its sum of squares in 32 bits.
        for (std::size_t i = 0; i < 3; ++i) item.world_position[i] = s.listener[i] + in(-150000, 150000);
        // Must precede both calculations: the re-computation reads the effective position and the
        // distances this call may change.
        s.place_item(item);
        const std::array<std::int32_t, 3> want = oracle(s, item);
        const std::array<float, 3> got = s.voice_gains(item, 0);
        for (std::size_t i = 0; i < 3; ++i)
            if (got[i] != static_cast<float>(want[i]) / 16383.0f && ++wrong < 5)
                ADD_FAILURE() << "round " << round << " gain " << i << ": " << got[i] * 16383 << " want " << want[i]
                              << " mode " << item.definition->placement_mode << " id " << item.sound_id << " stereo "
                              << s.stereo << " d " << item.effective_position[0] - s.listener[0] << ","
                              << item.effective_position[1] - s.listener[1] << ","
                              << item.effective_position[2] - s.listener[2] << " near " << item.near_distance << " far "
                              << item.far_distance;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(VoiceGains, FarBeyondTheSumOfSquaresStillGiveSomeGain) {
    // Past about 4.6 km the 32-bit sum wraps: any answer, but a defined one.
    SoundSystem s = SoundSystem::create();
    // The coordinates saturate, so with the item below the differences exceed 32 bits even before
    // they are squared.
    s.set_listener({1e30f, -1e30f, 0.0f}, {1e30f, 1e30f, 1e30f}, {-1e30f, 0.0f, 1e30f});
    for (const std::int32_t mode : {1, 2}) {
        SoundItem item = item_of(5, {.placement = mode}, I32_MIN, I32_MAX);
        item.world_position = {I32_MIN, I32_MAX, 123456789};
        s.place_item(item);
        // The bounds also reject NaN, since comparisons with it are false.
        for (const float g : s.voice_gains(item, 0)) EXPECT_TRUE(g >= 0.0f && g <= 1.0f);
    }
}

}  // namespace sound_gains_test
}  // namespace gw::audio
