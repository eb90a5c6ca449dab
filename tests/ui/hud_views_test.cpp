// The HUD's special views read back item by item: the guided camera's
// projection and noise against references of their own, its marker, the
// lens flare's ghosts and glare, the air meter's widths, the status board's
// colours, the scopes' side bars, the target marker behind and in front of
// a wall, the security camera's blinking light and the remote unit's
// centred elements.
#include "ui/hud_views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/exe/hud_builder.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/hud_kit.hpp"

namespace gw::ui {
namespace hud_views_test {

using test::DecodedItem;

// Layout k's element i draws sprite ELEMENT_SPRITES + 16 k + i; every such
// sprite is 16 × 8 texels, so an item's key names its element.
constexpr std::uint32_t ELEMENT_SPRITES = 0x3100000;
// The index i has to stay below 16, or an id runs into the next layout: layout 1's element 10 is
// 0x310001A, while layout 2 starts at 0x3100020.
constexpr std::uint32_t element_sprite(std::uint32_t layout, std::uint32_t i) { return ELEMENT_SPRITES + 16 * layout + i; }
constexpr std::uint32_t FLARE = 0, REDEEMER = 1, AIR = 2, SPACE = 3, SEC_CAM = 4, RONIN = 5, NIGHT = 6;

// Builds one layout element that shows the whole 16 × 8 texture, whatever size w and h ask for, so
// a width read back differs from 16 only when the layout or the view sets it.
SprInfo spr(std::uint32_t sprite, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
            std::uint16_t flags = 0, std::uint32_t colour = test::hud_kit::WHITE) {
    SprInfo s;
    s.colour = colour;
    s.aux_b = 28;  // the layer, then the flags
    s.aux_c = flags;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.tex_rect = {0, 0, 16, 8};
    s.sprite_id = sprite;
    return s;
}

// All n elements share one place and one size, so only the sprite id tells them apart in a frame.
// Tests that check a position count from this 100, 50.
std::vector<SprInfo> layout(std::uint32_t k, std::size_t n, std::uint16_t flags = 0) {
    std::vector<SprInfo> out;
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(spr(element_sprite(k, i), 100, 50, 16, 8, flags));
    return out;
}

// The fixture of this file: a test sets fields of `in`, runs one view through items() and looks
// elements up by sprite with item(). `in.tables` points at this object's own `tables`, so later
// edits there are seen, but a copied Views would still read the tables of its source.
struct Views {
    HudTables tables = test::demo_hud_tables();
    std::vector<render::HudSprite> sprites;
    HudInputs in;
    float aspect = 4.0f / 3.0f;

