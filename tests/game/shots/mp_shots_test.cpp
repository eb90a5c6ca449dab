/*
 * Builds weapon records byte by byte and checks what one mp_effect_shot call leaves in a Drones
 * value: bullets, a casing, smoke trails and a sound. Its random draws come from the generator
 * passed in, not from the one in Drones. A separate test drives repeat_gate, which hands out a
 * source at most once per interval and keeps the release times in a slot table owned by the
 * caller.
 */
#include "game/shots/mp_shots.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "formats/exe/weapon.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {
namespace {

void put16(WeaponRecord& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Defaults describe a class 3 weapon that fires one pellet and has no flags, so a row names only
// what differs.
struct WeaponBytes {
    std::uint16_t class_word = 3;
    std::uint32_t pellets = 1;  // 0x18
    std::uint32_t flags_6c = 0;
    std::uint8_t ammo = 0;   // 0x90
    std::int16_t trail = 4;  // 0x76
};

// A row's position is its weapon number. Damage 2.5, range 90, speed 6 and spread 3 go into every
// record; the row sets the rest.
WeaponTable mp_weapons(std::initializer_list<WeaponBytes> rows) {
    WeaponTable t;
    for (const WeaponBytes& w : rows) {
        WeaponRecord r{};
        put16(r, 0x02, w.class_word);
        put32(r, 0x0C, std::bit_cast<std::uint32_t>(2.5f));
        put32(r, 0x18, w.pellets);
        put32(r, 0x1C, std::bit_cast<std::uint32_t>(90.0f));
        put32(r, 0x20, std::bit_cast<std::uint32_t>(6.0f));
        put32(r, 0x24, std::bit_cast<std::uint32_t>(3.0f));
        put32(r, 0x6C, w.flags_6c);
        put16(r, 0x76, static_cast<std::uint16_t>(w.trail));
        r[0x90] = w.ammo;
        t.weapons.push_back(r);
    }
    return t;
}

const std::uint32_t CASING_MODELS[] = {0x1234, 0x5678};

// The pellet count is held between 1 and 16, so 0 fires one and 40 fires sixteen. Three draws a
// bullet plus seven for the casing make 3 × 16 + 7 = 55 for the latter.
TEST(MpEffectShot, FiresTheClampedPelletsAndACasing) {
    struct Row {
        std::uint32_t pellets;
        std::size_t bullets;
    };
    const WeaponTable weapons =
        mp_weapons({{.pellets = 40}, {.pellets = 0}, {.pellets = 16}, {.pellets = 17}, {.pellets = 3, .ammo = 5}});
    const Row rows[] = {{40, 16}, {0, 1}, {16, 16}, {17, 16}};
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].pellets);
        Drones d;
        d.frame = 42;
        // Copied before the shot, so that spreading the same aim with it repeats the first
        // bullet's draws.
        Rng rng = Rng::for_level(3), copy = rng;
        mp_effect_shot(d, {&weapons, CASING_MODELS, std::nullopt}, {1, 2, 3}, {0, 0, 1}, static_cast<std::uint8_t>(k),
                       rng);
        ASSERT_EQ(d.player_bullets.size(), rows[k].bullets);
        EXPECT_EQ(rng.draws, 3 * rows[k].bullets + 7);  // the casing's seven
        EXPECT_EQ(d.rng.draws, 0u);
        const PlayerBullet& b = d.player_bullets[0];
        EXPECT_EQ(b.dir, apply_random_spread({0, 0, 1}, 3.0f, copy));
        EXPECT_EQ(b.pos, (Vec3{1, 2, 3}));
        EXPECT_EQ(b.speed, 6.0f);
        EXPECT_EQ(b.range, 90.0f);
        EXPECT_EQ(b.damage, 2.5f);
        EXPECT_EQ(b.fired_tick, 42u);
        EXPECT_EQ(b.first_tick, 1);
        EXPECT_EQ(b.trail_present, 0);
        EXPECT_EQ(b.voice_link, 0u);
        EXPECT_EQ(d.casings.spawned, 1u);
    }
    // A weapon past the table: nothing; an ammo type without a casing model: no casing draws.
    Drones d;
    Rng rng;
    mp_effect_shot(d, {&weapons, CASING_MODELS, std::nullopt}, {}, {0, 0, 1}, 5, rng);
    EXPECT_TRUE(d.player_bullets.empty());
    EXPECT_EQ(rng.draws, 0u);
    // Ammo type 5 lies past the two casing models: three pellets cost 9 draws and the casing's
    // seven are not taken.
    mp_effect_shot(d, {&weapons, CASING_MODELS, std::nullopt}, {}, {0, 0, 1}, 4, rng);
    EXPECT_EQ(rng.draws, 9u);
}

