/*
 * Checks the list of dynamic lights from creation to the two lights chosen for a draw. Lights are
 * added with a random flicker phase, stepped once a frame against the channels, turned into render
 * lights and then scored by distance and radius. Draws from the generator are counted throughout,
 * because one draw too many or too few would shift every later random value. The picking is
 * compared with a plain second implementation on seeded scenes, and hand-made cases cover ties,
 * limits and lights of no radius.
 */
#include "game/objects/lights.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "support/game/objects/searchlight_kit.hpp"

namespace gw::objects {
namespace {

// A generator whose next step leaves `low` in the low 16 bits of b.
Rng rng_giving(std::uint16_t low) {
    Rng rng;
    // The step shifts b down by 16, so the value has to start in the high half; the low half stays
    // 0 to keep the product out of the sum. For 32768, b starts as 0x80000000 and steps to 0x8000.
    rng.b = std::uint32_t{low} << 16;  // (0 × 30903) + (b >> 16)
    return rng;
}

TEST(DynamicLights, AddFillsTheRecordAndDrawsOnceWhateverThePeriod) {
    struct Row {
        std::uint16_t period, r, life;
        std::uint16_t phase, half, stored_life;
    };
    // The phase is period + period × r / 65536, so 1000 with r = 32768 gives 1000 + 500. Half is
    // period / 2, and the stored life is one more than the life given, which wraps 65535 to 0.
    const Row rows[] = {
        {1000, 32768, 5, 1500, 500, 6},
        {1000, 0, 0, 1000, 500, 1},
        {0, 40000, 65535, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.period);
        DynamicLights list;
        Rng rng = rng_giving(row.r);
        EXPECT_EQ(list.add(3.0f, 2.0f, {1, 2, 3}, 0x123456, 9, row.life, 5, row.period, rng), 0u);
        EXPECT_EQ(rng.draws, 1u);
        const DynamicLight& l = list.lights[0];
        EXPECT_EQ(l.flicker, row.phase);
        EXPECT_EQ(l.steady_base, row.half);
        EXPECT_EQ(l.life, row.stored_life);
        // The packed colour is read from its low byte up, so 0x123456 gives 0x56 first.
        EXPECT_EQ(l.colour, (std::array<std::uint8_t, 3>{0x56, 0x34, 0x12}));
        EXPECT_FALSE(l.owner.has_value());
        EXPECT_EQ(l.on, 1);
        EXPECT_EQ(l.kind, 5);
        EXPECT_EQ(l.channel, 9);
    }
}

TEST(DynamicLights, LevelAndPlacedLightsDrawOnceEach) {
    Rng rng = Rng::for_level(0);
    const Level level = test::searchlight_level(
        {test::light_placement({.period = 0, .value = 0}), test::light_placement({.period = 100, .value = 77}),
         test::light_placement({.kind_word = 0x204E})},
        {{{1, 2, 3}, 4, {1.0f, 0.5f, 2.0f}}, {{0, 0, 0}, 1, {-1.0f, std::nanf(""), 0.0f}}});
    DynamicLights list;
    list.add_level_lights(level, 0, rng);
    EXPECT_EQ(rng.draws, 2u);
    ASSERT_EQ(list.lights.size(), 2u);
    // Channels are scaled by 255, cut to whole numbers and held to 0..255: 0.5 gives 127 and 2.0
    // gives 255. Negative and NaN channels become 0.
    EXPECT_EQ(list.lights[0].colour, (std::array<std::uint8_t, 3>{255, 127, 255}));
    EXPECT_EQ(list.lights[1].colour, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(list.lights[0].light_value, 0);

    for (std::size_t p = 0; p < 3; ++p) list.add_placed_light(level, 0, p, rng);
    list.add_placed_light(level, 0, 3, rng);  // past the list
    list.add_placed_light(level, 1, 0, rng);  // no such part
    // Only two of the five calls add a light. The placement of kind word 0x204E and both
    // out-of-range calls must leave the generator alone, so the count goes from 2 to 4.
    EXPECT_EQ(rng.draws, 4u);
    ASSERT_EQ(list.lights.size(), 4u);
    const DynamicLight& zero = list.lights[2];
    EXPECT_EQ(zero.steady_base, 0);
    EXPECT_EQ(zero.flicker, 0);
    // A placed light turns value 0 into 0xFFFF, while a level light keeps 0.
    EXPECT_EQ(zero.light_value, 0xFFFF);
    EXPECT_EQ(zero.radius, 6.0f);
    EXPECT_EQ(zero.colour, (std::array<std::uint8_t, 3>{200, 100, 50}));
    EXPECT_EQ(list.lights[3].steady_base, 50);
    EXPECT_EQ(list.lights[3].light_value, 77);
}

TEST(DynamicLights, StepAgesSwitchesAndFlickersAndDrawsOnlyWhenItReseeds) {
    DynamicLights list;
    Rng rng = Rng::for_level(0);
    list.add(1, 1, {}, 0, 0, 0, 0, 0, rng);      // life 1: gone after one step
    list.add(1, 1, {}, 0, 0, 65535, 0, 0, rng);  // never ages
    list.add(1, 1, {}, 0, 5, 65535, 0, 0, rng);  // follows channel 5
    list.add(1, 1, {}, 0, 5, 65535, 0, 3, rng);  // flickers whatever its channel
    // The phase and its restart value are set by hand, so the pattern below does not depend on the
    // draw made by add.
    list.lights[3].flicker = 2;
    list.lights[3].steady_base = 2;
    list.lights[3].blink_mask = 1;
    Channels channels;
    rng = rng_giving(0);  // every re-seed then draws 0: the steady phase restarts at 2
    const std::uint64_t before = rng.draws;

    std::vector<std::string> pattern;
    for (std::uint32_t frame = 1; frame <= 12; ++frame) {
        const std::uint64_t draws = rng.draws;
        list.step(channels, frame, rng);
        // The flickering light is taken from the back because the first step removes light 0 and
        // moves the others down.
        const DynamicLight& f = list.lights.back();
        pattern.push_back(fmt::format("{}:{:#x}:{}", f.on, f.flicker, rng.draws - draws));
    }
    ASSERT_EQ(list.lights.size(), 3u);
    EXPECT_EQ(list.lights[0].life, 0);
    EXPECT_EQ(list.lights[1].on, 0);
    // Steady 2, 1, then 0 turns into the blinking phase 0xF000 (odd frames
    // shine), re-seeding once the count passes 3.
    const std::vector<std::string> expected = {"1:0x1:0",    "1:0x0:0",    "1:0xf001:0", "0:0xf002:0",
                                               "1:0xf003:0", "0:0x2:1",    "1:0x1:0",    "1:0x0:0",
                                               "1:0xf001:0", "0:0xf002:0", "1:0xf003:0", "0:0x2:1"};
    // Each entry is on, phase and draws for one frame. The cycle lasts six frames, so the re-seeds
    // fall on frames 6 and 12 and account for the two draws checked next.
    EXPECT_EQ(pattern, expected);
    EXPECT_EQ(rng.draws - before, 2u);

    channels.set(5, 1, 0);
    list.step(channels, 13, rng);
    EXPECT_EQ(list.lights[1].on, 1);
}

TEST(DynamicLights, RenderLightsAimSearchlightLampsAtTheirSpots) {
    Rng rng = Rng::for_level(0);
    Searchlights s;
    s.lights.resize(2);
    s.lights[1].position = {5, 0, 6};
    DynamicLights list;
    list.add(2, 1, {1, 1, 1}, 0xFF, 0, 65535, LIGHT_SEARCHLIGHT, 0, rng);
    // The owner is an index into the searchlights, so this lamp must aim at the position of entry
    // 1.
    list.lights[0].owner = 1;
    list.add(2, 1, {1, 1, 1}, 0xFF, 0, 65535, LIGHT_SEARCHLIGHT, 0, rng);  // no owner
    std::vector<DynamicLight> transient(1);
    transient[0].position = {7, 8, 9};
    transient[0].radius = 0.5f;
    // The list's own lights come first, then the transient ones. A searchlight lamp without an
    // owner gets a zero target, and the transient light aims at its own position.
    const std::vector<RenderLight> r = DynamicLights::iter(list.lights, transient, s);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].target, (std::array<float, 4>{5, 0, 6, 1}));
    EXPECT_EQ(r[0].owner_tag, 1u);
    EXPECT_EQ(r[1].target, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(r[2].target, (std::array<float, 4>{7, 8, 9, 1}));
    EXPECT_EQ(r[2].inv_radius_sq, 4.0f);
    EXPECT_EQ(r[0].colour, (Vec3{255, 0, 0}));

    EXPECT_TRUE(render_lights_equal(r, r));
    std::vector<RenderLight> other = r;
    other[2].owner_index = 9;  // ignored without an owner
    EXPECT_TRUE(render_lights_equal(r, other));
    // Light 0 has an owner, so here the same change of index does make the lists differ.
    other[0].owner_index = 9;
    EXPECT_FALSE(render_lights_equal(r, other));
    EXPECT_FALSE(render_lights_equal(r, std::span(r).first(2)));
}

// The edges of adding a light and turning it into a render light, through
// the list's own functions: the phase wraps at 16 bits, and a light of no
// radius keeps a finite 1/radius² and is picked last, never scored 0/0.
TEST(DynamicLights, AddAndRenderEdgesAsOneTable) {
    struct Row {
        const char* name;
        std::uint16_t period, r, life;
        float radius;
        std::uint16_t phase, half, stored_life;
        std::uint32_t inv_radius_sq_bits;
    };
    // In the first row 60000 + 59999 = 119999, and 119999 - 65536 = 54463. In the last row the
    // squared radius, 1e-60, is too small for a float, so its reciprocal is held to the largest
    // finite value just as for radius 0.
    const Row rows[] = {
        {"phase wraps past 16 bits", 60000, 0xFFFF, 1, 2.0f, 54463, 30000, 2, 0x3E800000},  // 0.25
        {"period 1000, r half", 1000, 32768, 5, 2.0f, 1500, 500, 6, 0x3E800000},
        {"period 0 still draws", 0, 40000, 0, 1.0f, 0, 0, 1, 0x3F800000},
        {"life 65535 never ages", 7, 0, 65535, 0.5f, 7, 3, 0, 0x40800000},
        {"radius 0: largest finite", 4, 0, 3, 0.0f, 4, 2, 4, 0x7F7FFFFF},
        {"tiny radius overflows too", 4, 0, 3, 1e-30f, 4, 2, 4, 0x7F7FFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DynamicLights list;
        Rng rng = rng_giving(row.r);
        list.add(row.radius, 1.0f, {0, 0, 0}, 0x123456, 0, row.life, 0, row.period, rng);
        EXPECT_EQ(rng.draws, 1u);
        EXPECT_EQ(list.lights[0].flicker, row.phase);
        EXPECT_EQ(list.lights[0].steady_base, row.half);
        EXPECT_EQ(list.lights[0].life, row.stored_life);
        const std::vector<RenderLight> r = DynamicLights::iter(list.lights, {}, Searchlights{});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r[0].inv_radius_sq), row.inv_radius_sq_bits);
        EXPECT_TRUE(std::isfinite(r[0].inv_radius_sq));
    }
}

TEST(PickForRender, ALightOfNoRadiusComesLastAndNeverScoresNaN) {
    // Both lights sit on the draw's centre: the no-radius one at distance 0
    // would score 0/0 with an infinite 1/radius² and could take slot 0.
    Rng rng = Rng::for_level(0);
    DynamicLights list;
    list.add(0.0f, 1.0f, {0, 0, 0}, 0x0000FF, 0, 65535, 3, 0, rng);
    list.add(2.0f, 1.0f, {0, 0, 0}, 0x00FF00, 0, 65535, 3, 0, rng);
    list.add(0.0f, 1.0f, {0, 0, 0}, 0xFF0000, 0, 65535, 3, 0, rng);
    const std::vector<RenderLight> r = DynamicLights::iter(list.lights, {}, Searchlights{});
    // Rows 0 and 1 hold positions; rows 2 and 3 hold the matching colours times brightness, with
    // 1/radius² in the last element. The third light gets no slot.
    const LightRows rows = pick_for_render(r, {0, 0, 0}, 1.0f, 0);
    EXPECT_EQ(rows[2], (std::array<float, 4>{0, 255, 0, 0.25f}));  // the lit one first
    EXPECT_EQ(rows[3][0], 255.0f);                                 // then the first no-radius one, in list order
    EXPECT_EQ(rows[3][3], std::numeric_limits<float>::max());
}

RenderLight point_light(Vec3 at, float radius, std::uint8_t kind, std::uint8_t on = 1) {
    RenderLight l;
    l.position = {at.x, at.y, at.z, 1};
    l.target = l.position;
    l.colour = {10, 20, 30};
    l.intensity = 2.0f;
    // The radius must not be 0 here: unlike the list's own conversion, this helper does not limit
    // the result.
    l.inv_radius_sq = 1.0f / (radius * radius);
    l.on = on;
    l.kind = kind;
    return l;
}

// The picking rule written out plainly: filter, score, stable sort.
LightRows naive_pick(std::span<const RenderLight> lights, Vec3 c, float radius, std::uint32_t flags) {
    struct Scored {
        const RenderLight* l;
        float score;
    };
    std::vector<Scored> all;
    for (const RenderLight& l : lights) {
        // The limit counts lights that passed the filter, not lights looked at, so rejected ones
        // use up none of the thirty.
        if (all.size() == 30) break;
        const float r = 1.0f / std::sqrt(l.inv_radius_sq);
        const float dx = l.position[0] - c.x, dy = l.position[1] - c.y, dz = l.position[2] - c.z;
        const float d3 = std::sqrt((dx * dx + dy * dy) + dz * dz);
        const float tx = l.target[0] - c.x, tz = l.target[2] - c.z;
        const float dh = std::sqrt(tx * tx + tz * tz);
        // A negative distance marks a rejected light; 0 is a valid distance and must be kept.
        float d = -1;
        if (flags & 0x80) {
            // With 0x100 any non-zero state counts as lit; without it only 1 does. The scenes draw
            // states 0 to 2 to tell these apart.
            const bool lit = (flags & 0x100) ? l.on != 0 : l.on == 1;
            if (!lit) continue;
            if (l.kind == 2) {
                // Kind 2 is measured along the ground from its target, not its lamp, and has to be
                // within 4; its radius plays no part in this test.
                if (dh <= 4) d = dh;
            } else if (!((flags & 0x100) && l.kind == 1) && d3 <= radius + r) {
                // Other kinds need their sphere to touch the draw's sphere, and 0x100 shuts out
                // kind 1 altogether.
                d = d3;
            }
        } else if (l.on == 1 && ((flags & 0x100) ? l.kind > 2 : (l.kind != 0 && l.kind != 2)) && d3 <= radius + r) {
            // Without 0x80 the state must be exactly 1. Kind 1 then passes only when 0x100 is
            // clear, kinds above 2 pass either way, and kinds 0 and 2 never do.
            d = d3;
        }
        // Dividing by half the radius favours large lights: at distance 4 a radius of 4 scores 2
        // and a radius of 2 scores 4, and the lower score wins.
        if (d >= 0) all.push_back({&l, d / (r * 0.5f)});
    }
    // Equal scores keep list order; an unstable sort could swap them and make the comparison fail.
    std::stable_sort(all.begin(), all.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
    LightRows rows{};
    for (std::size_t k = 0; k < std::min<std::size_t>(2, all.size()); ++k) {
        const RenderLight& l = *all[k].l;
        const float tx = l.target[0] - c.x, tz = l.target[2] - c.z;
        // For kind 2 the brightness falls from 50 on the target to 25 at distance 2 and 0 at
        // distance 4. The filter's limit of 4 keeps it from going negative.
        const float b = l.kind == 2 ? (1.0f - 0.25f * std::sqrt(tx * tx + tz * tz)) * 50.0f : l.intensity;
        rows[k] = {l.position[0], l.position[1], l.position[2], 1};
        rows[k + 2] = {l.colour.x * b, l.colour.y * b, l.colour.z * b, l.inv_radius_sq};
    }
    return rows;
}

TEST(PickForRender, AgreesWithAPlainScoreAndStableSortOnSeededScenes) {
    // The seed is constant so that a failing scene can be repeated with the same standard library;
    // the distributions may give other numbers elsewhere, and the test relies on no particular
    // ones.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coord(-8, 8), kind(0, 4), on(0, 2), radius(1, 4);
    for (int scene = 0; scene < 200; ++scene) {
        std::vector<RenderLight> lights;
        // Counts run from 0 to 49, which covers empty lists and lists that can go past the limit
        // of thirty.
        const int count = scene % 50;
        for (int k = 0; k < count; ++k) {
            // Coordinates on a grid give ties, which the stable order settles.
            RenderLight l = point_light({static_cast<float>(coord(random)), static_cast<float>(coord(random)),
                                         static_cast<float>(coord(random))},
                                        static_cast<float>(radius(random)), static_cast<std::uint8_t>(kind(random)),
                                        static_cast<std::uint8_t>(on(random)));
            // The target is moved away from the lamp, so confusing the two distances would change
            // the pick.
            l.target = {static_cast<float>(coord(random)), 0, static_cast<float>(coord(random)), 1};
            lights.push_back(l);
        }
        for (const std::uint32_t flags : {0x0u, 0x80u, 0x100u, 0x180u}) {
            const Vec3 c{static_cast<float>(coord(random)), 0, static_cast<float>(coord(random))};
            ASSERT_EQ(pick_for_render(lights, c, 1.5f, flags), naive_pick(lights, c, 1.5f, flags))
                << scene << " " << flags;
        }
    }
}

TEST(PickForRender, ScoresOnlyTheFirstThirtyAndLeavesMissingSlotsZero) {
    std::vector<RenderLight> lights;
    for (int k = 0; k < 30; ++k) lights.push_back(point_light({5, 0, 0}, 10, 1));
    lights.push_back(point_light({0, 0, 0}, 10, 1));  // nearest, but the 31st
    const LightRows rows = pick_for_render(lights, {0, 0, 0}, 1, 0);
    EXPECT_EQ(rows[0], (std::array<float, 4>{5, 0, 0, 1}));
    // Colour {10, 20, 30} times intensity 2, then 1 / 10² = 0.01.
    EXPECT_EQ(rows[2], (std::array<float, 4>{20, 40, 60, 0.01f}));

    EXPECT_EQ(pick_for_render({}, {0, 0, 0}, 1, 0x80), LightRows{});
    // Kind 0 is accepted only because flag 0x80 is given below. It lies at distance 1, within the
    // summed radii of 2, and fills one slot while the other stays zero.
    const std::vector<RenderLight> one = {point_light({1, 0, 0}, 1, 0)};
    const LightRows single = pick_for_render(one, {0, 0, 0}, 1, 0x80);
    EXPECT_EQ(single[0], (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(single[1], (std::array<float, 4>{}));
    EXPECT_EQ(single[3], (std::array<float, 4>{}));
}

TEST(SphereInPlanes, NeedsTheSphereOnTheInnerSideOfAllFourPlanes) {
    // Each plane is a normal and an offset, and together they bound x and z to -1..1 while y is
    // left open.
    const LightPlanes box = {{{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}}};
    EXPECT_TRUE(sphere_in_planes({0, 0, 0}, 0, box));
    // The centre is 0.5 outside the plane x = 1, so a radius of 0.5 just touches and passes, while
    // 0.25 falls short.
    EXPECT_TRUE(sphere_in_planes({1.5f, 0, 0}, 0.5f, box));
    EXPECT_FALSE(sphere_in_planes({1.5f, 0, 0}, 0.25f, box));
    // A NaN centre must count as outside, so the test has to be one that NaN fails.
    EXPECT_FALSE(sphere_in_planes({std::nanf(""), 0, 0}, 1, box));
}

}  // namespace
}  // namespace gw::objects
