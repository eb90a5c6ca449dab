// The developer window's list without a window: its layout, the events
// turned into panel and list changes, and the frame's quads.
#include "app/dev/dev_window_list.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/dev/dev_window.hpp"
#include "support/app/app_kit.hpp"
#include "support/render/draw_list_kit.hpp"

namespace gw::app {
namespace dev_window_list_test {

using platform::Key;
using namespace std::chrono_literals;

// Builds n rows labelled "entry 0", "entry 1" and so on that share one action. The default action
// is one that Enter or a double click answers with DevApply, so tests about moving or scrolling
// need not pass one.
std::vector<DevEntry> entries(std::size_t n, DevAction action = {DevActionKind::ToggleGod, {}}) {
    std::vector<DevEntry> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].label = "entry " + std::to_string(i);
        out[i].help = "help";
        out[i].action = action;
    }
    return out;
}

// Asks which alternative the response variant holds without reading it, so a wrong answer fails
// the expectation instead of throwing as std::get would.
template <class T>
bool is(const DevWindowResponse& r) {
    return std::holds_alternative<T>(r);
}

// The expected boxes hang together by margins of 8 points: at width 420 the tabs take 8..147, the
// list starts at 155 and ends 8 short of the edge, so it is 420 - 155 - 8 = 257 wide. The list
// height is the window height less 176 points, 360 - 176 = 184, which holds seven whole rows of
// 24. At scale 2 the margins and rows double: 720 - 352 = 368, again seven rows of 48.
TEST(DevWindowLayout, PlacesTheBoxesByTheWindowsSizeAndScale) {
    struct Case {
        const char* name;
        float w, h;
        double scale;
        std::uint64_t n, scroll;
        float tab_w, list_x, list_w, list_h;
        std::uint64_t rows_per_page, first_row, shown;
    };
    const Case cases[] = {
        {"the smallest window", 420, 360, 1.0, 3, 0, 139, 155, 257, 184, 7, 0, 3},
        // The tab column stops at 165 points.
        {"a wide window", 1000, 360, 1.0, 0, 0, 157, 173, 819, 184, 7, 0, 0},
        {"scale 2", 840, 720, 2.0, 20, 4, 278, 310, 514, 368, 7, 4, 7},
        // Scrolled past the end: the last page is shown; the stored scroll stays.
        {"100 entries at scroll 95", 640, 416, 1.0, 100, 95, 157, 173, 459, 240, 10, 90, 10},
        // A list shorter than one row still holds one.
        {"too short", 420, 100, 1.0, 5, 0, 139, 155, 257, 24, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const DevLayout l = DevWindow::layout(c.w, c.h, c.scale, c.n, c.scroll);
        EXPECT_FLOAT_EQ(l.tabs[0].w, c.tab_w) << c.name;
        EXPECT_FLOAT_EQ(l.list_box.x, c.list_x) << c.name;
        EXPECT_FLOAT_EQ(l.list_box.w, c.list_w) << c.name;
        EXPECT_FLOAT_EQ(l.list_box.h, c.list_h) << c.name;
        EXPECT_EQ(l.rows_per_page, c.rows_per_page) << c.name;
        // Stops the test on a wrong count, because the checks below read the first and last row.
        ASSERT_EQ(l.rows.size(), c.shown) << c.name;
        // A page without entries has no rows, and front() and back() on an empty vector are
        // undefined.
        if (c.shown) {
            EXPECT_EQ(l.rows.front().entry, c.first_row) << c.name;
            // The rows are consecutive entries: in the scroll 95 case they run from 90 to 90 + 10
            // - 1 = 99, the last of 100.
            EXPECT_EQ(l.rows.back().entry, c.first_row + c.shown - 1) << c.name;
        }
        // The scrollbar appears only when the entries outnumber a page: 20 entries against 7 rows
        // have one, 3 against 7 do not.
        EXPECT_EQ(l.has_scrollbar, c.n > c.rows_per_page) << c.name;
        const float s = static_cast<float>(c.scale);
        EXPECT_FLOAT_EQ(l.help_bar.y, c.h - 24 * s) << c.name;
        // The ninth and last tab shows both the start and the step of the column: at scale 1 it
        // lies at 40 + 28 * 8 = 264.
        EXPECT_FLOAT_EQ(l.tabs[8].y, 40 * s + 28 * s * 8) << c.name;
    }
    // At the last page the thumb touches the list box's bottom.
    const DevLayout end = DevWindow::layout(640, 416, 1.0, 100, 95);
    EXPECT_FLOAT_EQ(end.scrollbar.y + end.scrollbar.h, end.list_box.y + end.list_box.h);
    EXPECT_FLOAT_EQ(end.scrollbar.h, 24.0f);  // 10 of 100 rows of 240 pixels
    // The bar is placed inside the list box, its left edge 6 pixels before the box's right edge:
    // 173 + 459 - 6 = 626.
    EXPECT_FLOAT_EQ(end.scrollbar.x, 173.0f + 459.0f - 6.0f);
    // Below 0.5 the layout is that of 0.5.
    const DevLayout quarter = DevWindow::layout(420, 360, 0.25, 40, 3);
    const DevLayout half = DevWindow::layout(420, 360, 0.5, 40, 3);
    EXPECT_EQ(quarter.tabs, half.tabs);
    EXPECT_EQ(quarter.list_box, half.list_box);
    EXPECT_EQ(quarter.rows_per_page, half.rows_per_page);
    // The layout reports the scale it used, not the one it was given, so sizes derived from it
    // agree with the boxes.
    EXPECT_FLOAT_EQ(quarter.scale, 0.5f);
}

TEST(DevWindowInput, TranslatesTheWindowsEvents) {
    // Returns the rows of a wheel input. Any other result, or none at all, becomes -999, which
    // matches no expected value and so fails the comparison.
    const auto wheel = [](const platform::WindowEventKind& e, float row) {
        const auto input = DevWindow::translate_event(e, row);
        return input && std::holds_alternative<DevWheel>(*input) ? std::get<DevWheel>(*input).rows : -999.0f;
    };
    // A notch up is three rows up; pixels are rows of the row height.
    EXPECT_FLOAT_EQ(wheel(platform::WindowWheel{0, 1, false}, 24), -3.0f);
    // Pixel deltas are divided by the row height and change sign like notches do: -12 pixels over
    // rows of 24 make half a row down.
    EXPECT_FLOAT_EQ(wheel(platform::WindowWheel{0, -12, true}, 24), 0.5f);
    // With a row height of 0 the divisor is held at 1, so 12 pixels give 12 rows and not an
    // infinite scroll.
    EXPECT_FLOAT_EQ(wheel(platform::WindowWheel{0, -12, true}, 0), 12.0f);
    const auto none = [](const platform::WindowEventKind& e) { return !DevWindow::translate_event(e, 24); };
    EXPECT_TRUE(none(platform::WindowMouseButton{platform::MouseButton::Right, true}));
    // Only the press of the left button becomes a click. If the release counted too, one physical
    // click would arrive as two and could pass for a double click.
    EXPECT_TRUE(none(platform::WindowMouseButton{platform::MouseButton::Left, false}));
    EXPECT_TRUE(none(platform::WindowKey{Key::KeyA, false, false}));
    // A press of an unidentified key is dropped here; typed characters come as WindowText and turn
    // into a DevKey with text, as checked below.
    EXPECT_TRUE(none(platform::WindowKey{Key::Unidentified, true, false}));
    EXPECT_TRUE(none(platform::WindowFocus{true}));
    EXPECT_FALSE(none(platform::WindowKey{Key::KeyA, true, true}));  // auto-repeats count
    const auto typed = DevWindow::translate_event(platform::WindowText{"x"}, 24);
    ASSERT_TRUE(typed && std::holds_alternative<DevKey>(*typed));
    EXPECT_EQ(std::get<DevKey>(*typed).text, "x");
    EXPECT_TRUE(std::holds_alternative<DevCloseRequested>(*DevWindow::translate_event(platform::WindowCloseRequested{}, 24)));
}

// Holds everything handle_input reads and changes. The window is 420 by 360 at scale 1, so a page
// has 7 rows and the 20 entries scroll over 0..13. The time stands still until a test sets t,
// which keeps the double click checks exact.
struct ListRig {
    DevPanel panel;
    DevListState state;
    // These rows are handed over as they are: changing the filter text in the panel does not
    // shorten them, so a test can edit the filter and still count on 20 rows.
    std::vector<DevEntry> rows = entries(20);
    DevInstant t{std::chrono::seconds(100)};
    DevWindowResponse send(const DevInput& input) {
        return DevWindow::handle_input(input, panel, state, rows, 420, 360, 1.0, t);
    }
    DevWindowResponse key(Key code, std::optional<std::string> text = std::nullopt) { return send(DevKey{code, text}); }
};

// The scroll moves only as far as needed to keep the selection visible. Page down from 0 selects
// 7, and 7 - 7 + 1 = 1 is the smallest scroll that shows it; End selects 19 and scrolls to 13.
// Changing the page or the filter puts selection and scroll back to 0, since the old positions
// belong to another set of rows, and a page change empties the filter as well.
TEST(DevWindowInput, KeysMoveTheSelectionSwitchPagesAndEditTheFilter) {
    struct Case {
        const char* name;
        std::uint64_t page, selection, scroll;
        std::string filter;
        Key key;
        std::uint64_t want_page, want_selection, want_scroll;
        std::string want_filter;
        bool redraw;
    };
    const Case cases[] = {
        {"down", 2, 3, 0, "", Key::ArrowDown, 2, 4, 0, "", true},
        {"down past the page scrolls", 2, 6, 0, "", Key::ArrowDown, 2, 7, 1, "", true},
        {"up at the top stays", 2, 0, 0, "", Key::ArrowUp, 2, 0, 0, "", true},
        {"up above the scroll scrolls", 2, 5, 5, "", Key::ArrowUp, 2, 4, 4, "", true},
        {"page down", 2, 0, 0, "", Key::PageDown, 2, 7, 1, "", true},
        {"page up", 2, 10, 4, "", Key::PageUp, 2, 3, 3, "", true},
        {"end", 2, 0, 0, "", Key::End, 2, 19, 13, "", true},
        {"home", 2, 19, 13, "", Key::Home, 2, 0, 0, "", true},
        {"tab goes to the next page", 3, 5, 2, "ab", Key::Tab, 4, 0, 0, "", true},
        {"right after page 9 is page 1", 9, 5, 2, "ab", Key::ArrowRight, 1, 0, 0, "", true},
        {"left before page 1 is page 9", 1, 5, 2, "ab", Key::ArrowLeft, 9, 0, 0, "", true},
        {"left", 5, 5, 2, "ab", Key::ArrowLeft, 4, 0, 0, "", true},
        {"a page outside 1..9 counts as page 1", 12, 5, 2, "ab", Key::ArrowRight, 2, 0, 0, "", true},
        {"backspace", 2, 5, 2, "ab", Key::Backspace, 2, 0, 0, "a", true},
        {"backspace takes a whole character", 2, 0, 0, "a\xc3\xa9", Key::Backspace, 2, 0, 0, "a", true},
        {"escape", 2, 5, 2, "ab", Key::Escape, 2, 0, 0, "", true},
        {"a key without text", 2, 5, 2, "ab", Key::KeyA, 2, 5, 2, "ab", false},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so no selection, scroll or filter carries over.
        ListRig rig;
        rig.panel.page = c.page;
        rig.panel.selection = c.selection;
        rig.state.scroll = c.scroll;
        rig.panel.filter.text = c.filter;
        const DevWindowResponse r = rig.key(c.key);
        EXPECT_EQ(rig.panel.page, c.want_page) << c.name;
        EXPECT_EQ(rig.panel.selection, c.want_selection) << c.name;
        EXPECT_EQ(rig.state.scroll, c.want_scroll) << c.name;
        EXPECT_EQ(rig.panel.filter.text, c.want_filter) << c.name;
        EXPECT_EQ(is<DevRedraw>(r), c.redraw) << c.name;
        // Together with the check above this pins the exact answer: where no redraw is wanted, the
        // response must be DevIgnored and not, say, DevApply.
        EXPECT_EQ(is<DevIgnored>(r), !c.redraw) << c.name;
    }
}

// Each byte is judged by itself: of "Ab9" followed by a two-byte character, the three ASCII bytes
// are taken and lowered and the rest is dropped. One byte taken is enough for a redraw and for
// resetting selection and scroll.
TEST(DevWindowInput, TypingTakesPrintableAsciiUpTo32BytesLowered) {
    ListRig rig;
    rig.panel.page = 2;
    rig.panel.selection = 4;
    rig.state.scroll = 2;
    EXPECT_TRUE(is<DevRedraw>(rig.key(Key::Unidentified, "Ab9\xc3\xa9")));
    EXPECT_EQ(rig.panel.filter.text, "ab9");
    EXPECT_EQ(rig.panel.selection, 0u);
    EXPECT_EQ(rig.state.scroll, 0u);
    // Only non-ASCII: nothing taken.
    EXPECT_TRUE(is<DevIgnored>(rig.key(Key::Unidentified, "\xc3\xa9")));
    // A tab is ASCII but not printable, so it is refused like the non-ASCII text.
    EXPECT_TRUE(is<DevIgnored>(rig.key(Key::Unidentified, "\t")));
    rig.panel.filter.text = std::string(31, 'x');
    // One byte of room is left at 31, so "y" goes in and "z" is lost; the answer is still a redraw
    // because the filter changed.
    EXPECT_TRUE(is<DevRedraw>(rig.key(Key::Unidentified, "yz")));
    EXPECT_EQ(rig.panel.filter.text, std::string(31, 'x') + "y");
    // At 32 bytes nothing is taken, and the input counts as ignored.
    EXPECT_TRUE(is<DevIgnored>(rig.key(Key::Unidentified, "q")));
    EXPECT_EQ(rig.panel.filter.text.size(), 32u);
}

// Both windows edit the same filter text but with different limits. This window accepts up to 32
// bytes, while push() takes nothing more at 30; it must leave the longer text whole and not cut it
// down to its own limit.
TEST(DevWindowInput, AFilterTypedHereLongerThanTheGamesStaysAndRefusesMoreInGameTyping) {
    ListRig rig;
    rig.panel.page = 2;
    for (int i = 0; i < 30; ++i) rig.key(Key::Unidentified, "k");
    ASSERT_EQ(rig.panel.filter.text, std::string(30, 'k'));
    rig.panel.filter.push(U'm');  // the game window's typing
    EXPECT_EQ(rig.panel.filter.text, std::string(30, 'k'));
}

// Rows that change the page are carried out here and answered with a redraw; only other actions go
// out as DevApply for the caller to run. Page 0 is turned into page 1, while close and
// back-to-index rows leave page 3 as it is. A selection of 5 among 3 rows points at nothing and is
// ignored.
TEST(DevWindowInput, EnterAppliesTheSelectedRowExceptPageAndCloseRows) {
    struct Case {
        const char* name;
        DevAction action;
        std::uint64_t selection;
        std::uint64_t want_page;
        int answer;  // 0 ignored, 1 redraw, 2 apply
    };
    const Case cases[] = {
        {"an action", {DevActionKind::ToggleGod, {}}, 0, 3, 2},
        {"a page row", {DevActionKind::GoToPage, std::uint64_t{6}}, 0, 6, 1},
        {"a page row to the index", {DevActionKind::GoToPage, std::uint64_t{0}}, 0, 1, 1},
        {"a close row closes nothing", {DevActionKind::Close, {}}, 0, 3, 1},
        {"back to the index", {DevActionKind::BackToIndex, {}}, 0, 3, 1},
        {"no row selected", {DevActionKind::ToggleGod, {}}, 5, 3, 0},
    };
    for (const Case& c : cases) {
        for (const Key key : {Key::Enter, Key::NumpadEnter}) {
            // A new rig for each key, because a page row run by Enter would leave NumpadEnter
            // starting on another page.
            ListRig rig;
            rig.rows = entries(3, c.action);
            rig.panel.page = 3;
            rig.panel.selection = c.selection;
            const DevWindowResponse r = rig.key(key);
            // Compares the position of the alternative in the DevWindowResponse variant: 0 for
            // DevIgnored, 1 for DevRedraw and 3 for DevApply. Reordering the variant means
            // changing these numbers.
            EXPECT_EQ(r.index(), c.answer == 0 ? 0u : c.answer == 1 ? 1u : 3u) << c.name;
            if (c.answer == 2) {
                // The action must come back unchanged, with its argument, as it stood in the row.
                EXPECT_EQ(std::get<DevApply>(r).action, c.action) << c.name;
            }
            EXPECT_EQ(rig.panel.page, c.want_page) << c.name;
        }
    }
}

TEST(DevWindowInput, TheIndexPageIsNeverShown) {
    ListRig rig;
    rig.panel.page = 0;
    rig.panel.selection = 4;
    rig.panel.filter.text = "zz";
    rig.state.scroll = 3;
    // Page 0 is replaced before the event itself is handled, so even a pointer move over nothing
    // leads to page 1 with selection, filter and scroll cleared. The answer speaks only for the
    // move, hence ignored.
    EXPECT_TRUE(is<DevIgnored>(rig.send(DevPointerMoved{0, 0})));
    EXPECT_EQ(rig.panel.page, 1u);
    EXPECT_EQ(rig.panel.selection, 0u);
    EXPECT_EQ(rig.panel.filter.text, "");
    EXPECT_EQ(rig.state.scroll, 0u);
}

TEST(DevWindowInput, ThePointerHoversRowsAndTheWheelScrolls) {
    ListRig rig;
    rig.panel.page = 2;
    // Row 2 at y 68 + 48 .. 68 + 72 in a list at x 155.
    EXPECT_TRUE(is<DevRedraw>(rig.send(DevPointerMoved{200, 120})));
    EXPECT_EQ(rig.state.hover, 2u);
    // Still inside row 2, so the hover does not change and no redraw is asked for.
    EXPECT_TRUE(is<DevIgnored>(rig.send(DevPointerMoved{210, 121})));
    EXPECT_TRUE(is<DevRedraw>(rig.send(DevPointerMoved{10, 10})));
    EXPECT_FALSE(rig.state.hover);
    EXPECT_TRUE(is<DevIgnored>(rig.send(DevPointerMoved{10, 11})));
    // The cursor is stored even when the move is ignored. DevClick carries no position, so a click
    // lands wherever the last move left the cursor.
    EXPECT_EQ(rig.state.cursor, (std::array<float, 2>{10, 11}));
    rig.send(DevPointerMoved{200, 120});
    EXPECT_TRUE(is<DevRedraw>(rig.send(DevPointerLeft{})));
    EXPECT_FALSE(rig.state.hover);

    struct Wheel {
        std::uint64_t scroll;
        float rows;
        std::uint64_t want;
    };
    // 20 rows, 7 a page: the scroll runs 0..13; halves round away from zero.
    for (const Wheel w : {Wheel{5, 3, 8}, Wheel{5, -3, 2}, Wheel{1, -3, 0}, Wheel{12, 3, 13}, Wheel{5, 0.5f, 6},
                          Wheel{5, -0.5f, 4}, Wheel{5, 0.49f, 5}}) {
        rig.state.scroll = w.scroll;
        // A wheel input asks for a redraw even if the scroll ends where it was, as 5 by 0.49 does.
        EXPECT_TRUE(is<DevRedraw>(rig.send(DevWheel{w.rows})));
        // Results are held to the range at both ends: 12 + 3 stops at 13, and 1 - 3 stops at 0
        // instead of wrapping the unsigned scroll.
        EXPECT_EQ(rig.state.scroll, w.want) << w.scroll << " by " << w.rows;
    }
}

TEST(DevWindowInput, ASecondClickWithin449MsActivatesTheRow) {
    ListRig rig;
    rig.panel.page = 2;
    // Clicks 5 pixels below the top of the given row. The time counts from the fixed 100 second
    // mark, not from the previous click, so the gap between two clicks is the difference of their
    // arguments.
    const auto click_row = [&](int row, std::chrono::milliseconds at) {
        rig.t = DevInstant{std::chrono::seconds(100)} + at;
        rig.send(DevPointerMoved{200, 68.0f + 24.0f * static_cast<float>(row) + 5.0f});
        return rig.send(DevClick{});
    };
    EXPECT_TRUE(is<DevRedraw>(click_row(1, 0ms)));
    EXPECT_EQ(rig.panel.selection, 1u);
    EXPECT_TRUE(is<DevApply>(click_row(1, 449ms)));
    // The double click forgot the first: a third quick click is a first one.
    EXPECT_TRUE(is<DevRedraw>(click_row(1, 500ms)));
    // This late click becomes the first of a new pair, which is why the next one, 50 ms later,
    // applies.
    EXPECT_TRUE(is<DevRedraw>(click_row(1, 950ms)));  // 450 ms: a click only
    EXPECT_TRUE(is<DevApply>(click_row(1, 1000ms)));
    // Another row between the two is a first click.
    click_row(1, 2000ms);
    EXPECT_TRUE(is<DevRedraw>(click_row(3, 2100ms)));
    EXPECT_EQ(rig.panel.selection, 3u);
    // Part of a millisecond does not count.
    click_row(4, 3000ms);
    // The first click on row 4 was at 103 s, so 449.999 ms have passed. Cut to whole milliseconds
    // that is 449, still a double click; rounding would make it 450 and break the pair.
    rig.t = DevInstant{std::chrono::seconds(103)} + 449ms + 999us;
    EXPECT_TRUE(is<DevApply>(rig.send(DevClick{})));
    // A tab switches the page; the header is no target.
    rig.send(DevPointerMoved{20, 40.0f + 28.0f * 4 + 3});
    EXPECT_TRUE(is<DevRedraw>(rig.send(DevClick{})));
    // The fifth tab starts at 40 + 28 * 4 = 152, and the click at 155 falls in it.
    EXPECT_EQ(rig.panel.page, 5u);
    rig.send(DevPointerMoved{20, 10});
    EXPECT_TRUE(is<DevIgnored>(rig.send(DevClick{})));
    EXPECT_TRUE(is<DevHide>(rig.send(DevCloseRequested{})));
}

TEST(DevWindowInput, MovingTheSelectionOnAnEmptyPageDoesNothing) {
    DevPanel panel;
    DevListState state;
    panel.selection = 3;
    // With no rows there is no last row to hold the selection to, so selection and scroll must
    // stay untouched.
    DevWindow::move_selection(0, 7, panel, state, 1);
    EXPECT_EQ(panel.selection, 3u);
    // A stale selection past the end is held to the last row.
    panel.selection = 50;
    DevWindow::move_selection(10, 7, panel, state, -1);
    // The step is taken before the limit: 50 - 1 = 49 is held to 9. Limiting first would give 8.
    // The scroll then becomes 9 - 7 + 1 = 3.
    EXPECT_EQ(panel.selection, 9u);
    EXPECT_EQ(state.scroll, 3u);
}

// Pixels map to clip space with y turned over: x 50 of 200 gives 2 * 50 / 200 - 1 = -0.5, and y 25
// of 100 gives 1 - 2 * 25 / 100 = 0.5. A rectangle is two triangles of three vertices that share
// the top-left and bottom-right corners.
TEST(QuadBatchRects, CornersRunClockwiseInClipSpaceAndMergeIntoOneBatch) {
    QuadBatch q;
    q.width = 200;
    q.height = 100;
    q.push_rect({50, 25, 100, 50}, DEV_ACCENT);
    ASSERT_EQ(q.vertices.size(), 6u);
    const std::array<std::array<float, 2>, 6> corners{{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f},
                                                       {0.5f, -0.5f}, {-0.5f, -0.5f}}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(q.vertices[i].position, corners[i]) << i;
        // Rectangles carry a uv outside the 0..1 range of the font page, which sets their vertices
        // apart from those of glyphs.
        EXPECT_EQ(q.vertices[i].uv, (std::array<float, 2>{-1, -1}));
        EXPECT_EQ(q.vertices[i].colour, DEV_ACCENT);
    }
    q.push_rect({0, 0, 1, 1}, DEV_DIM);
    // A batch is its kind, its first vertex and its vertex count. The second rectangle follows one
    // of the same kind, so it only raises the count from 6 to 12.
    EXPECT_EQ(q.batches, (std::vector<DevBatch>{{0, 0, 12}}));
    // A text batch between two rectangles splits them.
    q.batches.push_back({1, 12, 6});
    // The batch added by hand covers vertices 12 to 17, so they must exist: the next rectangle's
    // batch starts at the current vertex count.
    q.vertices.resize(18);
    q.push_rect({0, 0, 1, 1}, DEV_DIM);
    EXPECT_EQ(q.batches, (std::vector<DevBatch>{{0, 0, 12}, {1, 12, 6}, {0, 18, 6}}));
    // Without a font text draws nothing and is 9 pixels a byte wide.
    q.push_text("abc", 0, 0, 100, DEV_TEXT);
    EXPECT_EQ(q.vertices.size(), 24u);
    EXPECT_FLOAT_EQ(q.text_width("abcd"), 36.0f);
}