    Views() {
        // Eight layouts of sixteen ids cover every element_sprite() used below, which key()
        // depends on.
        for (std::uint32_t k = 0; k < 8; ++k)
            for (std::uint32_t i = 0; i < 16; ++i) sprites.push_back({element_sprite(k, i), 16, 8});
        sprites.push_back({test::hud_kit::FONT_SHEET, 128, 64});
        sprites.push_back({PLAIN_SPRITE, 32, 32});
        sprites.push_back({0x3000177, 16, 8});  // the status board's lamps
        sprites.push_back({0x300017A, 16, 8});
        // The lengths matter, since tests compare item counts with them: seven flare elements,
        // eleven on the status board, eight for the security camera and six for night vision.
        tables.lens_flare = layout(FLARE, 7);
        tables.redeemer = layout(REDEEMER, 11);
        tables.air = layout(AIR, 3);
        tables.space = layout(SPACE, 11);
        tables.sec_cam = layout(SEC_CAM, 8);
        // The remote unit's elements carry flag 0x800, and its test expects them centred on their
        // position instead of starting there.
        tables.ronin = layout(RONIN, 2, 0x800);
        tables.night_sight = layout(NIGHT, 6);
        in.simulation = true;
        in.tables = &tables;
        in.sprites = sprites;
    }
    // The aspect is read when the list is made, so a test that changes it has to do so before
    // calling list() or items().
    render::DrawList2d list() const { return render::DrawList2d(in.sprites, aspect); }
    // A decoded item's key is the sprite's find_sprite() result plus one. The result is
    // dereferenced unchecked, so the id must already be in the table that `in.sprites` shows.
    std::uint64_t key(std::uint32_t id) const { return *render::find_sprite(in.sprites, id) + 1; }
    template <class Step>
    std::vector<DecodedItem> items(Step step) const {
        // Each call draws into a fresh list and gives it up to submit_draw_list by move, so one
        // Views can be changed and drawn again without items left over from the frame before.
        render::DrawList2d l = list();
        step(l);
        return test::decode_frame(render::submit_draw_list(std::move(l)));
    }
    // Gives the first match in frame order. Where several elements share a sprite, as the status
    // board's lamps do, this finds just one of them and the test has to count matches itself.
    std::optional<DecodedItem> item(const std::vector<DecodedItem>& items, std::uint32_t id) const {
        for (const DecodedItem& i : items)
            if (i.key == key(id)) return i;
        // An empty result means that the element was not drawn, which several tests check for.
        return std::nullopt;
    }
};

TEST(GuidedCamera, TheNoiseHashIsA32BitHashOfTheFrameCounter) {
    // The same steps in 64 bits, cut to 32 after every product.
    const auto reference = [](std::uint64_t n, std::uint64_t seed) {
        // Both factors of each product are below 2^32, so the product fits in 64 bits and the mask
        // leaves exactly the remainder modulo 2^32 that unsigned 32-bit arithmetic gives.
        constexpr std::uint64_t MASK = 0xFFFFFFFF;
        std::uint64_t a = ((n * 0x9E3779B9u) & MASK) ^ seed;
        a = ((a ^ (a >> 15)) * 0x2C1B3C6Du) & MASK;
        return static_cast<std::uint32_t>(a ^ (a >> 12));
    };
    // ASSERT stops at the first wrong counter; otherwise one broken step could print up to 200,000
    // failures.
    for (std::uint32_t n = 0; n < 100000; ++n) {
        ASSERT_EQ(guided_noise_hash(n, NOISE_ALPHA_SEED), reference(n, NOISE_ALPHA_SEED)) << n;
        ASSERT_EQ(guided_noise_hash(n, NOISE_OFFSET_SEED), reference(n, NOISE_OFFSET_SEED)) << n;
    }
    // The largest counter value gives the first product its greatest overflow past 32 bits, far
    // beyond what the loop reaches.
    EXPECT_EQ(guided_noise_hash(0xFFFFFFFFu, NOISE_ALPHA_SEED), reference(0xFFFFFFFFu, NOISE_ALPHA_SEED));
}

TEST(GuidedCamera, ProjectsLikeADoublePrecisionLookAt) {
    struct Case {
        Vec3 camera, dir, point;
    };
    // Every direction has length 1, for instance 0.48² + 0.6² + 0.64² = 1. The reference needs
    // this, because it takes the pitch as the arcsine of dir.y alone.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 1}, {1, 0.5f, 10}},
                          {{3, 2, -1}, {0.6f, 0, 0.8f}, {10, 4, 8}},
                          {{0, 10, 0}, {0, -0.6f, 0.8f}, {2, 0, 12}},
                          {{-5, 1, 4}, {-0.48f, 0.6f, -0.64f}, {-12, 9, -4}}};
    for (const Case& c : cases) {
        const double yaw = std::atan2(double{c.dir.x}, double{c.dir.z}), pitch = std::asin(double{c.dir.y});
        const double f[3] = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        // Looking along +z, right is −x, so a point with a larger world x lands further left on
        // the screen.
        const double r[3] = {-std::cos(yaw), 0, std::sin(yaw)};
        const double u[3] = {-std::sin(pitch) * std::sin(yaw), std::cos(pitch), -std::sin(pitch) * std::cos(yaw)};
        const double d[3] = {double{c.point.x} - c.camera.x, double{c.point.y} - c.camera.y,
                             double{c.point.z} - c.camera.z};
        const auto dot = [&](const double* a) { return a[0] * d[0] + a[1] * d[1] + a[2] * d[2]; };
        // The factor √3 is 1 / tan 30°, a field of view of 60 degrees, on a screen of 512 × 448
        // with its middle at 256, 224. The first case has depth 10, right −1 and up 0.5, which
        // gives x = 256 − 0.1 · 1.732 · 192 ≈ 222.7 and y = 224 − 0.05 · 1.732 · 224 ≈ 204.6.
        const double x = 256 + dot(r) / dot(f) * std::sqrt(3.0) * 192, y = 224 - dot(u) / dot(f) * std::sqrt(3.0) * 224;
        const std::optional<ScreenPoint> p = guided_projection(c.camera, c.dir, c.point);
        ASSERT_TRUE(p);
        // The tolerance grows with the coordinate, since single-precision error does too; below 1
        // it stays at 0.001.
        EXPECT_NEAR(p->x, x, 1e-3 * std::max(1.0, std::abs(x)));
        EXPECT_NEAR(p->y, y, 1e-3 * std::max(1.0, std::abs(y)));
        // The point mirrored behind the camera is not projected.
        const Vec3 behind{2 * c.camera.x - c.point.x, 2 * c.camera.y - c.point.y, 2 * c.camera.z - c.point.z};
        // Mirroring negates right, up and depth together, so their quotients stay the same.
        // Without a test of the depth's sign this point would land on the very spot of the one in
        // front.
        EXPECT_FALSE(guided_projection(c.camera, c.dir, behind));
    }
}

TEST(GuidedCamera, TheNoiseRisesOverTheLastOfTheFlight) {
    struct Case {
        float age;
        // The bounds are v, capped at 255, halved to a whole number and put over 128: 27..50 gives
        // 13..25, 197..220 gives 98..110, and 255 gives 127.
        float low, high;  // of the noise element's alpha
    };
    // 0.9 of the flight: v = 27..50 + 170; from 0.95 on at least 27 + 340 > 255.
    for (const Case c : {Case{0.5f, 13 / 128.0f, 25 / 128.0f}, Case{0.9f, 98 / 128.0f, 110 / 128.0f},
                         Case{0.95f, 127 / 128.0f, 127 / 128.0f}, Case{1.0f, 127 / 128.0f, 127 / 128.0f}}) {
        // Two even and two odd frames, so that both the resting and the sliding texture are
        // covered.
        for (std::uint32_t frame : {0u, 1u, 77u, 4096u}) {
            SCOPED_TRACE(testing::Message() << c.age << " frame " << frame);
            Views v;
            v.in.redeemer = 1;
            v.in.frame = frame;
            // The skipped object's age stays 0 in every case, so a view that read it would not
            // follow c.age and would fail for some of the ages.
            v.in.guided.objects = {{1, 1, 0.0f, 1.0f}, {1, 4, c.age, 1.0f}};  // the first is of kind 1, skipped
            const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) {
                hud_guided_camera(l, v.in, hud_flags(v.in));
            });
            const std::optional<DecodedItem> noise = v.item(items, element_sprite(REDEEMER, 1));
            ASSERT_TRUE(noise);
            EXPECT_GE(noise->colour.a, c.low);
            EXPECT_LE(noise->colour.a, c.high);
            // 0.9921875 is 127/128, the value a full colour byte reads back as here; the fade
            // touches alpha alone.
            EXPECT_FLOAT_EQ(noise->colour.r, 0.9921875f);
            // A live object in flight hides element 2.
            EXPECT_FALSE(v.item(items, element_sprite(REDEEMER, 2)));
            // On odd frames the noise's texture slides down by the second hash.
            const float v0 = frame % 2 == 1 ? static_cast<float>(guided_noise_hash(frame, NOISE_OFFSET_SEED) % 7) : 0;
            // Multiplying by the texture's 8 texels of height turns v0 back into whole texels, 0
            // to 6 after the remainder by 7.
            EXPECT_FLOAT_EQ(noise->v0 * 8.0f, v0);
        }
    }
}

