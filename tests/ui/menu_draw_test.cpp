// The menu frame: which pages lie on the backdrop (with and without a movie
// behind them), the message box's sources and footer, and where the box's
// quads and lines land.
#include "ui/menu_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/numbered_texts.hpp"

namespace gw::ui {
namespace menu_draw_test {

using test::DecodedItem;

// The same 4:3 shape goes into the draws of these tests, so the expected positions below hold for
// that shape and would have to be worked out again for another.
constexpr float ASPECT = 4.0f / 3.0f;
constexpr std::uint64_t SHEET_KEY = 1;  // the text sheet is the table's first sprite
// Factors from the 640 × 480 layout space to the 512 × 448 virtual screen that decoded items are
// measured in. The panel's corner (100, 180) becomes (80, 168).
constexpr float TO_X = 512.0f / 640.0f, TO_Y = 448.0f / 480.0f;

// Holds what a frame needs besides the menu state. Members are initialised in the order they are
// declared, so font has to stay above fonts, which is built from it.
struct Rig {
    HudFont font = test::kit_font();
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET)};
    MenuFonts fonts{font, font, nullptr};

    // Runs draw_menu and decodes the frame into items in draw order, which the index checks below
    // rely on. The menu is a mutable reference, so callers need a named state and can't pass a
    // temporary. Leaving text out draws without a text table.
    std::vector<DecodedItem> draw(MenuState& menu, const TextTable* text = nullptr) const {
        return test::decode_frame(draw_menu(menu, fonts, text, sprites, ASPECT));
    }
};

// Gives a state in which none of the message box's sources is active: no notice, no notice code,
// no profile step, no save question. A test then switches on just the source it is about, and a
// frame of such a state holds page items alone.
MenuState quiet_menu(Page page) {
    MenuState menu = MenuState::reset(false);
    menu.page = page;
    menu.notice.reset();
    menu.notice_code = 0;
    menu.profile_box = {};
    // Step 0 is a real message (the box table below gets "Saved" from it), so the cleared box is
    // given 255, which counts as no step.
    menu.profile_box.state = 0xFF;
    menu.results_save_box = 0;
    return menu;
}

// The backdrop shares the text sheet with the glyphs, so the sheet alone can't tell them apart;
// colour and two texture coordinates have to match as well. The comparison is exact: a backdrop
// with a slightly different coordinate counts as none.
bool is_backdrop(const DecodedItem& item) {
    return item.key == SHEET_KEY && item.colour == menu_colour::BACKDROP && item.u0 == 0.03f && item.v1 == 0.03f;
}

// Returns a count and not a yes or no, so that a backdrop drawn twice fails too.
std::size_t backdrops(const std::vector<DecodedItem>& items) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), is_backdrop));
}

TEST(DrawMenu, EachPageHasItsBackdropWithAndWithoutAMovieBehind) {
    // Pages whose backdrop stays even with a movie behind them. A page in neither this set nor the
    // next follows the movie: Stats has one backdrop without a movie and none with it.
    const std::set<Page> always = {Page::Start,        Page::Records, Page::Rewards, Page::Gadgets,
                                   Page::Weapons,      Page::Options, Page::ScreenAdjust, Page::MpLobby,
                                   Page::Credits,      Page::Intro,   Page::ParisEnum, Page::EstHero};
    // Pages without a backdrop in both cases. A page must not stand in both sets, since the lookup
    // below asks the first one first and would ignore this entry.
    const std::set<Page> never = {Page::Pause, Page::Results, Page::CheatMedal};
    // Pages with drawings of their own; the others add nothing to the backdrop.
    const std::set<Page> drawn = {Page::Pause,      Page::Results,    Page::Stats,      Page::Credits,
                                  Page::ParisEnum,  Page::GwBonus,    Page::CheatMedal, Page::CnName,
                                  Page::Start,      Page::Main,       Page::Codename,   Page::Difficulty,
                                  Page::MissionSelect, Page::Dossier, Page::Gadgets,    Page::Weapons,
                                  Page::CnSelect,   Page::CnMenu,     Page::CnAdvanced, Page::CnMp,
                                  Page::CnAv,       Page::ScreenAdjust, Page::Records, Page::Rewards,
                                  Page::CnControls,
                                  // the multiplayer match and online pages
                                  Page::Options,    Page::MpConfirm,  Page::MpDebriefing, Page::MpMode,
                                  Page::MpHost,     Page::MpNetJoin,  Page::MpLobby,      Page::MpOnlineLobby,
                                  // the multiplayer set-up pages
                                  Page::MpJoin,     Page::MpSetup,    Page::MpScenario, Page::MpMap,
                                  Page::MpOptions,  Page::MpRules,    Page::MpPlayerMods, Page::MpEnviroMods,
                                  Page::MpBots,     Page::MpBotChoose, Page::MpBotSetup};
    const Rig rig;
    // Walks the page numbers and not a list of names, so a page added within PAGE_COUNT is tested
    // at once. Until it is entered in a set, it is expected to follow the movie and to draw
    // nothing else.
    for (std::size_t p = 0; p < PAGE_COUNT; ++p)
        for (const bool movie : {false, true}) {
            const auto page = static_cast<Page>(p);
            SCOPED_TRACE(testing::Message() << page_name(page) << (movie ? " with a movie" : ""));
            MenuState menu = quiet_menu(page);
            menu.movie_behind = movie;
            // Worked for Main, which is in neither set: 1 without a movie, 0 with one. Intro gives
            // 1 both times and Pause 0 both times.
            const std::size_t want = always.contains(page) ? 1 : never.contains(page) ? 0 : movie ? 0 : 1;
            const std::vector<DecodedItem> items = rig.draw(menu);
            // For a page without drawings of its own the whole frame must be the backdrop or
            // nothing, so the total is checked too. The other pages have a total that depends on
            // their contents, and just their backdrops are counted.
            if (!drawn.contains(page)) {
                EXPECT_EQ(items.size(), want);
            }
            EXPECT_EQ(backdrops(items), want);
        }
}