// A glyph of the kit font is 6 by 10 pixels with an advance of 7, so at scale 2 it covers 12 by 20
// and moves the pen by 14. The limit applies to a glyph's right edge, not to where the pen stands.
TEST(QuadBatchText, GlyphsScaleFromTheFontAndStopAtTheFirstThatPassesTheWidth) {
    const HudFont font = test::kit_font();
    QuadBatch q;
    q.font = &font;
    q.width = 400;
    q.height = 200;
    q.page_width = 512;
    q.page_height = 16;
    q.glyph_scale = 2;
    q.line_height = test::KIT_GLYPH_HEIGHT;  // the text's top at y
    // "B" ends at 10 + 7 * 2 + 12 = 36, "C" would end at 50, past 10 + 30.
    q.push_text("ABC", 10, 20, 30, DEV_TEXT);
    ASSERT_EQ(q.vertices.size(), 12u);
    EXPECT_EQ(q.batches, (std::vector<DevBatch>{{1, 0, 12}}));
    const DevVertex& b = q.vertices[6];  // the top-left corner of "B"
    EXPECT_FLOAT_EQ(b.position[0], 2.0f * 24 / 400 - 1);
    EXPECT_FLOAT_EQ(b.position[1], 1 - 2.0f * 20 / 200);
    EXPECT_FLOAT_EQ(b.uv[0], 8.0f / 512);
    // Vertex 8 is the third of the quad that starts at 6; going clockwise from the top left, that
    // is the bottom-right corner.
    EXPECT_FLOAT_EQ(q.vertices[8].uv[0], 14.0f / 512);  // bottom-right
    EXPECT_FLOAT_EQ(q.vertices[8].uv[1], 10.0f / 16);
    EXPECT_FLOAT_EQ(q.vertices[8].position[1], 1 - 2.0f * 40 / 200);
    // The width is the sum of the advances, 2 * 14 = 28, although the last glyph's edge is already
    // at 26.
    EXPECT_FLOAT_EQ(q.text_width("AB"), 28.0f);
    // Dashes and other characters fold to what the font may lack: nothing drawn for them.
    q.vertices.clear();
    // Batches hold vertex positions, so they have to be cleared along with the vertices.
    q.batches.clear();
    q.push_text("A\u2013\u00e9B", 0, 0, 1000, DEV_TEXT);
    EXPECT_EQ(q.vertices.size(), 12u);
}