TEST(GuidedCamera, MarksTheLastVisibleGuardInFrontByItsFarCorner) {
    // The two points in front lie on opposite sides of the middle, x ≈ 222.7 for `ahead` and x ≈
    // 289.3 for `other`, so the marker's place tells which guard was taken.
    const Vec3 ahead{1, 0.5f, 10}, other{-1, 0, 10}, behind{0, 0, -10};
    struct Case {
        std::vector<GuidedGuard> guards;
        std::optional<Vec3> marked;
    };
    // A guard is given as its cel, whether it lives, and its position. List order decides, not
    // distance: in the second case `other` is slightly nearer, yet `ahead` wins because it comes
    // later.
    const Case cases[] = {
        {{{0, 1, behind}}, std::nullopt},
        {{{0, 1, other}, {0, 1, ahead}}, ahead},
        {{{0, 1, ahead}, {0, 0, other}}, ahead},  // the dead one is skipped
        {{{0, 1, ahead}, {2, 1, other}}, ahead},  // cel 2 is not visible
        {{{0, 1, ahead}, {1, 1, other}}, other},  // cel 1 is
        {{{0, 1, ahead}, {9, 1, other}}, ahead},  // beyond the visibility list
    };
    for (const Case& c : cases) {
        Views v;
        v.in.redeemer = 0;
        v.in.guided.guards = c.guards;
        // Entry 0 is zero, yet the cases expect guards of cel 0 to be marked, so cel 0 counts as
        // visible even so. Cel 9 has no entry and must be skipped without reading past the end.
        v.in.guided.cel_visible = {0, 1, 0};
        const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) {
            hud_guided_camera(l, v.in, hud_flags(v.in));
        });
        const std::optional<DecodedItem> marker = v.item(items, element_sprite(REDEEMER, 10));
        // ASSERT makes sure that both sides agree before the marker is dereferenced below.
        ASSERT_EQ(marker.has_value(), c.marked.has_value());
        // Without an object in flight element 2 shows.
        EXPECT_TRUE(v.item(items, element_sprite(REDEEMER, 2)));
        if (!c.marked) continue;
        const ScreenPoint p = *guided_projection({}, {0, 0, 1}, *c.marked);
        // The 16 × 8 element ends at the point instead of starting there, and its y counts from
        // the opposite edge. For `ahead`, at 222.7 and 204.6, the marker starts at x ≈ 206.7 and y
        // ≈ 448 − 204.6 − 8 = 235.4.
        EXPECT_NEAR(marker->x, p.x - 16.0f, 1e-3f);
        EXPECT_NEAR(marker->y, 448.0f - p.y - 8.0f, 1e-3f);
    }
}

