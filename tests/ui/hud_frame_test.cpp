// The HUD frame read back item by item from the sorted frame: the wipe, the
// crosshair's styles and colours, the status panel's segments, the
// ammunition text and column, the weapon name, the message boxes, the icons
// and the keypad, on the hud kit's tables (the demo disc's HUD).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/hud_builder.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/hud_frame.hpp"

namespace gw::ui {
namespace hud_frame_test {

namespace kit = test::hud_kit;
using test::DecodedItem;

// This is the one gadget whose icon is in the sprite list, so a test that shows an icon has to use
// this number as its gadget or last gadget.
constexpr std::uint32_t GADGET = 3;
// Each entry is a sprite id with its width and height. The sizes matter to the checks: glyphs()
// multiplies by the font sheet's 128 by 64, and the bullet test by the height of 16.
const std::vector<render::HudSprite> SPRITES{
    {kit::FONT_SHEET, 128, 64}, {kit::CROSSHAIR, 64, 32}, {kit::BOXES, 256, 128},      {kit::BULLETS, 16, 16},
    {kit::PANEL, 4, 4},         {WIPE_SPRITE, 8, 8},      {WIPE_EDGE_SPRITE, 8, 8},     {GADGET_ICONS + GADGET, 16, 16},
    {TIMER_ICON, 12, 12},       {CARD_SPRITE, 40, 20},
};
// Gives the key by which a drawn item names its sprite: the position in SPRITES plus one, so the
// font sheet is 1 and the card 10. The array below repeats the order of SPRITES by hand; a sprite
// added or moved there must be added or moved here too, and the loop's bound of 10 must follow.
constexpr std::uint64_t key_of(std::uint32_t id) {
    for (std::size_t i = 0; i < 10; ++i)
        if ((std::array{kit::FONT_SHEET, kit::CROSSHAIR, kit::BOXES, kit::BULLETS, kit::PANEL, WIPE_SPRITE,
                        WIPE_EDGE_SPRITE, GADGET_ICONS + GADGET, TIMER_ICON, CARD_SPRITE})[i] == id)
            return i + 1;
    // Keys start at 1, so 0 marks an id that is not in the list.
    return 0;
}

// Index 2 is the last of the three records that weapons() makes. Tests that want no ammunition
// text use 7, which lies past the table.
constexpr std::uint8_t WEAPON = 2;
constexpr std::uint32_t NAME_TEXT = 0x01000010;

// A weapon table of three weapons; weapon 2 has ammunition kind `kind`,
// capacity `cap` and its name (mode 0 and the record's name) in NAME_TEXT.
WeaponTable weapons(std::uint8_t kind = 3, std::uint16_t cap = 30) {
    WeaponTable t;
    // The size must stay above WEAPON and at or below 7, or the tests for a weapon past the table
    // would find a record.
    t.weapons.resize(3);
    WeaponRecord& r = t.weapons[WEAPON];
    // The record is raw bytes, so fields are written by offset. The capacity is 16 bits wide with
    // its low byte first: 30 is stored as 1E 00.
    r[0x90] = kind;
    r[0x92] = static_cast<std::uint8_t>(cap);
    r[0x93] = static_cast<std::uint8_t>(cap >> 8);
    // Writes the same text id at both offsets, low byte first, as 10 00 00 01.
    for (std::size_t at : {std::size_t{0x30}, std::size_t{0x38}})
        for (std::size_t b = 0; b < 4; ++b) r[at + b] = static_cast<std::uint8_t>(NAME_TEXT >> (8 * b));
    return t;
}

// A drawable set of inputs that each test changes in place before calling items(). The inputs hold
// pointers to this object's own tables and weapon table, so assigning a new value to `table` is
// seen by the next draw, while a copied Hud would still point into the one it was copied from.
struct Hud {
    HudTables tables = test::demo_hud_tables();
    WeaponTable table = weapons();
    // Left empty, this makes items() pass a null text table; only tests that need texts fill it.
    std::optional<TextTable> texts;
    HudInputs in;

