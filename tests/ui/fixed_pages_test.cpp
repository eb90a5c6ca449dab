// The pages of a fixed layout: the bonus page and its joined reward texts,
// the program page's dark screen and framed lines, the cheat-medal box and
// the screen adjustment's bars and lit arrows.
#include "ui/fixed_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/console_convert.hpp"
#include "support/ui/menu_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/menu_input.hpp"

namespace gw::ui {
namespace fixed_pages_test {

BonusState bonus_with(std::vector<std::uint32_t> ids, bool first_earned) {
    BonusState s;
    s.text_ids = std::move(ids);
    s.entries[0].earned = first_earned ? 1 : 0;
    s.active = 1;
    return s;
}

PageRect fixed_rect(const PageElement& e) { return {e.x, e.y, e.w, e.h}; }

TEST(BonusText, JoinsTheRewardTextsByLines) {
    const TextTable texts = test::numbered_texts(20);
    BonusState inactive = bonus_with({1, 2}, true);
    inactive.active = 0;
    struct Row {
        const char* name;
        std::optional<BonusState> state;
        std::string text;
    };
    const Row rows[] = {
        {"no state", std::nullopt, " "},
        {"not active", inactive, " "},
        {"active with no texts", bonus_with({}, false), ""},
        {"first earned, no texts", bonus_with({}, true), ""},
        // The first earned reward stands apart, followed by an empty line.
        {"first earned", bonus_with({1, 2, 3}, true), "text 1\n\ntext 2\ntext 3"},
        {"first earned alone", bonus_with({4}, true), "text 4\n"},
        // Otherwise every text starts a line of its own, the first one too.
        {"first not earned", bonus_with({1, 2, 3}, false), "\ntext 1\ntext 2\ntext 3"},
        // A text the table lacks is empty.
        {"missing text", bonus_with({5, 999}, false), "\ntext 5\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bonus_text(row.state ? &*row.state : nullptr, &texts), row.text);
    }
    EXPECT_EQ(bonus_text(nullptr, nullptr), " ");
}

TEST(BonusPage, ShowsTheTitlePictureTextsAndPrompt) {
    const TextTable texts = test::numbered_texts(720, {{709, "Bonus"}, {720, "Press"}, {3, "A reward"}});
    BonusState state = bonus_with({3}, false);
    state.has_picture = 1;
    state.picture = 0x3000999;
    const std::vector<PageElement> want = {
        {PageElement::Text{"Bonus", 1, 709, 0, 1, 1}, 40, 37, 300, 15, 0x10000001, 0x645a49ff},
        {PageElement::Sprite{0, 0, 172, 256, 0x3000999}, 71, 105, 136, 238, 0x100001cf, 0x7f7f7fff},
        {PageElement::Text{"\nA reward", 0, 0, 0, 1, 3}, 215, 88, 227, 272, 0x100001d0, 0x645a49ff},
        {PageElement::Sprite{1, 1, 255, 255, 0x300014c}, 340, 198, 255, 255, 0x10000224, 0x7f7f7fff},
        {PageElement::Sprite{0, 0, 255, 127, 0x300016d}, 347, 35, 124, 40, 0x10000001, 0x7f7f7fff},
        {PageElement::Text{"Press", 1, 720, 1, 1, 2}, 40, 391, 432, 19, 0x10000001, 0x645a49ff},
    };
    EXPECT_EQ(page_bonus(&state, &texts), want);

    // Without a state, or with no picture set, the stand-in picture; without a state the text " ".
    state.has_picture = 0;
    EXPECT_EQ(std::get<PageElement::Sprite>(page_bonus(&state, &texts)[1].kind).sprite_id, 0x3000134u);
    const std::vector<PageElement> bare = page_bonus(nullptr, nullptr);
    ASSERT_EQ(bare.size(), 6u);
    EXPECT_EQ(std::get<PageElement::Sprite>(bare[1].kind).sprite_id, 0x3000134u);
    EXPECT_EQ(std::get<PageElement::Text>(bare[2].kind).text, " ");
    EXPECT_EQ(std::get<PageElement::Text>(bare[0].kind), (PageElement::Text{"", 1, 709, 0, 1, 1}));
}

TEST(ParisEnumPage, IsDarkAndFramesItsLinesWhileShown) {
    const PageElement backdrop{PageElement::Sprite{8, 23, 2, 2, 0x3000042}, 0, 0, 512, 448, 0x10000001, 0x000000ff};
    const PageElement band{PageElement::Sprite{127, 55, 4, 4, 0x3000042}, 0, 391, 512, 56, 0x100001f0, 0x000000ff};
    const TextLines two{{{"One", 100.0f}, {"Two", 41.0f}}, 2, 20.5f};
    const TextLines none{{}, 0, 20.0f};

    // Not shown: the backdrop alone, whatever the lines.
    for (const TextLines* lines : {static_cast<const TextLines*>(nullptr), &none, &two})
        EXPECT_EQ(page_paris_enum(false, lines), std::vector<PageElement>{backdrop});
    EXPECT_EQ(page_paris_enum(true, nullptr), (std::vector<PageElement>{backdrop, band}));

    // No lines: a box 30 high centred at y trunc(418 / 2) = 209.
    std::vector<PageElement> want{backdrop, band};
    append_elements(want, box_elements(0x100000fd, frame_large, 0x300019d, 16, {40, 209, 432, 30}, 0));
    EXPECT_EQ(page_paris_enum(true, &none), want);

    // Two lines: H 92, top 178; each line centred in 418 from x 49, a line height apart.
    const std::vector<PageElement> got = page_paris_enum(true, &two);
    const std::vector<PageElement> box = box_elements(0x100000fd, frame_large, 0x300019d, 16, {40, 178, 432, 92}, 0);
    ASSERT_EQ(got.size(), 2 + box.size() + 2);
    EXPECT_EQ(std::vector<PageElement>(got.begin() + 2, got.end() - 2), box);
    EXPECT_EQ(got[got.size() - 2],
              (PageElement{PageElement::Label{"One", 1, 2}, 208, 208, 100, 20, 0x100000fb, 0x7f7f7fff}));
    // y trunc(20.5 + 188 + 20.5) = 229; x trunc(188.5) + 49.
    EXPECT_EQ(got.back(), (PageElement{PageElement::Label{"Two", 1, 2}, 237, 229, 41, 20, 0x100000fb, 0x7f7f7fff}));
}

TEST(CheatMedalPage, PulsesTheFixedPiecesOfItsFrameAndArrows) {
    for (const std::int16_t highlight : {std::int16_t{0}, std::int16_t{40}, std::int16_t{-64}, std::int16_t{64}}) {
        SCOPED_TRACE(highlight);
        const std::vector<PageElement> got = page_cheat_medal(highlight);
        ASSERT_EQ(got.size(), 9u + 2u);
        const auto lit = [&](std::uint32_t channel) { return static_cast<std::uint32_t>(channel + highlight) & 0xFFu; };
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].element_id, 0x1000021cu);
            EXPECT_EQ(std::get<PageElement::Sprite>(got[i].kind).sprite_id, 0x3000042u);
        }
        // The frame's corners pulse, its edges and centre do not.
        const std::uint32_t corner = lit(0x7f) * 0x01010100u + 0x7f;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].colour, corner);
        for (std::size_t i = 4; i < 9; ++i) EXPECT_EQ(got[i].colour, 0x7f7f7f7fu);
        // The two arrows, half lit, at the top and bottom of their strip.
        const std::uint32_t arrow = lit(0x6f) * 0x01010100u + 0xdf;
        EXPECT_EQ(got[9], (PageElement{PageElement::Sprite{16, 0, 16, 16, 0x3000042}, 330, 102, 16, 16, 0x1000021c, arrow}));
        EXPECT_EQ(got[10],
                  (PageElement{PageElement::Sprite{32, 0, 16, 16, 0x3000042}, 330, 330, 16, 16, 0x1000021c, arrow}));
        EXPECT_EQ(fixed_rect(got[0]), (PageRect{166, 102, 2, 2}));
        EXPECT_EQ(fixed_rect(got[3]), (PageRect{328, 344, 2, 2}));
    }
}