// The rectangle reaches from the screen's top-left to (640, 480) of the
// virtual screen, past its right and bottom edges.
TEST(DrawMenu, TheBackdropCoversTheWholeLayoutRectangle) {
    // Intro suits this test because it keeps its backdrop and draws nothing more, so item 0 is the
    // backdrop.
    const Rig rig;
    MenuState menu = quiet_menu(Page::Intro);
    const std::vector<DecodedItem> items = rig.draw(menu);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].quad);
    EXPECT_FLOAT_EQ(items[0].x, 0.0f);
    EXPECT_FLOAT_EQ(items[0].y, 0.0f);
    // These are virtual-screen units, so 640 is not scaled. A rectangle converted from layout
    // space would come out 512 wide and 448 high and fail here.
    EXPECT_NEAR(items[0].width, 640.0f, 1e-3);
    EXPECT_NEAR(items[0].height, 480.0f, 1e-3);
    // Without the text sheet in the table nothing at all is drawn.
    const std::vector<render::HudSprite> none;
    EXPECT_TRUE(draw_menu(menu, rig.fonts, nullptr, none, ASPECT).vertices.empty());
}

// The opening sequence and the win page draw their backdrop and nothing
// else, whatever is pending.
TEST(DrawMenu, TheOpeningSequenceAndTheWinPageDrawNoBox) {
    // The notice set below would open a message box on an ordinary page. Here it must leave no
    // trace in the frame.
    const Rig rig;
    struct Row {
        const char* name;
        Page page;
        bool sequence, movie;
        std::size_t items;
    };
    // The sequence rows use pages that would have no backdrop by themselves: Pause never has one,
    // and Main loses it to the movie. The one item therefore comes from the sequence. The win page
    // still follows the movie.
    const Row rows[] = {
        {"sequence over Pause", Page::Pause, true, false, 1},
        {"sequence over Main with a movie", Page::Main, true, true, 1},
        {"win page", Page::WinGame, false, false, 1},
        {"win page with a movie", Page::WinGame, false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu = quiet_menu(row.page);
        menu.story_sequence = row.sequence;
        menu.movie_behind = row.movie;
        menu.notice = "Pending";
        const std::vector<DecodedItem> items = rig.draw(menu);
        // The total and the backdrop count are compared with the same number, which leaves no room
        // for a quad or a glyph of the box.
        EXPECT_EQ(items.size(), row.items);
        EXPECT_EQ(backdrops(items), row.items);
    }
}

TEST(MenuMessageBox, TakesTheFirstSourceAndItsFooter) {
    // The texts are short so that a body shows where it came from: code 905 reads "Teams" with
    // this table and the full built-in sentence without it. Entry 621 is present but empty.
    const TextTable table = test::numbered_texts(1000, {{637, "Saved"}, {618, "Overwrite"}, {621, ""}, {905, "Teams"}});
    const std::string yes_no(YES_NO_FOOTER), enter(PRESS_ENTER_FOOTER);
    struct Row {
        const char* name;
        // A std::function is needed here because some rows capture the profile helper, and a
        // capturing lambda doesn't convert to a plain function pointer.
        std::function<void(MenuState&)> set;
        bool with_table;
        // No value means no box at all. That differs from a box whose footer is empty, which the
        // rows with no button flags expect.
        std::optional<MenuBox> box;
    };
    // Builds a setter for a shown profile box. The inner lambda copies state and buttons, since
    // the outer call has returned long before the row runs. In the rows, buttons 1 and 2 lead to
    // the Enter footer, 4 to yes/no and 0 to none.
    const auto profile = [](std::uint8_t state, std::uint32_t buttons) {
        return [=](MenuState& m) { m.profile_box = {.buttons = buttons, .shown = 1, .idle = 1, .kind = 3, .state = state}; };
    };
    // Body and footer are chosen apart. A notice supplies the body before a coded notice or a
    // profile message, yet the footer still follows the profile's buttons: "Gone" over a question
    // gets yes/no. If the profile's text is missing, its flags don't count and "Gone" keeps the
    // Enter footer. The save question keeps yes/no even when a profile message replaces its body.
    const Row rows[] = {
        {"nothing pending", [](MenuState&) {}, true, std::nullopt},
        {"no profile step (255)", profile(0xFF, 4), true, std::nullopt},
        {"a hidden profile box", [](MenuState& m) { m.profile_box = {.buttons = 1, .shown = 0, .state = 0}; }, true,
         std::nullopt},
        {"a notice", [](MenuState& m) { m.notice = "Gone"; }, true, MenuBox{"Gone", enter}},
        {"905 without a table", [](MenuState& m) { m.notice_code = 905; }, false,
         MenuBox{"Both teams need at least one player.", enter}},
        {"905 from the table", [](MenuState& m) { m.notice_code = 905; }, true, MenuBox{"Teams", enter}},
        {"926 without a table", [](MenuState& m) { m.notice_code = 926; }, false,
         MenuBox{"A match needs at least two players.\nAdd bots on the Options page.", enter}},
        {"another id without its text", [](MenuState& m) { m.notice_code = 5000; }, true,
         MenuBox{"Only one TQ3 player is allowed in a free-for-all.", enter}},
        {"a profile message waiting for a key", profile(0, 1), true, MenuBox{"Saved", enter}},
        {"a profile question", profile(1, 4), true, MenuBox{"Overwrite", yes_no}},
        {"a profile message with no flags", profile(0, 0), true, MenuBox{"Saved", ""}},
        {"a profile message without a table", profile(0, 1), false, std::nullopt},
        {"a profile message whose text is missing", profile(2, 1), true, std::nullopt},
        {"the save question", [](MenuState& m) { m.results_save_box = 1; }, true,
         MenuBox{std::string(SAVE_QUESTION), yes_no}},
        {"save with a profile message", [&](MenuState& m) { m.results_save_box = 1, profile(0, 0)(m); }, true,
         MenuBox{"Saved", yes_no}},
        {"a notice over a profile message with no flags", [&](MenuState& m) { m.notice = "Gone", profile(0, 0)(m); },
         true, MenuBox{"Gone", ""}},
        {"a notice over a profile question", [&](MenuState& m) { m.notice = "Gone", profile(0, 4)(m); }, true,
         MenuBox{"Gone", yes_no}},
        {"a notice over a profile message waiting", [&](MenuState& m) { m.notice = "Gone", profile(0, 2)(m); }, true,
         MenuBox{"Gone", enter}},
        {"a notice over a profile message without its text",
         [&](MenuState& m) { m.notice = "Gone", profile(2, 0)(m); }, true, MenuBox{"Gone", enter}},
        {"a notice before a coded one", [](MenuState& m) { m.notice = "Gone", m.notice_code = 905; }, true,
         MenuBox{"Gone", enter}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu = quiet_menu(Page::Main);
        row.set(menu);
        const std::optional<MenuBox> got = menu_message_box(menu, row.with_table ? &table : nullptr);
        // This has to stop the test on a mismatch, because the lines below read both values.
        ASSERT_EQ(got.has_value(), row.box.has_value());
        // Both are empty at this point, so there is no body or footer to compare.
        if (!got) continue;
        EXPECT_EQ(got->body, row.box->body);
        EXPECT_EQ(got->footer, row.box->footer);
    }
}

// The y of each distinct text row drawn in `colour`, top to bottom.
std::vector<float> text_rows(const std::vector<DecodedItem>& items, render::Rgba colour) {
    // Glyphs of one line share a y, so a y within 0.001 of one already kept is the same row.
    // Shadows and other texts drop out by their colour.
    std::vector<float> rows;
    for (const DecodedItem& item : items)
        if (item.key == SHEET_KEY && item.colour == colour &&
            std::none_of(rows.begin(), rows.end(), [&](float y) { return std::fabs(y - item.y) < 1e-3f; }))
            rows.push_back(item.y);
    // Sorting makes the result independent of the order in which the lines were drawn.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Key 0 marks an item without a sprite. The items keep their draw order, which the layer test
// below depends on.
std::vector<DecodedItem> plain_quads(const std::vector<DecodedItem>& items) {
    std::vector<DecodedItem> out;
    for (const DecodedItem& item : items)
        if (item.key == 0) out.push_back(item);
    return out;
}

TEST(DrawMenu, TheMessageBoxLiesOverThePageWithUpToThreeCentredLines) {
    const Rig rig;
    // 40 words of 7 units and spaces of 5: 475 units, two lines of at most 320.
    std::string wide;
    // The first word has no space before it, so there are 39 spaces: 40 × 7 + 39 × 5 = 475.
    for (int i = 0; i < 40; ++i) wide += i == 0 ? "a" : " a";
    struct Row {
        const char* name;
        std::string body;
        std::vector<float> rows;  // 640 × 480 space
    };
    // Lines stand 22 apart and are centred on 230, so the first of n lines is at 230 - 11 × (n -
    // 1): 230, 219 or 208. The count is limited to three before centring, which is why four lines
    // start at 208 and not at 197.
    const Row rows[] = {
        {"one line", "Ab", {230}},
        {"two lines", "Ab\nCd", {219, 241}},
        {"four lines: the first three", "Ab\nCd\nEf\nGh", {208, 230, 252}},
        {"a wide line broken", wide, {219, 241}},
        {"a wide line after two: three drawn", "Ab\nCd\n" + wide, {208, 230, 252}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu = quiet_menu(Page::Intro);
        menu.notice = row.body;
        const std::vector<DecodedItem> items = rig.draw(menu);
        // A text's y is its base line: the kit's glyphs stand on it, their tops one glyph height above.
        const auto top = [](float y) { return y * TO_Y - static_cast<float>(test::KIT_GLYPH_HEIGHT); };
        std::vector<float> want;
        for (const float y : row.rows) want.push_back(top(y));
        const std::vector<float> got = text_rows(items, menu_colour::TEXT);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "line " << i;
        // The footer has its own colour and stays at 282 however many body lines there are.
        const std::vector<float> footer = text_rows(items, menu_colour::HALF);
        ASSERT_EQ(footer.size(), 1u);
        EXPECT_NEAR(footer[0], top(282.0f), 1e-3);
    }
}

TEST(DrawMenu, TheMessageBoxQuadsDimThePageBeneathThePanelAndItsRules) {
    const Rig rig;
    MenuState menu = quiet_menu(Page::Intro);
    menu.notice = "Ab";
    // The backdrop and the texts use the text sheet and are filtered out, which leaves the quads
    // of the box itself.
    const std::vector<DecodedItem> quads = plain_quads(rig.draw(menu));
    struct Quad {
        // Corners are easier to compare than sizes here: the rules share the panel's left and
        // right edges, the upper one starts at its top (180 to 182) and the lower one ends at its
        // bottom (298 to 300).
        float x0, y0, x1, y1;  // virtual screen
        render::Rgba colour;
    };
    // Farther layers first: the dim, the panel, then the two rules.
    const Quad want[] = {
        {0, 0, 512, 448, {0, 0, 0, 0.5625f}},
        {100 * TO_X, 180 * TO_Y, 540 * TO_X, 300 * TO_Y, {0.1875f, 0.09375f, 0.0625f, 0.9375f}},
        {100 * TO_X, 180 * TO_Y, 540 * TO_X, 182 * TO_Y, {0.78125f, 0.703125f, 0.5703125f, 0.75f}},
        {100 * TO_X, 298 * TO_Y, 540 * TO_X, 300 * TO_Y, {0.78125f, 0.703125f, 0.5703125f, 0.75f}},
    };
    // The loop indexes the expected quads by position, so a different count must end the test
    // first.
    ASSERT_EQ(quads.size(), std::size(want));
    for (std::size_t i = 0; i < quads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(quads[i].quad);
        EXPECT_NEAR(quads[i].x, want[i].x0, 1e-3);
        EXPECT_NEAR(quads[i].y, want[i].y0, 1e-3);
        EXPECT_NEAR(quads[i].x + quads[i].width, want[i].x1, 1e-3);
        EXPECT_NEAR(quads[i].y + quads[i].height, want[i].y1, 1e-3);
        // The colour parts are sums of powers of two, such as 0.5625 = 9/16, and floats hold them
        // exactly, so equality is fair.
        EXPECT_EQ(quads[i].colour, want[i].colour);
        EXPECT_EQ(quads[i].u0, 0.0f);
    }
}

}  // namespace menu_draw_test
}  // namespace gw::ui