    Hud() {
        // The crosshair's style, option and lock-on cases need the simulation on. With it off, a
        // crosshair appears even with style 0 and the option off.
        in.simulation = true;
        in.tables = &tables;
        in.weapons = &table;
        in.sprites = SPRITES;
        in.weapon = WEAPON;
        // Together with the reserve of 40 this gives the default count text "12-40".
        in.clip = 12;
        in.reserve = 40;
    }
    // Draws a new frame from the current inputs on each call and decodes it in its sorted order.
    // Positions come back in a space 512 wide and 448 high, which is why a centred crosshair sits
    // around (256, 224).
    std::vector<DecodedItem> items() const {
        return test::decode_frame(draw_hud(in, {texts ? &*texts : nullptr, 4.0f / 3.0f, 720.0f}));
    }
};

// Keeps the items in frame order, so callers can tell back from front, or a shadow from its text,
// by index.
std::vector<DecodedItem> with_key(const std::vector<DecodedItem>& items, std::uint64_t key) {
    std::vector<DecodedItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out), [&](const DecodedItem& i) { return i.key == key; });
    return out;
}

// The characters the glyph items on the kit's font sheet draw, in order
// (shadow passes included).
std::string glyphs(const std::vector<DecodedItem>& items) {
    std::string out;
    for (const DecodedItem& i : with_key(items, key_of(kit::FONT_SHEET))) {
        // Turns the left texture coordinate back into texels, rounds it, and divides by the cell
        // width to get the column. Without the added half, a product just under a cell's edge
        // would be cut down to the previous cell.
        const int col = static_cast<int>(i.u0 * 128.0f + 0.5f) / kit::CELL_W;
        const int row = static_cast<int>(i.v0 * 64.0f + 0.5f) / kit::CELL_H;
        // The sheet has 16 characters to a row and starts at the space, 0x20. Row 2, column 8
        // gives 0x20 + 32 + 8 = 0x48, the letter H.
        out += static_cast<char>(0x20 + row * 16 + col);
    }
    return out;
}

// The health segments (elements 8..14) drawn at the panel's offset.
std::vector<DecodedItem> health_segments(const std::vector<DecodedItem>& items) {
    std::vector<DecodedItem> out;
    // Armour segments and damage flashes use the same panel sprite, so the key alone is not
    // enough; the row's y and the segment height pick out the health bar. Both comparisons are
    // exact, so a shifted panel yields an empty list and fails the callers' count of 7.
    for (const DecodedItem& i : with_key(items, key_of(kit::PANEL)))
        if (i.y == 337.0f + kit::HEALTH_Y && i.height == kit::HEALTH_H) out.push_back(i);
    return out;
}

TEST(HudWipe, CoversTheLinesAndEndsASinglePlayerFrame) {
    struct Case {
        std::uint32_t lines;
        std::size_t items;  // wipe sprites
        float edge_y;       // of the edge sprite, when there is one
    };
    // No lines draw nothing, and 100 lines draw the wipe with its edge sprite below it. At 500 the
    // wipe is cut to the full height of 448, which leaves no room for an edge, so one item
    // remains.
    for (const Case c : {Case{0, 0, 0}, Case{100, 2, 100}, Case{500, 1, 0}}) {
        SCOPED_TRACE(c.lines);
        Hud hud;
        hud.in.wipe = true;
        hud.in.wipe_lines = c.lines;
        const std::vector<DecodedItem> items = hud.items();
        ASSERT_EQ(items.size(), c.items);  // nothing else: no crosshair, no panel
        if (c.items == 0) continue;
        EXPECT_EQ(items[0].key, key_of(WIPE_SPRITE));
        EXPECT_EQ(items[0].blend, render::BlendMode2d::Subtract);
        EXPECT_FLOAT_EQ(items[0].height, static_cast<float>(std::min(c.lines, 448u)));
        // Colours are bytes over 128, and alpha bytes are halved in whole numbers first: 255
        // becomes 127, hence 127/128.
        EXPECT_FLOAT_EQ(items[0].colour.a, 127.0f / 128.0f);
        if (c.items == 2) {
            EXPECT_EQ(items[1].key, key_of(WIPE_EDGE_SPRITE));
            EXPECT_FLOAT_EQ(items[1].y, c.edge_y);
            EXPECT_FLOAT_EQ(items[1].height, 100.0f);
        }
    }
}

