// The single-player pages: the carousel's five slots around the cursor, the
// mission list's locked rows and the walk that opens a mission after a chain
// of driving missions, the codename pages' help line and last row.
#include "ui/pages_single.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/game/kit/exe_kit.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/menu_draw_kit.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_rows.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace pages_single_test {

using test::DecodedItem;

constexpr float ASPECT = 4.0f / 3.0f;

// Holds the font, sprites and fonts that each draw needs. Sprite keys count from 1 in list order,
// so the text sheet is 1 and the one mission picture is 2.
struct Rig {
    HudFont font = test::kit_font();
    // Only the picture of mission 5 is listed, so a test that looks for key 2 has to put the
    // cursor on mission 5.
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET),
                                              {MISSION_PICTURES[5], 128, 128}};
    // Members initialise in declaration order, so this must stay below font, which it is built
    // from.
    MenuFonts fonts{font, font, nullptr};

    std::vector<DecodedItem> draw(const MenuState& menu, const TextTable* text) const {
        // Each call builds its own list, because submitting moves it away. One rig can therefore
        // draw several menus in turn.
        render::DrawList2d list(sprites, ASPECT);
        draw_single_page(list, menu, fonts, text, MenuColours{});
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

// The label in a slot: the glyphs in `colour` standing on the slot's
// baseline (the kit's glyphs have no offset) whose first glyph starts at the
// slot's x; empty when none does.
std::string slot_label(const std::vector<DecodedItem>& items, std::size_t slot, render::Rgba colour) {
    // Slot positions are in layout units and the decoded items are in scaled ones, hence the
    // LAYOUT_X and LAYOUT_Y factors.
    const CarouselSlot& s = CAROUSEL[slot];
    const float x = s.x * LAYOUT_X, baseline = (s.top + CAROUSEL_TEXT_DROP) * LAYOUT_Y;
    const auto first = std::ranges::find_if(items, [&](const DecodedItem& i) {
        // The width test ties the glyph to the slot's scale, and the 1e-3 tolerance absorbs float
        // rounding. A label with the wrong colour, place or scale finds no first glyph and so
        // fails against a non-empty name.
        return i.key == test::MENU_SHEET_KEY && i.colour == colour && std::abs(i.x - x) < 1e-3f && std::abs(i.y + i.height - baseline) < 1e-3f &&
               std::abs(i.width - static_cast<float>(test::KIT_GLYPH_WIDTH) * s.scale) < 1e-3f;
    });
    if (first == items.end()) return {};
    std::vector<DecodedItem> row;
    // Gathers the rest of the label by height, not by x. Two slots may share a colour, as slots 0
    // and 4 do at alpha 0.25, and their different heights keep them apart.
    std::ranges::copy_if(items, std::back_inserter(row), [&](const DecodedItem& i) {
        return i.key == test::MENU_SHEET_KEY && i.colour == colour && std::abs(i.y - first->y) < 1e-3f;
    });
    return test::glyph_text(row, test::MENU_SHEET_KEY, test::MENU_SHEET_WIDTH);
}

// Takes the colour by value, so the shared constant passed in keeps its own alpha.
render::Rgba with_alpha(render::Rgba c, float a) {
    c.a = a;
    return c;
}

TEST(PagesSingle, TheCarouselShowsTheRowsAroundTheCursorInTheirSlots) {
    test::kit::ExeKit kit;
    kit.text(333, "Easy").text(334, "Normal").text(335, "Hard");
    // The letter gives the row: row 0 is "Gada" and row 13, the last, is "Gadn".
    for (std::uint32_t g = 0; g < 14; ++g) kit.text(GADGETS[g].name, std::string("Gad") + static_cast<char>('a' + g));
    const TextTable texts = kit.text_table();
    struct Case {
        const char* name;
        Page page;
        std::uint64_t cursor;
        std::array<const char*, CAROUSEL_SLOTS> slots;  // "" = empty slot
    };
    // Slot s shows row cursor + s - 2, and stays empty if there is no such row. With cursor 15,
    // slot 0 gets row 13, "Gadn", while slots 1 to 4 would need rows 14 to 17.
    const Case cases[] = {
        {"first row", Page::Difficulty, 0, {"", "", "Easy", "Normal", "Hard"}},
        {"middle row", Page::Difficulty, 1, {"", "Easy", "Normal", "Hard", ""}},
        {"last row", Page::Difficulty, 2, {"Easy", "Normal", "Hard", "", ""}},
        {"last gadget", Page::Gadgets, 13, {"Gadl", "Gadm", "Gadn", "", ""}},
        {"past the end", Page::Gadgets, 15, {"Gadn", "", "", "", ""}},
    };
    const Rig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DecodedItem> items = rig.draw(test::menu_on(c.page, c.cursor), &texts);
        for (std::size_t slot = 0; slot < CAROUSEL_SLOTS; ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            // The cursor's slot is drawn in the plain text colour; the others take the alpha of
            // their slot.
            const render::Rgba colour = slot == 2 ? menu_colour::TEXT : with_alpha(menu_colour::TEXT, CAROUSEL[slot].alpha);
            EXPECT_EQ(slot_label(items, slot, colour), c.slots[slot]);
        }
    }
}

// The first open mission at or before m from which every mission up to m
// is a driving mission, searched for directly.
bool opened_by_search(const std::array<std::uint8_t, 12>& open, std::size_t m) {
    // Starting at k == m leaves the chain empty, so a mission that is open itself always counts.
    for (std::size_t k = 0; k <= m; ++k) {
        if (open[k] == 0) continue;
        bool chain = true;
        // Mission m itself need not be a driving one, as j stops before it. With only 2 open,
        // mission 4 needs bits 2 and 3, while mission 5 needs bit 4 as well.
        for (std::size_t j = k; j < m; ++j) chain = chain && ((DRIVING_MISSIONS >> j) & 1u) != 0;
        if (chain) return true;
    }
    return false;
}

