// The front end's element lists: the pages that are not drawn row by row are
// first built as flat lists of sprites, texts, fills and labels in the
// 512 × 448 page space, which the menu drawing then draws in order. Here are
// the element record, the conversion from the 640 × 480 layout space, the
// framed boxes assembled from box pieces, the panels of a few pages, the
// keypad overlay shown over the game and the message box.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/menu_texts.hpp"

namespace gw::ui {

// One entry of an element list, built fresh for each frame.
struct PageElement {
    // A sprite drawn from a source rectangle in texels of its texture.
    struct Sprite {
        float u = 0.0f, v = 0.0f, w = 0.0f, h = 0.0f;
        std::uint32_t sprite_id = 0;
        bool operator==(const Sprite&) const = default;
    };
    // A text wrapped to the element's width and set about its vertical middle.
    struct Text {
        std::string text;
        std::uint8_t from_table = 0;  // 1 when the text came from the text table
        std::uint32_t text_id = 0;    // kept for the drawing's special cases
        std::uint8_t centred = 0;     // 1: each line centred in w, else flush left
        std::uint8_t shadow = 0;
        std::uint8_t font = 1;  // 1 to 3; 0 reads as 1
        int font_index() const { return font == 0 ? 1 : font; }
        bool operator==(const Text&) const = default;
    };
    // A solid rectangle in the element's colour.
    struct Fill {
        bool operator==(const Fill&) const = default;
    };
    // One line of text from the top-left corner, always flush left.
    struct Label {
        std::string text;
        std::uint8_t shadow = 0;
        std::uint8_t font = 1;
        bool operator==(const Label&) const = default;
    };

    std::variant<Sprite, Text, Fill, Label> kind;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t element_id = 0;  // 0x10000001 for plain decoration
    std::uint32_t colour = 0;      // 0xRRGGBBAA, 0x80 full intensity

    // The alpha as drawn: anything above full intensity counts as full.
    std::uint8_t alpha() const { return static_cast<std::uint8_t>(std::min<std::uint32_t>(colour & 0xFFu, 0x80u)); }
    bool operator==(const PageElement&) const = default;
};

inline constexpr std::uint32_t PLAIN_ELEMENT = 0x10000001;
// The texture of the plain pieces: shades, key lights, arrows, thin frames.
inline constexpr std::uint32_t BOX_TEXTURE = 0x3000042;

// Moves the elements of `more` to the end of `out`.
inline void append_elements(std::vector<PageElement>& out, std::vector<PageElement> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// A rectangle: a 640 × 480 one in, a page one out.
struct PageRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PageRect&) const = default;
};

// The layout rectangle in the page space, keeping its middle: sizes scale by
// 0.8 and 0.9333334 in single precision (below 3 they become 2, so a thin
// line never vanishes) and every float-to-integer step truncates toward zero,
// saturating, NaN giving 0.
PageRect to_page_rect(PageRect layout);

// One part of a framed box.
struct BoxPiece {
    std::int16_t margin_x = 0, margin_y = 0;
    std::uint16_t width = 0, height = 0;
    std::int16_t u = 0, v = 0, source_w = 0, source_h = 0;
    std::uint32_t colour = 0;
    // Low four bits: 1 aligned to the bottom, 2 to the right, 4 centred
    // across, 8 centred down; bits 0x10 to 0x80: the selectors it shows for.
    std::uint32_t code = 0;
    float stretch_x = 0.0f, stretch_y = 0.0f;  // 0 nominal size, else the share of the free span
};

extern const std::array<BoxPiece, 9> frame_large;
extern const std::array<BoxPiece, 9> frame_small;
extern const std::array<BoxPiece, 9> frame_thin;
extern const std::array<BoxPiece, 2> tab_pair;
extern const std::array<BoxPiece, 1> solid_shade;
extern const std::array<BoxPiece, 1> key_lit;
extern const std::array<BoxPiece, 6> scroll_arrows;
extern const std::array<BoxPiece, 6> arrows_vertical;
extern const std::array<BoxPiece, 4> arrows_horizontal;

