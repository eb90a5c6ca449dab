/*
 * Exercises small services that work directly on a `Drones`: setting off a quiet bullet, queueing
 * the hurt sound, reading and counting down the frame fade, and finding a loose item. Tests fill
 * in the fields a service reads, call it, then look at its return value and at the state or queues
 * it changed. The detonation tests share one weapon table written as raw bytes, so they depend on
 * the offsets used there.
 */
#include "game/tick/scene_services.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/shots/blasts.hpp"
#include "game/shots/bullets.hpp"
#include "game/script/scene.hpp"

namespace gw::ai {
namespace {

// Writes the low byte first whatever the host's byte order, so 0x00000004 is stored as 4, 0, 0, 0.
// The caller must leave room for four bytes from `at`.
void put_u32(WeaponRecord& r, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Weapon 1 explodes on command (radius 3, strength 40); weapon 2 lacks the
// byte bit; weapon 3 lacks the flag word.
WeaponTable weapons() {
    WeaponTable t;
    // Valid indices are 0 to 3, which makes weapon 9 in the later test one with no record.
    t.weapons.resize(4);
    for (std::size_t n = 1; n < 4; ++n) {
        put_u32(t.weapons[n], 8, std::bit_cast<std::uint32_t>(3.0f));
        put_u32(t.weapons[n], 12, std::bit_cast<std::uint32_t>(40.0f));
        // 0xBF has all bits but 0x40, and 0xFFF7FDFB below has bit 0x4 clear among many set ones,
        // so testing the wrong bit would let these weapons through.
        t.weapons[n][0x69] = n == 2 ? 0xBF : 0x40;
        put_u32(t.weapons[n], 0x70, n == 3 ? 0xFFF7FDFB : 0x00000004);
    }
    return t;
}

// `x` also serves as a label: the blast's centre shows which bullet went off.
PlayerBullet bullet(std::uint16_t weapon, std::uint8_t quiet, std::uint8_t done, float x) {
    PlayerBullet b;
    b.weapon = weapon;
    b.quiet = quiet;
    b.done = done;
    b.pos = {x, 1.0f, 2.0f};
    return b;
}

TEST(DetonateFirstQuiet, SetsOffOnlyTheFirstQuietBulletInFlight) {
    const WeaponTable table = weapons();
    Drones d;
    // Bullet 0 is not quiet and bullet 1 is already done, so bullet 2 is the first candidate.
    d.player_bullets = {bullet(1, 0, 0, 0), bullet(1, 1, 1, 1), bullet(1, 1, 0, 2), bullet(1, 1, 0, 3)};
    EXPECT_TRUE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.player_bullets[0].done, 0);
    EXPECT_EQ(d.player_bullets[2].done, 1);
    EXPECT_EQ(d.player_bullets[3].done, 0);
    ASSERT_EQ(d.impact_effects.size(), 1u);
    EXPECT_EQ(d.impact_effects[0],
              (ImpactEffect{BLAST_NO_SOURCE, {2, 1, 2}, 3.0f, 40.0f, EFFECT_EXPLOSION, 3.0f, 1, 0}));
    // The first call marked bullet 2 done, so this one reaches bullet 3 and the next finds none.
    EXPECT_TRUE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.impact_effects.back().centre.x, 3.0f);
    EXPECT_FALSE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.impact_effects.size(), 2u);
}

TEST(DetonateFirstQuiet, AWeaponThatDoesNotQualifyStopsTheSearch) {
    const WeaponTable table = weapons();
    for (std::uint16_t first : {std::uint16_t{2}, std::uint16_t{3}, std::uint16_t{9}}) {
        Drones d;
        // The second bullet would qualify by itself; its staying in flight shows that the search
        // ends at the first quiet one.
        d.player_bullets = {bullet(first, 1, 0, 0), bullet(1, 1, 0, 1)};
        EXPECT_FALSE(detonate_first_quiet(d, table)) << first;
        EXPECT_EQ(d.player_bullets[0].done, 0) << first;
        EXPECT_EQ(d.player_bullets[1].done, 0) << first;
        EXPECT_TRUE(d.impact_effects.empty()) << first;
    }
}

TEST(PlayHurtSound, QueuesSound136AtThePoint) {
    Drones d;
    play_hurt_sound(d, {1, 2, 3});
    ASSERT_EQ(d.sound_events.voices.size(), 1u);
    ASSERT_TRUE(d.sound_events.voices[0]);
    EXPECT_EQ(d.sound_events.voices[0]->id, 136u);
    EXPECT_EQ(d.sound_events.voices[0]->position, (Vec3{1, 2, 3}));
    EXPECT_TRUE(d.sound_events.voices[0]->positional);
    EXPECT_FALSE(d.sound_events.voices[0]->range);
}

TEST(ScreenFade, LevelAndStepOfTheFrameFadeUnlessACameraIsBound) {
    Drones d;
    EXPECT_FALSE(screen_fade(d));
    d.fade = FrameFade{30, 60};
    // The level is 30 / 60 = 0.5 and the step is minus one over the total.
    EXPECT_EQ(screen_fade(d), (FadeView{0.5f, -1.0f / 60.0f, 1, 1}));
    d.fade = FrameFade{7, 3};  // the values are divided as they are
    EXPECT_EQ(screen_fade(d), (FadeView{7.0f / 3.0f, -1.0f / 3.0f, 1, 1}));
    // Any entity of kind 2 (a script camera), wherever it stands, hides the fade.
    d.script_scene.entities = {{script::PointEntity{}}, {script::ActorEntity{}}, {script::FreeEntity{}}};
    EXPECT_TRUE(screen_fade(d));
    d.script_scene.entities.push_back({script::CameraEntity{}});
    d.script_scene.entities.push_back({script::RectEntity{}});
    EXPECT_FALSE(screen_fade(d));
    d.fade.reset();
    EXPECT_FALSE(screen_fade(d));
}

TEST(ScreenFade, TheTickCountsTheFadeDownAndDropsItAtZero) {
    Drones d;
    count_down_fade(d);
    EXPECT_FALSE(d.fade);
    d.fade = FrameFade{2, 60};
    count_down_fade(d);
    EXPECT_EQ(d.fade, (FrameFade{1, 60}));
    count_down_fade(d);
    EXPECT_FALSE(d.fade);
    d.fade = FrameFade{0, 60};  // never below 0: dropped at once
    count_down_fade(d);
    EXPECT_FALSE(d.fade);
}

TEST(FirstLooseKind7Item, TheFirstUnheldKind7ItemNotSkipped) {
    auto item = [](std::int32_t holder, std::uint16_t kind, std::uint8_t skip) {
        LevelItem i;
        i.holder = holder;
        i.kind = kind;
        i.skip = skip;
        return i;
    };
    Drones d;
    EXPECT_FALSE(first_loose_kind7_item(d));
    // Each near miss fails one condition: held by 0, kind 6, skip 1, holder -2 instead of -1, and
    // a kind whose low byte alone is 7.
    d.items = {item(0, 7, 0), item(-1, 6, 0), item(-1, 7, 1), item(-2, 7, 0), item(-1, 0x107, 0)};
    EXPECT_FALSE(first_loose_kind7_item(d));
    d.items.push_back(item(-1, 7, 2));  // a skip byte other than 1 does not skip
    d.items.push_back(item(-1, 7, 0));
    EXPECT_EQ(first_loose_kind7_item(d), 5u);
}

}  // namespace
}  // namespace gw::ai