TEST(ScreenAdjustPage, LightsTheArrowOfTheHeldKey) {
    const TextTable texts = test::numbered_texts(1659, {{1659, "Move the picture"}});
    const auto arrow_colours = [&](std::uint16_t h, std::uint16_t v) {
        // (x, y, colour) of the four arrows at the end of the list, horizontal first.
        const std::vector<PageElement> got = page_screen_adjust(h, v, 0, &texts);
        std::vector<std::array<std::uint32_t, 3>> out;
        for (auto it = got.end() - 4; it != got.end(); ++it)
            out.push_back({static_cast<std::uint32_t>(it->x), static_cast<std::uint32_t>(it->y), it->colour});
        return out;
    };
    constexpr std::uint32_t DIM = 0x6f6f6fdf, LIT = 0x7f7f7fff;
    // The horizontal pair: left at x 205, right at 205 + 102 - 16, both at y 210 + (29 - 16) / 2.
    // The vertical pair: x 244 + (25 - 16) / 2, up at y 165, down at 165 + 119 - 16.
    struct Row {
        const char* name;
        std::uint16_t h, v;
        std::vector<std::array<std::uint32_t, 3>> arrows;
    };
    const Row rows[] = {
        {"nothing held", 0, 0, {{205, 216, DIM}, {291, 216, DIM}, {248, 165, DIM}, {248, 268, DIM}}},
        {"both dim", 32, 32, {{205, 216, DIM}, {291, 216, DIM}, {248, 165, DIM}, {248, 268, DIM}}},
        {"right held", 128, 0, {{205, 216, DIM}, {291, 216, LIT}, {248, 165, DIM}, {248, 268, DIM}}},
        {"left held", 64, 0, {{291, 216, DIM}, {205, 216, LIT}, {248, 165, DIM}, {248, 268, DIM}}},
        {"up held", 0, 64, {{205, 216, DIM}, {291, 216, DIM}, {248, 268, DIM}, {248, 165, LIT}}},
        {"down held", 0, 128, {{205, 216, DIM}, {291, 216, DIM}, {248, 165, DIM}, {248, 268, LIT}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(arrow_colours(row.h, row.v), row.arrows);
    }
    EXPECT_EQ(page_screen_adjust(0, 0, 12, &texts), page_screen_adjust(32, 32, 12, &texts));

    // The picture, its 24 bars in the page space and the help line before the arrows.
    const std::vector<PageElement> got = page_screen_adjust(0, 0, 0, &texts);
    ASSERT_EQ(got.size(), 1u + 24u + 1u + 4u);
    EXPECT_EQ(got[0],
              (PageElement{PageElement::Sprite{0, 0, 511, 511, 0x3000074}, 0, 0, 512, 448, 0x10000001, 0x7f7f7fff}));
    // The first bar, (83, 73, 4, 64) in the layout space, as the conversion's steps give it.
    EXPECT_EQ(got[1], (PageElement{PageElement::Sprite{38, 19, 1, 1, 0x3000042}, 67, 68, 3, 59, 0x10000001, 0x645a49ff}));
    for (std::size_t i = 1; i <= 24; ++i) EXPECT_EQ(got[i].colour, 0x645a49ffu) << i;
    EXPECT_EQ(got[25], (PageElement{PageElement::Text{"Move the picture", 1, SCREEN_ADJUST_HELP_TEXT, 0, 1, 2}, 40,
                                    391, 432, 19, 0x10000001, 0x645a49ff}));
}

// The page as the drawing asks for it from the menu's own held keys.
TEST(ScreenAdjustPage, LightsTheRightArrowAfterAPressOfRight) {
    MenuState m = test::MenuKit().page(Page::ScreenAdjust).build();
    m.fade = 0;
    const auto right_arrow = [&] {
        const std::vector<PageElement> got = page_screen_adjust(m.adjust_held[0], m.adjust_held[1], m.cursor_wobble,
                                                                nullptr);
        const auto it = std::ranges::find(got.end() - 4, got.end(), 291, &PageElement::x);
        return it == got.end() ? 0u : it->colour;
    };
    EXPECT_EQ(right_arrow(), 0x6f6f6fdfu);
    ASSERT_TRUE(menu_input(m, MenuAction::Right));
    EXPECT_EQ(right_arrow(), 0x7f7f7fffu);
}

}  // namespace fixed_pages_test
}  // namespace gw::ui