TEST(PagesSingle, AMissionAfterAChainOfDrivingMissionsOpensWithTheFirstOpenOneBeforeIt) {
    // The search knows only the unlocked flags, so the two can agree only while all_unlocked stays
    // zero after the reset.
    MenuState menu = MenuState::reset(false);
    // Covers all 2^12 combinations of the twelve flags; bit m of set is the flag of mission m.
    for (std::uint32_t set = 0; set < 4096; ++set) {
        for (std::size_t m = 0; m < 12; ++m) menu.unlocked[m] = (set >> m) & 1u;
        for (std::size_t m = 0; m < 12; ++m) {
            ASSERT_EQ(mission_available(menu, m), opened_by_search(menu.unlocked, m)) << "set " << set << " mission " << m;
        }
    }
}

TEST(PagesSingle, LockedMissionsAreGreyWithADimPictureAndTheLockedDescription) {
    test::kit::ExeKit kit;
    for (std::size_t m = 0; m < 12; ++m) {
        kit.text(MISSION_LIST_NAMES[m], std::string("Mis") + static_cast<char>('a' + m));
        kit.text(MISSION_DESCRIPTIONS[m], std::string("About") + static_cast<char>('a' + m));
    }
    kit.text(0x1000009, "Locked");
    const TextTable texts = kit.text_table();
    const Rig rig;

    MenuState menu = test::menu_on(Page::MissionSelect, 5);
    menu.unlocked = {};
    menu.unlocked[2] = 1;  // 3 and 4 follow the driving missions 2 and 3; 5 does not
    std::vector<DecodedItem> items = rig.draw(menu, &texts);
    // With the cursor on 5, slots 0 to 4 show missions 3 to 7. The first two are open through the
    // chain from 2, so they keep the normal colour.
    EXPECT_EQ(slot_label(items, 0, with_alpha(menu_colour::TEXT, 0.25f)), "Misd");
    EXPECT_EQ(slot_label(items, 1, with_alpha(menu_colour::TEXT, 0.5f)), "Mise");
    EXPECT_EQ(slot_label(items, 2, LOCKED_GREY), "Misf");
    EXPECT_EQ(slot_label(items, 3, with_alpha(LOCKED_GREY, 0.25f)), "Misg");
    // A locked row beside the cursor has half its slot's alpha: 0.125 here, against 0.25 for the
    // same slot once everything is unlocked below.
    EXPECT_EQ(slot_label(items, 4, with_alpha(LOCKED_GREY, 0.125f)), "Mish");
    // The whole highlighted text is compared, so this also proves that "Aboutf" is not drawn
    // beside the notice.
    EXPECT_EQ(test::glyphs_in(items, menu_colour::HIGHLIGHT), "Locked");
    const auto picture = std::ranges::find(items, std::uint64_t{2}, &DecodedItem::key);
    // Must stop the test on failure, since the next line dereferences the iterator.
    ASSERT_NE(picture, items.end());
    EXPECT_EQ(picture->colour, with_alpha(menu_colour::WHITE, 0.375f));

    // The single flag opens every row shown, though unlocked still has only mission 2 set.
    menu.all_unlocked = 1;
    items = rig.draw(menu, &texts);
    EXPECT_EQ(slot_label(items, 2, menu_colour::TEXT), "Misf");
    EXPECT_EQ(slot_label(items, 4, with_alpha(menu_colour::TEXT, 0.25f)), "Mish");
    EXPECT_EQ(test::glyphs_in(items, menu_colour::HIGHLIGHT), "Aboutf");
    EXPECT_EQ(std::ranges::find(items, std::uint64_t{2}, &DecodedItem::key)->colour, menu_colour::WHITE);
}

TEST(PagesSingle, TheDeleteHintIsCutFromTheFirstTildeXThroughTheGapAfterIt) {
    struct Case {
        std::string in, out;
    };
    // The cut takes the two spaces after the hint but not those before it, so a hint at the end
    // leaves "~A Edit  ". Only the first hint goes, and its wording does not matter: "Del" is cut
    // like "Delete".
    const Case cases[] = {
        {"~A Edit  ~Y Create  ~X Delete  ~V Scroll  ~B Back", "~A Edit  ~Y Create  ~V Scroll  ~B Back"},
        {"~A Edit  ~X Delete", "~A Edit  "},
        {"~A Edit  ~Y Create", "~A Edit  ~Y Create"},
        {"~X Del  ~X Del  end", "~X Del  end"},
    };
    for (const Case& c : cases) EXPECT_EQ(without_delete_hint(c.in), c.out) << c.in;
}

TEST(PagesSingle, TheCodenameMenuOfTheDefaultProfileNamesItsLastRowApart) {
    test::kit::ExeKit kit;
    kit.text(500, "Delete").text(331, "Default");
    const TextTable texts = kit.text_table();
    const MenuState menu = test::menu_on(Page::CnMenu, 6);
    // The same row 6 gets either text; the last argument alone decides which.
    EXPECT_EQ(carousel_label(CarouselList::CnMenu, menu, &texts, 6, true), "Default");
    EXPECT_EQ(carousel_label(CarouselList::CnMenu, menu, &texts, 6, false), "Delete");
    // Without a text table the fixed labels are empty.
    EXPECT_EQ(carousel_label(CarouselList::Difficulty, test::menu_on(Page::Difficulty, 0), nullptr, 0, false), "");
}

}  // namespace pages_single_test
}  // namespace gw::ui
