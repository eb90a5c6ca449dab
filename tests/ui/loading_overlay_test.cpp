// The loading screen's overlay: the lit pips at their computed centres, the
// mission line by the masked level id, the gap after it, and the hint line.
#include "ui/loading_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/text/text_table_builder.hpp"
#include "ui/page_elements.hpp"

namespace gw::ui {
namespace loading_overlay_test {

using render::Rgba;

constexpr std::uint32_t HINT_TEXT = 0x01000005;

// A table holding the title, both labels, the first mission's name and a hint.
TextTable loading_texts(std::string_view hint) {
    test::TextTableBuilder b;
    b.add_string("Loading");   // 1: text 961
    b.add_string("Mission");   // 2: 0x02000054
    b.add_string("Hint");      // 3: 0x02000055
    b.add_string("Docks");     // 4: 0x04000006
    b.add_string(hint);        // 5: 0x01000005
    b.fixups({1u - 961u, 0u, 2u - 0x54u, 0u, 4u - 6u});
    return *TextTable::parse(b.build().bytes);
}

struct Drawn {
    std::vector<test::DecodedItem> pips;
    std::vector<test::DecodedItem> glyphs;
    std::vector<render::Vertex2d> first_vertices;  // each pip triangle's first vertex
};

Drawn draw(const TextTable* texts, std::uint32_t level, std::uint32_t hint_switch, std::uint32_t lit) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const render::DrawFrame2d frame = draw_loading_screen(font, texts, table, 4.0f / 3.0f, level, hint_switch,
                                                          HINT_TEXT, lit);
    Drawn d;
    for (const test::DecodedItem& item : test::decode_frame(frame)) (item.key == 0 ? d.pips : d.glyphs).push_back(item);
    for (const render::DrawBatch2d& b : frame.batches)
        if (b.key == 0)
            for (std::uint32_t at = b.first; at < b.first + b.count; at += 6) d.first_vertices.push_back(frame.vertices[at]);
    return d;
}

float virtual_y(float layout_y) { return layout_y * 448.0f / 480.0f; }
// The top of a glyph cell of a row at layout y, the text at scale 1.05.
float glyph_top(float layout_y) { return virtual_y(layout_y) - 1.05f * test::KIT_GLYPH_HEIGHT; }

TEST(LoadingScreen, LightsTheLeftmostPipsAtTheirCentres) {
    for (const std::uint32_t lit : {0u, 3u, 6u, 40u}) {
        const Drawn d = draw(nullptr, 0x07000001, 0, lit);
        ASSERT_EQ(d.first_vertices.size(), 6u * 16u) << lit;
        for (std::uint32_t i = 0; i < 6; ++i) {
            const Rgba want = i < lit ? PIP_LIT : PIP_UNLIT;
            const float cx = (77.0f + 20.0f * static_cast<float>(i)) * 512.0f / 640.0f;
            for (std::uint32_t k = 0; k < 16; ++k) {
                const render::Vertex2d& v = d.first_vertices[i * 16 + k];
                EXPECT_NEAR((v.x + 1.0f) * 256.0f, cx, 1e-3) << lit << " pip " << i;
                EXPECT_NEAR((1.0f - v.y) * 224.0f, virtual_y(338.5f), 1e-3);
                EXPECT_EQ((Rgba{v.r, v.g, v.b, v.a}), want) << lit << " pip " << i;
            }
        }
    }
}

TEST(LoadingScreen, EachPipIsADiscOfRadiusSix) {
    const HudFont font = test::kit_font();
    const render::DrawFrame2d frame = draw_loading_screen(font, nullptr, {}, 4.0f / 3.0f, 0x07000020, 0, 0, 1);
    ASSERT_EQ(frame.vertices.size(), 6u * 16u * 6u);
    for (std::uint32_t k = 0; k < 16; ++k) {
        const render::Vertex2d* v = &frame.vertices[k * 6];
        const double angle = k * 2.0 * 3.14159265358979 / 16.0;
        EXPECT_NEAR((v[1].x + 1.0) * 256.0, (77.0 + 6.0 * std::cos(angle)) * 0.8, 1e-3) << k;
        EXPECT_NEAR((1.0 - v[1].y) * 224.0, (338.5 + 6.0 * std::sin(angle)) * 448.0 / 480.0, 1e-3) << k;
        EXPECT_EQ(v[3], v[0]);
        EXPECT_EQ(v[4], v[2]);
        EXPECT_EQ(v[5], v[2]);  // the empty second triangle
    }
}

TEST(LoadingScreen, MissionLineByTheMaskedLevelThenTheGapAndTheHint) {
    const TextTable texts = loading_texts("12 Stay low");
    const auto rows = [](const Drawn& d, Rgba colour) {
        std::vector<float> ys;
        for (const test::DecodedItem& g : d.glyphs)
            if (g.colour == colour && (ys.empty() || std::abs(ys.back() - g.y) > 1e-3)) ys.push_back(g.y);
        return ys;
    };
    // The first mission's variant: its name; the hint 4 units below the gap.
    const Drawn with = draw(&texts, 0x07AB0001, 1, 0);
    EXPECT_EQ(test::glyph_text(with.glyphs, 1, test::kit_font_sheet(0).width), "LoadingMissionDocksHintStaylow");
    EXPECT_EQ(rows(with, LABEL_GOLD), (std::vector<float>{glyph_top(377), glyph_top(377 + 16 + 4)}));
    // A level without a mission line: the hint starts at the first row, no gap.
    const Drawn without = draw(&texts, 0x0700000E, 1, 0);
    EXPECT_EQ(test::glyph_text(without.glyphs, 1, test::kit_font_sheet(0).width), "LoadingHintStaylow");
    EXPECT_EQ(rows(without, LABEL_GOLD), (std::vector<float>{glyph_top(377)}));
    // A hint without a space is shown whole; no switch, no hint.
    const TextTable whole = loading_texts("Crouch");
    EXPECT_EQ(test::glyph_text(draw(&whole, 0x0700000E, 1, 0).glyphs, 1, test::kit_font_sheet(0).width),
              "LoadingHintCrouch");
    EXPECT_EQ(test::glyph_text(draw(&whole, 0x0700000E, 2, 0).glyphs, 1, test::kit_font_sheet(0).width), "Loading");
    EXPECT_EQ(mission_name_text(0x0700004A), 0x04000039u);
    EXPECT_FALSE(mission_name_text(0x07000017));
}

// The keypad of an open lock: the code entered so far on the code text
// element, each line centred on the middle of its glyphs, its sprites at
// their elements' rectangles; a closed lock adds nothing.
TEST(MenuHudOverlay, CentresTheCodeOnItsElementAndDrawsTheKeysSprites) {
    const HudFont font = test::kit_font("0123456789*");
    const std::vector<render::HudSprite> sprites{test::kit_font_sheet(render::HUD_TEXT_SHEET, "0123456789*"),
                                                 {BOX_TEXTURE, 64, 64}};
    objects::KeypadLock lock;
    lock.digits = {'4', '2', 0, 0};
    lock.count = 2;
    lock.cursor = 7;
    {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        menu_hud_overlay(list, lock, font);  // closed
        EXPECT_TRUE(list.items.empty());
    }
    lock.state = 0;
    render::DrawList2d list(sprites, 4.0f / 3.0f);
    menu_hud_overlay(list, lock, font);
    const std::vector<test::DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
    EXPECT_EQ(test::glyph_text(items, 1, sprites[0].width, "0123456789*"), "42");

    const std::vector<OverlayElement> elements = page_overlay_elements("42", 7, false);
    const auto text = std::find_if(elements.begin(), elements.end(), [](const OverlayElement& o) {
        return std::holds_alternative<PageElement::Text>(o.element.kind);
    });
    ASSERT_NE(text, elements.end());
    const PageElement& e = text->element;
    // Two glyphs of 6 advancing 7: their middle is 6.5 from the pen's start.
    const float left = static_cast<float>(e.x) + static_cast<float>(e.w) * 0.5f - 6.5f;
    std::vector<test::DecodedItem> glyphs;
    for (const test::DecodedItem& i : items)
        if (i.key == 1) glyphs.push_back(i);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(glyphs[0].x, left, 1e-3);
    EXPECT_NEAR(glyphs[1].x, left + 7.0f, 1e-3);
    const float baseline =
        std::trunc(font.line_height() * 0.5f + static_cast<float>(e.y) + static_cast<float>(e.h / 2) - 1.0f);
    EXPECT_NEAR(glyphs[0].y, baseline - static_cast<float>(test::KIT_GLYPH_HEIGHT), 1e-3);

    std::size_t box_sprites = 0;
    for (const OverlayElement& o : elements)
        if (const auto* sprite = std::get_if<PageElement::Sprite>(&o.element.kind);
            sprite && sprite->sprite_id == BOX_TEXTURE && o.element.alpha() > 0)
            ++box_sprites;
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(items.begin(), items.end(),
                                                     [](const test::DecodedItem& i) { return i.key == 2; })),
              box_sprites);
}

}  // namespace loading_overlay_test
}  // namespace gw::ui