TEST(HudWipe, AMatchWipesByTheLocalSlotsCountAndGoesOnWithoutTheCrosshair) {
    struct Case {
        std::uint64_t slot;
        bool net;
        std::uint32_t wipe_lines;
        std::optional<float> lines;  // none: no wipe
        bool crosshair;
    };
    // With the net flag set, slot 3's count of 50 wipes 49 lines; with it clear, the 120 lines
    // come from wipe_lines. Slots 5 and 16 are given no count, so they expect no wipe and keep
    // their crosshair.
    for (const Case c : {Case{3, true, 0, 49.0f, false}, Case{3, false, 120, 120.0f, false},
                         Case{5, true, 0, std::nullopt, true}, Case{16, true, 0, std::nullopt, true}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " net " << c.net);
        Hud hud;
        hud.in.multiplayer = true;
        hud.in.local_slot = c.slot;
        hud.in.slot_wipes[3] = 50;
        hud.in.net_wipes[1] = c.net;
        hud.in.wipe_lines = c.wipe_lines;
        const std::vector<DecodedItem> items = hud.items();
        const std::vector<DecodedItem> wipe = with_key(items, key_of(WIPE_SPRITE)),
                                       edge = with_key(items, key_of(WIPE_EDGE_SPRITE));
        EXPECT_EQ(with_key(items, key_of(kit::CROSSHAIR)).size(), c.crosshair ? 1u : 0u);
        if (!c.lines) {
            EXPECT_TRUE(wipe.empty());
            continue;
        }
        ASSERT_EQ(wipe.size(), 1u);
        ASSERT_EQ(edge.size(), 1u);
        EXPECT_FLOAT_EQ(wipe[0].height, *c.lines);
        // The edge is as high as the wipe unless less than that is left below it: for 120 lines,
        // min(328, 120) = 120.
        EXPECT_FLOAT_EQ(edge[0].height, std::min(448.0f - *c.lines, *c.lines));
        // The frame goes on under the wipe: the ammunition count is drawn.
        EXPECT_FALSE(glyphs(items).empty());
    }
}

TEST(HudCrosshair, StyleColourAndVisibility) {
    struct Case {
        const char* name;
        std::uint8_t style;
        bool lock_on, option, simulation;
        std::uint16_t vision;
        float zoom;
        std::optional<std::array<float, 2>> size;  // none: no crosshair
        // The default is plain red: 255/128 = 1.9921875, and the halved alpha 127/128 = 0.9921875.
        render::Rgba colour{1.9921875f, 0.0f, 0.0f, 0.9921875f};
    };
    const render::Rgba green{0.25f, 1.0f, 0.25f, 0.9921875f};
    // Lock-on brings its own 29 by 29 crosshair and wins over both style 0 and a switched-off
    // option. Zooming hides the crosshair, and night vision changes only its colour.
    for (const Case& c : {Case{"style 2", 2, false, true, true, 0, 1.0f, {{11, 11}}},
                          Case{"style 3", 3, false, true, true, 0, 1.0f, {{14, 13}}},
                          Case{"style setting above 3 reads 3", 9, false, true, true, 0, 1.0f, {{14, 13}}},
                          Case{"style 0", 0, false, true, true, 0, 1.0f, std::nullopt},
                          Case{"style 0 with lock-on", 0, true, true, true, 0, 1.0f, {{29, 29}}},
                          Case{"option off", 2, false, false, true, 0, 1.0f, std::nullopt},
                          Case{"option off, lock-on", 2, true, false, true, 0, 1.0f, {{29, 29}}},
                          Case{"zoomed", 2, false, true, true, 0, 1.5f, std::nullopt},
                          Case{"night vision", 2, false, true, true, 1, 1.0f, {{11, 11}}, green},
                          Case{"no simulation", 0, false, false, false, 0, 1.0f, {{11, 11}}}}) {
        SCOPED_TRACE(c.name);
        Hud hud;
        hud.in.simulation = c.simulation;
        hud.in.crosshair_style = c.style;
        hud.in.lock_on = c.lock_on;
        hud.in.crosshair_option = c.option;
        hud.in.vision_mode = c.vision;
        hud.in.zoom = c.zoom;
        const std::vector<DecodedItem> cross = with_key(hud.items(), key_of(kit::CROSSHAIR));
        if (!c.size) {
            EXPECT_TRUE(cross.empty());
            continue;
        }
        ASSERT_EQ(cross.size(), 1u);
        const auto [w, h] = *c.size;
        // The half size is taken in whole units, so odd sizes sit half a unit off centre: 29 >> 1
        // = 14 gives x 242, and 11 >> 1 = 5 gives x 251.
        EXPECT_FLOAT_EQ(cross[0].x, 256.0f - static_cast<float>(static_cast<int>(w) >> 1));
        EXPECT_FLOAT_EQ(cross[0].y, 224.0f - static_cast<float>(static_cast<int>(h) >> 1));
        EXPECT_FLOAT_EQ(cross[0].width, w);
        EXPECT_FLOAT_EQ(cross[0].height, h);
        EXPECT_EQ(cross[0].colour, c.colour);
    }
}

