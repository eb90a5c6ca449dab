// The 2-D draw list: where each operation puts its quads and with which
// texture coordinates, colours and layers, the sort, the batches, and the
// join of two frames.
#include "render/draw_list_2d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "support/render/draw_list_kit.hpp"
#include "support/render/render_kit.hpp"

namespace gw::render::draw_list {
namespace {

using test::decode_frame;
using test::DecodedItem;

// At 4/3 the 512 units across just fill the window, -1 to 1. At 16/9 one unit covers (4/3) /
// (16/9) = 0.75 as much of the width, which is where the 0.75 and 0.5 of the anchor cases come
// from.
constexpr float FOUR_THIRDS = 4.0f / 3.0f, WIDE = 16.0f / 9.0f;
// SHEET is the sheet that draw_hud_text and push_rect look up by themselves, while OTHER_SHEET is
// reached only by passing its id to draw_text.
constexpr std::uint32_t SHEET = HUD_TEXT_SHEET, OTHER_SHEET = 0x3000005, BOX = 0x3000100;
constexpr Rgba WHITE{1, 1, 1, 1};

// The list's sprite table: the text sheet, a 64 × 32 box and a second font sheet.
const std::vector<HudSprite>& sprites() {
    // The static keeps the table alive until the program ends, so the spans taken of it, in the
    // case tables and by subspan(1), stay valid. The order of the entries matters: the keys below
    // follow it, and subspan(1) drops the text sheet because that stands first.
    static const std::vector<HudSprite> table =
        test::sprite_table({test::kit_font_sheet(SHEET), {BOX, 64, 32}, test::kit_font_sheet(OTHER_SHEET)});
    return table;
}
// A key is the sprite's position in the table plus one. Key 0 is left for untextured items, such
// as the panels and the scroll bar.
constexpr std::uint64_t SHEET_KEY = 1, BOX_KEY = 2, OTHER_SHEET_KEY = 3;

// The list is used up here. Items come back after the sort and the batching, in the order they are
// drawn and with positions in screen units again, so a test that needs the list's own fields has
// to read them before this call.
std::vector<DecodedItem> drawn(DrawList2d&& list) { return decode_frame(submit_draw_list(std::move(list))); }

// Builds a frame whose vertices carry their own index in x, so that a vertex out of place after a
// join shows. The batches are given as (first, count) pairs and all get key 7 and additive
// blending; nothing checks that they fit the vertices.
DrawFrame2d frame_of(std::size_t vertices, std::vector<std::pair<std::uint32_t, std::uint32_t>> batches) {
    DrawFrame2d frame;
    for (std::size_t i = 0; i < vertices; ++i) {
        Vertex2d v{};
        v.x = static_cast<float>(frame.vertices.size());
        frame.vertices.push_back(v);
    }
    for (const auto& [first, count] : batches) frame.batches.push_back({7, first, BlendMode2d::Additive, count});
    return frame;
}

// A batch's first counts from the start of its own frame, so joining has to add the number of
// vertices already there: a batch at 3 joined behind 6 vertices begins at 9. Its count and key
// stay as they were.
TEST(DrawFrame2d, JoinsAFrameWithItsBatchesMovedPastTheVerticesBefore) {
    const struct {
        std::size_t before;
        std::uint32_t first, count;
        std::uint32_t moved_first;
    } cases[] = {{0, 0, 6, 0}, {6, 0, 6, 6}, {6, 3, 3, 9}, {12, 6, 6, 18}};
    for (const auto& c : cases) {
        DrawFrame2d frame = frame_of(c.before, {{0, static_cast<std::uint32_t>(c.before)}});
        frame.join(frame_of(12, {{c.first, c.count}}));
        ASSERT_EQ(frame.vertices.size(), c.before + 12);
        // Both batches have the same key and blend, and in the first case the one already there
        // has a count of 0, yet two are expected: join appends batches and neither merges nor
        // drops them.
        ASSERT_EQ(frame.batches.size(), 2u);
        EXPECT_EQ(frame.batches[0].first, 0u);
        EXPECT_EQ(frame.batches[1].first, c.moved_first);
        EXPECT_EQ(frame.batches[1].count, c.count);
        EXPECT_EQ(frame.batches[1].key, 7u);
        // The joined vertices follow in their order.
        EXPECT_EQ(frame.vertices[c.before].x, 0.0f);
        EXPECT_EQ(frame.vertices.back().x, 11.0f);
    }
}

// Red is the top byte and alpha the lowest. A colour byte of 128 stands for 1.0, so colours reach
// 255/128. Alpha loses its lowest bit first, so 0xFF gives 127/128 = 0.9921875, 0x80 gives 0.5 and
// 0x01 gives 0.
TEST(DrawList2d, ReadsPackedColoursOnTheGameScale) {
    EXPECT_EQ(packed_colour(0xFF804000), (Rgba{255 / 128.0f, 1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(packed_colour(0x000000FF).a, 0.9921875f);
    EXPECT_EQ(packed_colour(0x00000001).a, 0.0f);
    // Every byte value in every channel, each channel holding a different one.
    for (std::uint32_t v = 0; v < 256; ++v) {
        // Each expression runs through all 256 byte values once as v does; for alpha this holds
        // because 7 is odd and so v * 7 modulo 256 never repeats. Swapped channels therefore show
        // up without a loop for each channel.
        const std::uint32_t r = v, g = 255 - v, b = v ^ 0x5A, a = (v * 7) & 0xFF;
        SCOPED_TRACE(v);
        // Exact comparison is fine here, since dividing a small whole number by 128 loses nothing
        // in a float.
        EXPECT_EQ(packed_colour(r << 24 | g << 16 | b << 8 | a),
                  (Rgba{float(r) / 128.0f, float(g) / 128.0f, float(b) / 128.0f, float(a >> 1) / 128.0f}));
    }
}

// An element record as the executable holds it, layer and flags in its words aux_b and aux_c.
SprInfo element(std::uint32_t sprite, std::array<std::int16_t, 4> screen, std::array<std::uint16_t, 4> tex,
                std::uint32_t colour = 0x80808080, std::uint16_t layer = 0, std::uint16_t flags = 0) {
    SprInfo info;
    info.sprite_id = sprite;
    info.x = screen[0];
    info.y = screen[1];
    info.w = screen[2];
    info.h = screen[3];
    info.tex_rect = tex;
    info.colour = colour;
    // The record's words are unsigned, so a negative layer is passed as its 16-bit pattern: 0xFFFE
    // for -2.
    info.aux_b = layer;
    info.aux_c = flags;
    return info;
}

// The texture rectangle and the layer change from unsigned to signed on the way: 0xFFFF in the
// rectangle becomes -1 and layer 0xFFFE becomes -2. Without that, a layer meant to lie behind 0 in
// the sort would become 65534 and come first.
TEST(DrawList2d, MapsTheExecutablesElementRecordOntoTheDrawingsFields) {
    SprInfo info = element(0x3000042, {-5, 6, 7, 8}, {1, 2, 0xFFFF, 4}, 0x11223344, 0xFFFE, 0x0440);
    info.aux_a = 0xDEADBEEF;  // the words the drawing does not read
    info.aux_d = 0xCAFEF00D;
    const SpriteElement e = sprite_element(info);
    EXPECT_EQ(e.layer, -2);
    EXPECT_EQ(e.flags, TILE_REPEAT | TILE_MIRROR_X);
    EXPECT_EQ(e.colour, 0x11223344u);
    EXPECT_EQ(e.sprite_id, 0x3000042u);
    EXPECT_EQ(e.screen, (std::array<std::int16_t, 4>{-5, 6, 7, 8}));
    EXPECT_EQ(e.tex_rect, (std::array<std::int16_t, 4>{1, 2, -1, 4}));
}

// The table keeps a repeated id as an entry of its own instead of folding it into the first, which
// keeps table positions in step with the scene's textures. A search by id reaches only the first
// of them, and an unknown id or an empty table gives nullopt.
TEST(DrawList2d, TakesTheSpriteTableFromTheScenesNamedTexturesInOrder) {
    test::RenderKit kit;
    kit.add_named_texture(0x3000003, 256, 128);
    kit.add_named_texture(0x3000100, 16, 8);
    kit.add_named_texture(0x3000003, 4, 4);
    const std::vector<HudSprite> table = hud_sprite_table(kit.scene);
    EXPECT_EQ(table, (std::vector<HudSprite>{{0x3000003, 256, 128}, {0x3000100, 16, 8}, {0x3000003, 4, 4}}));
    EXPECT_EQ(find_sprite(table, 0x3000003), 0u) << "the first entry wins";
    EXPECT_EQ(find_sprite(table, 0x3000100), 1u);
    EXPECT_EQ(find_sprite(table, 0x3000101), std::nullopt);
    EXPECT_EQ(find_sprite({}, 0x3000003), std::nullopt);
}

// With s = (4/3) / aspect, the expected values are x * s / 256 - 1 for Left, (x - 256) * s / 256
// for Centre, 1 - (512 - x) * s / 256 for Right and x / 256 - 1 for Stretch. At 16/9, Right puts x
// = 0 at 1 - 1.5 = -0.5. At 4/3, s is 1 and all four agree.
TEST(DrawList2d, PlacesXByTheAnchorAndYAlikeForEveryAnchor) {
    const struct {
        float aspect;
        ScreenAnchor anchor;
        float x, ndc;
    } cases[] = {
        {FOUR_THIRDS, ScreenAnchor::Left, 0, -1},    {FOUR_THIRDS, ScreenAnchor::Left, 512, 1},
        {FOUR_THIRDS, ScreenAnchor::Centre, 0, -1},  {FOUR_THIRDS, ScreenAnchor::Centre, 128, -0.5f},
        {FOUR_THIRDS, ScreenAnchor::Right, 512, 1},  {FOUR_THIRDS, ScreenAnchor::Right, 0, -1},
        {FOUR_THIRDS, ScreenAnchor::Stretch, 0, -1}, {FOUR_THIRDS, ScreenAnchor::Stretch, 384, 0.5f},
        {WIDE, ScreenAnchor::Left, 0, -1},           {WIDE, ScreenAnchor::Left, 512, 0.5f},
        {WIDE, ScreenAnchor::Centre, 0, -0.75f},     {WIDE, ScreenAnchor::Centre, 512, 0.75f},
        {WIDE, ScreenAnchor::Centre, 256, 0},        {WIDE, ScreenAnchor::Right, 0, -0.5f},
        {WIDE, ScreenAnchor::Right, 512, 1},         {WIDE, ScreenAnchor::Stretch, 0, -1},
        {WIDE, ScreenAnchor::Stretch, 512, 1},       {WIDE, ScreenAnchor::Stretch, 128, -0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "aspect " << c.aspect << " anchor " << static_cast<int>(c.anchor) << " x " << c.x);
        DrawList2d list(sprites(), c.aspect);
        // Asked before the submit below, which moves the list away.
        EXPECT_EQ(list.ndc_x(c.anchor, c.x), c.ndc);
        // A sprite's quad puts its left edge there, and y by 1 - y/224.
        draw_sprite(list, c.anchor, 0, BOX, BlendMode2d::Normal, c.x, 112, 8, 336, {}, false, false, WHITE);
        // y = 112 gives 1 - 112/224 = 0.5, and the bottom edge at 112 + 336 = 448 gives -1. Vertex
        // 0 is the top left corner and vertex 2 the bottom right one. The empty texture rectangle
        // does not keep the quad from being added.
        const DrawFrame2d frame = submit_draw_list(std::move(list));
        ASSERT_EQ(frame.vertices.size(), 6u);
        EXPECT_EQ(frame.vertices[0].x, c.ndc);
        EXPECT_EQ(frame.vertices[0].y, 0.5f);
        EXPECT_EQ(frame.vertices[2].y, -1.0f);
    }
}

// A flip exchanges the two ends of u or v and leaves the positions alone. Unflipped, u runs from
// 16/64 = 0.25 to (16 + 32)/64 = 0.75 and v from 8/32 to 24/32.
TEST(DrawList2d, DrawsASpriteCornerByCornerWithItsFlips) {
    // The box is 64 × 32; the rectangle (16, 8, 32, 16) is its middle.
    const struct {
        bool flip_x, flip_y;
        float u0, v0, u1, v1;
    } cases[] = {{false, false, 0.25f, 0.25f, 0.75f, 0.75f},
                 {true, false, 0.75f, 0.25f, 0.25f, 0.75f},
                 {false, true, 0.25f, 0.75f, 0.75f, 0.25f},
                 {true, true, 0.75f, 0.75f, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flips " << c.flip_x << c.flip_y);
        DrawList2d list(sprites(), FOUR_THIRDS);
        // The green, red and blue values differ, and blue is above 1, so both a swapped channel
        // and a clamp would fail the comparison.
        const Rgba colour{0.5f, 0.25f, 2.0f, 0.75f};
        draw_sprite(list, ScreenAnchor::Left, 3, BOX, BlendMode2d::Subtract, 64, 56, 128, 112, {16, 8, 32, 16},
                    c.flip_x, c.flip_y, colour);
        ASSERT_EQ(list.items.size(), 1u);
        const DrawItem2d& item = list.items[0];
        EXPECT_EQ(item.key, BOX_KEY);
        EXPECT_EQ(item.layer, 3);
        EXPECT_EQ(item.blend, BlendMode2d::Subtract);
        const auto v = [&](float x, float y, float u, float vv) {
            return Vertex2d{x, y, u, vv, colour.r, colour.g, colour.b, colour.a};
        };
        // On screen, x 64 and 192 give 64/256 - 1 = -0.75 and -0.25; y 56 and 168 give 1 - 56/224
        // = 0.75 and 0.25.
        const Vertex2d tl = v(-0.75f, 0.75f, c.u0, c.v0), tr = v(-0.25f, 0.75f, c.u1, c.v0),
                       br = v(-0.25f, 0.25f, c.u1, c.v1), bl = v(-0.75f, 0.25f, c.u0, c.v1);
        // Two triangles share the diagonal from top left to bottom right. Other tests rely on this
        // order when they read vertex 0 as the top left, 1 as the top right and 2 as the bottom
        // right.
        EXPECT_EQ(item.vertices, (std::array<Vertex2d, 6>{tl, tr, br, tl, br, bl}));
    }
}

// The plain and the tiled drawing have to refuse the same inputs. NaN compares false with
// everything, so a guard of the form width <= 0 would let it through; the condition has to be that
// the width is greater than 0.
TEST(DrawList2d, AddsNothingForAMissingSpriteOrAnEmptySizeOrAlpha) {
    const std::vector<HudSprite> empty;
    const struct {
        const char* what;
        // The span owns nothing, so the empty vector it may refer to is declared before the cases
        // and outlives them.
        std::span<const HudSprite> table;
        std::uint32_t id;
        float width, height, alpha;
    } cases[] = {
        {"missing id", sprites(), 0x3000999, 8, 8, 1}, {"empty table", empty, BOX, 8, 8, 1},
        {"zero width", sprites(), BOX, 0, 8, 1},       {"negative height", sprites(), BOX, 8, -1, 1},
        {"zero alpha", sprites(), BOX, 8, 8, 0},       {"NaN width", sprites(), BOX, NAN, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList2d list(c.table, FOUR_THIRDS);
        draw_sprite(list, ScreenAnchor::Centre, 0, c.id, BlendMode2d::Normal, 10, 10, c.width, c.height, {0, 0, 8, 8},
                    false, false, {1, 1, 1, c.alpha});
        draw_sprite_tiled(list, ScreenAnchor::Centre, 0, c.id, 10, 10, c.width, c.height, {0, 0, 8, 8}, TILE_REPEAT,
                          {1, 1, 1, c.alpha});
        EXPECT_TRUE(list.items.empty());
    }
}

// The number of tiles is the rectangle's size divided by the sprite's, rounded down but at least 1
// and at most 16: 192/64 gives 3 columns, 31/32 gives 1 row and 1200/64 gives 16. Without
// TILE_REPEAT it is one tile, even for a rectangle of 200 × 100.
TEST(DrawList2d, TilesRepeatedSpritesColumnByColumnWithNeighboursMirrored) {
    // The box is 64 × 32 texels; each case's rectangle is `tex_width` × 32 at (4, 0).
    const struct {
        std::uint16_t flags;
        float tex_width, tex_height;
        int columns, rows;
        // The expected sample is the rectangle's size halved once for each tile after the first,
        // in whole texels. Two columns take 128/2 = 64, three take 192/4 = 48, and 1200 halved
        // fifteen times leaves 0, so those sixteen tiles have equal u at both edges.
        float sampled_width, sampled_height;
    } cases[] = {
        {TILE_REPEAT, 64, 32, 1, 1, 64, 32},
        {TILE_REPEAT | TILE_MIRROR_X, 128, 32, 2, 1, 64, 32},
        {TILE_REPEAT, 128, 32, 2, 1, 64, 32},
        {TILE_REPEAT | TILE_MIRROR_X | TILE_MIRROR_Y, 192, 32, 3, 1, 48, 32},  // a quarter, not a third
        {TILE_REPEAT | TILE_MIRROR_Y, 64, 64, 1, 2, 64, 32},
        {TILE_REPEAT, 1200, 31, 16, 1, 0, 31},      // capped at 16 columns; a 31-texel rectangle is one row
        {TILE_MIRROR_X, 200, 100, 1, 1, 200, 100},  // no repeat: one tile of the whole rectangle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << std::hex << c.flags << std::dec << " width " << c.tex_width);
        DrawList2d list(sprites(), FOUR_THIRDS);
        draw_sprite_tiled(list, ScreenAnchor::Left, 5, BOX, 32, 16, 320, 160, {4, 0, c.tex_width, c.tex_height},
                          c.flags, WHITE);
        const std::vector<DecodedItem> items = drawn(std::move(list));
        ASSERT_EQ(items.size(), static_cast<std::size_t>(c.columns * c.rows));
        // The tiles share the screen rectangle evenly whatever they sample: sixteen columns are
        // 320/16 = 20 units wide each.
        const float tile_w = 320.0f / static_cast<float>(c.columns), tile_h = 160.0f / static_cast<float>(c.rows);
        // The rectangle's offset of 4 texels applies to each tile, so the three-column case runs
        // from 4/64 to (4 + 48)/64 = 0.8125.
        const float u_a = 4 / 64.0f, u_b = (4 + c.sampled_width) / 64.0f;
        const float v_a = 0, v_b = c.sampled_height / 32.0f;
        for (int col = 0; col < c.columns; ++col) {
            for (int row = 0; row < c.rows; ++row) {
                SCOPED_TRACE(::testing::Message() << "tile " << col << "," << row);
                // Columns are the outer loop, so tile (0, 1) of the case with two rows is item 1.
                // The tiles share a layer, and the sort keeps such items in the order they were
                // added.
                const DecodedItem& it = items[static_cast<std::size_t>(col * c.rows + row)];
                EXPECT_TRUE(it.quad);
                EXPECT_NEAR(it.x, 32 + static_cast<float>(col) * tile_w, 1e-4);
                EXPECT_NEAR(it.y, 16 + static_cast<float>(row) * tile_h, 1e-4);
                EXPECT_NEAR(it.width, tile_w, 1e-4);
                // Neighbours alternate with or without the flag; the flag only chooses which of
                // them starts. With TILE_MIRROR_X column 0 is mirrored and column 1 is not,
                // without it column 0 is plain and column 1 is mirrored. The rows follow the same
                // rule on their own flag.
                const bool mirrored_x = ((c.flags & TILE_MIRROR_X) != 0) == (col % 2 == 0);
                const bool mirrored_y = ((c.flags & TILE_MIRROR_Y) != 0) == (row % 2 == 0);
                EXPECT_EQ(std::pair(it.u0, it.u1), mirrored_x ? std::pair(u_b, u_a) : std::pair(u_a, u_b));
                EXPECT_EQ(std::pair(it.v0, it.v1), mirrored_y ? std::pair(v_b, v_a) : std::pair(v_a, v_b));
            }
        }
    }
}

// draw_sprite_tiled has no blend parameter, so the flags are the only source. When both bits are
// set, additive wins, so that bit has to be tested first.
TEST(DrawList2d, TakesATiledSpritesBlendFromItsFlags) {
    const std::pair<std::uint16_t, BlendMode2d> cases[] = {{0, BlendMode2d::Normal},
                                                           {TILE_ADDITIVE, BlendMode2d::Additive},
                                                           {TILE_SUBTRACT, BlendMode2d::Subtract},
                                                           {TILE_ADDITIVE | TILE_SUBTRACT, BlendMode2d::Additive}};
    for (const auto& [flags, blend] : cases) {
        DrawList2d list(sprites(), FOUR_THIRDS);
        draw_sprite_tiled(list, ScreenAnchor::Centre, 0, BOX, 0, 0, 8, 8, {0, 0, 64, 32}, flags, WHITE);
        ASSERT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.items[0].blend, blend) << flags;
    }
}

TEST(DrawList2d, DrawsAnElementWithTheTexturesSizeWhereItGivesNone) {
    // Each missing size is filled in separately: a texture rectangle of no size becomes the whole
    // sprite, and a zero screen width or height becomes the sprite's own.
    DrawList2d list(sprites(), FOUR_THIRDS);
    // No texture rectangle and no screen size: the whole 64 × 32 box at its own size, moved by (10, 20).
    draw_sprite_element(list, ScreenAnchor::Left, 10, 20, sprite_element(element(BOX, {5, 6, 0, 0}, {0, 0, 0, 0})),
                        WHITE);
    // A missing sprite keeps its zero size and draws nothing.
    draw_sprite_element(list, ScreenAnchor::Left, 0, 0, sprite_element(element(0x3000999, {5, 6, 0, 0}, {0, 0, 0, 0})),
                        WHITE);
    // Its own rectangle and width, the texture's height.
    draw_sprite_element(list, ScreenAnchor::Left, 0, 0,
                        sprite_element(element(BOX, {0, 0, 32, 0}, {16, 0, 16, 16}, 0, 0xFFFE)), WHITE);
    // The last element is on layer -2 and so comes after the one on layer 0. Its record holds
    // colour 0, which has no alpha, and it is still drawn: the colour passed by the caller counts,
    // not the record's.
    const std::vector<DecodedItem> items = drawn(std::move(list));
    ASSERT_EQ(items.size(), 2u);
    // The caller's offset is added to the element's position: 10 + 5 and 20 + 6.
    EXPECT_NEAR(items[0].x, 15, 1e-4);
    EXPECT_NEAR(items[0].y, 26, 1e-4);
    EXPECT_NEAR(items[0].width, 64, 1e-4);
    EXPECT_NEAR(items[0].height, 32, 1e-4);
    EXPECT_EQ(std::tuple(items[0].u0, items[0].v0, items[0].u1, items[0].v1), std::tuple(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_NEAR(items[1].width, 32, 1e-4);
    // The height left at 0 is filled from the sprite's 32, not from the 16 rows of the element's
    // texture rectangle, so those rows are drawn stretched to twice their height.
    EXPECT_NEAR(items[1].height, 32, 1e-4);
    EXPECT_EQ(std::tuple(items[1].u0, items[1].v0, items[1].u1, items[1].v1), std::tuple(0.25f, 0.0f, 0.5f, 0.5f));
}

TEST(DrawList2d, DrawsALayoutWithTheFirstElementsColourAndTheFillsWidth) {
    // A bar: a frame, a fill whose width the caller replaces, and a backdrop as wide as the screen.
    const std::vector<SprInfo> layout = {element(BOX, {100, 10, 64, 8}, {0, 0, 64, 8}, 0x80808080),
                                         element(BOX, {100, 10, 64, 8}, {0, 8, 64, 8}, 0x40404040),
                                         element(BOX, {0, 0, 512, 16}, {0, 0, 64, 32}, 0x20202020)};
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "width replaced" : "as laid out");
        // The wide window is needed for the backdrop's check: there a centred 512 would end at
        // ±0.75, while at 4/3 centring and stretching give the same edges.
        DrawList2d list(sprites(), WIDE);
        // The colour and the texture y of 16 go to the first element only. The 1 is the index of
        // the element whose width may be replaced, the flag says whether it is, and 20 is the new
        // width.
        draw_sprite_elements(list, layout, 0xFF000080, 16, 1, replace, 20);
        ASSERT_EQ(list.items.size(), 3u);
        // The first element: the given colour and texture y.
        EXPECT_EQ(list.items[0].vertices[0].r, 255 / 128.0f);
        EXPECT_EQ(list.items[0].vertices[0].g, 0.0f);
        EXPECT_EQ(list.items[0].vertices[0].a, 0.5f);
        // The texture y given, 16, over the sprite's height of 32.
        EXPECT_EQ(list.items[0].vertices[0].v, 0.5f);
        // The fill: its own colour; replaced, 20 wide on screen and 20 texels.
        EXPECT_EQ(list.items[1].vertices[0].r, 0.5f);
        // The fill starts at x = 100, so its right edge is at 100 + 20 = 120 when replaced and at
        // 100 + 64 = 164 as laid out. The texture is cut to the same 20 texels, not squeezed into
        // the shorter bar.
        const float fill_right = list.ndc_x(ScreenAnchor::Centre, replace ? 120.0f : 164.0f);
        EXPECT_EQ(list.items[1].vertices[1].x, fill_right);
        EXPECT_EQ(list.items[1].vertices[1].u, replace ? 20 / 64.0f : 1.0f);
        // The backdrop is 512 wide: stretched over the whole window.
        EXPECT_EQ(list.items[2].vertices[0].x, -1.0f);
        EXPECT_EQ(list.items[2].vertices[1].x, 1.0f);
        // 0x20 is 32; alpha drops its lowest bit, which leaves 16/128 = 0.125.
        EXPECT_EQ(list.items[2].vertices[0].a, 0.125f);
    }
    // Index 0 is never replaced.
    DrawList2d list(sprites(), FOUR_THIRDS);
    draw_sprite_elements(list, layout, 0x80808080, 0, 0, true, 20);
    // A replaced width would end at u = 20/64; the 1.0 shows that the first element keeps its 64
    // texels although the flag is set.
    EXPECT_EQ(list.items[0].vertices[1].u, 1.0f);
}

// The shadow has an alpha of its own, so it is still drawn when the text's alpha is 0. A scale of
// 0 leaves quads without size, and neither text nor shadow adds anything.
TEST(DrawList2d, LaysTextOutAsTheFontDoesWithShadowFirstAndScale) {
    const HudFont font = test::kit_font(test::KIT_FONT_CHARS, {{'A', 'V', -2}});
    const float sheet_width = static_cast<float>(test::kit_font_sheet(SHEET).width);
    const struct {
        const char* what;
        float scale;
        bool right;
        std::optional<Rgba> shadow;
        float alpha;
        std::size_t shadow_glyphs, text_glyphs;
    } cases[] = {
        {"plain", 1, false, std::nullopt, 1, 0, 3},
        {"shadowed", 1, false, Rgba{0, 0, 0, 0.5f}, 1, 3, 3},
        {"shadow only", 1, false, Rgba{0, 0, 0, 0.5f}, 0, 3, 0},
        {"right-aligned at scale 2", 2, true, Rgba{0, 0, 0, 0.5f}, 1, 3, 3},
        {"scale 0", 0, false, Rgba{0, 0, 0, 0.5f}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList2d list(sprites(), FOUR_THIRDS);
        const Rgba colour{0.75f, 0.5f, 0.25f, c.alpha};
        draw_text(list, ScreenAnchor::Left, font, 2, SHEET, "AV b", 200, 50, c.right, colour, c.shadow, c.scale);
        const std::vector<DecodedItem> items = drawn(std::move(list));
        ASSERT_EQ(items.size(), c.shadow_glyphs + c.text_glyphs);
        // Scale 0 leaves no items, and back() on an empty vector is undefined.
        if (items.empty()) continue;
        // Every glyph on the sheet in one batch, the shadow's before the text's.
        EXPECT_EQ(items.back().batch, 0u);
        EXPECT_EQ(test::glyph_text(items, SHEET_KEY, static_cast<std::uint32_t>(sheet_width)),
                  std::string(c.shadow_glyphs > 0 ? "AVb" : "") + std::string(c.text_glyphs > 0 ? "AVb" : ""));
        // A 7 wide, V kerned 2 closer, a space of 5, b: 24 in all.
        const LaidOutText laid = font.layout("AV b", 0, 50);
        ASSERT_EQ(laid.width, 24.0f);
        // Four characters give three placements: the space moves the pen but has no quad. V starts
        // at 7 - 2 = 5.
        ASSERT_EQ(laid.placements.size(), 3u);
        EXPECT_EQ(laid.placements[1].x, 5.0f);
        // Right alignment moves the start back by the scaled width: at scale 2 the text begins at
        // 200 - 48 = 152.
        const float start = c.right ? 200 - 24 * c.scale : 200;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool in_shadow = i < c.shadow_glyphs;
            // Shadow and text each run through the same three placements, so item 3 is again the
            // first glyph.
            const GlyphPlacement& p = laid.placements[i % 3];
            // The shadow lies one unit to the right and below at scale 1 and moves with the scale,
            // so it is two units off at scale 2.
            const float offset = in_shadow ? c.scale : 0;
            EXPECT_TRUE(items[i].quad);
            EXPECT_NEAR(items[i].x, start + p.x * c.scale + offset, 1e-4) << i;
            // Only the distance from the pen is scaled, not the pen position of 50 itself; scaling
            // p.y as a whole would shift the line down the screen.
            EXPECT_NEAR(items[i].y, 50 + (p.y - 50) * c.scale + offset, 1e-4) << i;
            EXPECT_NEAR(items[i].width, 6 * c.scale, 1e-4);
            EXPECT_NEAR(items[i].height, 10 * c.scale, 1e-4);
            EXPECT_FLOAT_EQ(items[i].v1, 10 / 16.0f);
            EXPECT_EQ(items[i].colour, in_shadow ? *c.shadow : colour);
        }
    }
}

// A text of more glyphs than the short lines of the menus and the HUD: every
// glyph is drawn where the font places it, the last one too.
TEST(DrawList2d, LaysOutALongTextWhole) {
    const HudFont font = test::kit_font(test::KIT_FONT_CHARS, {{'A', 'V', -2}});
    std::string text;
    for (int i = 0; i < 70; ++i) text += "AVb ";
    const LaidOutText laid = font.layout(text, 0, 50);
    // 70 repeats of three visible glyphs; the spaces have no placement.
    ASSERT_EQ(laid.placements.size(), 210u);
    DrawList2d list(sprites(), FOUR_THIRDS);
    draw_text(list, ScreenAnchor::Left, font, 2, SHEET, text, 10, 50, true, WHITE, std::nullopt, 0.5f);
    const std::vector<DecodedItem> items = drawn(std::move(list));
    ASSERT_EQ(items.size(), laid.placements.size());
    // Aligned to the right at x = 10, the text starts far to the left of 0, and the glyphs out
    // there are still expected.
    const float start = 10 - laid.width * 0.5f;
    // The first glyph, the two on either side of index 64 and the last one, so that a run cut or
    // restarted at 64 would be noticed.
    for (const std::size_t i : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{209}})
        EXPECT_NEAR(items[i].x, start + laid.placements[i].x * 0.5f, 1e-3) << i;
}

// A layout the caller measured first draws the very vertices the text would
// draw itself at the same whole-numbered pen position.
TEST(DrawList2d, DrawsALaidOutTextAsTheTextItself) {
    const HudFont font = test::kit_font(test::KIT_FONT_CHARS, {{'A', 'V', -2}});
    // Laid out at the origin; draw_laid_text then moves and scales the placements to the pen
    // position it is given.
    const LaidOutText laid = font.layout("AV b", 0, 0);
    for (const float scale : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        DrawList2d own(sprites(), FOUR_THIRDS), measured(sprites(), FOUR_THIRDS);
        const Rgba colour{0.75f, 0.5f, 0.25f, 1};
        const Rgba shadow{0, 0, 0, 0.5f};
        draw_text(own, ScreenAnchor::Centre, font, 2, SHEET, "AV b", 187.5f, 243, false, colour, shadow, scale);
        draw_laid_text(measured, ScreenAnchor::Centre, font, 2, SHEET, laid, 187.5f, 243, colour, shadow, scale);
        const DrawFrame2d a = submit_draw_list(std::move(own)), b = submit_draw_list(std::move(measured));
        // Three shadow glyphs and three text glyphs of six vertices each.
        ASSERT_EQ(a.vertices.size(), 36u);
        // Floats are compared exactly, so both ways of drawing have to do the same arithmetic in
        // the same order. A change to only one of them can fail here by a rounding step.
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.batches, b.batches);
    }
}

// The expected shadow alpha follows the text's up to 127/128: 0.5 stays 0.5 and 1 becomes
// 0.9921875. At text alpha 0 the shadow therefore vanishes as well, unlike in draw_text, where the
// caller sets the shadow's alpha.
TEST(DrawList2d, DrawsHudTextOnTheTextSheetWithABlackShadow) {
    const HudFont font = test::kit_font();
    const struct {
        const char* what;
        float alpha;
        bool shadow;
        std::size_t items;
        float shadow_alpha;
    } cases[] = {{"opaque, shadowed", 1.0f, true, 4, 0.9921875f},
                 {"half, shadowed", 0.5f, true, 4, 0.5f},
                 {"no shadow", 1.0f, false, 2, 0},
                 {"zero alpha", 0.0f, true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList2d list(sprites(), FOUR_THIRDS);
        draw_hud_text(list, ScreenAnchor::Centre, font, 0, "Hi", 10, 10, false, {1, 1, 1, c.alpha}, c.shadow);
        const std::vector<DecodedItem> items = drawn(std::move(list));
        ASSERT_EQ(items.size(), c.items);
        for (const DecodedItem& item : items) EXPECT_EQ(item.key, SHEET_KEY);
        if (c.shadow && !items.empty()) {
            EXPECT_EQ(items[0].colour, (Rgba{0, 0, 0, c.shadow_alpha}));
            // Items 0 and 1 are the shadows of the two letters and items 2 and 3 the letters, so
            // item 2 is the letter that belongs to shadow 0.
            EXPECT_NEAR(items[0].x, items[2].x + 1, 1e-4);
            EXPECT_NEAR(items[0].y, items[2].y + 1, 1e-4);
        }
    }
    // Without the sheet in the table nothing is drawn.
    DrawList2d list(std::span<const HudSprite>(sprites()).subspan(1), FOUR_THIRDS);
    draw_hud_text(list, ScreenAnchor::Centre, font, 0, "Hi", 10, 10, false, WHITE, true);
    EXPECT_TRUE(list.items.empty());
}

TEST(DrawList2d, PushesRectanglesOnTheTextSheet) {
    std::array<Vertex2d, 6> corners{};
    for (std::size_t i = 0; i < 6; ++i)
        corners[i] = {static_cast<float>(i) / 8, -static_cast<float>(i) / 8, i == 0 ? 0.0f : 0.03f, 0.03f, 9, 9, 9, 9};
    DrawList2d list(sprites(), WIDE);
    // The corners are already window coordinates and pass through unchanged, even at the wide
    // aspect. Only their colour, set to 9 above, is replaced by the one given.
    list.push_rect(-4, corners, {0.1f, 0.2f, 0.3f, 0.4f});
    ASSERT_EQ(list.items.size(), 1u);
    // With the text sheet's key and normal blending, such a rectangle can share a batch with HUD
    // text next to it in the list. The price is that it needs the sheet: without that entry in the
    // table nothing is added.
    EXPECT_EQ(list.items[0].key, SHEET_KEY);
    EXPECT_EQ(list.items[0].layer, -4);
    EXPECT_EQ(list.items[0].blend, BlendMode2d::Normal);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(list.items[0].vertices[i],
                  (Vertex2d{corners[i].x, corners[i].y, corners[i].u, corners[i].v, 0.1f, 0.2f, 0.3f, 0.4f}));
    DrawList2d without(std::span<const HudSprite>(sprites()).subspan(1), WIDE);
    without.push_rect(0, corners, WHITE);
    EXPECT_TRUE(without.items.empty());
}

// A rectangle of the 640 × 480 space in virtual units.
std::array<float, 4> virtual_rect(float x0, float y0, float x1, float y1) {
    // The result is left, top, width and height in the 512 × 448 units that the decoder gives, not
    // two corners. For (40, 64, 240, 364) that is about (32, 59.73, 160, 280).
    return {x0 * 512 / 640, y0 * 448 / 480, (x1 - x0) * 512 / 640, (y1 - y0) * 448 / 480};
}

TEST(DrawList2d, PushesTheFrontEndsFixedPanelsUntextured) {
    const Rgba band{0, 0, 0, 0.45f}, panel{0.02f, 0.02f, 0.03f, 0.62f}, thumb{0.55f, 0.5f, 0.38f, 0.9f};
    // The scroll bar takes x, y, height, first row, rows visible and rows in all. The thumb is
    // height * visible / all, at least 8, and moves through the rest by first / (all - visible).
    // Ten rows of 100 give a 10 high thumb, which at row 90 starts at 190. One row of 1000 would
    // give 0.1, so 8 is used and row 1 lies at 92/999. If everything is visible there is no bar.
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*push)(DrawList2d&);
        std::vector<std::array<float, 4>> rects;  // virtual units
        std::vector<Rgba> colours;
        // Larger layers are drawn first, so the band on layer 1 lies under anything on layer 0,
        // while the panels and scroll bars on -1 lie over it.
        std::int32_t layer;
    } cases[] = {
        {"band",
         [](DrawList2d& l) {
             l.push_band({0, 0, 0, 0.45f});
         },
         {virtual_rect(50, 82, 590, 158)},
         {band},
         1},
        {"list panel", [](DrawList2d& l) { l.push_quad(40, 200, 300); }, {virtual_rect(40, 64, 240, 364)}, {panel}, -1},
        {"scroll bar, all visible", [](DrawList2d& l) { l.push_scroll_bar(600, 100, 100, 0, 10, 10); }, {}, {}, -1},
        {"scroll bar, a tenth visible",
         [](DrawList2d& l) { l.push_scroll_bar(600, 100, 100, 0, 10, 100); },
         {virtual_rect(600, 100, 603, 200), virtual_rect(600, 100, 603, 110)},
         {panel, thumb},
         -1},
        {"scroll bar at the end",
         [](DrawList2d& l) { l.push_scroll_bar(600, 100, 100, 90, 10, 100); },
         {virtual_rect(600, 100, 603, 200), virtual_rect(600, 190, 603, 200)},
         {panel, thumb},
         -1},
        {"scroll bar with the least thumb",
         [](DrawList2d& l) { l.push_scroll_bar(600, 100, 100, 1, 1, 1000); },
         {virtual_rect(600, 100, 603, 200), virtual_rect(600, 100 + 92.0f / 999, 603, 108 + 92.0f / 999)},
         {panel, thumb},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList2d list(sprites(), FOUR_THIRDS);
        c.push(list);
        // The layers are read here because the next line moves the list away.
        for (const DrawItem2d& item : list.items) EXPECT_EQ(item.layer, c.layer);
        const std::vector<DecodedItem> items = drawn(std::move(list));
        ASSERT_EQ(items.size(), c.rects.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(items[i].quad);
            EXPECT_EQ(items[i].key, 0u);
            EXPECT_EQ(std::tuple(items[i].u0, items[i].v0, items[i].u1, items[i].v1),
                      std::tuple(0.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_NEAR(items[i].x, c.rects[i][0], 1e-3);
            EXPECT_NEAR(items[i].y, c.rects[i][1], 1e-3);
            EXPECT_NEAR(items[i].width, c.rects[i][2], 1e-3);
            EXPECT_NEAR(items[i].height, c.rects[i][3], 1e-3);
            // The track stands before the thumb in both lists of a case: they share a layer, so
            // the one added later is drawn on top.
            EXPECT_EQ(items[i].colour, c.colours[i]);
        }
    }
}

// The page box's corners in the window's coordinates, by their formula: with
// a = 0.0052083335 / aspect, x edges (x × 512 / 640 − 256) × a, the top at
// 0.73333335 and the bottom at 1 − (y + 64) × 448 / 480 / 224; layer −1,
// untextured, one colour.
TEST(DrawList2d, PushesAPageBoxAtItsCorners) {
    // The aspect of 0 tests the lower bound of 0.001 that keeps the division finite. The edges
    // then lie far outside the window, the left one at about -917.
    for (const float aspect : {FOUR_THIRDS, WIDE, 0.0f}) {
        SCOPED_TRACE(aspect);
        const Rgba colour{0.1f, 0.2f, 0.3f, 0.4f};
        DrawList2d list(sprites(), aspect);
        list.box(100, 200, 150, colour);
        ASSERT_EQ(list.items.size(), 1u);
        const DrawItem2d& item = list.items[0];
        EXPECT_EQ(item.layer, -1);
        EXPECT_EQ(item.key, 0u);
        const double a = 0.0052083335 / std::max(aspect, 0.001f);
        // At 4/3, a is 1/256, so the box from x = 100 to 300 runs from (80 - 256)/256 = -0.6875 to
        // (240 - 256)/256 = -0.0625.
        const double left = (100 * 512.0 / 640 - 256) * a, right = (300 * 512.0 / 640 - 256) * a;
        const double top = 0.73333335, bottom = 1 - (150 + 64) * 448.0 / 480 / 224;
        // The tolerance grows with the value because near 917 neighbouring floats are about 6e-5
        // apart, more than the fixed 1e-5 that suits the values within the window.
        const auto near = [](double v, double want) { return std::abs(v - want) <= 1e-5 * std::max(1.0, std::abs(want)); };
        std::set<std::pair<bool, bool>> corners;  // (right, bottom)
        for (const Vertex2d& v : item.vertices) {
            EXPECT_EQ((Rgba{v.r, v.g, v.b, v.a}), colour);
            EXPECT_TRUE(near(v.x, left) || near(v.x, right)) << v.x;
            EXPECT_TRUE(near(v.y, top) || near(v.y, bottom)) << v.y;
            corners.emplace(near(v.x, right), near(v.y, bottom));
        }
        // Four different pairs mean that each corner is used at least once. The order of the six
        // vertices is not checked here.
        EXPECT_EQ(corners.size(), 4u);
    }
    // The list panel is the box in the panel colour.
    DrawList2d panel(sprites(), WIDE), box(sprites(), WIDE);
    panel.push_quad(40, 200, 300);
    box.box(40, 200, 300, {0.02f, 0.02f, 0.03f, 0.62f});
    ASSERT_EQ(panel.items.size(), 1u);
    EXPECT_EQ(panel.items[0].vertices, box.items[0].vertices);
}

// Not even a batch with a count of 0 may appear for a list without items.
TEST(DrawList2d, SubmitsAnEmptyListAsAnEmptyFrame) {
    const DrawFrame2d frame = submit_draw_list(DrawList2d(sprites(), FOUR_THIRDS));
    EXPECT_TRUE(frame.vertices.empty());
    EXPECT_TRUE(frame.batches.empty());
}

// A list of `layers.size()` items, item i on layer layers[i] and marked by
// its index in its first vertex's x.
DrawList2d marked_items(const std::vector<std::int32_t>& layers) {
    // The items go straight into the list without any drawing function, so nothing but the layer
    // and the mark differs between them.
    DrawList2d list(sprites(), FOUR_THIRDS);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        DrawItem2d item;
        item.vertices[0].x = static_cast<float>(i);
        item.layer = layers[i];
        list.items.push_back(item);
    }
    return list;
}

TEST(DrawList2d, SortsLargerLayersFirstKeepingTheOrderOfAdditionAsStdStableSortDoes) {
    std::mt19937 rng(175);
    std::vector<std::vector<std::int32_t>> lists = {{0, 0}, {-2, 0}, {0, -2, 0, 5, -2, 5}};
    for (const std::size_t n : {19u, 20u, 21u, 22u, 2730u}) {
        // There are only 13 different layers, so even the list of 19 items must hold ties, and
        // ties are what tells a stable sort from an unstable one.
        std::uniform_int_distribution<std::int32_t> layer(-6, 6);
        std::vector<std::int32_t> layers(n);
        for (std::int32_t& l : layers) l = layer(rng);
        lists.push_back(std::move(layers));
    }
    for (const std::vector<std::int32_t>& layers : lists) {
        SCOPED_TRACE(::testing::Message() << layers.size() << " items");
        std::vector<std::size_t> expected(layers.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        // The comparison is strictly greater: with >= equal layers would each come before the
        // other, which std::stable_sort does not allow. Layers {0, -2, 0, 5, -2, 5} give the order
        // 3, 5, 0, 2, 1, 4.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return layers[a] > layers[b]; });
        const DrawFrame2d frame = submit_draw_list(marked_items(layers));
        ASSERT_EQ(frame.vertices.size(), layers.size() * 6);
        std::vector<std::size_t> order;
        // Each item has six vertices and its mark is in the first, so every sixth x gives the
        // item's index.
        for (std::size_t i = 0; i < frame.vertices.size(); i += 6)
            order.push_back(static_cast<std::size_t>(frame.vertices[i].x));
        EXPECT_EQ(order, expected);
        // Every item has key 0 and blend Normal: one batch.
        EXPECT_EQ(
            frame.batches,
            (std::vector<DrawBatch2d>{{0, 0, BlendMode2d::Normal, static_cast<std::uint32_t>(frame.vertices.size())}}));
    }
}

// All items are on layer 0 and keep the order in which they were added. The text sheet comes back
// after the box and gets a second batch: joining it to the first would draw the later text before
// the box and change what covers what.
TEST(DrawList2d, MergesOnlyNeighbouringItemsOfOneKeyAndBlend) {
    const HudFont font = test::kit_font();
    DrawList2d list(sprites(), FOUR_THIRDS);
    draw_hud_text(list, ScreenAnchor::Centre, font, 0, "ab", 10, 10, false, WHITE, false);
    draw_sprite(list, ScreenAnchor::Centre, 0, BOX, BlendMode2d::Normal, 0, 0, 8, 8, {0, 0, 8, 8}, false, false, WHITE);
    draw_hud_text(list, ScreenAnchor::Centre, font, 0, "cde", 10, 30, false, WHITE, false);
    draw_sprite(list, ScreenAnchor::Centre, 0, BOX, BlendMode2d::Additive, 0, 0, 8, 8, {0, 0, 8, 8}, false, false,
                WHITE);
    draw_sprite(list, ScreenAnchor::Centre, 0, BOX, BlendMode2d::Additive, 9, 0, 8, 8, {0, 0, 8, 8}, false, false,
                WHITE);
    draw_text(list, ScreenAnchor::Centre, font, 0, OTHER_SHEET, "f", 10, 50, false, WHITE, std::nullopt, 1);
    const DrawFrame2d frame = submit_draw_list(std::move(list));
    // Six vertices a quad: "ab" takes 12, the box 6 and "cde" 18, so the two additive boxes start
    // at 36 and share 12, and "f" starts at 48. The second font sheet has a key of its own and so
    // a batch of its own.
    EXPECT_EQ(frame.batches, (std::vector<DrawBatch2d>{{SHEET_KEY, 0, BlendMode2d::Normal, 12},
                                                       {BOX_KEY, 12, BlendMode2d::Normal, 6},
                                                       {SHEET_KEY, 18, BlendMode2d::Normal, 18},
                                                       {BOX_KEY, 36, BlendMode2d::Additive, 12},
                                                       {OTHER_SHEET_KEY, 48, BlendMode2d::Normal, 6}}));
}

}  // namespace
}  // namespace gw::render::draw_list
