// The element lists of the front end's pages: the layout-to-page rectangle
// against a double-precision reference, framed boxes whose pieces land where
// a frame's corners and edges must, the panels, the keypad overlay's order
// against the library's stable sort, and the message box.
#include "ui/page_elements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gw::ui {
namespace page_elements_test {

// The four steps in double precision with the same constants, wrapping the
// layout's integer sums as the console does. The positions take the page
// sizes given (the path's own, checked on their own), and each value keeps
// the largest magnitude its steps went through: single precision rounds at
// that scale.
struct ReferenceValue {
    double value, magnitude;
};
struct ReferenceRect {
    ReferenceValue x, y, w, h;
};
ReferenceRect reference_page_rect(PageRect r, PageRect sizes) {
    const auto size = [](std::int32_t s, double scale) -> ReferenceValue {
        const double t = std::trunc(s * scale);
        return {t < 3 ? 2.0 : t, std::abs(s * scale)};
    };
    const auto position = [](std::int32_t at, std::int32_t s, std::int32_t page_size, std::int32_t centre,
                             double scale, double page_centre) -> ReferenceValue {
        const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{at} + (s >> 1) - centre));
        const double scaled = offset * scale, half = std::floor(page_size / 2.0);
        return {scaled + page_centre - half, std::max({std::abs(scaled), std::abs(scaled + page_centre), half})};
    };
    return {position(r.x, r.w, sizes.w, 320, 0.8, 256), position(r.y, r.h, sizes.h, 240, 0.9333334, 224),
            size(r.w, 0.8), size(r.h, 0.9333334)};
}

// One step of the single-precision path against the reference: equal after
// truncation, except where the exact value lies within single precision's
// rounding (at the scale of its steps) of an integer, the half-way cases
// whose side the float path decides.
void expect_agrees(std::int32_t got, ReferenceValue reference, const char* what) {
    if (got == std::trunc(reference.value)) return;
    const auto scale = static_cast<float>(reference.magnitude);
    const double slack = 4.0 * (std::nextafter(scale, INFINITY) - scale) + 1e-4;
    const double nearest = std::round(reference.value);
    EXPECT_LE(std::abs(reference.value - nearest), slack) << what << " " << reference.value << " gave " << got;
    EXPECT_LE(std::abs(got - reference.value), 1 + slack) << what << " " << reference.value;
}

TEST(PageElement, ReadsAlphaAboveFullIntensityAndFontZeroAsTheirLimits) {
    const std::pair<std::uint32_t, std::uint8_t> alphas[] = {{0x112233ff, 0x80}, {0x81, 0x80}, {0x80, 0x80},
                                                             {0x7f, 0x7f}, {0xffffff00, 0}};
    for (const auto& [colour, alpha] : alphas) {
        const PageElement e{PageElement::Fill{}, 0, 0, 1, 1, PLAIN_ELEMENT, colour};
        EXPECT_EQ(e.alpha(), alpha) << std::hex << colour;
    }
    EXPECT_EQ((PageElement::Text{"", 0, 0, 0, 0, 0}).font_index(), 1);
    EXPECT_EQ((PageElement::Text{"", 0, 0, 0, 0, 3}).font_index(), 3);
}

TEST(ToPageRect, AgreesWithADoublePrecisionReference) {
    const std::vector<std::int32_t> positions = {INT_MIN, INT_MIN + 1, -1'000'000'007, -65536, -641, -320, -1, 0, 1,
                                                 83, 115, 319, 320, 321, 494, 586, 639, 640, 65535, 1'000'000'007,
                                                 INT_MAX - 1, INT_MAX};
    const std::vector<std::int32_t> sizes = {INT_MIN, -7, -1, 0, 1, 2, 3, 4, 5, 31, 62, 96, 253, 505, 640, 1'000'003,
                                             INT_MAX};
    int near_misses = 0;
    for (std::int32_t at : positions)
        for (std::int32_t size : sizes) {
            SCOPED_TRACE(testing::Message() << "at " << at << " size " << size);
            const PageRect r{at, at, size, size};
            const PageRect got = to_page_rect(r);
            const ReferenceRect want = reference_page_rect(r, got);
            expect_agrees(got.w, want.w, "w");
            expect_agrees(got.h, want.h, "h");
            expect_agrees(got.x, want.x, "x");
            expect_agrees(got.y, want.y, "y");
            if (want.x.magnitude < 1e6) near_misses += got.x != std::trunc(want.x.value) ? 1 : 0;
        }
    // Disagreement near 0 is rare: only where single precision rounds onto an integer.
    EXPECT_LE(near_misses, 20);
}

