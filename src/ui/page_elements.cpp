/*
 * Turns fixed tables and the caller's data into flat lists of page elements for screen panels, the
 * keypad overlay, the message box and the hint box. Panel and keypad rectangles are stored in 640
 * × 480 units and go through to_page_rect first, while the two text boxes are worked out directly
 * in page units. Framed parts then pass through box_elements, which has the layout place the
 * pieces, and piece_sprites, which turns the visible placements into sprites. The tables are
 * constant and no state is kept between calls, so each list depends only on its arguments.
 */
#include "ui/page_elements.hpp"

#include <cassert>

#include "core/console_convert.hpp"
#include "ui/hud_widgets.hpp"
#include "ui/menu_aids.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

// These are 512 / 640 and 448 / 480. Sizes are multiplied directly, positions as distances from
// the layout centre (320, 240), which lands on the page centre (256, 224).
constexpr float PAGE_SCALE_X = 0.8f;
constexpr float PAGE_SCALE_Y = 0.9333334f;

// A page size: never below 2, so a thin line keeps a visible width.
std::int32_t page_size(std::int32_t size, float scale) {
    // The product is truncated, so 7 layout units across give 5.6 and then 5. A zero or negative
    // size also comes out as 2, so an empty layout rectangle does not stay empty on the page.
    const std::int32_t scaled = saturate_i32(static_cast<float>(size) * scale);
    return scaled < 3 ? 2 : scaled;
}

// A page position keeping the rectangle's middle; the sum wraps in 32 bits
// as the layout's own integers do.
std::int32_t page_position(std::int32_t at, std::int32_t size, std::int32_t scaled_size, std::int32_t layout_centre,
                           float scale, float page_centre) {
    // Unsigned arithmetic makes the wrap well defined where a signed overflow would not be. For a
    // panel at x 68 and 505 wide the offset is 68 + 252 - 320 = 0; its page width is 404, so it
    // starts at 256 - 202 = 54.
    const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(at) +
                                                  static_cast<std::uint32_t>(size >> 1) -
                                                  static_cast<std::uint32_t>(layout_centre));
    float v = static_cast<float>(offset) * scale;
    v = v + page_centre;
    v = v - static_cast<float>(scaled_size >> 1);
    return saturate_i32(v);
}

// Takes the fields in a different order from BoxPiece: size and source first, the stretch shares
// next and the margins last, so that most table rows can leave out the trailing zeros. The return
// line puts the margins back in front.
constexpr BoxPiece piece(std::uint16_t w, std::uint16_t h, std::int16_t u, std::int16_t v, std::int16_t sw,
                         std::int16_t sh, std::uint32_t colour, std::uint32_t code, float fx = 0.0f, float fy = 0.0f,
                         std::int16_t mx = 0, std::int16_t my = 0) {
    return BoxPiece{mx, my, w, h, u, v, sw, sh, colour, code, fx, fy};
}

// Each colour channel is 0x7f, one step under full intensity, and the alpha 0xff counts as full
// because drawing caps it at 0x80.
constexpr std::uint32_t GREY = 0x7f7f7fff;

// The pieces are a view of one of the constant arrays defined further down, not a copy, so sets of
// different lengths fit in one table.
struct PanelKind {
    std::uint16_t kind;
    std::uint32_t texture;
    std::span<const BoxPiece> pieces;
};