TEST(HudCrosshair, FollowsTheAimOverrideInWholeUnits) {
    Hud hud;
    hud.in.aim_override = true;
    hud.in.aim_offset = {0.5f, -0.25f};  // a quarter of the width right, an eighth of the height down
    const std::vector<DecodedItem> cross = with_key(hud.items(), key_of(kit::CROSSHAIR));
    ASSERT_EQ(cross.size(), 1u);
    // The offset is in half screens from the centre with y pointing up: 256 + 0.5 × 256 = 384 and
    // 224 + 0.25 × 224 = 280. The 5 is the crosshair's half size.
    EXPECT_FLOAT_EQ(cross[0].x, 384.0f - 5.0f);
    EXPECT_FLOAT_EQ(cross[0].y, 280.0f - 5.0f);
}

TEST(HudStatusPanel, HealthSegmentsByHealthAndBlink) {
    const float lit = 70.0f / 128.0f, unlit = 19.0f / 128.0f;  // alpha bytes 140 and 38, halved
    struct Case {
        float health;
        std::uint32_t frame;
        std::uint32_t rgb;
        std::vector<float> alphas;
    };
    // A started segment counts as lit: of seven, health 50 covers 3.5 and lights four, and 28
    // covers 1.96 and lights two. At very low health the last segment blinks: lit at frame 14,
    // unlit at 15, lit again at 44. Health below zero still shows that blinking segment.
    const std::vector<Case> cases{
        {100, 0, 0x52A88B, {lit, lit, lit, lit, lit, lit, lit}},
        {28, 0, 0x9D1912, {lit, lit, unlit, unlit, unlit, unlit, unlit}},
        {50, 0, 0xC6984E, {lit, lit, lit, lit, unlit, unlit, unlit}},
        {5, 14, 0x9D1912, {lit, unlit, unlit, unlit, unlit, unlit, unlit}},
        {5, 15, 0x9D1912, {unlit, unlit, unlit, unlit, unlit, unlit, unlit}},
        {-20, 44, 0x9D1912, {lit, unlit, unlit, unlit, unlit, unlit, unlit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << " frame " << c.frame);
        Hud hud;
        hud.in.health = c.health;
        hud.in.frame = c.frame;
        const std::vector<DecodedItem> segments = health_segments(hud.items());
        // Unlit segments are drawn too, only fainter, so the count is seven at any health in the
        // table.
        ASSERT_EQ(segments.size(), 7u);
        for (std::size_t k = 0; k < 7; ++k) {
            EXPECT_FLOAT_EQ(segments[k].x, 16.0f + kit::SEGMENT_X0 + kit::SEGMENT_PITCH * static_cast<float>(k));
            EXPECT_EQ(segments[k].colour, rgb_colour(c.rgb, c.alphas[k])) << "segment " << k;
        }
    }
}

TEST(HudStatusPanel, ArmourSegmentsAndHiddenViews) {
    Hud hud;
    hud.in.armour = 20;  // 3.2 segments
    std::vector<DecodedItem> armour;
    for (const DecodedItem& i : with_key(hud.items(), key_of(kit::PANEL)))
        if (i.y == 337.0f + kit::ARMOUR_Y) armour.push_back(i);
    ASSERT_EQ(armour.size(), 8u);
    // The 3.2 segments light four of the eight items, the first of them brighter than the other
    // three; the remaining four have the unlit alpha.
    const std::vector<float> want{127, 95, 95, 95, 44, 44, 44, 44};  // bytes 255, 191, 89 halved
    for (std::size_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(armour[k].colour.a * 128.0f, want[k]) << k;

    // The guided view and a remote unit hide the panel.
    for (int view = 0; view < 2; ++view) {
        Hud hidden;
        // Armour is set here as well, so an empty panel comes from the view being tested and not
        // from a lack of armour. Each of the two inputs must hide the panel by itself.
        hidden.in.armour = 20;
        if (view == 0) hidden.in.redeemer = 1;
        else hidden.in.ronin_ammo = std::uint16_t{10};
        EXPECT_TRUE(with_key(hidden.items(), key_of(kit::PANEL)).empty()) << view;
    }
}

TEST(HudStatusPanel, DamageFlashesCoverTheScreenPerDirectionBit) {
    Hud hud;
    hud.in.damage_flash = 300;  // the alpha byte stops at 255
    hud.in.damage_bits = 0b1010;
    std::vector<DecodedItem> flashes;
    // The flashes share the panel's sprite with the segments; only their full-screen width of 512
    // tells them apart.
    for (const DecodedItem& i : with_key(hud.items(), key_of(kit::PANEL)))
        if (i.width == 512.0f) flashes.push_back(i);
    ASSERT_EQ(flashes.size(), 2u);
    // Bits 1 and 3 are set, and a flash starts at 112 times its bit number: 112 and 336. The bits
    // left clear draw nothing.
    EXPECT_FLOAT_EQ(flashes[0].y, 112.0f);
    EXPECT_FLOAT_EQ(flashes[1].y, 336.0f);
    EXPECT_EQ(flashes[0].colour, (render::Rgba{1.9921875f, 0.0f, 0.0f, 127.0f / 128.0f}));
}

TEST(HudAmmunition, CountTextByKind) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t cap;
        std::uint32_t clip;
        std::string text;
    };
    // Kind 3 shows clip and reserve. Kind 0x14 shows 20 for 10 of 50, a percentage, and 0x1A shows
    // 7 as 700. For 0x1F the texts of the first two cases fit (32 − clip) × 5 stopped at 100: 25
    // gives 35, and 10 gives 110, cut to 100. Its empty clip shows 0.
    for (const Case& c : {Case{3, 30, 12, "12-40"}, Case{0x14, 50, 10, "20"}, Case{0x1A, 0, 7, "700"},
                          Case{0x1F, 32, 10, "100"}, Case{0x1F, 32, 25, "35"}, Case{0x1F, 10, 0, "0"}}) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " cap " << c.cap << " clip " << c.clip);
        Hud hud;
        hud.table = weapons(c.kind, c.cap);
        hud.in.clip = c.clip;
        // The count's shadow, then the count.
        EXPECT_EQ(glyphs(hud.items()), c.text + c.text);
    }
}

