// What the developer window shows and how it answers its events: the layout
// computed from the window's size and scale factor, the frame built as
// coloured rectangles and HUD-font text, and the window's pointer, wheel and
// keys turned into changes of the panel (page, selection, filter) and of the
// window's own list state (hover, scroll, the last click).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dev/dev.hpp"
#include "platform/window.hpp"

namespace gw {
class HudFont;
}

namespace gw::app {

// x, y, width, height in window pixels.
struct DevRect {
    float x = 0, y = 0, w = 0, h = 0;
    // Half-open on both axes.
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const DevRect&) const = default;
};

struct DevRow {
    std::uint64_t entry = 0;
    DevRect rect;
};

struct DevLayout {
    std::array<DevRect, DEV_LAST_PAGE> tabs{};  // pages 1 to 9
    std::vector<DevRow> rows;                   // the shown rows, top down
    DevRect header, filter_box, list_box, description_box, status_box, help_bar;
    std::uint64_t rows_per_page = 1;
    bool has_scrollbar = false;
    DevRect scrollbar;  // the thumb
    float scale = 1, row_height = 24, pad = 8;
};

// One of the window's events as the list reads it.
struct DevPointerMoved {
    float x = 0, y = 0;
};
struct DevPointerLeft {};
struct DevWheel {
    float rows = 0;  // positive scrolls down
};
struct DevClick {};
struct DevKey {
    platform::Key code = platform::Key::Unidentified;
    std::optional<std::string> text;  // what the key typed, when anything
};
struct DevCloseRequested {};
using DevInput = std::variant<DevPointerMoved, DevPointerLeft, DevWheel, DevClick, DevKey, DevCloseRequested>;

// What the window loop is to do after an event.
struct DevIgnored {};
struct DevRedraw {};
struct DevHide {};
struct DevApply {
    DevAction action;
};
using DevWindowResponse = std::variant<DevIgnored, DevRedraw, DevHide, DevApply>;

using DevInstant = std::chrono::steady_clock::time_point;

// The window's own list state; the page, selection and filter are the panel's.
struct DevListState {
    std::optional<std::uint64_t> hover;
    std::optional<DevInstant> last_click;
    std::uint64_t last_click_row = 0;
    std::uint64_t scroll = 0;
    std::array<float, 2> cursor{};
};

// RGBA before the shader's gain.
using DevColour = std::array<float, 4>;
inline constexpr DevColour DEV_PANEL{0.12f, 0.12f, 0.15f, 1.0f};
inline constexpr DevColour DEV_SELECTED{0.16f, 0.30f, 0.16f, 1.0f};
inline constexpr DevColour DEV_HOVERED{0.18f, 0.18f, 0.22f, 1.0f};
inline constexpr DevColour DEV_ACCENT{0.85f, 0.75f, 0.25f, 1.0f};
inline constexpr DevColour DEV_TEXT{0.85f, 0.85f, 0.85f, 1.0f};
inline constexpr DevColour DEV_TYPED{0.60f, 0.85f, 0.60f, 1.0f};
inline constexpr DevColour DEV_DIM{0.55f, 0.55f, 0.58f, 1.0f};
// The window's background: the colour its frame is cleared to.
inline constexpr DevColour DEV_BACKGROUND{0.07f, 0.07f, 0.09f, 1.0f};

// The tab labels of pages 1 to 9.
inline constexpr std::array<std::string_view, DEV_LAST_PAGE> DEV_TAB_NAMES = {
    "Weapons", "Gadgets", "Grenades", "Ammo/health", "NPCs", "Teleport", "Level", "Toggles", "Screenshot"};

inline constexpr std::string_view DEV_HELP_LINE = "Enter/double-click: apply   Left/Right: page   type: filter";
// The filter typed in this window stops at this many bytes.
inline constexpr std::size_t DEV_WINDOW_FILTER_LIMIT = 32;

// One corner of a quad: clip-space position (y up), texture coordinate (x
// below 0 marks a plain colour) and colour.
struct DevVertex {
    std::array<float, 2> position{};
    std::array<float, 2> uv{};
    DevColour colour{};
    bool operator==(const DevVertex&) const = default;
};
static_assert(sizeof(DevVertex) == 32);

// A run of vertices drawn with one texture slot: 0 plain colour, 1 the HUD
// texture page.
struct DevBatch {
    std::uint64_t slot = 0;
    std::uint32_t first = 0, count = 0;
    bool operator==(const DevBatch&) const = default;
};

// The frame under construction: its vertices and batches, with what text needs.
struct QuadBatch {
    std::vector<DevVertex> vertices;
    std::vector<DevBatch> batches;
    const HudFont* font = nullptr;  // none: text draws nothing
    float page_width = 1, page_height = 1;
    float glyph_scale = 1;  // window pixels per font unit
    float width = 1, height = 1;
    float line_height = 16;

    // Six corners (top-left, top-right, bottom-right, top-left, bottom-right,
    // bottom-left), merged into the last batch when that is slot 0 and ends here.
    void push_rect(DevRect rect, DevColour colour);
    // The text folded to the font's characters, cut at the first glyph
    // whose right edge passes x + max_width.
    void push_text(std::string_view text, float x, float y, float max_width, DevColour colour);
    float text_width(std::string_view text) const;

private:
    // The text folded to the font's characters: itself, or `scratch` filled.
    static std::string_view folded(std::string_view text, std::string& scratch);
    void push_quad(std::uint64_t slot, DevRect rect, std::array<float, 4> uv, DevColour colour);
};

struct App;
// The header's line: "level " and the level's id in 8 hexadecimal digits,
// then the player's place and health in whole numbers; "no level" without one.
std::string dev_header_text(const App& app);

// The help text's lines at most `width` wide, words split on white space; a
// word wider than the width stands alone.
std::vector<std::string> wrap_dev_text(const QuadBatch& batch, std::string_view text, float width);

}  // namespace gw::app