const std::array<PanelKind, 5> PANEL_KINDS{{
    {7, 0x3000075, frame_small},
    {8, 0x3000075, tab_pair},
    {11, BOX_TEXTURE, solid_shade},
    {12, 0x300014b, scroll_arrows},
    {14, 0x300019d, frame_large},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for a kind that has
// no row. Callers must test it before use.
const PanelKind* panel_kind(std::uint16_t kind) {
    for (const PanelKind& k : PANEL_KINDS)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Matches bit 0x10 of a piece's code. The first piece of scroll_arrows has code 0x20, without that
// bit, so it does not show in a panel of kind 12.
constexpr std::uint32_t PANEL_SELECTOR = 16;

// Expects a rectangle in layout units and converts it here, so callers must not convert it
// beforehand or it would be scaled twice.
std::vector<PageElement> panel_box(std::uint32_t element_id, std::uint16_t kind, PageRect layout) {
    const PanelKind* k = panel_kind(kind);
    if (k == nullptr) return {};
    return box_elements(element_id, k->pieces, k->texture, PANEL_SELECTOR, to_page_rect(layout), 0);
}

// Adds a signed highlight to one colour byte modulo 256, without clamping: 0x7f plus 32 is 0x9f,
// 0x7f plus -16 is 0x6f, but 0x7f plus 200 wraps to 0x47.
std::uint8_t add_wrapping(std::uint32_t colour, int shift, std::int16_t highlight) {
    return static_cast<std::uint8_t>(((colour >> shift) & 0xFFu) + static_cast<std::uint32_t>(highlight));
}

// Insertion sort for the short lists the overlay builds, a stable merge
// sort above; both keep equal keys in insertion order.
void sort_by_order(std::vector<OverlayElement>& items) {
    constexpr std::size_t INSERTION_LIMIT = 20;
    const auto less = [](const OverlayElement& a, const OverlayElement& b) { return a.order < b.order; };
    if (items.size() > INSERTION_LIMIT) {
        std::ranges::stable_sort(items, less);
        return;
    }
    // An item moves forward only while it is strictly less than its neighbour. Stopping at an
    // equal key is what keeps rows of the same order in table order.
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
    }
}

constexpr std::uint32_t KEYPAD_FACES = 0x300017c;
// Values for the selector argument of box_elements; each is a single bit tested against the code
// of a piece, so they must stay powers of two.
constexpr std::uint32_t KEY_SELECTED = 128, KEY_PRESSED = 64, KEY_DIM = 32;

// Fills the rows by position: 0 the code text, 1 a sprite, 2 to 11 the key boxes, 12 to 21 the key
// faces and 22 the backing box. page_overlay_elements derives the key number from the row index,
// so moving the key boxes means changing it as well.
constexpr std::array<KeypadRow, 23> build_keypad_layout() {
    std::array<KeypadRow, 23> rows{};
    rows[0] = {0x10000075, {274, 165, 93, 17}, 0, 0, 0, 0, 0, 0, 0x070202ff, 38};
    rows[1] = {PLAIN_ELEMENT, {271, 166, 98, 21}, 1, BOX_TEXTURE, 37, 19, 2, 2, 0x263207ff, 39};
    constexpr std::array<std::int32_t, 3> box_x{268, 304, 339}, box_y{188, 223, 258};
    constexpr std::array<std::int32_t, 3> face_x{269, 305, 340}, face_y{189, 224, 259};
    constexpr std::array<float, 3> face_u{1, 43, 86}, face_v{1, 32, 64};
    for (std::size_t k = 0; k < 10; ++k) {
        // The tenth key stands alone in a fourth row. It needs its own values because k / 3 would
        // be 3, past the end of the three-entry arrays; key 5, by contrast, takes column 2 and row
        // 1, giving a box at 339, 223.
        const bool last = k == 9;
        const PageRect box = last ? PageRect{304, 293, 34, 34} : PageRect{box_x[k % 3], box_y[k / 3], 34, 34};
        rows[2 + k] = {0x100000ba, box, 2, BOX_TEXTURE, 0, 0, 0, 0, 0, 39};
        const PageRect face = last ? PageRect{305, 294, 32, 32} : PageRect{face_x[k % 3], face_y[k / 3], 32, 32};
        const float u = last ? 86.0f : face_u[k % 3], v = last ? 96.0f : face_v[k / 3];
        rows[12 + k] = {PLAIN_ELEMENT, face, 1, KEYPAD_FACES, u, v, 41, k == 0 ? 31.0f : 30.0f, GREY, 38};
    }
    rows[22] = {PLAIN_ELEMENT, {267, 163, 107, 165}, 3, BOX_TEXTURE, 0, 0, 0, 0, 0, 40};
    return rows;
}

}  // namespace

PageRect to_page_rect(PageRect layout) {
    PageRect page;
    // The sizes must be set before the positions, since page_position centres the rectangle with
    // the page size that was truncated or raised to 2.
    page.w = page_size(layout.w, PAGE_SCALE_X);
    page.h = page_size(layout.h, PAGE_SCALE_Y);
    page.x = page_position(layout.x, layout.w, page.w, 320, PAGE_SCALE_X, 256.0f);
    page.y = page_position(layout.y, layout.h, page.h, 240, PAGE_SCALE_Y, 224.0f);
    return page;
}

// Four corners keep their nominal size, four edges take the free span in one direction and the
// centre takes it in both. The low digit of the code does the aligning: 5 is 4 + 1, centred across
// and set at the bottom.
const std::array<BoxPiece, 9> frame_large{{
    piece(16, 16, 0, 0, 16, 16, GREY, 0xf0),
    piece(16, 16, 16, 0, 16, 16, GREY, 0xf2),
    piece(16, 16, 0, 16, 16, 16, GREY, 0xf1),
    piece(16, 16, 16, 16, 16, 16, GREY, 0xf3),
    piece(8, 16, 15, 16, 2, 16, GREY, 0xf5, 1, 0),
    piece(16, 8, 0, 15, 16, 2, GREY, 0xf8, 0, 1),
    piece(16, 8, 16, 14, 16, 3, GREY, 0xfa, 0, 1),
    piece(8, 16, 16, 0, 1, 16, GREY, 0xf4, 1, 0),
    piece(8, 8, 16, 14, 2, 2, GREY, 0xfc, 1, 1),
}};

const std::array<BoxPiece, 9> frame_small{{
    piece(4, 4, 123, 51, 4, 4, GREY, 0xf0),
    piece(4, 4, 127, 51, 4, 4, GREY, 0xf2),
    piece(4, 4, 123, 55, 4, 4, GREY, 0xf1),
    piece(4, 4, 127, 55, 4, 4, GREY, 0xf3),
    piece(8, 4, 126, 51, 2, 4, GREY, 0xf4, 1, 0),
    piece(8, 4, 126, 55, 2, 4, GREY, 0xf5, 1, 0),
    piece(4, 8, 123, 54, 4, 2, GREY, 0xf8, 0, 1),
    piece(4, 8, 127, 54, 4, 2, GREY, 0xfa, 0, 1),
    piece(8, 8, 126, 54, 2, 2, GREY, 0xfc, 1, 1),
}};

const std::array<BoxPiece, 9> frame_thin{{
    piece(2, 2, 0, 16, 2, 2, 0x7f7f7f7f, 0xf0),
    piece(2, 2, 14, 16, 2, 2, 0x7f7f7f7f, 0xf2),
    piece(2, 2, 0, 30, 2, 2, 0x7f7f7f7f, 0xf1),
    piece(2, 2, 14, 30, 2, 2, 0x7f7f7f7f, 0xf3),
    piece(8, 2, 7, 16, 2, 2, 0x7f7f7f7f, 0xf4, 1, 0),
    piece(2, 8, 0, 23, 2, 2, 0x7f7f7f7f, 0xf8, 0, 1),
    piece(8, 2, 7, 30, 2, 2, 0x7f7f7f7f, 0xf5, 1, 0),
    piece(2, 8, 14, 23, 2, 2, 0x7f7f7f7f, 0xfa, 0, 1),
    piece(8, 8, 7, 23, 2, 2, 0x7f7f7f7f, 0xfc, 1, 1),
}};

const std::array<BoxPiece, 2> tab_pair{{
    piece(23, 23, 104, 25, 28, 23, GREY, 0xfa),
    piece(8, 23, 113, 37, 2, 2, GREY, 0xf8, 1, 0),
}};

// One texel stretched over the whole rectangle, black with alpha 0x7f, just under full. Its code
// has all four selector bits, so it shows for whichever selector is passed.
const std::array<BoxPiece, 1> solid_shade{{piece(8, 8, 32, 19, 1, 1, 0x0000007f, 0xfc, 1, 1)}};

// The code 0xcc holds selector bits 0x40 and 0x80 but not 0x20, so the box shows for a selected
// key, pressed or not, and stays away for the other keys.
const std::array<BoxPiece, 1> key_lit{{piece(8, 8, 38, 19, 1, 1, 0x7f0000ff, 0xcc, 1, 1)}};

const std::array<BoxPiece, 6> scroll_arrows{{
    piece(8, 8, 0, 0, 8, 8, GREY, 0x20),
    piece(8, 8, 55, 80, 8, 8, GREY, 0xf0),
    piece(8, 24, 55, 103, 8, 24, GREY, 0xf0, 0, 0, 0, 8),
    piece(32, 32, 25, 80, 24, 24, GREY, 0xf2),
    piece(8, 8, 75, 80, 8, 8, GREY, 0xf0, 1, 0, 8, 0),
    piece(8, 24, 76, 103, 8, 24, GREY, 0xf0, 1, 0, 8, 8),
}};

// Two arrows (up, down) in three lightings: dim for selector 16, half-lit
// for the arrow not chosen, fully lit for the chosen one.
const std::array<BoxPiece, 6> arrows_vertical{{
    piece(16, 16, 16, 0, 16, 16, 0x606060c0, 0x14),
    piece(16, 16, 32, 0, 16, 16, 0x606060c0, 0x15),
    piece(16, 16, 16, 0, 16, 16, 0x6f6f6fdf, 0xa4),
    piece(16, 16, 32, 0, 16, 16, 0x6f6f6fdf, 0x65),
    piece(16, 16, 16, 0, 16, 16, GREY, 0x44),
    piece(16, 16, 32, 0, 16, 16, GREY, 0x85),
}};

// Selector 64 lights the first arrow fully and the second by half, 128 does the reverse and 32
// leaves both half-lit. No piece has bit 0x10, so selector 16 shows nothing.
const std::array<BoxPiece, 4> arrows_horizontal{{
    piece(16, 16, 48, 0, 16, 16, 0x6f6f6fdf, 0xa8),
    piece(16, 16, 48, 16, 16, 16, 0x6f6f6fdf, 0x6a),
    piece(16, 16, 48, 0, 16, 16, GREY, 0x48),
    piece(16, 16, 48, 16, 16, 16, GREY, 0x8a),
}};

// The boxes are built in the same order as the pieces, because the index in a placement is later
// used to look up the piece's source and colour. The position is narrowed to 16 bits, while the
// size also goes to the layout in full.
std::vector<PageElement> box_elements(std::uint32_t element_id, std::span<const BoxPiece> pieces,
                                      std::uint32_t texture_id, std::uint32_t selector, PageRect rect,
                                      std::int16_t highlight) {
    std::vector<ElementBox> boxes;
    boxes.reserve(pieces.size());
    for (const BoxPiece& p : pieces)
        boxes.push_back({p.stretch_x, p.stretch_y, p.code, p.margin_x, p.margin_y, p.width, p.height});
    // The box is its own reference, and its 32-bit size overrides the 16-bit
    // one (which stands in for an override of -1).
    const LayoutFrame frame{static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
                            static_cast<std::int16_t>(rect.w), static_cast<std::int16_t>(rect.h), 0};
    const std::vector<ElementPlacement> placements =
        layout_element_boxes(frame, frame, boxes, {}, selector, 0, 0, rect.w, rect.h);
    std::vector<PlacedPiece> placed;
    placed.reserve(placements.size());
    for (const ElementPlacement& p : placements)
        placed.push_back({p.index, p.x, p.y, p.width, p.height, p.state == 1, p.hidden != 0});
    return piece_sprites(placed, pieces, highlight, element_id, texture_id);
}

std::vector<PageElement> piece_sprites(std::span<const PlacedPiece> placed, std::span<const BoxPiece> pieces,
                                       std::int16_t highlight, std::uint32_t element_id, std::uint32_t texture_id) {
    std::vector<PageElement> out;
    out.reserve(placed.size());
    for (const PlacedPiece& p : placed) {
        assert(p.index < pieces.size() && "a placed piece names no piece of its set");
        // The bounds test repeats the assert because the assert disappears when NDEBUG is defined,
        // and the lookup below would then read past the set.
        if (p.index >= pieces.size() || p.hidden || p.w <= 0 || p.h <= 0) continue;
        const BoxPiece& piece = pieces[p.index];
        std::uint32_t colour = piece.colour;
        // Red, green and blue are raised separately so that a carry cannot spill into the next
        // channel, and the alpha byte is kept. A highlight of 32 turns 0x7f7f7fff into 0x9f9f9fff;
        // a highlight of 0 changes nothing.
        if (p.highlighted) {
            colour = std::uint32_t{add_wrapping(colour, 24, highlight)} << 24 |
                     std::uint32_t{add_wrapping(colour, 16, highlight)} << 16 |
                     std::uint32_t{add_wrapping(colour, 8, highlight)} << 8 | (colour & 0xFFu);
        }
        PageElement::Sprite sprite{static_cast<float>(piece.u), static_cast<float>(piece.v),
                                   static_cast<float>(piece.source_w), static_cast<float>(piece.source_h), texture_id};
        out.push_back({sprite, p.x, p.y, p.w, p.h, element_id, colour});
    }
    return out;
}

// The kind stands between width and height in each row: the first panel is 505 wide, of kind 12
// and 34 high. Rows of one screen come out in the order written here.
const std::array<PanelRecord, 16> panel_table{{
    {0x4000003a, PLAIN_ELEMENT, 68, 120, 505, 12, 34},
    {0x4000003a, PLAIN_ELEMENT, 68, 285, 505, 7, 60},
    {0x4000003a, PLAIN_ELEMENT, 68, 162, 505, 7, 113},
    {0x4000003b, PLAIN_ELEMENT, 68, 84, 505, 7, 34},
    {0x4000003b, 0x100001da, 68, 121, 505, 7, 69},
    {0x4000003b, 0x100001db, 68, 193, 505, 7, 69},
    {0x4000003b, 0x100001dc, 68, 265, 505, 7, 69},
    {0x4000003b, 0x100001dd, 68, 337, 505, 7, 69},
    {0x40000020, PLAIN_ELEMENT, 117, 161, 407, 7, 191},
    {0x40000020, PLAIN_ELEMENT, 117, 126, 406, 8, 42},
    {0x40000022, PLAIN_ELEMENT, 53, 104, 535, 12, 32},
    {0x40000022, 0x100000c9, 461, 109, 99, 7, 25},
    {DEBRIEF_PANEL_SCREEN, 0x1000015d, 176, 94, 96, 7, 253},
    {DEBRIEF_PANEL_SCREEN, 0x1000015d, 280, 94, 96, 7, 253},
    {DEBRIEF_PANEL_SCREEN, 0x1000015d, 384, 94, 96, 7, 253},
    {DEBRIEF_PANEL_SCREEN, 0x1000015d, 488, 94, 96, 7, 253},
}};

std::vector<PageElement> panel_elements(const PanelRecord& record) {
    return panel_box(record.element_id, record.kind, {record.x, record.y, record.width, record.height});
}

std::vector<PageElement> screen_panels(std::uint32_t screen_id) {
    std::vector<PageElement> out;
    // The debriefing rows share this table, so without this return the caller would get all four
    // columns whatever number it wanted.
    if (screen_id == DEBRIEF_PANEL_SCREEN) return out;
    for (const PanelRecord& record : panel_table)
        if (record.screen_id == screen_id) append_elements(out, panel_elements(record));
    return out;
}

std::vector<PageElement> page_debrief_panels(std::uint64_t count) {
    std::vector<PageElement> out;
    std::uint64_t taken = 0;
    for (const PanelRecord& record : panel_table) {
        // Testing before taking makes a count of 0 add no column, and a count above 4 simply ends
        // with the table after the four there are.
        if (taken == count) break;
        if (record.screen_id != DEBRIEF_PANEL_SCREEN) continue;
        append_elements(out, panel_elements(record));
        ++taken;
    }
    // Added whatever the count. It spans the four columns exactly, from 176 to 488 + 96 = 584, and
    // starts 8 units below their end at 94 + 253 = 347.
    append_elements(out, panel_box(PLAIN_ELEMENT, 7, {176, 355, 408, 52}));
    return out;
}

const std::array<KeypadRow, 23> keypad_layout = build_keypad_layout();

// Walks the rows in table order, converts each rectangle to page units and emits a text, a sprite
// or the sprites of a box. A selected value above 9 matches no key, so no key is lit.
std::vector<OverlayElement> page_overlay_elements(std::string_view code, std::uint64_t selected, bool pressed) {
    std::vector<OverlayElement> out;
    out.reserve(keypad_layout.size());
    for (std::size_t row = 0; row < keypad_layout.size(); ++row) {
        const KeypadRow& r = keypad_layout[row];
        const PageRect rect = to_page_rect(r.rect);
        switch (r.type) {
            case 0: {
                PageElement::Text text{std::string(code), 0, 0, 1, 0, 2};
                out.push_back({r.order, 0, {text, rect.x, rect.y, rect.w, rect.h, r.element_id, r.colour}});
                break;
            }
            case 1: {
                PageElement::Sprite sprite{r.u, r.v, r.source_w, r.source_h, r.sprite_id};
                out.push_back({r.order, 0, {sprite, rect.x, rect.y, rect.w, rect.h, r.element_id, r.colour}});
                break;
            }
            case 2:
            case 3: {
                // Key boxes start at row 2, so row 7 is key 5. The backing box in row 22 also gets
                // a number here, but its type settles the selector before the number is looked at.
                const std::uint64_t key = row - 2;
                const std::uint32_t selector = r.type == 3 ? PANEL_SELECTOR
                                               : key != selected ? KEY_DIM
                                               : pressed ? KEY_PRESSED
                                                         : KEY_SELECTED;
                const std::span<const BoxPiece> pieces =
                    r.type == 3 ? std::span<const BoxPiece>(solid_shade) : std::span<const BoxPiece>(key_lit);
                for (PageElement& e : box_elements(r.element_id, pieces, r.sprite_id, selector, rect, 0))
                    out.push_back({r.order, 1, std::move(e)});
                break;
            }
            default:
                break;
        }
    }
    // Puts the code text and the key faces (order 38) first, then the sprite of row 1 and the key
    // box (39), and the backing box (40) last.
    sort_by_order(out);
    return out;
}

// Sizes the box from the line count, centres it down the 448-high page and sets the lines and the
// footer from its top. Three lines of height 20.5 give e = 20, a height of 3 * 20 + 75 = 135 and a
// top of 156.
std::vector<PageElement> message_box_elements(const MessageBox& box) {
    constexpr std::uint32_t LINE_COLOUR = 0x645a49ff, FOOTER_COLOUR = 0x645a4cff;
    const std::int32_t e = saturate_i32(box.line_height);
    const auto height = static_cast<std::int16_t>(static_cast<std::uint32_t>(box.line_count) *
                                                      static_cast<std::uint32_t>(e) + 75u);
    const std::int32_t top = saturate_i32(static_cast<float>(448 - height) * 0.5f);
    std::vector<PageElement> out = box_elements(0x1000011e, solid_shade, BOX_TEXTURE, PANEL_SELECTOR,
                                                {60, top, 392, height}, 0);
    // Guards the loop when line_count exceeds the lines supplied. The height and the footer
    // position still use line_count, so room is kept for the lines that are absent.
    const std::size_t shown = std::min<std::size_t>(box.line_count, box.lines.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const MeasuredLine& line = box.lines[i];
        const std::int32_t x = saturate_i32((384.0f - line.width) * 0.5f) + 66;
        // The step uses the untruncated line height, so fractions add up over the lines: with
        // height 20.5 and top 156 they stand at 186, 206 and 227, not at an even 20 apart.
        const float y = static_cast<float>(top + 10) + static_cast<float>(i) * box.line_height + static_cast<float>(e);
        out.push_back({PageElement::Label{line.text, 1, 2}, x, saturate_i32(y), saturate_i32(line.width), e,
                       0x1000011f, LINE_COLOUR});
    }
    if (!box.footer.empty()) {
        const std::int32_t x = saturate_i32((403.0f - box.footer_width) * 0.5f + 56.0f);
        // Uses the truncated height e, as the box height does, so the footer keeps its distance
        // from the bottom edge however many lines there are.
        const std::int32_t y = saturate_i32(box.footer_height) + box.line_count * e + top + 30;
        out.push_back({PageElement::Label{box.footer, 0, 2}, x, y, saturate_i32(box.footer_width),
                       saturate_i32(box.footer_height), 0x10000120, FOOTER_COLOUR});
    }
    return out;
}

// Works like message_box_elements but with whole-number steps, and it counts only the lines it
// really shows. Two lines of step 20 and a title of step 25 give a height of 40 + 25 + 40 = 105
// and a top of 171.
std::vector<PageElement> hint_box_elements(const HintBox& box) {
    constexpr std::uint32_t LINE_COLOUR = 0x645a49ff, TITLE_COLOUR = 0x645a4cff;
    const std::int32_t e = saturate_i32(box.body_line_step);
    const std::size_t shown = std::min<std::size_t>(box.line_count, box.body_lines.size());
    const bool titled = !box.title.empty();
    // Zero without a title, which takes the title's share out of the height as well.
    const std::int32_t title_h = titled ? saturate_i32(box.title_line_step) : 0;
    const std::int32_t height = static_cast<std::int32_t>(shown) * e + title_h + 40;
    const std::int32_t top = (448 - height) / 2;
    std::vector<PageElement> out =
        box_elements(0x1000011e, solid_shade, BOX_TEXTURE, PANEL_SELECTOR, {60, top, 392, height}, 0);
    for (std::size_t i = 0; i < shown; ++i) {
        const MeasuredLine& line = box.body_lines[i];
        const std::int32_t x = saturate_i32((384.0f - line.width) * 0.5f) + 66;
        const std::int32_t y = top + 10 + static_cast<std::int32_t>(i + 1) * e;
        out.push_back({PageElement::Label{line.text, 1, 2}, x, y, saturate_i32(line.width), e, 0x1000011f, LINE_COLOUR});
    }
    if (titled) {
        const std::int32_t x = saturate_i32((384.0f - box.title_width) * 0.5f) + 66;
        // In the example above this is 171 + 20 + 40 + 25 = 256, which is 20 above the bottom edge
        // at 276.
        const std::int32_t y = top + 20 + static_cast<std::int32_t>(shown) * e + title_h;
        out.push_back({PageElement::Label{box.title, 0, 2}, x, y, saturate_i32(box.title_width), title_h, 0x10000120,
                       TITLE_COLOUR});
    }
    return out;
}

// Gives exactly one list per entry, in entry order, so index i of the result belongs to entry i.
// The first member of an entry is the text id looked up in the table.
std::vector<std::vector<std::string>> collect_objective_lines(std::span<const PauseEntry> entries,
                                                              const HudFont& font, const TextTable* text) {
    std::vector<std::vector<std::string>> out;
    out.reserve(entries.size());
    for (const PauseEntry& entry : entries)
        out.push_back(wrap_text_lines(menu_page_text_or(text, entry.first, "(objective)"), font, OBJECTIVE_LINE_WIDTH));
    return out;
}

}  // namespace gw::ui