TEST(HudAmmunition, BulletColumnOfTheClip) {
    Hud hud;
    hud.table = weapons(3, 30);
    hud.in.clip = 12;
    const std::vector<DecodedItem> column = with_key(hud.items(), key_of(kit::BULLETS));
    ASSERT_EQ(column.size(), 2u);
    // Sorted: the capacity (layer 29) behind the bullets left (layer 28).
    EXPECT_FLOAT_EQ(column[0].y, 394.0f - 30.0f);
    // The column is one unit high per bullet, and both items end at y 394, so the bullets left
    // cover the lower 12 of the 30.
    EXPECT_FLOAT_EQ(column[0].height, 30.0f);
    EXPECT_FLOAT_EQ(column[1].y, 394.0f - 12.0f);
    EXPECT_FLOAT_EQ(column[1].height, 12.0f);
    EXPECT_FLOAT_EQ(column[1].width, 4.0f);
    // 30 − 12 = 18 is more than the 16 texels of the sprite, so v0 is above 1 and the texture has
    // to repeat. Starting there keeps the remaining bullets in line with the capacity drawn behind
    // them.
    EXPECT_FLOAT_EQ(column[1].v0 * 16.0f, 18.0f);  // the texture starts M - c bullets down
}

TEST(HudFrame, AWeaponPastTheTableDrawsNoAmmunitionNorNameAndTheRestStands) {
    Hud hud;
    // An empty table instead of none, so the missing name is checked with a text table present.
    hud.texts = TextTable{};
    hud.in.weapon = 7;
    const std::vector<DecodedItem> items = hud.items();
    EXPECT_TRUE(glyphs(items).empty());
    EXPECT_TRUE(with_key(items, key_of(kit::BULLETS)).empty());
    EXPECT_EQ(with_key(items, key_of(kit::CROSSHAIR)).size(), 1u);
    EXPECT_EQ(health_segments(items).size(), 7u);
}