TEST(MpEffectShot, TrailsTheBulletsWhileTrailRecordsAreFree) {
    const WeaponTable weapons = mp_weapons({{.class_word = 3, .pellets = 2, .flags_6c = 0x1020C, .trail = 1},
                                            {.class_word = 51, .pellets = 1, .flags_6c = 0x10000},
                                            {.class_word = 3, .pellets = 1, .ammo = 14}});
    Drones d;
    SmokeTrail busy;
    busy.state = 1;
    // Only record 1 of the four is free, so the second bullet has to grow the list, to index 4.
    d.tracers.assign(4, busy);
    d.tracers[1].state = 0;
    Rng rng;
    mp_effect_shot(d, {&weapons, {}, std::nullopt}, {1, 2, 3}, {0, 0, 1}, 0, rng);
    ASSERT_EQ(d.player_bullets.size(), 2u);
    EXPECT_EQ(d.player_bullets[0].trail_present, 1);
    EXPECT_EQ(d.player_bullets[0].trail_index, 1);  // the free record first
    EXPECT_EQ(d.player_bullets[1].trail_index, 4);  // then appended
    EXPECT_EQ(d.player_bullets[0].speed, 1.5f);     // quarter speed
    EXPECT_EQ(d.player_bullets[0].gravity, 1);
    EXPECT_EQ(d.player_bullets[0].quiet, 1);
    EXPECT_EQ(d.player_bullets[0].homing, 0);
    const SmokeTrail& t = d.tracers[4];
    EXPECT_EQ(t.state, 1u);
    EXPECT_EQ(t.start, (Vec3{1, 2, 3}));
    EXPECT_EQ(t.point, (Vec3{1, 2, 3}));
    EXPECT_EQ(t.model, 0x2000918u);
    EXPECT_EQ(t.length, 1);
    EXPECT_EQ(t.second_length, 1);
    // Full: bullets still fly, without trails.
    d.tracers.assign(objects::MAX_TRACERS, busy);
    mp_effect_shot(d, {&weapons, {}, std::nullopt}, {}, {0, 0, 1}, 0, rng);
    EXPECT_EQ(d.player_bullets.size(), 4u);
    EXPECT_EQ(d.player_bullets[3].trail_present, 0);
    EXPECT_EQ(d.tracers.size(), objects::MAX_TRACERS);
    // Class 51 never trails; energy ammo plays its sound and links it to the bullets.
    d.tracers.clear();
    mp_effect_shot(d, {&weapons, {}, std::nullopt}, {}, {0, 0, 1}, 1, rng);
    EXPECT_TRUE(d.tracers.empty());
    mp_effect_shot(d, {&weapons, {}, std::nullopt}, {4, 5, 6}, {0, 0, 1}, 2, rng);
    // The link is the voice's index plus one, which leaves 0 for no sound.
    const std::uint32_t voice = d.player_bullets.back().voice_link;
    ASSERT_NE(voice, 0u);
    EXPECT_EQ(d.sound_events.voices[voice - 1]->id, MP_ENERGY_SOUND);
    EXPECT_EQ(d.sound_events.voices[voice - 1]->position, (Vec3{4, 5, 6}));
}

// Nothing goes out before tick 30. After that a source with interval 10 is released at 30, 40 and
// 50 but not at 39 or 45, counted from its last release. A first field of 0 blocks the source, an
// index past the list gives nothing, and an interval of 0 releases on each call, even twice in
// tick 30.
TEST(RepeatGate, ReleasesAfterTheFirstThirtyTicksOncePerInterval) {
    const std::vector<GateSource> sources{{1, 7, 10}, {0, 8, 10}, {1, 9, 0}};
    std::vector<GateSlot> slots;
    EXPECT_EQ(repeat_gate(nullptr, slots, 0, 100), std::nullopt);
    EXPECT_TRUE(slots.empty());
    // A refused call still grows the slot table to the three sources.
    EXPECT_EQ(repeat_gate(&sources, slots, 0, 29), std::nullopt);
    EXPECT_EQ(slots.size(), 3u);
    struct Row {
        std::size_t index;
        std::uint32_t now;
        bool released;
    };
    const Row rows[] = {{0, 30, true},  {0, 39, false}, {0, 40, true}, {0, 45, false}, {0, 50, true},
                        {1, 60, false}, {3, 60, false}, {2, 30, true}, {2, 30, true},  {2, 31, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.index << " at " << row.now);
        const std::optional<GateSource> got = repeat_gate(&sources, slots, row.index, row.now);
        EXPECT_EQ(got.has_value(), row.released);
        if (got) {
            EXPECT_EQ(*got, sources[row.index]);
        }
    }
    EXPECT_EQ(slots[0], (GateSlot{1, 50}));
    EXPECT_EQ(slots[1], GateSlot{});
    // The table never shrinks.
    const std::vector<GateSource> one{{1, 1, 1}};
    repeat_gate(&one, slots, 0, 100);
    EXPECT_EQ(slots.size(), 3u);
}

}  // namespace
}  // namespace gw::ai
