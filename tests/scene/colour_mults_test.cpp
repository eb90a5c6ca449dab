#include "scene/colour_mults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "support/scene/palette_kit.hpp"

namespace gw::scene {
namespace {

// The pulse from the same integer phase and the same single-precision
// angle, the sine and the rest in double precision.
double pulse_model(std::uint32_t frame) {
    const std::uint64_t q = ((std::uint64_t{10} * frame) & 0xFFFFFFFFu) / 6;
    const float angle = static_cast<float>(q) * 0.01f * 6.2831855f + 1.5707964f;
    const double s = std::sin(static_cast<double>(angle));
    return ((s + 1.0) * 0.5 + 1.0) * 0.5;
}

TEST(ColourMultsPulse, FollowsADoubleModelAndReachesOnlyInsideFourUnits) {
    for (std::uint32_t f = 0; f < 20000; ++f) {
        const std::uint32_t frame = f < 10000 ? f : 0xFFFFFFFFu - f;  // and where 10f wraps
        ASSERT_NEAR(pickup_pulse(frame), pulse_model(frame), 1e-6) << frame;
    }
    EXPECT_FLOAT_EQ(pickup_pulse(0), 1.0f);  // the sine starts at its top
    // A quarter of the 60-frame period on, the sine is 0: the multiplier is 0.75.
    EXPECT_NEAR(pickup_pulse(15), 0.75f, 1e-6f);
    EXPECT_NEAR(pickup_pulse(30), 0.5f, 1e-6f);

    const Vec3 eye{1.0f, 2.0f, 3.0f};
    struct Case {
        Vec3 p;
        bool reaches;
    };
    const Case cases[] = {
        {{5.0f, 2.0f, 3.0f}, false},              // exactly 4 away
        {{4.999999f, 2.0f, 3.0f}, true},          // just inside
        {{1.0f, 2.0f, -1.0f}, false},             // 4 away along z
        {{3.0f, 4.0f, 3.0f + 1.9f}, true},        // 3.46 away
        {{1.0f, 2.0f + 4.0001f, 3.0f}, false},    // just outside
    };
    for (const Case& c : cases) EXPECT_EQ(pickup_within_pulse(c.p, eye), c.reaches) << c.p.x << " " << c.p.z;
}

// The flash hash in 64-bit arithmetic, masked back to 32 bits after each step.
float flash_model(std::uint32_t seed, std::uint32_t frame) {
    constexpr std::uint64_t low = 0xFFFFFFFFu;
    std::uint64_t x = ((std::uint64_t{seed} * 0x9E3779B9u) & low) ^ frame;
    x = (x * 0x9E3779B1u + 0x6D2B79F5u) & low;
    x ^= x >> 15;
    x = (x * 0x2C1B3C6Du) & low;
    const std::uint64_t bits = (x >> 8) ^ (x >> 20);
    return static_cast<float>(static_cast<double>(bits) / 16777216.0);
}

TEST(ColourMultsFlash, TheFlickerFractionMatchesAWideModel) {
    std::mt19937 rng(140);
    for (int i = 0; i < 100000; ++i) {
        const auto seed = static_cast<std::uint32_t>(rng()), frame = static_cast<std::uint32_t>(rng());
        const float u = flash_fraction(seed, frame);
        ASSERT_EQ(u, flash_model(seed, frame)) << seed << " " << frame;
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST(ColourMultsLights, RenderModeOneQuartersTheIntensity) {
    struct Case {
        float v, dimmed;
    };
    const Case cases[] = {{255.0f, 63.0f}, {300.0f, 63.0f}, {254.9f, 63.0f}, {100.0f, 25.0f}, {3.9f, 0.0f},
                          {0.0f, 0.0f},    {-5.0f, 0.0f},   {7.0f, 1.0f}};
    for (const Case& c : cases) EXPECT_EQ(dimmed_intensity(c.v), c.dimmed) << c.v;
}

// A scene with a simulation: two characters, one lit by the room it stands
// in, and the pick-ups and attachments the cases below need.
struct ColourScene {
    Scene scene;
    ColourScene() {
        sim::Sim& s = scene.sim.emplace();
        scene.skinned_models.resize(2);
        s.character_lights = {{100, 150, 200}};  // the second character has none
        world::CelZone room;
        room.box_min = {0.0f, 0.0f, 0.0f};
        room.box_max = {10.0f, 10.0f, 10.0f};
        room.colour_a = {64, 128, 255};
        scene.cels.push_back(room);
    }
    sim::Sim& sim() { return *scene.sim; }
};

ColourMult byte_mult(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const auto f = [](std::uint8_t v) { return static_cast<float>((v * 255) >> 8) / 255.0f; };
    return {f(r), f(g), f(b)};
}

TEST(ColourMultsCharactersAndPickups, LightsRoomsPulsesAndDefaults) {
    ColourScene c;
    for (const std::uint16_t kind : {std::uint16_t{3}, std::uint16_t{6}, std::uint16_t{1}}) {
        ai::Pickup p;
        p.kind = kind;
        p.matrix = IDENTITY;
        p.matrix[3] = {5.0f, 5.0f, 5.0f, 1.0f};
        c.sim().drones.pickups.push_back(p);
    }
    const ColourMults m = colour_mults(c.scene, true, nullptr, nullptr);
    ASSERT_EQ(m.characters.size(), 2u);
    EXPECT_EQ(m.characters[0], byte_mult(100, 150, 200));
    const float unlit = 254.0f / 255.0f;
    EXPECT_EQ(m.characters[1], (ColourMult{unlit, unlit, unlit}));
    ASSERT_EQ(m.pickups.size(), 3u);
    EXPECT_EQ(m.pickups[0], WHITE_MULT);  // kind 3 far from the eye (and no pulse option)
    EXPECT_EQ(m.pickups[1], WHITE_MULT);
    EXPECT_EQ(m.pickups[2], byte_mult(64, 128, 255));  // the room it lies in

    Scene bare;
    bare.skinned_models.resize(2);
    const ColourMults none = colour_mults(bare, true, nullptr, nullptr);
    EXPECT_TRUE(none.characters.empty());
    EXPECT_TRUE(none.pickups.empty());
}

// Attachments of each colour rule, listed and written into a range.
TEST(ColourMultsAttachments, EachRuleAndTheRangeStopsWithoutCharacters) {
    ColourScene c;
    std::vector<SceneInstance>& a = c.scene.instances;
    a.resize(5);
    a[0].owner = 0;                  // on its owner: the owner's light
    a[1].owner = 7;                  // an owner past the characters: white
    a[2].flash = 1;                  // a flash: kept white
    a[3].pool_slot = PoolSlot{0, 8, 0};  // anchored to kind 8: dark
    a[4].pool_slot = PoolSlot{64, 9, 0};  // kind 9: the room of anchor position 2
    c.sim().anchor_positions = {{-50.0f, 0.0f, 0.0f}, {-50.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    const ColourMults listed = colour_mults(c.scene, true, nullptr, nullptr);
    ASSERT_TRUE(listed.attachments);
    const float dark = 0.017716264f;
    const ColourMult room = byte_mult(64, 128, 255);
    const ColourMult owner = byte_mult(100, 150, 200);
    const std::vector<PaletteColour> expected{{owner[0], owner[1], owner[2], 1.0f},
                                              {1.0f, 1.0f, 1.0f, 1.0f},
                                              {1.0f, 1.0f, 1.0f, 1.0f},
                                              {dark, dark, dark, 1.0f},
                                              {room[0], room[1], room[2], 1.0f}};
    EXPECT_EQ(*listed.attachments, expected);

    std::vector<PaletteColour> range(3, {0.5f, 0.5f, 0.5f, 0.5f});
    std::span<PaletteColour> slice(range);
    const ColourMults written = colour_mults(c.scene, true, nullptr, &slice);
    EXPECT_FALSE(written.attachments);
    // The range stops at its end, and the flash (class 0) keeps what its entry held.
    EXPECT_EQ(range, (std::vector<PaletteColour>{expected[0], expected[1], {0.5f, 0.5f, 0.5f, 0.5f}}));

    c.scene.skinned_models.clear();  // no characters: nothing is written
    std::vector<PaletteColour> untouched(5, {0.5f, 0.5f, 0.5f, 0.5f});
    std::span<PaletteColour> all(untouched);
    (void)colour_mults(c.scene, true, nullptr, &all);
    EXPECT_EQ(untouched, std::vector<PaletteColour>(5, {0.5f, 0.5f, 0.5f, 0.5f}));
}

// Anchored attachments asking in a row about points that differ in one
// coordinate only, in and out of the room, and about the same point again.
TEST(ColourMultsAttachments, AnchorsInARowTakeTheRoomOfTheirOwnPoint) {
    ColourScene c;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.sim().anchor_positions = {{1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, -50.0f}, {1.0f, 1.0f, -50.0f}, {1.0f, 1.0f, 1.0f},
                                {1.0f, -50.0f, 1.0f}, {1.0f, 1.0f, 1.0f},  {-50.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
                                {1.0f, 1.0f, 1.0f},  {nan, 1.0f, 1.0f},   {nan, 1.0f, 1.0f},    {1.0f, 1.0f, 1.0f}};
    const std::vector<bool> inside{true, false, false, true, false, true, false, true, true, false, false, true};
    const std::size_t n = c.sim().anchor_positions.size();
    c.scene.instances.resize(n);
    for (std::size_t e = 0; e < n; ++e) c.scene.instances[e].pool_slot = PoolSlot{32 * e, 9, 0};
    const ColourMults m = colour_mults(c.scene, true, nullptr, nullptr);
    ASSERT_TRUE(m.attachments);
    ASSERT_EQ(m.attachments->size(), n);
    const ColourMult room = byte_mult(64, 128, 255);
    for (std::size_t e = 0; e < n; ++e) {
        const ColourMult expected = inside[e] ? room : WHITE_MULT;
        EXPECT_EQ((*m.attachments)[e], (PaletteColour{expected[0], expected[1], expected[2], 1.0f})) << "anchor " << e;
    }
}

// The tail's alphas: a lit attachment in render mode 1, a fade whose
// duration is below 2, the held weapon's flash on its owner's flash items.
TEST(ColourMultsTail, LitFadingAndFlashAlphas) {
    ColourScene c;
    sim::Sim& s = c.sim();
    std::vector<SceneInstance>& a = c.scene.instances;
    a.resize(4);
    a[0].light_flag = 1;
    a[0].light_index = 1;
    a[0].light_id = 42;
    a[1].projectile_slot = ModelSlot{static_cast<std::uint16_t>(LINK_STRAND_BIT | 1), 9};  // the second fade of key 9
    a[2].flash = 1;
    a[2].owner = 5;
    a[3].flash = 1;
    a[3].owner = 6;  // another owner's flash
    s.attachment_lights = {{41, {}, 0.0f}, {42, {255.0f, 51.0f, 0.0f}, 255.0f}};
    s.player.vision_mode = 1;
    s.attachment_fades = {{1, 9, 100, 0}, {0, 9, 100, 0}, {1, 8, 100, 0}, {1, 9, 51, 1}};
    s.flash_state = 1;
    s.flash_seed = 7;
    s.drones.frame_counter = 12345;
    s.player.weapon.current = 3;
    s.weapons.emplace().weapons.resize(4);
    s.weapons->weapons[3][0x51] = 40;
    s.weapons->weapons[3][0x52] = 200;
    c.scene.flash_owners = {{3, 5}};
    const PaletteLayout layout = test::layout_for(c.scene);
    std::vector<PaletteColour> cols(std::size_t{layout.col_count} + 1, {1.0f, 1.0f, 1.0f, 1.0f});
    const ColourMults m = colour_mults(c.scene, true, nullptr, nullptr);
    FrameState state;
    colour_tail(c.scene, layout, state, m, {}, cols);
    const std::uint32_t base = layout.attach_col_base;
    EXPECT_EQ(cols[base + 0], (PaletteColour{1.0f, 0.2f, 0.0f, 63.0f / 255.0f}));
    EXPECT_EQ(cols[base + 1][3], 51.0f * 128.0f / 1.0f / 255.0f);
    const float u = flash_fraction(7, 12345);
    EXPECT_EQ(cols[base + 2][3], (40.0f + 160.0f * u) / 255.0f);
    EXPECT_EQ(cols[base + 3][3], 1.0f);
    EXPECT_EQ(cols.back(), (PaletteColour{1.0f, 1.0f, 1.0f, 1.0f}));
}

// The colour table keeps the pick-ups' rooms from frame to frame: after each
// change the table's pick-up entries are the rooms a walk over every cel
// finds for them, white for the plain kind, the rest of the table white.
TEST(ColourTable, KeptPickupRoomsFollowEveryChange) {
    ColourScene c;
    world::CelZone wide;  // next to the first room, sharing its face at x = 10
    wide.box_min = {10.0f, 0.0f, 0.0f};
    wide.box_max = {30.0f, 10.0f, 10.0f};
    wide.colour_a = {10, 20, 30};
    wide.colour_b = {200, 210, 220};
    wide.channel = 3;
    c.scene.cels.push_back(wide);
    for (const float x : {5.0f, 10.0f, 15.0f, 0.0f, 29.0f, 9.0f}) {
        ai::Pickup p;
        p.kind = 1;
        p.matrix = IDENTITY;
        p.matrix[3] = {x, 5.0f, 5.0f, 1.0f};
        c.sim().drones.pickups.push_back(p);
    }
    const auto at = [&](std::size_t j) -> std::array<float, 4>& { return c.sim().drones.pickups[j].matrix[3]; };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a pick-up into the other room", [&] { at(0)[0] = 20.0f; }},
        {"a pick-up a bit past the shared face", [&] { at(1)[0] = std::nextafter(10.0f, 11.0f); }},
        {"back onto the face", [&] { at(1)[0] = 10.0f; }},
        {"a pick-up to -0", [&] { at(3)[0] = -0.0f; }},
        {"a pick-up to NaN", [&] { at(2)[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"out of every room", [&] { at(4)[0] = 31.0f; }},
        {"a room's colour",
         [&] {
             c.scene.cels[0].colour_a = {1, 2, 3};
         }},
        {"a room's box under a still pick-up", [&] { c.scene.cels[1].box_min.x = 8.0f; }},
        {"the room's channel set", [&] { c.sim().drones.channels.set(3, 1, 0); }},
        {"a pick-up turned plain", [&] { c.sim().drones.pickups[5].kind = 6; }},
        {"more pick-ups than were kept",
         [&] {
             ai::Pickup p;
             p.kind = 2;
             p.matrix = IDENTITY;
             p.matrix[3] = {12.0f, 5.0f, 5.0f, 1.0f};
             c.sim().drones.pickups.insert(c.sim().drones.pickups.begin(), 2, p);
         }},
        {"fewer pick-ups", [&] { c.sim().drones.pickups.resize(3); }},
    };
    std::vector<PaletteColour> cols;
    for (const Case& k : cases) {
        k.apply();
        const std::vector<ai::Pickup>& pickups = c.sim().drones.pickups;
        const PaletteLayout layout = test::layout_for(c.scene, {.pickups = static_cast<std::uint32_t>(pickups.size())});
        const std::vector<Mat4> pal(layout.row_count, IDENTITY);
        colour_table(c.scene, layout, FrameState{}, pal, cols);
        ASSERT_EQ(cols.size(), std::size_t{layout.col_count} + 1) << k.change;
        for (std::size_t j = 0; j < pickups.size(); ++j) {
            const ColourMult m = pickups[j].kind == 6 ? WHITE_MULT : cel_colour(c.scene, pickups[j].position());
            EXPECT_EQ(cols[layout.pickup_col_base + j], (PaletteColour{m[0], m[1], m[2], 1.0f}))
                << k.change << ", pick-up " << j;
        }
        for (std::size_t e = layout.object_col_base; e < cols.size(); ++e)
            EXPECT_EQ(cols[e], (PaletteColour{1.0f, 1.0f, 1.0f, 1.0f})) << k.change << ", entry " << e;
    }
}

TEST(ColourMultsTailDeathTest, AMultiplierPastTheTableStopsWithItsIndex) {
    ColourScene c;
    PaletteLayout layout = test::layout_for(c.scene);
    layout.attach_col_base = 5;  // the layout claims more characters than the table holds
    std::vector<PaletteColour> cols(2, {1.0f, 1.0f, 1.0f, 1.0f});
    ColourMults m;
    m.characters.assign(5, WHITE_MULT);
    EXPECT_DEATH(colour_tail(c.scene, layout, FrameState{}, m, {}, cols), "index 2 outside the colour table");
}

TEST(ColourMultsGlow, ANaNDistanceSortsLastAndNeverPushesAGuardOut) {
    std::vector<GlowEntry> list;
    // The square root of a bad distance is a negative NaN; a positive one alike.
    list.push_back({0, std::bit_cast<float>(0xFFC00000u), 1, 0});
    list.push_back({9, std::numeric_limits<float>::quiet_NaN(), 1, 0});
    for (std::uint64_t j = 1; j <= 8; ++j) list.push_back({j, static_cast<float>(9 - j % 3), 2, 0});
    keep_nearest_glows(list);
    ASSERT_EQ(list.size(), GLOW_LIMIT);
    for (const GlowEntry& e : list) EXPECT_FALSE(std::isnan(e.distance)) << e.character;
    // Equal distances keep their order.
    const std::vector<std::uint64_t> order{2, 5, 8, 1, 4, 7, 3, 6};
    for (std::size_t j = 0; j < order.size(); ++j) EXPECT_EQ(list[j].character, order[j]) << j;
}

}  // namespace
}  // namespace gw::scene
