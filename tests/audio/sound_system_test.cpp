// What the sound system keeps of what it is given: banks under their keys,
// the first preferred bank, the latest streams, music requests the music table
// knows, and the zone a game frame sets.
#include "audio/sound_system.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>


namespace gw::audio {
namespace sound_system_test {

SoundBankSet bank_with_sound(std::uint32_t sound_id) {
    SoundBankSet b;
    b.sfx_table.push_back({sound_id, 0});
    return b;
}

TEST(SoundSystem, KeepsTheFirstPreferredBankAndTheLatestBankOfAKey) {
    SoundSystem s = SoundSystem::create();
    EXPECT_TRUE(s.banks().empty());
    EXPECT_EQ(s.preferred_bank(), std::nullopt);
    EXPECT_FALSE(s.streams().has_value());

    s.add_extra_bank(9, bank_with_sound(2), {3});
    EXPECT_EQ(s.preferred_bank(), std::nullopt);  // an extra bank never becomes the preferred one
    s.add_bank(5, bank_with_sound(1), {1, 2});
    s.add_bank(7, bank_with_sound(3), {});
    s.add_extra_bank(9, bank_with_sound(4), {4, 4});

    EXPECT_EQ(s.preferred_bank(), 5u);
    ASSERT_EQ(s.banks().size(), 3u);
    EXPECT_EQ(s.banks().at(5).samples, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(s.banks().at(9).bank.sfx_table.at(0).sound_id, 4u);
    EXPECT_EQ(s.banks().at(9).samples, (std::vector<std::uint8_t>{4, 4}));

    EXPECT_FALSE(s.prefer_bank(8));  // not loaded: nothing changes
    EXPECT_EQ(s.preferred_bank(), 5u);
    EXPECT_TRUE(s.prefer_bank(9));
    EXPECT_EQ(s.preferred_bank(), 9u);
}

TEST(SoundSystem, NewStreamsReleaseTheOldOnes) {
    SoundSystem s = SoundSystem::create();
    auto first = std::make_shared<const std::vector<std::uint8_t>>(16, 1);
    const std::weak_ptr<const std::vector<std::uint8_t>> watch = first;
    s.set_streams({StreamLutEntry{0, 16, 16, 0}}, std::move(first));
    ASSERT_FALSE(watch.expired());
    s.set_streams({}, std::make_shared<const std::vector<std::uint8_t>>(4, 2));
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(s.streams().has_value());
    EXPECT_TRUE(s.streams()->table.empty());
    EXPECT_EQ(s.streams()->data->size(), 4u);
}

TEST(SoundSystem, RequestsOnlyMusicTheTableHolds) {
    SoundSystem s = SoundSystem::create();
    s.request_music(3);
    EXPECT_EQ(s.pending_music(), std::nullopt);
    s.set_music_keys({3, 8});
    s.request_music(8);
    s.request_music(4);
    EXPECT_EQ(s.pending_music(), 8u);
}

TEST(SoundSystem, AZoneRequestSetsTheZoneAndNoneLeavesIt) {
    struct Row {
        const char* name;
        std::optional<SoundZone> zone;
        std::int32_t reverb_target;
        bool restricted;
        std::int32_t volume_target;
        std::int32_t reverb_level;  // after the update's item step: up by 16 at most, down by 4
        std::int32_t zone_volume;   // by 4 at most either way
    };
    // Applied in order to one sound system: each row sees what the rows before it left.
    const Row rows[] = {
        {"initial state kept without a request", std::nullopt, 0, false, 100, 0, 100},
        {"level within range", SoundZone{40, false}, 40, false, 100, 16, 100},
        {"above 100 is clamped, the flag halves the volume", SoundZone{250, true}, 100, false, 50, 32, 96},
        {"no request leaves all three", std::nullopt, 100, false, 50, 48, 92},
        {"below 0 is clamped", SoundZone{-5, false}, 0, false, 100, 44, 96},
        {"the restricted type, reverb off", SoundZone{ZONE_EFFECT_OFF, true}, 0, true, 50, 40, 92},
        {"a level ends restricted mode", SoundZone{19, false}, 19, false, 100, 36, 96},
    };
    SoundSystem s = SoundSystem::create();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameFrameSound f;
        f.zone = row.zone;
        s.update(std::move(f));
        EXPECT_EQ(s.reverb_target, row.reverb_target);
        EXPECT_EQ(s.restricted_mode, row.restricted);
        EXPECT_EQ(s.zone_volume_target, row.volume_target);
        EXPECT_EQ(s.reverb_level, row.reverb_level);
        EXPECT_EQ(s.zone_volume, row.zone_volume);
    }
}

}  // namespace sound_system_test
}  // namespace gw::audio
