// The sound system's definitions, bank search, generator and square root:
// what a play request finds for a sound id, and the draws and distances every
// later decision depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/sound_system.hpp"
#include "support/audio/sfx_kit.hpp"
#include "support/sound/sound_builders.hpp"

namespace gw::audio {
namespace sound_lookup_test {

std::shared_ptr<const SfxDef> only_def(const test::SfxBank& bank, std::uint32_t id) {
    const SoundSystem s = test::sound_system_with({{1, bank}});
    const auto found = find_sfx_def(s.banks(), s.preferred_bank(), id);
    return found ? found->second : nullptr;
}

TEST(SfxDef, TakesEveryFieldFromItsParameterBlock) {
    SfxParams p = test::sfx_params(2, 7, 45, 3);
    p.word0 = 1;
    p.max_instances = 4;
    p.priority = 100;
    p.refuse_when_full = 1;
    p.duck_percent = 30;
    p.duck_time = 250;
    p.word40 = 80;
    p.seq_rand_min = 12;
    p.seq_rand_max = 40;
    p.sequence = 1;
    p.shuffle = 1;
    p.word58 = 1;
    p.seq_rand = 0x01000000;  // bytes 60..63 = 00 00 00 01: the cut-scene pause alone
    p.voices[1] = {-3, 10, 20, 90, 5, -40, 7};
    test::SfxBank bank;
    bank.sound(7, p);
    const std::shared_ptr<const SfxDef> d = only_def(bank, 7);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->reverb, 1u);
    EXPECT_EQ(d->placement_mode, 2);
    EXPECT_EQ(d->near_distance, 7);
    EXPECT_EQ(d->far_distance, 45);
    EXPECT_EQ(d->max_instances, 4);
    EXPECT_EQ(d->priority, 100);
    EXPECT_EQ(d->reject_when_full, 1u);
    EXPECT_EQ(d->duck_depth, 30u);
    EXPECT_EQ(d->duck_time, 250);
    EXPECT_EQ(d->volume, 80);
    EXPECT_EQ(d->delay_min, 12);
    EXPECT_EQ(d->delay_max, 40);
    EXPECT_EQ(d->sequence, 1u);
    EXPECT_EQ(d->shuffle, 1u);
    EXPECT_EQ(d->repeat, 1u);
    EXPECT_EQ(d->scatter, 0u);
    EXPECT_EQ(d->zone_scaled, 0u);
    EXPECT_EQ(d->cutscene_pause, 1u);
    EXPECT_EQ(d->variant_count, 2);
    ASSERT_EQ(d->variants.size(), 3u);
    EXPECT_EQ(d->variants[1], (SfxVariant{-3, 10, 20, 90, 5, -40, 7}));
}

TEST(SfxDef, KeepsTheVariantAfterTheStoredCountAndSplitsTheWordAtSixty) {
    SfxParams p = test::sfx_params(0, 0, 0, 3);
    p.seq_rand = 0x00010001;  // bytes 60..63 = 01 00 01 00
    test::SfxBank bank;
    bank.sound(1, p, 2).sound(2, test::sfx_params(0, 0, 0, 1), 0).sound(3, test::sfx_params(0, 0, 0, 1), -4);
    const std::shared_ptr<const SfxDef> two = only_def(bank, 1);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->variant_count, 2);
    EXPECT_EQ(two->variants.size(), 3u);
    EXPECT_EQ(two->scatter, 1u);
    EXPECT_EQ(two->zone_scaled, 1u);
    EXPECT_EQ(two->cutscene_pause, 0u);
    for (const std::uint32_t id : {2u, 3u}) {  // a count of 0, and a negative one, still have variant 0
        SCOPED_TRACE(id);
        const std::shared_ptr<const SfxDef> none = only_def(bank, id);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->variant_count, 0);
        EXPECT_EQ(none->variants.size(), 1u);
    }
}

TEST(FindSfxDef, SearchesThePreferredBankFirstThenTheKeysInAscendingOrder) {
    const auto bank_of = [](std::uint32_t id, std::int32_t volume) {
        SfxParams p = test::sfx_params(0, 0, 0);
        p.word40 = static_cast<std::uint32_t>(volume);
        test::SfxBank b;
        b.sound(id, p);
        return b;
    };
    const auto key_of = [](const SoundSystem& s, std::uint32_t id) -> std::optional<std::uint64_t> {
        const auto found = find_sfx_def(s.banks(), s.preferred_bank(), id);
        if (!found) return std::nullopt;
        EXPECT_EQ(found->second->volume, static_cast<std::int32_t>(found->first));  // the definition is that bank's
        return found->first;
    };

    SoundSystem s = test::sound_system_with({{5, bank_of(7, 5)}, {2, bank_of(7, 2)}, {9, bank_of(7, 9)}});
    EXPECT_EQ(key_of(s, 7), 5u);  // the first bank added is preferred
    ASSERT_TRUE(s.prefer_bank(2));
    EXPECT_EQ(key_of(s, 7), 2u);
    EXPECT_EQ(key_of(s, 8), std::nullopt);

    // Without a preferred bank, the lowest key wins whatever the order of adding.
    SoundSystem none = SoundSystem::create();
    for (const std::uint64_t key : {9, 5, 2}) {
        auto [set, sbf] = bank_of(7, static_cast<std::int32_t>(key)).build();
        none.add_extra_bank(key, std::move(set), std::move(sbf));
    }
    EXPECT_EQ(key_of(none, 7), 2u);

    // A block too short to parse is passed over silently, preferred or not.
    test::SfxBank broken;
    broken.raw_sound(7, test::ByteVec(67, 0));
    SoundSystem skip = test::sound_system_with({{4, broken}, {1, broken}, {6, bank_of(7, 6)}});
    EXPECT_EQ(key_of(skip, 7), 6u);
}