TEST(LensFlare, GhostsAndGlareFollowTheSun) {
    struct Case {
        float intensity;
        Vec3 sun;  // the direction the light comes along
        std::size_t items;
        // Alpha is half the intensity over 128 with the intensity capped at 255: 100 gives 50/128,
        // and 300 gives 127/128. An intensity of 0.9 draws nothing, and neither does a zero sun
        // vector at any strength.
        float alpha;
    };
    // Straight ahead the sun sits on the middle of the screen: every ghost there, the glare 4× its texture.
    for (const Case c : {Case{0.9f, {0, 0, -1}, 0, 0}, Case{300.0f, {0, 0, -1}, 7, 127 / 128.0f},
                         Case{100.0f, {0, 0, -1}, 7, 50 / 128.0f}, Case{100.0f, {0, 0, 0}, 0, 0}}) {
        SCOPED_TRACE(c.intensity);
        Views v;
        v.in.flare = c.intensity;
        v.in.view.sun = c.sun;
        const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) { hud_lens_flare(l, v.in); });
        ASSERT_EQ(items.size(), c.items);
        if (c.items == 0) continue;
        // Size factors by element. On 16 × 8 texels they give 48 × 24 for the first and 8 × 4 for
        // the factor 0.5; every product is whole here, so the truncation below changes nothing.
        constexpr float SIZE[] = {3, 4, 1, 5, 2, 0.5f, 4};
        for (std::uint32_t k = 0; k < 7; ++k) {
            const std::optional<DecodedItem> e = v.item(items, element_sprite(FLARE, k));
            ASSERT_TRUE(e) << k;
            // Read back through the screen's mapping, to a few ulps.
            EXPECT_NEAR(e->x, 256.0f, 1e-3f);
            // Position does not depend on size: all seven elements report the same x and y
            // although they range from 8 × 4 to 80 × 40.
            EXPECT_NEAR(e->y, 224.0f, 1e-3f);
            EXPECT_NEAR(e->width, std::trunc(16.0f * SIZE[k]), 1e-3f);
            EXPECT_NEAR(e->height, std::trunc(8.0f * SIZE[k]), 1e-3f);
            EXPECT_EQ(e->blend, render::BlendMode2d::Additive);
            // All elements share one alpha, taken from the intensity and not from their place in
            // the chain.
            EXPECT_FLOAT_EQ(e->colour.a, c.alpha);
            // Half a texel in from the whole texture's edges.
            EXPECT_FLOAT_EQ(e->u0, 0.5f / 16.0f);
            EXPECT_FLOAT_EQ(e->u1, 1.0f - 0.5f / 16.0f);
            EXPECT_FLOAT_EQ(e->v0, 0.5f / 8.0f);
        }
    }
}