// A piece the box layout has placed, by its position in the piece set.
struct PlacedPiece {
    std::uint64_t index = 0;
    std::int16_t x = 0, y = 0, w = 0, h = 0;
    bool highlighted = false;
    bool hidden = false;
};

// The pieces laid out in the page rectangle (x, y 16-bit) with the selector
// (16, 32, 64 or 128), as sprites of the texture; the highlight (signed)
// brightens the fixed-size pieces the layout marks.
std::vector<PageElement> box_elements(std::uint32_t element_id, std::span<const BoxPiece> pieces,
                                      std::uint32_t texture_id, std::uint32_t selector, PageRect rect,
                                      std::int16_t highlight);
// The placed pieces that are shown and not empty as sprites. A placement
// naming no piece of the set is the program's own fault: it asserts in
// debug builds and is skipped in release ones.
std::vector<PageElement> piece_sprites(std::span<const PlacedPiece> placed, std::span<const BoxPiece> pieces,
                                       std::int16_t highlight, std::uint32_t element_id, std::uint32_t texture_id);

// One panel of a page's panel table (640 × 480 units).
struct PanelRecord {
    std::uint32_t screen_id = 0;
    std::uint32_t element_id = 0;
    std::int32_t x = 0, y = 0, width = 0;
    std::uint16_t kind = 0;
    std::int32_t height = 0;
};

extern const std::array<PanelRecord, 16> panel_table;

inline constexpr std::uint32_t DEBRIEF_PANEL_SCREEN = 0x40000033;

// The panel as a box of its kind's pieces and texture; nothing for a kind
// other than 7, 8, 11, 12 and 14.
std::vector<PageElement> panel_elements(const PanelRecord& record);
// Every panel of the screen, in table order; none for the debriefing, whose
// page asks `page_debrief_panels`.
std::vector<PageElement> screen_panels(std::uint32_t screen_id);
// The debriefing's first `count` column panels and its lower panel.
std::vector<PageElement> page_debrief_panels(std::uint64_t count);

// One row of the keypad shown over the game.
struct KeypadRow {
    std::uint32_t element_id = 0;
    PageRect rect;
    std::uint8_t type = 0;  // 0 the code text, 1 a sprite, 2 a key's lit box, 3 the backing box
    std::uint32_t sprite_id = 0;
    float u = 0.0f, v = 0.0f, source_w = 0.0f, source_h = 0.0f;
    std::uint32_t colour = 0;
    std::uint16_t order = 0;  // the draw order key
};

extern const std::array<KeypadRow, 23> keypad_layout;

// An element of the keypad overlay with its draw order key and whether a box made it.
struct OverlayElement {
    std::uint16_t order = 0;
    std::uint8_t from_box = 0;
    PageElement element;
    bool operator==(const OverlayElement&) const = default;
};

// The keypad with the code entered so far, the selected key (0 to 9) lit
// one way while pressed and another while not, sorted stably by order key.
std::vector<OverlayElement> page_overlay_elements(std::string_view code, std::uint64_t selected, bool pressed);

// The message box of the options and controls pages: its measured lines,
// a footer, the number of lines and their height.
struct MessageBox {
    std::vector<MeasuredLine> lines;
    std::string footer;
    float footer_width = 0.0f, footer_height = 0.0f;
    std::uint8_t line_count = 0;
    float line_height = 0.0f;
};

std::vector<PageElement> message_box_elements(const MessageBox& box);

// The Pause page's hint box: the panel, one centred line per body line (with
// a shadow) and the title line below them, in the message box's frame.
std::vector<PageElement> hint_box_elements(const HintBox& box);

// The first `entries` objectives' texts ("(objective)" where the table has
// none) broken into lines 285.6 wide; one list of lines per objective.
inline constexpr float OBJECTIVE_LINE_WIDTH = 285.6f;
std::vector<std::vector<std::string>> collect_objective_lines(std::span<const PauseEntry> entries,
                                                              const HudFont& font, const TextTable* text);

}  // namespace gw::ui