TEST(HudFrame, WithoutTablesOnlyTheCrosshair) {
    Hud hud;
    hud.in.tables = nullptr;
    const std::vector<DecodedItem> items = hud.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key, key_of(kit::CROSSHAIR));
}

TEST(HudMessages, LowerBoxFadesItsTextAndAClosingBoxHasNoText) {
    struct Case {
        std::optional<float> time_left;  // none: the queue is empty
        float closing;
        std::size_t pieces;
        float alpha;  // of the text
    };
    // At 20 the text has its full alpha, and at 5 about a third of it. With no message queued, a
    // closing width above 0 still draws the three box pieces without text, and a width of 0 draws
    // nothing.
    for (const Case& c : {Case{20.0f, 0, 3, 127.0f / 128.0f}, Case{5.0f, 0, 3, 42.0f / 128.0f},
                          Case{std::nullopt, 100, 3, 0}, Case{std::nullopt, 0, 0, 0}}) {
        Hud hud;
        hud.in.weapon = 7;  // no ammunition text
        if (c.time_left) hud.in.messages[LOWER_BOX] = HudMessage{"Hi", *c.time_left, 0, 100, 0};
        hud.in.closing_widths[LOWER_BOX] = c.closing;
        const std::vector<DecodedItem> items = hud.items();
        const std::vector<DecodedItem> pieces = with_key(items, key_of(kit::BOXES));
        ASSERT_EQ(pieces.size(), c.pieces);
        const std::vector<DecodedItem> text = with_key(items, key_of(kit::FONT_SHEET));
        if (!c.time_left) {
            EXPECT_TRUE(text.empty());
            if (c.pieces != 0) {
                EXPECT_FLOAT_EQ(pieces[0].width, c.closing);
            }
            continue;
        }
        EXPECT_EQ(glyphs(items), "HiHi");
        // The shadow is drawn before the text, so the last glyph belongs to the text itself. The
        // box behind it keeps its alpha in both cases, as only the text fades.
        EXPECT_FLOAT_EQ(text.back().colour.a, c.alpha);
        EXPECT_FLOAT_EQ(pieces[0].colour.a, 70.0f / 128.0f);
    }
}