TEST(AirMeter, TheFillWidthFollowsTheMeterItsModeReads) {
    struct Case {
        std::uint8_t mode;
        bool gate;
        float air, second;
        std::optional<float> width;
        std::size_t items;
    };
    // The mode 3 widths fit 28 + 2 · air with a floor of 1: 100 gives 228, 0 gives 28, and −20
    // would give −12 and is raised to 1. Mode 6 takes the second meter and draws even with the
    // gate shut, while mode 3 needs the gate and mode 0 draws nothing.
    const Case cases[] = {{3, true, 100, 0, 228, 2}, {3, true, 0, 0, 28, 2},  {3, true, -20, 0, 1, 2},
                          {3, false, 100, 0, std::nullopt, 0},               {6, false, 0, 25, 178, 3},
                          {0, true, 50, 50, std::nullopt, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.air << " " << c.second);
        Views v;
        v.in.air_mode = c.mode;
        v.in.air_gate = c.gate;
        v.in.air = c.air;
        v.in.second_meter = c.second;
        const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) { hud_air_meter(l, v.in); });
        ASSERT_EQ(items.size(), c.items);
        if (!c.width) continue;
        const std::optional<DecodedItem> fill = v.item(items, element_sprite(AIR, 1));
        ASSERT_TRUE(fill);
        EXPECT_FLOAT_EQ(fill->width, *c.width);
        // The texture repeats at one texel per unit instead of stretching, so a width of 228 reads
        // up to u = 228 / 16 = 14.25.
        EXPECT_FLOAT_EQ(fill->u1 * 16.0f, *c.width);
        EXPECT_FLOAT_EQ(fill->colour.r, 0x68 / 128.0f);
        // Colour bytes count 128 as 1 and are not capped there: 0xB1 reads back as 177/128 ≈ 1.38.
        // The green channel also tells the two modes apart.
        EXPECT_FLOAT_EQ(fill->colour.g, (c.mode == 3 ? 0xB1 : 0xD6) / 128.0f);
    }
}