TEST(ToPageRect, KeepsThinLinesAndTheRectanglesMiddle) {
    struct Row {
        PageRect in, out;
    };
    const Row rows[] = {
        // w 1 and 2 become 2, never 0 or 1; the middle stays put.
        {{320, 240, 1, 1}, {255, 223, 2, 2}},
        {{320, 240, 2, 2}, {255, 223, 2, 2}},
        {{0, 0, 640, 480}, {0, 0, 512, 448}},
        // h 64 × 0.9333334 = 59.7: 59, and the rounding of -135 × 0.9333334 keeps y below 69.
        {{83, 73, 4, 64}, {67, 68, 3, 59}},
        // Exactly 95.999994, but single precision rounds (102 + 48 - 240) × 0.9333334 + 224 to 140.
        {{320, 102, 2, 96}, {255, 96, 2, 89}},
        // A negative size is below 3.
        {{100, 100, -10, -10}, {75, 87, 2, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in.x << "," << row.in.y << " " << row.in.w << "x" << row.in.h);
        EXPECT_EQ(to_page_rect(row.in), row.out);
    }
}

// Where a nine-piece frame of corner size c must put each piece, by the
// piece's placement: corners in the corners, edges between them, the centre
// filling the rest.
PageRect frame_piece_rect(std::uint32_t code, PageRect box, std::int32_t c) {
    const std::int32_t right = box.x + box.w - c, bottom = box.y + box.h - c;
    const std::int32_t inner_w = box.w - 2 * c, inner_h = box.h - 2 * c;
    const std::int32_t mid_x = box.x + (box.w - inner_w) / 2, mid_y = box.y + (box.h - inner_h) / 2;
    switch (code & 0xF) {
        case 0x0: return {box.x, box.y, c, c};
        case 0x2: return {right, box.y, c, c};
        case 0x1: return {box.x, bottom, c, c};
        case 0x3: return {right, bottom, c, c};
        case 0x4: return {mid_x, box.y, inner_w, c};
        case 0x5: return {mid_x, bottom, inner_w, c};
        case 0x8: return {box.x, mid_y, c, inner_h};
        case 0xA: return {right, mid_y, c, inner_h};
        default: return {mid_x, mid_y, inner_w, inner_h};
    }
}

PageRect rect_of(const PageElement& e) { return {e.x, e.y, e.w, e.h}; }

TEST(BoxElements, PlacesTheFramePiecesOnTheCornersEdgesAndCentre) {
    struct Row {
        const char* name;
        std::span<const BoxPiece> pieces;
        std::int32_t corner;
        std::uint32_t selector;
        PageRect box;
    };
    const Row rows[] = {
        {"small frame", frame_small, 4, 16, {10, 20, 100, 50}},
        {"small frame, odd sizes", frame_small, 4, 16, {-30, 7, 77, 33}},
        {"large frame", frame_large, 16, 16, {40, 100, 432, 200}},
        {"thin frame, dim", frame_thin, 2, 32, {166, 102, 164, 244}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PageElement> got = box_elements(0x1000abcd, row.pieces, 0x3000075, row.selector, row.box, 0);
        ASSERT_EQ(got.size(), row.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "piece " << i);
            const BoxPiece& p = row.pieces[i];
            EXPECT_EQ(rect_of(got[i]), frame_piece_rect(p.code, row.box, row.corner));
            EXPECT_EQ(got[i].element_id, 0x1000abcdu);
            EXPECT_EQ(got[i].colour, p.colour);
            const PageElement::Sprite want{static_cast<float>(p.u), static_cast<float>(p.v),
                                           static_cast<float>(p.source_w), static_cast<float>(p.source_h), 0x3000075};
            EXPECT_EQ(std::get<PageElement::Sprite>(got[i].kind), want);
        }
    }
}

TEST(BoxElements, ShowsOnlyThePiecesOfTheSelector) {
    const PageRect box{100, 50, 60, 40};
    struct Row {
        const char* name;
        std::span<const BoxPiece> pieces;
        std::uint32_t selector;
        std::vector<PageRect> rects;
        std::vector<std::uint32_t> colours;
    };
    const Row rows[] = {
        {"unlit key", key_lit, 32, {}, {}},
        {"key for panels", key_lit, 16, {}, {}},
        {"selected key", key_lit, 128, {box}, {0x7f0000ff}},
        {"pressed key", key_lit, 64, {box}, {0x7f0000ff}},
        {"shade", solid_shade, 16, {box}, {0x0000007f}},
        // Up at the top, down at the bottom, both centred across.
        {"vertical, both dim", arrows_vertical, 32, {{122, 50, 16, 16}, {122, 74, 16, 16}}, {0x6f6f6fdf, 0x6f6f6fdf}},
        {"vertical, up lit", arrows_vertical, 64, {{122, 74, 16, 16}, {122, 50, 16, 16}}, {0x6f6f6fdf, 0x7f7f7fff}},
        {"vertical, down lit", arrows_vertical, 128, {{122, 50, 16, 16}, {122, 74, 16, 16}}, {0x6f6f6fdf, 0x7f7f7fff}},
        {"vertical, panels", arrows_vertical, 16, {{122, 50, 16, 16}, {122, 74, 16, 16}}, {0x606060c0, 0x606060c0}},
        // Left at the left edge, right at the right, both centred down.
        {"horizontal, both dim", arrows_horizontal, 32, {{100, 62, 16, 16}, {144, 62, 16, 16}}, {0x6f6f6fdf, 0x6f6f6fdf}},
        {"horizontal, left lit", arrows_horizontal, 64, {{144, 62, 16, 16}, {100, 62, 16, 16}}, {0x6f6f6fdf, 0x7f7f7fff}},
        {"horizontal, right lit", arrows_horizontal, 128, {{100, 62, 16, 16}, {144, 62, 16, 16}}, {0x6f6f6fdf, 0x7f7f7fff}},
        {"horizontal, panels", arrows_horizontal, 16, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PageElement> got = box_elements(1, row.pieces, 2, row.selector, box, 0);
        ASSERT_EQ(got.size(), row.rects.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(rect_of(got[i]), row.rects[i]);
            EXPECT_EQ(got[i].colour, row.colours[i]);
        }
    }
}

TEST(BoxElements, ScrollArrowsShareTheSpanLeftBetweenTheirFixedPieces) {
    // The panel of the Records page: 505 × 34 becomes 404 × 31 at (54, 112).
    const PageRect box = to_page_rect({68, 120, 505, 34});
    ASSERT_EQ(box, (PageRect{54, 112, 404, 31}));
    const std::vector<PageElement> got = box_elements(7, scroll_arrows, 0x300014b, 16, box, 0);
    // The first piece shows only for selector 32; the bar and its shade fill
    // what the 8-wide left pieces and the 32-wide right arrow leave.
    const std::vector<PageRect> want = {
        {54, 112, 8, 8}, {54, 120, 8, 24}, {54 + 404 - 32, 112, 32, 32}, {62, 112, 404 - 40, 8}, {62, 120, 404 - 40, 24},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(rect_of(got[i]), want[i]) << i;
}

TEST(PieceSprites, BrightensTheMarkedPiecesAndSkipsHiddenOrEmptyOnes) {
    const std::array<BoxPiece, 2> pieces{{
        {0, 0, 8, 8, 1, 2, 3, 4, 0xf0e07f80, 0xf0, 0, 0},
        {0, 0, 8, 8, 5, 6, 7, 8, 0x10204060, 0xf0, 0, 0},
    }};
    struct Row {
        const char* name;
        PlacedPiece placed;
        std::int16_t highlight;
        std::vector<std::uint32_t> colours;  // none: skipped
    };
    const Row rows[] = {
        {"plain", {0, 1, 2, 3, 4, false, false}, 0x20, {0xf0e07f80}},
        // Each of red, green and blue moves by the highlight within its own
        // byte (red wraps past 0xff); alpha keeps its value.
        {"brightened", {0, 1, 2, 3, 4, true, false}, 0x20, {0x10009f80}},
        {"darkened", {1, 1, 2, 3, 4, true, false}, -0x30, {0xe0f01060}},
        {"hidden", {0, 1, 2, 3, 4, true, true}, 0x20, {}},
        {"no width", {0, 1, 2, 0, 4, false, false}, 0, {}},
        {"negative height", {0, 1, 2, 3, -4, false, false}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PageElement> got = piece_sprites({&row.placed, 1}, pieces, row.highlight, 9, 10);
        ASSERT_EQ(got.size(), row.colours.size());
        if (got.empty()) continue;
        EXPECT_EQ(got[0].colour, row.colours[0]);
        EXPECT_EQ(rect_of(got[0]), (PageRect{1, 2, 3, 4}));
        EXPECT_EQ(got[0].element_id, 9u);
        EXPECT_EQ(std::get<PageElement::Sprite>(got[0].kind).sprite_id, 10u);
    }
}

TEST(PieceSprites, APlacementPastThePieceSetIsTheProgramsFault) {
    const std::array<PlacedPiece, 2> placed{{{5, 0, 0, 8, 8, false, false}, {0, 0, 0, 8, 8, false, false}}};
#ifdef NDEBUG
    // Release builds skip it and draw the rest.
    EXPECT_EQ(piece_sprites(placed, solid_shade, 0, 1, 2).size(), 1u);
#else
    EXPECT_DEATH(piece_sprites(placed, solid_shade, 0, 1, 2), "names no piece");
#endif
}

TEST(Panels, BuildEachScreensPanelsOfTheirKind) {
    // Every kind's elements come from its texture; an unknown kind gives none.
    struct Row {
        std::uint16_t kind;
        std::size_t count;
        std::uint32_t texture;
    };
    const Row rows[] = {{7, 9, 0x3000075}, {8, 2, 0x3000075}, {11, 1, 0x3000042}, {12, 5, 0x300014b},
                        {14, 9, 0x300019d}, {9, 0, 0},          {0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::vector<PageElement> got = panel_elements({1, 0x10000777, 68, 120, 505, row.kind, 100});
        ASSERT_EQ(got.size(), row.count);
        for (const PageElement& e : got) {
            EXPECT_EQ(std::get<PageElement::Sprite>(e.kind).sprite_id, row.texture);
            EXPECT_EQ(e.element_id, 0x10000777u);
        }
    }

    // The Rewards screen: its five frames in table order, each framing its
    // converted rectangle.
    const std::vector<PageElement> rewards = screen_panels(0x4000003b);
    ASSERT_EQ(rewards.size(), 5u * 9u);
    const std::int32_t ys[] = {84, 121, 193, 265, 337}, hs[] = {34, 69, 69, 69, 69};
    for (std::size_t p = 0; p < 5; ++p) {
        const PageRect box = to_page_rect({68, ys[p], 505, hs[p]});
        EXPECT_EQ(rect_of(rewards[p * 9]), (PageRect{box.x, box.y, 4, 4})) << p;
        EXPECT_EQ(rect_of(rewards[p * 9 + 3]), (PageRect{box.x + box.w - 4, box.y + box.h - 4, 4, 4})) << p;
    }
    EXPECT_EQ(rewards[9].element_id, 0x100001dau);
    EXPECT_EQ(screen_panels(0x40000020).size(), 9u + 2u);
    EXPECT_EQ(screen_panels(0x40000022).size(), 5u + 9u);
    EXPECT_TRUE(screen_panels(DEBRIEF_PANEL_SCREEN).empty());
    EXPECT_TRUE(screen_panels(0x40000002).empty());
}

TEST(Panels, DebriefingShowsItsColumnsAndAlwaysTheLowerPanel) {
    const PageRect lower = to_page_rect({176, 355, 408, 52});
    struct Row {
        std::uint64_t count;
        std::size_t columns;
    };
    for (const Row row : {Row{0, 0}, Row{1, 1}, Row{3, 3}, Row{4, 4}, Row{5, 4}, Row{UINT64_MAX, 4}}) {
        SCOPED_TRACE(row.count);
        const std::vector<PageElement> got = page_debrief_panels(row.count);
        ASSERT_EQ(got.size(), (row.columns + 1) * 9);
        for (std::size_t c = 0; c < row.columns; ++c) {
            const PageRect column = to_page_rect({176 + 104 * static_cast<std::int32_t>(c), 94, 96, 253});
            EXPECT_EQ(rect_of(got[c * 9]), (PageRect{column.x, column.y, 4, 4}));
            EXPECT_EQ(got[c * 9].element_id, 0x1000015du);
        }
        const PageElement& tail = got[row.columns * 9];
        EXPECT_EQ(rect_of(tail), (PageRect{lower.x, lower.y, 4, 4}));
        EXPECT_EQ(tail.element_id, PLAIN_ELEMENT);
    }
}

TEST(KeypadOverlay, IsTheRowsElementsStablySortedByOrderKey) {
    for (std::uint64_t selected = 0; selected <= 10; ++selected)
        for (const bool pressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "key " << selected << (pressed ? " pressed" : ""));
            // The rows' elements in table order, built here from the layout.
            std::vector<OverlayElement> want;
            for (std::size_t row = 0; row < keypad_layout.size(); ++row) {
                const KeypadRow& r = keypad_layout[row];
                const PageRect p = to_page_rect(r.rect);
                if (r.type == 0) {
                    want.push_back({r.order, 0, {PageElement::Text{"42", 0, 0, 1, 0, 2}, p.x, p.y, p.w, p.h,
                                                 r.element_id, r.colour}});
                } else if (r.type == 1) {
                    want.push_back({r.order, 0, {PageElement::Sprite{r.u, r.v, r.source_w, r.source_h, r.sprite_id},
                                                 p.x, p.y, p.w, p.h, r.element_id, r.colour}});
                } else {
                    const bool lit = r.type == 2 && row - 2 == selected;
                    const std::uint32_t selector = r.type == 3 ? 16 : !lit ? 32 : pressed ? 64 : 128;
                    const auto pieces = r.type == 3 ? std::span<const BoxPiece>(solid_shade)
                                                    : std::span<const BoxPiece>(key_lit);
                    for (PageElement& e : box_elements(r.element_id, pieces, 0x3000042, selector, p, 0))
                        want.push_back({r.order, 1, std::move(e)});
                }
            }
            std::ranges::stable_sort(want, {}, &OverlayElement::order);
            const std::vector<OverlayElement> got = page_overlay_elements("42", selected, pressed);
            EXPECT_EQ(got, want);
            // Ten key faces, the code and its field, the backing and the selected key's light.
            EXPECT_EQ(got.size(), selected < 10 ? 14u : 13u);
        }
}

TEST(KeypadOverlay, LightsTheSelectedKeyAndDrawsTheCodeInItsField) {
    const std::vector<OverlayElement> got = page_overlay_elements("1234", 9, false);
    const auto lit = std::ranges::find(got, 0x100000bau, [](const OverlayElement& o) { return o.element.element_id; });
    ASSERT_NE(lit, got.end());
    EXPECT_EQ(rect_of(lit->element), to_page_rect({304, 293, 34, 34}));
    EXPECT_EQ(lit->element.colour, 0x7f0000ffu);
    EXPECT_EQ(lit->from_box, 1);
    // The code first (order 38, first row), the backing last (order 40).
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(std::get<PageElement::Text>(got.front().element.kind), (PageElement::Text{"1234", 0, 0, 1, 0, 2}));
    EXPECT_EQ(rect_of(got.front().element), to_page_rect({274, 165, 93, 17}));
    EXPECT_EQ(got.back().element.colour, 0x0000007fu);
    EXPECT_EQ(rect_of(got.back().element), to_page_rect({267, 163, 107, 165}));
}

TEST(MessageBox, CentresTheBoxAndItsLinesAndFooter) {
    struct Row {
        const char* name;
        MessageBox box;
        std::vector<PageElement> want;
    };
    // Two lines 18.5 high: e 18, H 2 × 18 + 75 = 111, top trunc(168.5) = 168.
    const MessageBox two{{{"Saved", 100.0f}, {"Go on?", 51.5f}}, "Press", 50.5f, 12.25f, 2, 18.5f};
    const Row rows[] = {
        {"two lines and a footer",
         two,
         {
             {PageElement::Sprite{32, 19, 1, 1, 0x3000042}, 60, 168, 392, 111, 0x1000011e, 0x0000007f},
             // x trunc((384 - 100) / 2) + 66; y trunc(168 + 10 + 0 + 18).
             {PageElement::Label{"Saved", 1, 2}, 208, 196, 100, 18, 0x1000011f, 0x645a49ff},
             // x trunc(166.25) + 66; y trunc(178 + 18.5 + 18) = 214.
             {PageElement::Label{"Go on?", 1, 2}, 232, 214, 51, 18, 0x1000011f, 0x645a49ff},
             // x trunc(176.25 + 56); y 12 + 2 × 18 + 168 + 30.
             {PageElement::Label{"Press", 0, 2}, 232, 246, 50, 12, 0x10000120, 0x645a4cff},
         }},
        // No footer, one line 20 high: H 95, top trunc(176.5).
        {"no footer",
         {{{"Hi", 10.0f}}, "", 9.0f, 9.0f, 1, 20.0f},
         {
             {PageElement::Sprite{32, 19, 1, 1, 0x3000042}, 60, 176, 392, 95, 0x1000011e, 0x0000007f},
             {PageElement::Label{"Hi", 1, 2}, 253, 206, 10, 20, 0x1000011f, 0x645a49ff},
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(message_box_elements(row.box), row.want);
    }
}

}  // namespace page_elements_test
}  // namespace gw::ui