TEST(DevWindowFrame, TheHeaderNamesTheLevelThePlayersPlaceAndHealth) {
    test::AppKit k;
    k.app.level_id = 0x07000005;
    ASSERT_TRUE(k.sim().local_slot.body);
    k.sim().local_slot.body->position = Vec3{1.5f, -2.5f, 99.49f};
    k.sim().drones.player_health.health = 72.6f;
    // Position and health are rounded to whole numbers with halves away from zero: 1.5 becomes 2,
    // -2.5 becomes -3, 99.49 becomes 99 and 72.6 becomes 73. The level id is padded to eight hex
    // digits.
    EXPECT_EQ(dev_header_text(k.app), "level 07000005   player 2, -3, 99   health 73");
    k.app.scene.reset();
    // The scene decides whether there is a level; the level id set above is still in place.
    EXPECT_EQ(dev_header_text(k.app), "no level");
}

TEST(QuadBatchText, HelpWrapsAtWordsAndAnOverlongWordStandsAlone) {
    QuadBatch q;  // no font: 9 pixels a byte
    // 81 pixels hold 9 characters. "one two" has 7, but "three four" has 10 and is broken.
    EXPECT_EQ(wrap_dev_text(q, "one two three four", 9 * 9),
              (std::vector<std::string>{"one two", "three", "four"}));
    // The 16-letter word needs 144 pixels where 45 are allowed; it is kept whole on its own line
    // and not cut.
    EXPECT_EQ(wrap_dev_text(q, "a verylongwordhere b", 5 * 9),
              (std::vector<std::string>{"a", "verylongwordhere", "b"}));
    // Runs of spaces, tabs, line breaks and the no-break space all act as one separator, and those
    // at the ends vanish.
    EXPECT_EQ(wrap_dev_text(q, "  x\t\ny\xc2\xa0z  ", 100), (std::vector<std::string>{"x y z"}));
    // Text of nothing but white space gives no lines at all, not one empty line.
    EXPECT_TRUE(wrap_dev_text(q, " \n ", 100).empty());
}