TEST(StatusBoard, TargetStatesAndStatusFlagsColourTheBoard) {
    Views v;
    v.in.level_id = STATUS_BOARD_LEVEL;
    v.in.frame = 3;  // the first half of the blink
    // Every state from 0 to 3 appears twice, once among the first four targets, where flags count,
    // and once among the last four, where they do not.
    v.in.target_states = {1, 2, 3, 0, 1, 2, 3, 0};
    // Flag k is byte k: target 1 and 2 raised, target 3's flag does not count
    // while it is done; the list stops before flags 5 on, 9, 24 and 28.
    v.in.status_flags = {9, 1, 1, 1, 0};
    const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) { hud_status_board(l, v.in); });
    ASSERT_EQ(items.size(), 11u);
    // Finds the nth item with a sprite in frame order, needed because several lamps share an id.
    // The && lets nth count down only on a matching key, so other items do not use up the count.
    const auto colour = [&](std::uint32_t sprite, std::size_t nth = 0) {
        for (const DecodedItem& i : items)
            if (i.key == v.key(sprite) && nth-- == 0) return i.colour;
        // ADD_FAILURE records the miss without leaving the test, so a zero colour is returned and
        // the remaining elements are still compared.
        ADD_FAILURE() << std::hex << sprite;
        return render::Rgba{};
    };
    // Elements 1, 2 red (target 2 dimmer), 3 done green; 5..8 by their states alone.
    EXPECT_EQ(colour(0x300017A, 0), render::packed_colour(0xFF0000FF));
    EXPECT_EQ(colour(0x300017A, 1), render::packed_colour(0xFF000080));
    EXPECT_EQ(colour(0x3000177, 0), render::packed_colour(0x00FF0080));
    EXPECT_EQ(colour(0x3000177, 1), render::packed_colour(0x00FF00FF));  // target 5 blinks
    // Target 6 is in state 2 with no flag, and keeps its layout sprite and plain colour in place
    // of a lamp.
    EXPECT_EQ(colour(element_sprite(SPACE, 6)), render::packed_colour(test::hud_kit::WHITE));
    EXPECT_EQ(colour(0x3000177, 2), render::packed_colour(0x00FF0080));
    EXPECT_EQ(colour(element_sprite(SPACE, 0)), render::packed_colour(test::hud_kit::WHITE));
    // The list ends before the flags of elements 9 and 10, so both show the resting grey. Flags
    // past the end have to read as not raised.
    EXPECT_EQ(colour(element_sprite(SPACE, 9)), render::packed_colour(0x7F7F7F7F));
    EXPECT_EQ(colour(element_sprite(SPACE, 10)), render::packed_colour(0x7F7F7F7F));

    // Flag 9 (the tenth byte) blinks element 0; any other level shows no board.
    v.in.status_flags.assign(30, 0);
    // Flag 28 stays at zero as the control: elements 0 and 9 turn red while element 10 keeps its
    // grey. Thirty bytes are enough for index 28 to lie inside the list.
    v.in.status_flags[9] = v.in.status_flags[24] = 1;
    const std::vector<DecodedItem> raised = v.items([&](render::DrawList2d& l) { hud_status_board(l, v.in); });
    for (const DecodedItem& i : raised) {
        if (i.key == v.key(element_sprite(SPACE, 0)) || i.key == v.key(element_sprite(SPACE, 9))) {
            EXPECT_EQ(i.colour, render::packed_colour(0xFF000080));
        }
        if (i.key == v.key(element_sprite(SPACE, 10))) { EXPECT_EQ(i.colour, render::packed_colour(0x7F7F7F7F)); }
    }
    v.in.level_id = STATUS_BOARD_LEVEL + 1;
    EXPECT_TRUE(v.items([&](render::DrawList2d& l) { hud_status_board(l, v.in); }).empty());
}

TEST(Zoom, WidePicturesGetSideBarsAndEachWeaponItsScope) {
    struct Case {
        float aspect;
        float bar;  // 0: none
    };
    // A 4:3 picture fills three quarters of a 16:9 window, which leaves 512 · (1 − 0.75) / 2 = 64
    // units on each side. 5:4 is narrower than 4:3 and gets no bars.
    for (const Case c : {Case{4.0f / 3.0f, 0}, Case{16.0f / 9.0f, 64}, Case{5.0f / 4.0f, 0}}) {
        Views v;
        v.aspect = c.aspect;
        v.in.zoom = 2.0f;
        v.in.weapon = 0x32;
        render::DrawList2d l = v.list();
        hud_zoom(l, v.in);
        std::size_t bars = 0;
        // The list is read before it is submitted, because the test needs each item's layer and
        // its raw screen vertices.
        for (const render::DrawItem2d& i : l.items) {
            // Layer 45 holds the bars; whatever lies on another layer is counted as part of the
            // scope below.
            if (i.layer != 45) continue;
            ++bars;
            // The bars stretch with the window: x / 512 maps onto -1..1.
            const float width = (i.vertices[1].x - i.vertices[0].x) / 2.0f * 512.0f;
            EXPECT_NEAR(width, c.bar, 1e-3f);
        }
        EXPECT_EQ(bars, c.bar > 0 ? 2u : 0u) << c.aspect;
        EXPECT_EQ(l.items.size() - bars, 6u);  // the scope's six rules
    }
    Views v;
    // A zoom of 1 means no scope is in use, so neither rules nor bars appear.
    v.in.zoom = 1.0f;
    EXPECT_TRUE(v.items([&](render::DrawList2d& l) { hud_zoom(l, v.in); }).empty());
}

