// The pages that only show: the bonus page's title, help line and side
// picture drawn as every other page's, and the story page's black fill
// alone without the story flag.
#include "ui/pages_story.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"

namespace gw::ui {
namespace pages_story_test {

using test::DecodedItem;

constexpr std::uint32_t SHEET_WIDTH = 512, SIDE_PICTURE = 0x300014C;

struct Rig {
    HudFont font = test::kit_font();
    // Keys 1 to 4: the text sheet, the title sheet, the side picture, the plain pieces.
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET),
                                              test::kit_font_sheet(TITLE_SHEET),
                                              {SIDE_PICTURE, 256, 256},
                                              {BOX_TEXTURE, 64, 64}};
    MenuFonts fonts{font, font, nullptr};

    std::vector<DecodedItem> draw(Page page, MenuState& menu, const TextTable* text) const {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        menu.page = page;
        draw_story_page(list, menu, fonts, text);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

TEST(StoryPages, TheBonusPageDrawsItsTitleHelpAndSidePictureAsThePagesDo) {
    const Rig rig;
    const TextTable texts = test::numbered_texts(720, {{709, "Bonus"}, {720, "~A Go"}});
    MenuState menu = MenuState::reset(false);
    const std::vector<DecodedItem> items = rig.draw(Page::GwBonus, menu, &texts);
    std::vector<DecodedItem> title;  // from the title sheet, as draw_page_title draws (its shadow aside)
    std::ranges::copy_if(items, std::back_inserter(title),
                         [](const DecodedItem& i) { return i.key == 2 && i.colour == menu_colour::TEXT; });
    EXPECT_EQ(test::glyph_text(title, 2, SHEET_WIDTH), "Bonus");
    std::vector<DecodedItem> help;
    std::ranges::copy_if(items, std::back_inserter(help),
                         [](const DecodedItem& i) { return i.key == 1 && i.colour == menu_colour::TEXT; });
    EXPECT_NE(test::glyph_text(help, 1, SHEET_WIDTH).find("Go"), std::string::npos);
    const auto side = std::ranges::find_if(items, [](const DecodedItem& i) { return i.key == 3; });
    ASSERT_NE(side, items.end());
    EXPECT_EQ(side->x, 340.0f);
    EXPECT_EQ(side->y, 198.0f);
    EXPECT_EQ(side->width, 172.0f);  // not the element's 255
    EXPECT_EQ(side->height, 255.0f);

    // Without a table the help line reads its fallback.
    const std::vector<DecodedItem> bare = rig.draw(Page::GwBonus, menu, nullptr);
    help.clear();
    std::ranges::copy_if(bare, std::back_inserter(help),
                         [](const DecodedItem& i) { return i.key == 1 && i.colour == menu_colour::TEXT; });
    EXPECT_NE(test::glyph_text(help, 1, SHEET_WIDTH).find("Continue"), std::string::npos);
}

TEST(StoryPages, TheStoryPageWithoutItsFlagIsOneBlackFillOverTheScreen) {
    const Rig rig;
    MenuState menu = MenuState::reset(false);
    menu.paris_shown = 0;
    menu.memory_card_step = 11;
    const std::vector<DecodedItem> plain = rig.draw(Page::ParisEnum, menu, nullptr);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].width, 512.0f);
    EXPECT_EQ(plain[0].height, 448.0f);
    menu.paris_shown = 1;
    EXPECT_GT(rig.draw(Page::ParisEnum, menu, nullptr).size(), 2u);  // the band and the notice's panel
}

}  // namespace pages_story_test
}  // namespace gw::ui