TEST(SoundRandom, FollowsItsRecurrenceFromTheFixedSeed) {
    // Worked by hand from the recurrence; the first three are the known ones.
    const std::uint32_t ledger[20] = {388,   977,  2543,  6653,  17415, 45594, 53832, 50366, 31730, 44825,
                                      37209, 1267, 32127, 29579, 56611, 9183,  36475, 34705, 2106,  37149};
    SoundRandom r;
    for (const std::uint32_t want : ledger) EXPECT_EQ(r.step(), want);

    SoundRandom draws;
    EXPECT_EQ(draws.below(0), 0);  // no step taken
    EXPECT_EQ(draws.below(-3), 0);
    EXPECT_EQ(draws.below(100), 88);        // 388 mod 100
    EXPECT_EQ(draws.spread(), 977 - 1024);  // 977 mod 2049, less 1024
    EXPECT_EQ(draws.below(1), 0);           // a step all the same
    EXPECT_EQ(draws.step(), 6653u);
}

TEST(Isqrt, StopsShortOfTheRootAsItsNineStepsLeaveIt) {
    const std::int32_t table[][2] = {{0, 0},  {1, 1},    {2, 1},       {3, 2},        {4, 2},
                                     {10, 4}, {100, 11}, {10000, 101}, {250000, 518}, {1000000, 1297}};
    for (const auto& [n, root] : table) EXPECT_EQ(isqrt(n), root) << n;

    // A second reading of the same procedure in doubles with explicit truncation.
    const auto plain = [](std::int64_t n) {
        if (n == 0) return 0.0;
        const double m = static_cast<double>(n);
        double x = 1 - std::trunc((1 - m) / 2);
        for (int i = 0; i < 9; ++i) x -= std::trunc((x * x - m) / (2 * x));
        return x;
    };
    std::int64_t wrong = 0;
    for (std::int32_t n = 0; n <= 1000000; ++n)
        if (static_cast<double>(isqrt(n)) != plain(n) && ++wrong < 5) ADD_FAILURE() << "isqrt(" << n << ")";
    EXPECT_EQ(wrong, 0);

    // Wrapped sums of squares come in negative: any value, but no crash.
    for (const std::int32_t n : {-1, -2, -5, -100, std::numeric_limits<std::int32_t>::min()}) (void)isqrt(n);
    (void)isqrt(std::numeric_limits<std::int32_t>::max());
}

TEST(SoundSystem, StartsWithEveryVoiceFreeAndTheLevelsAtTheirDefaults) {
    const SoundSystem s = SoundSystem::create();
    for (std::size_t i = 0; i < VOICE_COUNT; ++i) {
        EXPECT_EQ(s.voice_slots[i].link, VoiceSlot::FREE);
        EXPECT_EQ(s.voice_slots[i].voice, i);
    }
    EXPECT_EQ(s.effects_volume(), 100);
    EXPECT_EQ(s.music_volume(), 70);
    EXPECT_EQ(s.master_fade, 10000);
    EXPECT_EQ(s.forward, (Position{0, 1000, 0}));
    EXPECT_EQ(s.left, (Position{-1000, 0, 0}));
    EXPECT_EQ(s.random.a, 12341234);
    EXPECT_EQ(s.random.b, 13123123);
    EXPECT_TRUE(s.items.empty());
}

TEST(SoundSystem, AHandleIsLiveWhileSomeLivePairCarriesIt) {
    SoundSystem s = SoundSystem::create();
    EXPECT_FALSE(s.handle_live(0));
    s.live = {{5, 11}, {5, 12}, {9, 0}};
    EXPECT_TRUE(s.handle_live(12));
    EXPECT_TRUE(s.handle_live(0));
    EXPECT_FALSE(s.handle_live(5));  // a sound id is not a handle
}

TEST(SoundSystem, RemoveKillsEveryItemAndKeepsAnEarlierReason) {
    SoundSystem s = SoundSystem::create();
    s.items.resize(3);
    SoundSystem::kill(s.items[1], "sample-ended");
    s.remove();
    EXPECT_TRUE(std::ranges::all_of(s.items, &SoundItem::killed));
    EXPECT_EQ(s.items[0].end_reason, "remove");
    EXPECT_EQ(s.items[1].end_reason, "sample-ended");
}

}  // namespace sound_lookup_test
}  // namespace gw::audio