TEST(TargetMarker, MarksTheNearestPointTheWallDoesNotHide) {
    // The unique_ptr owns the world and outlives the loop; each Views below holds only a raw
    // pointer to it.
    const std::unique_ptr<world::World> wall = test::one_wall_world(5.0f);
    struct Case {
        std::vector<Vec3> points;
        std::uint8_t gadget;
        std::optional<std::uint32_t> colour;
    };
    // The eye at the origin looks down +z at the wall at z = 5.
    const Case cases[] = {{{{0, 0, 8}}, 2, std::nullopt},
                          {{{0, 0, 8}, {0.5f, 0, 4}}, 2, 0x00FF00FF},
                          {{{0.5f, 0, 4.5f}}, 0, 0xFFFFFFFF},
                          {{{0, 0, -3}}, 2, std::nullopt}};
    for (const Case& c : cases) {
        Views v;
        v.sprites.push_back({0x3000200, 12, 6});
        // `in.sprites` was set in the constructor, before this sprite existed, and push_back may
        // have moved the table's storage, so it has to be set again.
        v.in.sprites = v.sprites;
        // The marker's sprite comes from this ammo entry. Its 12 × 6 size is unlike any other in
        // the table, so the width checked below also proves which sprite was drawn.
        v.tables.ammo[7].sprite_id = 0x3000200;
        v.in.weapon = 0x50;
        v.in.gadget = c.gadget;
        v.in.world = wall.get();
        v.in.target_points = c.points;
        const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) {
            hud_target_marker(l, v.in, hud_flags(v.in));
        });
        ASSERT_EQ(items.size(), c.colour ? 1u : 0u);
        if (!c.colour) continue;
        EXPECT_EQ(items[0].colour, render::packed_colour(*c.colour));
        EXPECT_FLOAT_EQ(items[0].width, 12.0f);
        // Works because each case that expects a marker lists the visible point last.
        const std::optional<ScreenPoint> p = project_to_screen(v.in.view, c.points.back());
        ASSERT_TRUE(p);
        // The coordinate is cut to a whole number before half the width is taken off. The point
        // (0.5, 0, 4) projects to x ≈ 214.4, so the marker starts at 214 − 6 = 208.
        EXPECT_FLOAT_EQ(items[0].x, static_cast<float>(static_cast<std::int16_t>(p->x) - 6));
        EXPECT_FLOAT_EQ(items[0].y, static_cast<float>(static_cast<std::int16_t>(p->y) - 3));
    }
}

TEST(CameraViews, TheSecurityCameraBlinksItsLightAndTheRemoteUnitCentresItsElements) {
    for (const std::uint32_t frame : {0u, 0x10u}) {
        Views v;
        v.in.frame = frame;
        v.in.monitor_camera = 1;
        v.in.security_cameras = 2;
        const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) {
            hud_security_camera(l, v.in, hud_flags(v.in));
        });
        // Only the light goes missing at frame 0x10; the other seven elements are drawn in both
        // halves of the blink.
        EXPECT_EQ(items.size(), frame == 0 ? 8u : 7u);
        if (frame == 0) { EXPECT_EQ(v.item(items, element_sprite(SEC_CAM, 6))->colour, render::packed_colour(0x7F7F7F78)); }
    }
    Views v;
    v.in.ronin_ammo = 10;
    const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) {
        hud_remote_unit(l, v.in, hud_flags(v.in));
    });
    ASSERT_EQ(items.size(), 2u);
    // Half of the 16 × 8 element is taken off the layout position, giving 92 and 46, because of
    // the flag 0x800 set in the fixture.
    EXPECT_FLOAT_EQ(items[0].x, 100.0f - 8.0f);
    EXPECT_FLOAT_EQ(items[0].y, 50.0f - 4.0f);
}

TEST(VisionOverlays, NightVisionTintsItsFirstElementAndSetsItsMeter) {
    Views v;
    v.in.vision_mode = 1;
    v.in.night_overlay = true;
    // Mode 1 reads look 0. Its colour tints element 0, and its last number replaces element 4's
    // layout width of 16.
    v.in.vision_looks[0] = {0x20802080, 4, 9};
    const std::vector<DecodedItem> items = v.items([&](render::DrawList2d& l) { hud_vision_overlays(l, v.in); });
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(v.item(items, element_sprite(NIGHT, 0))->colour, render::packed_colour(0x20802080));
    EXPECT_FLOAT_EQ(v.item(items, element_sprite(NIGHT, 4))->width, 9.0f);
    // The overlay flag is still set here, so the change of mode alone removes the elements.
    v.in.vision_mode = 2;
    EXPECT_TRUE(v.items([&](render::DrawList2d& l) { hud_vision_overlays(l, v.in); }).empty());
}

}  // namespace hud_views_test
}  // namespace gw::ui