TEST(DevWindowFrame, DrawsTheActiveTabsAccentAndTheSelectedRow) {
    test::AppKit k;
    DevPanel panel;
    panel.page = 3;
    panel.selection = 1;
    DevListState state;
    state.hover = 2;
    const std::vector<DevEntry> rows = entries(4);
    const QuadBatch q = DevWindow::build_frame(k.app, panel, state, rows, 420, 360, 1.0);
    // Without the level's font: rectangles only, one batch.
    ASSERT_EQ(q.batches.size(), 1u);
    EXPECT_EQ(q.batches[0].count, q.vertices.size());
    // Finds a rectangle by its first vertex, the top-left corner, and its colour; width and height
    // are not compared. The match is exact, so the conversion to clip space has to give the same
    // floats as push_rect.
    const auto has_rect = [&](DevRect r, DevColour c) {
        const float x = 2 * r.x / 420 - 1, y = 1 - 2 * r.y / 360;
        for (std::size_t i = 0; i + 6 <= q.vertices.size(); i += 6)
            if (q.vertices[i].position == std::array<float, 2>{x, y} && q.vertices[i].colour == c) return true;
        return false;
    };
    // Tabs start at 40 and step by 28, so the third is at 40 + 56 = 96. The accent bar and the
    // selected background share that corner and are told apart by colour.
    EXPECT_TRUE(has_rect({8, 40 + 56, 3, 24}, DEV_ACCENT));    // page 3's tab
    EXPECT_TRUE(has_rect({8, 40 + 56, 139, 24}, DEV_SELECTED));
    EXPECT_TRUE(has_rect({8, 40, 139, 24}, DEV_PANEL));
    EXPECT_TRUE(has_rect({155, 92, 3, 24}, DEV_ACCENT));       // the selected row
    // Rows start at 68 and step by 24: the selected row 1 is at 92 and the hovered row 2 at 116.
    EXPECT_TRUE(has_rect({155, 116, 249, 24}, DEV_HOVERED));
    EXPECT_FALSE(has_rect({155, 68, 249, 24}, DEV_HOVERED));
    EXPECT_FALSE(has_rect({155, 308, 257, 24}, DEV_PANEL));    // no status, no box
    panel.status = "done";
    const QuadBatch with_status = DevWindow::build_frame(k.app, panel, state, rows, 420, 360, 1.0);
    // The status adds exactly one rectangle of six vertices, because its text draws nothing
    // without a font.
    EXPECT_EQ(with_status.vertices.size(), q.vertices.size() + 6);
}

}  // namespace dev_window_list_test
}  // namespace gw::app
