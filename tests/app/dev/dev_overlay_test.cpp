// What developer mode draws over the picture, read back from the draw lists
// as boxes and texts (positions, colours, order): the in-game panel's row
// window and boxes, its pointer hit test, the AI overlay's guard lines and
// markers, and the frame-rate readout.
#include "app/dev/dev_overlay.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dev/dev.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/scripted_dev_panel.hpp"
#include "support/render/draw_list_kit.hpp"

namespace gw::app {
namespace dev_overlay_test {

using render::Rgba;

// Every printable character but the blank (which the font advances over).
const std::string CHARS = [] {
    // The range '!' to '~' gives 94 characters. SHEET and the kit font are both built from this
    // string, so a glyph decodes back to the character it was drawn from.
    std::string s;
    for (char c = '!'; c <= '~'; ++c) s += c;
    return s;
}();
// Must stay below CHARS: constants of one file are initialised in the order they are written, and
// the sheet is laid out from that string.
const render::HudSprite SHEET = test::kit_font_sheet(render::HUD_TEXT_SHEET, CHARS);

// These colours are compared exactly, without a tolerance, because colour is what tells one kind
// of text from another in the tests. A shade changed in the overlay has to be changed here as
// well.
constexpr Rgba TITLE{1.0f, 1.0f, 0.4f, 1.0f}, ROW{0.95f, 0.95f, 0.95f, 1.0f}, SCROLL{0.6f, 0.6f, 0.6f, 1.0f};
constexpr Rgba HINT{0.55f, 0.55f, 0.55f, 1.0f}, FIND{0.6f, 1.0f, 0.6f, 1.0f}, HELP{0.75f, 0.9f, 0.75f, 1.0f};
constexpr Rgba SHADOW{0.0f, 0.0f, 0.0f, 0.9921875f};

// A run of glyphs of one colour on one line, or a filled box.
struct Piece {
    std::string text;  // empty for a box
    Rgba colour;
    float x = 0, y = 0, width = 0, height = 0;
};

// Turns the decoded quads back into readable runs. Blanks leave no quad, so "level kit" would come
// back as "levelkit", and expected texts are written without blanks. Two texts of one colour on
// one line, with nothing drawn between them, join into a single piece.
std::vector<Piece> pieces_of(const render::DrawFrame2d& frame) {
    std::vector<Piece> out;
    for (const test::DecodedItem& item : test::decode_frame(frame)) {
        // A filled box has no extent on the sheet, so its texture coordinates coincide on both
        // axes; a glyph spans some of the sheet.
        const bool box = item.u0 == item.u1 && item.v0 == item.v1;
        if (box) {
            out.push_back({"", item.colour, item.x, item.y, item.width, item.height});
            continue;
        }
        const std::string glyph = test::glyph_text({item}, item.key, SHEET.width, CHARS);
        // A run goes on only while the previous piece is a text of the same colour at the same
        // height. A box in between has an empty text and so ends the run.
        if (!out.empty() && !out.back().text.empty() && out.back().colour == item.colour &&
            std::abs(out.back().y - item.y) < 0.01f) {
            out.back().text += glyph;
            // The width reaches from the run's first glyph to the right edge of its newest one, so
            // gaps left by blanks count. A run starting at 10 whose last glyph is 6 wide at 30
            // gets 30 + 6 - 10 = 26.
            out.back().width = item.x + item.width - out.back().x;
        } else {
            out.push_back({glyph, item.colour, item.x, item.y, item.width, item.height});
        }
    }
    return out;
}

// The texts of a colour, in drawing order.
std::vector<std::string> texts_in(const std::vector<Piece>& pieces, Rgba colour) {
    std::vector<std::string> out;
    for (const Piece& p : pieces)
        if (!p.text.empty() && p.colour == colour) out.push_back(p.text);
    return out;
}

// Where the pen stood for a text: the kit font's glyphs sit on it, above.
float pen_y(const Piece* text) { return text == nullptr ? -1000.0f : text->y + test::KIT_GLYPH_HEIGHT; }

constexpr float SLACK = 1e-3f;  // the round trip through clip space

// Returns the first match in drawing order, or null. The pointer leads into the given vector,
// which must outlive it and stay unchanged.
const Piece* find_text(const std::vector<Piece>& pieces, std::string_view text, Rgba colour) {
    for (const Piece& p : pieces)
        if (p.text == text && p.colour == colour) return &p;
    return nullptr;
}

// A kit level whose scene has the HUD font on the text sheet.
struct OverlayKit {
    // Declared before app, which is a reference into it and is bound in this order.
    test::AppKit k;
    App& app = k.app;
    // Adds the texture and the font together: the glyphs refer to a sheet, and the sheet's size
    // has to match the one SHEET was laid out with, or decoded glyphs would not map back to
    // characters.
    OverlayKit() {
        scene::Scene& scene = app.scene->scene;
        scene.named_textures.push_back({SHEET.id, {}});
        scene.named_textures.back().second.width = SHEET.width;
        scene.named_textures.back().second.height = SHEET.height;
        scene.hud_sprites.emplace().fonts[0] = test::kit_font(CHARS);
    }
    sim::Sim& sim() { return k.sim(); }
};

// Labels count from Row0, so a label states its entry's index. The action is None because these
// tests read labels and hits and run nothing.
std::vector<DevEntry> rows(std::size_t n) {
    std::vector<DevEntry> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({fmt::format("Row{}", i), "help", {DevActionKind::None, {}}});
    return out;
}

// The window starts three rows above the selection, held between 0 and count - 7. With 12 rows,
// selection 4 starts it at 1, while selection 10 would give 7 and is held at 12 - 7 = 5. With
// seven rows or fewer the window starts at 0 and shows them all.
TEST(DevRowWindow, KeepsTheSelectionFourthFromTheTopWhenItCan) {
    const struct {
        std::uint64_t count, selection, first, shown;
    } cases[] = {
        {0, 0, 0, 0},  {7, 6, 0, 7},  {8, 0, 0, 7},  {8, 3, 0, 7},  {8, 4, 1, 7},   {8, 7, 1, 7},
        {12, 2, 0, 7}, {12, 3, 0, 7}, {12, 4, 1, 7}, {12, 8, 5, 7}, {12, 10, 5, 7}, {12, 11, 5, 7},
    };
    for (const auto& c : cases) {
        const DevRowWindow w = dev_row_window(c.count, c.selection);
        EXPECT_EQ(w.first, c.first) << c.count << "/" << c.selection;
        EXPECT_EQ(w.shown, c.shown) << c.count << "/" << c.selection;
    }
}

// Covers a list that just fits and windows at the top, in the middle and at the end of longer
// ones. In the indicator, '^' means rows are hidden above and 'v' below, around the selection
// counted from 1: index 5 of 12 reads "^6/12v".
TEST(DevPanelBox, ShowsSevenRowsTheSelectionAndTheScrollIndicator) {
    struct Case {
        std::size_t entries;
        std::uint64_t selection;
        std::vector<std::string> rows;  // unselected, in order
        std::string selected;
        std::vector<std::string> scroll;
    };
    const std::vector<Case> cases = {
        {7, 6, {"Row0", "Row1", "Row2", "Row3", "Row4", "Row5"}, "Row6", {}},
        {8, 0, {"Row1", "Row2", "Row3", "Row4", "Row5", "Row6"}, "Row0", {"1/8v"}},
        {12, 10, {"Row5", "Row6", "Row7", "Row8", "Row9", "Row11"}, "Row10", {"^11/12"}},
        {12, 5, {"Row2", "Row3", "Row4", "Row6", "Row7", "Row8"}, "Row5", {"^6/12v"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        OverlayKit kit;
        test::ScriptedDevPanel panel;
        panel.rows = rows(c.entries);
        panel.open = true;
        panel.page = 1;
        panel.selection = c.selection;
        // The call that takes the panel's input also returns its drawing. The empty matrix will
        // do, since nothing here is placed in the world.
        const std::vector<Piece> p = pieces_of(panel.handle_key(kit.app, 4.0f / 3.0f, {}));
        // Highest layers first: the accent, the selected row, then the boxes.
        ASSERT_GE(p.size(), 4u);
        EXPECT_EQ(p[0].colour, (Rgba{1.0f, 1.0f, 0.0f, 0.9f}));
        EXPECT_NEAR(p[0].width, 2.0f, SLACK);
        EXPECT_EQ(p[1].colour, (Rgba{0.0f, 0.25f, 0.0f, 0.9f}));
        // The selected row's place inside the window, not in the list. For 12 entries and
        // selection 10 the window starts at 5, so the bar is at place 5 and its top at 26 + 19 * 5
        // = 121.
        const auto k = static_cast<float>(c.selection - dev_row_window(c.entries, c.selection).first);
        EXPECT_NEAR(p[1].y, 26.0f + 19.0f * k, SLACK);
        EXPECT_NEAR(p[1].width, 190.0f, SLACK);
        // Title box, list box (seven rows at most) and help box.
        EXPECT_EQ(p[2].colour, (Rgba{0.0f, 0.0f, 0.2f, 0.85f}));
        EXPECT_NEAR(p[2].y, 6.0f, SLACK);
        EXPECT_EQ(p[3].colour, (Rgba{0.0f, 0.0f, 0.0f, 0.7f}));
        EXPECT_NEAR(p[3].y, 26.0f, SLACK);
        // Each case has at least seven entries, so the list box has its full height of 133.
        EXPECT_NEAR(p[3].height, 19.0f * 7.0f, SLACK);
        // The selected row shares the title's colour, so it is found here and missing from the ROW
        // texts. Title, page name and key hint stand on one line and read as one run.
        EXPECT_EQ(texts_in(p, TITLE), (std::vector<std::string>{"[1/9]weaponspgup/dn", c.selected}));
        EXPECT_EQ(texts_in(p, ROW), c.rows);
        EXPECT_EQ(texts_in(p, HELP), std::vector<std::string>{"help"});
        EXPECT_EQ(texts_in(p, SCROLL), c.scroll);
        // Without the indicator the hint's pen is at 26 + 133 + 1 + 20 = 180; the indicator takes
        // a row of its own and pushes it down to 199.
        const float hint_y = 26.0f + 19.0f * 7.0f + 1.0f + 20.0f + (c.scroll.empty() ? 0.0f : 19.0f);
        const Piece* hint = find_text(p, "arrows/enterpgup/dntype=bkspF2", HINT);
        ASSERT_NE(hint, nullptr);
        EXPECT_NEAR(pen_y(hint), hint_y, SLACK);
        EXPECT_NEAR(hint->x, 4.0f, SLACK);
        if (!c.scroll.empty()) {
            // At x 158, after a blank (5 units in the kit font) when nothing lies above.
            const Piece* scroll = find_text(p, c.scroll[0], SCROLL);
            EXPECT_NEAR(scroll->x, c.scroll[0].starts_with('^') ? 158.0f : 168.0f, SLACK);
        }
    }
}

// Each extra line above the list moves what follows down: the pens stand at 5 for the scenario, 25
// for the title and 45 for the filter, and the first row follows at 64.
TEST(DevPanelBox, TheScenarioFilterAndStatusLinesStackAboveAndBelowTheList) {
    OverlayKit kit;
    test::ScriptedDevPanel panel;
    panel.rows = rows(3);
    panel.open = true;
    // Past the last page: the title still prints the number, and "?" takes the place of the page's
    // name.
    panel.page = 12;
    panel.selection = 9;  // past the last row: no row is selected and no help is shown
    panel.scenario = "nosuch";
    panel.filter.text = "ab";
    panel.status = "a status line that is far too long";
    panel.status_timer = 5;
    const std::vector<Piece> p = pieces_of(panel.handle_key(kit.app, 4.0f / 3.0f, {}));
    EXPECT_EQ(texts_in(p, TITLE), (std::vector<std::string>{"nosuch:(unknown)", "[12/9]?pgup/dn"}));
    // If the text were missing, pen_y would answer -1000 for the null pointer, so the check fails
    // instead of crashing.
    EXPECT_NEAR(pen_y(find_text(p, "nosuch:(unknown)", TITLE)), 5.0f, SLACK);
    EXPECT_NEAR(pen_y(find_text(p, "[12/9]?pgup/dn", TITLE)), 25.0f, SLACK);
    ASSERT_NE(find_text(p, "find:ab", FIND), nullptr);
    EXPECT_NEAR(pen_y(find_text(p, "find:ab", FIND)), 45.0f, SLACK);
    EXPECT_EQ(texts_in(p, ROW), (std::vector<std::string>{"Row0", "Row1", "Row2"}));
    EXPECT_NEAR(pen_y(find_text(p, "Row0", ROW)), 64.0f, SLACK);
    EXPECT_TRUE(texts_in(p, HELP).empty());
    // The status is cut to 22 bytes with "..", below the list.
    const Piece* status = find_text(p, "astatuslinethati..", Rgba{1.0f, 0.9f, 1.0f, 1.0f});
    // The cut keeps 20 bytes, "a status line that i", and adds the two dots; the blanks then drop
    // out in decoding.
    ASSERT_NE(status, nullptr);
    // The list starts at 63 and holds three rows of 19, so it ends at 120 and the status pen
    // stands 2 below, at 122.
    EXPECT_NEAR(pen_y(status), 63.0f + 19.0f * 3.0f + 1.0f + 1.0f, SLACK);
    EXPECT_NE(find_text(p, "astatuslinethati..", SHADOW), nullptr);
}

// Cases are written in HUD units and converted to the clip coordinates that select takes.
TEST(DevPanelSelect, HitsTheRowUnderThePointerInsideThePanelsColumns) {
    const float aspect = 4.0f / 3.0f;
    // Width of one HUD unit in clip space. At 4:3 it is 1/256, so HUD x 0 maps to -1, 256 to 0 and
    // 512 to 1.
    const float c = (1.0f / 192.0f) / aspect;
    const auto clip_x = [&](float hud_x) { return hud_x * c - 1.0f; };
    // HUD y grows downwards and clip y upwards: 0 maps to 1, 224 to 0 and 448 to -1.
    const auto clip_y = [](float hud_y) { return 1.0f - hud_y / 224.0f; };
    struct Case {
        const char* name;
        std::size_t entries;
        std::uint64_t selection;
        bool filter;
        float x, y;
        std::optional<std::uint32_t> hit;
    };
    // Row n covers 26 + 19n to 45 + 19n. A shared edge belongs to the upper row, so y 45 hits row
    // 0 and 45.5 hits row 1. Hits are indices into the list, not the window: with 12 rows and
    // selection 10 the window starts at 5, so its top row answers 5.
    const std::vector<Case> cases = {
        {"inside the first row", 5, 0, false, 100.0f, 30.0f, 0},
        {"at HUD x 153", 5, 0, false, 153.0f, 30.0f, 0},
        {"at HUD x 155", 5, 0, false, 155.0f, 30.0f, std::nullopt},
        {"left of the panel", 5, 0, false, 3.0f, 30.0f, std::nullopt},
        {"the first row's top edge", 5, 0, false, 50.0f, 26.0f, 0},
        {"above the first row", 5, 0, false, 50.0f, 25.5f, std::nullopt},
        {"the edge between two rows goes to the upper", 5, 0, false, 50.0f, 45.0f, 0},
        {"just below that edge", 5, 0, false, 50.0f, 45.5f, 1},
        {"the last row's bottom edge", 5, 0, false, 50.0f, 26.0f + 19.0f * 5.0f, 4},
        {"below the last row", 5, 0, false, 50.0f, 26.0f + 19.0f * 5.0f + 0.5f, std::nullopt},
        {"a scrolled window", 12, 10, false, 50.0f, 30.0f, 5},
        {"below the find box", 5, 0, true, 50.0f, 30.0f, std::nullopt},
        {"the find box moves the rows down", 5, 0, true, 50.0f, 46.0f, 0},
        {"an empty page", 0, 0, false, 50.0f, 30.0f, std::nullopt},
    };
    OverlayKit kit;
    // The panel's own hit test over rows the test gives.
    struct Rows : DevPanel {
        std::vector<DevEntry> list;
        // Returns the list as it stands, so the filter below moves the rows down but removes none.
        std::vector<DevEntry> build_pages(const App*) const override { return list; }
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rows scripted;
        scripted.list = rows(k.entries);
        scripted.selection = k.selection;
        if (k.filter) scripted.filter.text = "r";
        EXPECT_EQ(scripted.select(kit.app, {clip_x(k.x), clip_y(k.y)}, aspect), k.hit);
    }
}

// Places guards around the eye and reads back which are listed, how their fields are worded and
// what is drawn for them in the world.
TEST(DevAiOverlay, ListsTheGuardsWithinThirtyMetresOfTheEye) {
    OverlayKit kit;
    sim::Sim& sim = kit.sim();
    ASSERT_TRUE(sim.local_slot.body);
    sim.local_slot.body->position = {0.0f, 2.0f, 0.0f};
    const Vec3 eye = sim.local_slot.body->eye_point();
    ASSERT_GE(sim.drones.guards.size(), 6u);
    // The timers hold the frame at which they end, so the overlay shows the difference from this
    // counter.
    sim.drones.frame_counter = 100;
    for (objects::Drone& g : sim.drones.guards) g.in_play = 0;
    // Puts one guard into play at eye height, dx metres along x, so its distance is just the size
    // of dx. The other fields get plain values, and a case then changes what it needs through the
    // returned reference.
    const auto place = [&](std::size_t i, float dx) -> objects::Drone& {
        objects::Drone& g = sim.drones.guards[i];
        g.in_play = 1;
        g.dying = 0;
        g.pos = {eye.x + dx, eye.y, eye.z};
        g.state = 0x04;
        g.health = 100.0f;
        g.alert = 0.5f;
        g.dist_to_player = 12.4f;
        g.on_ground = 1;
        g.falling = 0;
        g.state_timer.reset();
        g.second_timer.reset();
        g.grenades = 0;
        g.goal.reset();
        g.target_point = g.pos;
        return g;
    };
    // Thirty metres is still inside, a centimetre more is not, and the dying guard is left out
    // although it is only five metres away.
    place(0, 30.0f);
    place(1, 30.01f);
    place(2, 5.0f).dying = 1;
    objects::Drone& armed = place(3, 3.0f);
    // 140 - 100 leaves 40 ticks, printed as tC40.
    armed.state_timer = 140;
    armed.second_timer = 90;  // already passed: no ticks left
    armed.grenades = 3;
    // on_ground is still 1 from place, so the expected "AIR" shows that falling wins over it.
    // Guard 5, with neither set, reads "?".
    armed.falling = 1;
    armed.state = 0x58;
    armed.goal = Vec3{eye.x, eye.y, eye.z + 10.0f};
    place(5, -2.0f).on_ground = 0;
    sim.drones.guards[4].in_play = 0;
    sim.drones.shots.clear();
    sim.drones.shots.emplace_back();
    sim.drones.shots.back().pos = eye;
    sim.drones.shots.back().dir = {0.0f, 0.0f, 1.0f};
    // Blasts left in the list could add boxes to the counts below.
    sim.drones.shot_blasts.clear();

    DevPanel panel;
    panel.ai_overlay = true;
    // A camera matrix that keeps the points near the view's centre.
    std::array<float, 16> view{};
    // Scales each axis by 0.01 and keeps w at 1, so a guard 30 m away lands about 0.3 from the
    // centre.
    view[0] = view[5] = view[10] = 0.01f;
    view[15] = 1.0f;
    const std::vector<Piece> p = pieces_of(panel.handle_key(kit.app, 4.0f / 3.0f, view));
    const Rgba white{1.0f, 1.0f, 1.0f, 1.0f}, grey{0.8f, 0.8f, 0.8f, 1.0f};
    // Listed guards keep their index in the table as their number, so the lines read 0, 3 and 5.
    // The distance 12.4 is the guard's own dist_to_player rounded, not the distance at which it
    // was placed.
    EXPECT_EQ(texts_in(p, white),
              (std::vector<std::string>{"[0]gndIdlehp100alert0.50d12", "[3]AIRCombathp100alert0.50d12",
                                        "[5]?Idlehp100alert0.50d12"}));
    // An unset timer prints "-" and one that has passed prints 0; the grenade count appears just
    // for the guard that has some.
    EXPECT_EQ(texts_in(p, grey), (std::vector<std::string>{"tC-tD-", "tC40tD0gren3", "tC-tD-"}));
    // Guard 3 is second in the list, with its timers 12 units below its state line.
    EXPECT_NEAR(pen_y(find_text(p, "[3]AIRCombathp100alert0.50d12", white)), 44.0f, SLACK);
    EXPECT_NEAR(pen_y(find_text(p, "tC40tD0gren3", grey)), 56.0f, SLACK);
    EXPECT_NE(find_text(p, "[0]gndIdlehp100alert0.50d12", SHADOW), nullptr);
    // One green target line per listed guard (as one quad each), the shot's
    // orange line and its ring of eight, all before (behind) the texts.
    const auto boxes_of = [&](Rgba colour) {
        return std::ranges::count_if(p, [&](const Piece& x) { return x.text.empty() && x.colour == colour; });
    };
    // Guards 0, 3 and 5 count one line each, although the target point of 0 and 5 is their own
    // position.
    EXPECT_EQ(boxes_of({0.0f, 1.0f, 0.0f, 0.6f}), 3);
    EXPECT_EQ(boxes_of({1.0f, 0.5f, 0.0f, 0.8f}), 1);
    EXPECT_EQ(boxes_of({1.0f, 0.2f, 0.2f, 0.4f}), 8);
    ASSERT_FALSE(p.empty());
    // The first piece is a box, so the world markers come before the text.
    EXPECT_TRUE(p.front().text.empty());
}

// The rate is rounded to a whole number: 59.6 reads as 60.
TEST(DevOverlay, TheFrameRateAndNothingWithoutTheHudFont) {
    OverlayKit kit;
    const std::vector<Piece> p = pieces_of(draw_fps(kit.app, 4.0f / 3.0f, 59.6f));
    const Rgba colour{0.9f, 0.9f, 0.7f, 1.0f};
    ASSERT_EQ(texts_in(p, colour), std::vector<std::string>{"60fps"});
    const Piece* text = find_text(p, "60fps", colour);
    EXPECT_NEAR(pen_y(text), 14.0f, SLACK);
    // Right-aligned at 508: the ink ends there, or short of it by the last glyph's spacing.
    EXPECT_LE(text->x + text->width, 508.0f + 1e-3f);
    EXPECT_GE(text->x + text->width, 506.0f);
    EXPECT_NE(find_text(p, "60fps", SHADOW), nullptr);

    // This kit's scene gets no HUD font. Both the panel and the AI overlay are switched on, so an
    // empty frame shows that the missing font stops each of them.
    test::AppKit bare;
    DevPanel panel;
    panel.open = panel.ai_overlay = true;
    EXPECT_TRUE(draw_fps(bare.app, 1.0f, 60.0f).vertices.empty());
    EXPECT_TRUE(panel.handle_key(bare.app, 1.0f, {}).vertices.empty());
}

}  // namespace dev_overlay_test
}  // namespace gw::app