TEST(HudMessages, NoticeTitleBlinksUntilTheTimeLeftFallsTo240) {
    Hud hud;
    hud.in.weapon = 7;
    // Text 5 is the title named by the message's third field; the body "b" is carried in the
    // message itself.
    hud.texts = test::numbered_texts(9, {{5, "T"}});
    struct Case {
        float t;
        std::string drawn;  // title (with its shadow when steady), then the body
    };
    // While the title blinks it is drawn once, without a shadow, and the body is held back: seen
    // at 400 and 250, gone at 390. At 230 both are steady, and each letter appears twice because
    // of its shadow.
    for (const Case& c : {Case{400, "T"}, Case{390, ""}, Case{250, "T"}, Case{230, "TTbb"}}) {
        SCOPED_TRACE(c.t);
        hud.in.messages[NOTICE_BOX] = HudMessage{"b", c.t, 5, 400, 0};
        EXPECT_EQ(glyphs(hud.items()), c.drawn);
    }
}

TEST(HudIcons, GadgetAndTimerIconAlphas) {
    struct Case {
        std::uint8_t gadget;
        std::int32_t timer;
        std::optional<float> alpha;
    };
    // With no gadget in use, the last one's icon stays while the timer runs and fades with it: the
    // values fit timer × 255 / 30, so 1 gives byte 8, halved to 4, and 30 gives 255, halved to
    // 127. A gadget in use shows at full alpha even with the timer at 0.
    for (const Case& c : {Case{NO_GADGET, 1, 4.0f / 128.0f}, Case{NO_GADGET, 30, 127.0f / 128.0f},
                          Case{NO_GADGET, 0, std::nullopt}, Case{GADGET, 0, 127.0f / 128.0f}}) {
        Hud hud;
        hud.in.gadget = c.gadget;
        hud.in.last_gadget = GADGET;
        hud.in.gadget_timer = c.timer;
        const std::vector<DecodedItem> icon = with_key(hud.items(), key_of(GADGET_ICONS + GADGET));
        if (!c.alpha) {
            EXPECT_TRUE(icon.empty());
            continue;
        }
        ASSERT_EQ(icon.size(), 1u);
        EXPECT_FLOAT_EQ(icon[0].colour.a, *c.alpha);
        EXPECT_FLOAT_EQ(icon[0].x, 400.0f);
        EXPECT_FLOAT_EQ(icon[0].width, 16.0f);
    }
    Hud timer;
    timer.in.icon_timer = 20;
    const std::vector<DecodedItem> icon = with_key(timer.items(), key_of(TIMER_ICON));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_FLOAT_EQ(icon[0].colour.a, 42.0f / 128.0f);  // 20 × 255 / 60 = 85, halved
}

TEST(HudIcons, PopUpCardGrowsAndFlips) {
    Hud hud;
    hud.in.card_timer = 150;
    const std::vector<DecodedItem> card = with_key(hud.items(), key_of(CARD_SPRITE));
    ASSERT_EQ(card.size(), 1u);
    // k = 0.5: 20 wide; the sine of (200 × 0.0314) + π/2 is cos(6.28) ≈ 1.
    EXPECT_FLOAT_EQ(card[0].width, 20.0f);
    // The card stays centred as it grows: 256 − 20 / 2 = 246.
    EXPECT_FLOAT_EQ(card[0].x, 246.0f);
    // Half of the card's 20 units, times a sine that is only close to 1, so the height is checked
    // with a tolerance.
    EXPECT_NEAR(card[0].height, 10.0f, 1.0f);
}

TEST(HudKeypad, AClosedLockAddsNothingAndAnOpenOneItsKeypad) {
    Hud closed, open;
    closed.in.keypad = objects::KeypadLock{};
    open.in.keypad = objects::KeypadLock{};
    // A default-made lock counts as closed, and state 0 opens it. The closed frame is compared
    // with one that has no lock at all, so any item it added would show.
    open.in.keypad->state = 0;
    EXPECT_EQ(closed.items().size(), Hud{}.items().size());
    EXPECT_GT(open.items().size(), closed.items().size());
}

}  // namespace hud_frame_test
}  // namespace gw::ui
