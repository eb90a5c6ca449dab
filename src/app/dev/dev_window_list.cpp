/*
 * Lays out the developer window, turns its input into changes of the panel and builds each frame
 * as a list of quads. Input and drawing share one layout function, so with equal size, scale,
 * entry count and scroll a click lands on the row that was drawn. An event goes through
 * layout_list and translate_event to handle_input, whose response tells the caller to ignore,
 * redraw, hide or apply an action. Page, selection and filter live in the panel, scroll, hover and
 * clicks in the list state; changing page or filter resets selection and scroll, because they
 * index the old entries.
 */
#include "app/dev/dev_window_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/dev/dev_window.hpp"
#include "formats/exe/hud.hpp"

namespace gw::app {
namespace {

// The longest text drawn, in bytes after folding.
constexpr std::size_t TEXT_LIMIT = 9999;
constexpr float PLAIN_UV = -1.0f;

// Joins several lambdas into one callable, so std::visit picks the one that fits the alternative
// held. A lambda for an exact type is preferred over a generic auto one, which makes the latter a
// catch-all.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::uint64_t saturating_rows(float value) {
    if (!(value > 0.0f)) return 0;
    // The literal rounds to 2 to the power 64 as a float, the first value that does not fit, and
    // casting such a value is undefined. The negated test above sends NaN to 0.
    if (value >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// Unicode's White_Space characters, read from UTF-8 at `at`; the length of
// the one found there, 0 for any other character.
std::size_t white_space_at(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // Past the end this yields 0, which fits none of the trailing bytes tested below, so a
    // sequence cut short counts as no blank.
    const auto next = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;
    if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && next(1) == 0x80) {
        const unsigned d = next(2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::string dev_header_text(const App& app) {
    if (!app.scene) return "no level";
    std::string text = fmt::format("level {:08x}", app.level_id);
    Vec3 pos;
    float health = 0.0f;
    if (const sim::Sim* sim = app.scene->scene.sim ? &*app.scene->scene.sim : nullptr) {
        if (sim->local_slot.body) pos = sim->local_slot.body->position;
        health = sim->drones.player_health.health;
    }
    const auto whole = [](float v) { return static_cast<long long>(std::round(v)); };
    text += fmt::format("   player {}, {}, {}   health {}", whole(pos.x), whole(pos.y), whole(pos.z), whole(health));
    return text;
}

namespace {

void switch_page(DevPanel& panel, DevListState& state, std::uint64_t page) {
    if (page == panel.page) return;
    panel.page = page;
    panel.selection = 0;
    panel.filter.text.clear();
    state.scroll = 0;
}

void remove_last_character(std::string& text) {
    if (text.empty()) return;
    // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them finds the start
    // of the last character. In 61 C3 A9 the search goes from index 2 to 1, and the erase leaves
    // 61.
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.erase(at);
}

DevWindowResponse key_input(const DevKey& key, DevPanel& panel, DevListState& state,
                            const std::vector<DevEntry>& entries, const DevLayout& layout) {
    using platform::Key;
    const std::uint64_t n = entries.size();
    // Capped to the signed 32-bit range, so the steps for Home and PageUp can be negated without
    // overflow.
    const auto rows = static_cast<std::int64_t>(std::min<std::uint64_t>(layout.rows_per_page, INT32_MAX));
    const auto all = static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT32_MAX));
    const std::uint64_t q = panel.page >= 1 && panel.page <= DEV_LAST_PAGE ? panel.page - 1 : 0;
    const auto move = [&](std::int64_t step) -> DevWindowResponse {
        DevWindow::move_selection(n, layout.rows_per_page, panel, state, step);
        return DevRedraw{};
    };
    switch (key.code) {
        case Key::Backspace:
            remove_last_character(panel.filter.text);
            panel.selection = 0;
            state.scroll = 0;
            return DevRedraw{};
        case Key::Enter:
        // The same as a double click on the selected row.
        case Key::NumpadEnter: return DevWindow::activate(panel, state, entries);
        case Key::Tab:
        case Key::ArrowRight:
            // q counts pages from 0 and the panel from 1, so the next page is q + 2 and the
            // previous one is q itself: from page 2, q is 1, Left goes to 1 and Right to 3 if
            // there is one. Past either end the choice wraps round.
            switch_page(panel, state, q + 2 > DEV_LAST_PAGE ? 1 : q + 2);
            return DevRedraw{};
        case Key::ArrowLeft:
            switch_page(panel, state, q == 0 ? DEV_LAST_PAGE : q);
            return DevRedraw{};
        case Key::End: return move(all);
        case Key::Home: return move(-all);
        case Key::PageDown: return move(rows);
        case Key::PageUp: return move(-rows);
        case Key::ArrowDown: return move(1);
        case Key::ArrowUp: return move(-1);
        case Key::Escape:
            panel.filter.text.clear();
            panel.selection = 0;
            state.scroll = 0;
            return DevRedraw{};
        default: break;
    }
    if (!key.text) return DevIgnored{};
    bool appended = false;
    for (const char c : *key.text) {
        // Bytes of multi-byte characters fall out here whether char is signed or not, being below
        // 32 as negative values or above 126 otherwise. A full filter drops what follows.
        if (c < 32 || c > 126 || panel.filter.text.size() >= DEV_WINDOW_FILTER_LIMIT) continue;
        panel.filter.text += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        appended = true;
    }
    if (!appended) return DevIgnored{};
    panel.selection = 0;
    state.scroll = 0;
    return DevRedraw{};
}

DevWindowResponse click_input(DevPanel& panel, DevListState& state, const std::vector<DevEntry>& entries,
                              const DevLayout& layout, DevInstant now) {
    // The cursor comes from the last pointer move, as a click carries no position. Tab i stands
    // for page i + 1.
    const auto [x, y] = state.cursor;
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
        if (!layout.tabs[i].contains(x, y)) continue;
        switch_page(panel, state, i + 1);
        return DevRedraw{};
    }
    for (const DevRow& row : layout.rows) {
        if (!row.rect.contains(x, y)) continue;
        const std::uint64_t e = row.entry;
        panel.selection = e;
        if (!state.last_click || state.last_click_row != e) {
            state.last_click = now;
            state.last_click_row = e;
            return DevRedraw{};
        }
        const auto gap = now - *state.last_click;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(gap);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(gap - seconds);
        // Whole milliseconds, rounded down: a gap of 449.9 ms gives 449 and still counts as a
        // double click, while 450 does not.
        const long long elapsed = seconds.count() * 1000 + nanos.count() / 1'000'000;
        state.last_click = now;
        if (elapsed > 449) return DevRedraw{};
        // Forgetting the click makes a quick third one start a new pair instead of activating
        // again.
        state.last_click.reset();
        return DevWindow::activate(panel, state, entries);
    }
    return DevIgnored{};
}

}  // namespace

void QuadBatch::push_quad(std::uint64_t slot, DevRect r, std::array<float, 4> uv, DevColour colour) {
    // Maps pixels to clip space, -1 to 1, with y turned over because pixel rows count downwards.
    // At width 640, x = 160 becomes -0.5; at height 760, y = 190 becomes 0.5. Both sizes have to
    // be set and non-zero first.
    const float x0 = 2.0f * r.x / width - 1.0f, x1 = 2.0f * (r.x + r.w) / width - 1.0f;
    const float y0 = 1.0f - 2.0f * r.y / height, y1 = 1.0f - 2.0f * (r.y + r.h) / height;
    const auto start = static_cast<std::uint32_t>(vertices.size());
    // uv holds left, top, right and bottom. The six vertices form two triangles that share the
    // diagonal from top left to bottom right.
    const DevVertex tl{{x0, y0}, {uv[0], uv[1]}, colour}, br{{x1, y1}, {uv[2], uv[3]}, colour};
    vertices.push_back(tl);
    vertices.push_back({{x1, y0}, {uv[2], uv[1]}, colour});
    vertices.push_back(br);
    vertices.push_back(tl);
    vertices.push_back(br);
    vertices.push_back({{x0, y1}, {uv[0], uv[3]}, colour});
    // Only the newest batch can grow; joining an older one of the same slot would change which
    // quad covers which.
    if (!batches.empty() && batches.back().slot == slot && batches.back().first + batches.back().count == start)
        batches.back().count += 6;
    else
        batches.push_back({slot, start, 6});
}

std::string_view QuadBatch::folded(std::string_view text, std::string& scratch) {
    // Short ASCII, by far the most of what is drawn, folds to itself.
    const bool ascii = text.size() <= TEXT_LIMIT &&
                       std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The result views text here and scratch below, so the caller has to keep both alive while
    // using it.
    if (ascii) return text;
    scratch = fold_panel_text(text, TEXT_LIMIT);
    return scratch;
}

void QuadBatch::push_rect(DevRect rect, DevColour colour) {
    push_quad(0, rect, {PLAIN_UV, PLAIN_UV, PLAIN_UV, PLAIN_UV}, colour);
}

void QuadBatch::push_text(std::string_view text, float x, float y, float max_width, DevColour colour) {
    // Without a font the frame keeps its rectangles and loses its text.
    if (font == nullptr) return;
    std::string scratch;
    // The font places glyphs above its pen, on a baseline one line below
    // the line's top: the pen goes there, so the text's top is at y.
    const LaidOutText laid = font->layout(folded(text, scratch), 0.0f, line_height);
    const float k = glyph_scale;
    for (const GlyphPlacement& p : laid.placements) {
        const Glyph& g = font->glyphs()[p.glyph];
        const DevRect quad{x + p.x * k, y + p.y * k, static_cast<float>(g.width) * k, static_cast<float>(g.height) * k};
        // Text is cut at whole glyphs: the first one whose right edge passes the limit ends the
        // line.
        if (quad.x + quad.w > x + max_width) break;
        const std::array<float, 4> uv{static_cast<float>(g.u) / page_width, static_cast<float>(g.v) / page_height,
                                      static_cast<float>(g.u + g.width) / page_width,
                                      static_cast<float>(g.v + g.height) / page_height};
        push_quad(1, quad, uv, colour);
    }
}

float QuadBatch::text_width(std::string_view text) const {
    // With no font each byte counts 9 pixels, so wrapping still has widths to work with.
    if (font == nullptr) return 9.0f * static_cast<float>(text.size());
    std::string scratch;
    return glyph_scale * font->pen_after(folded(text, scratch), 0.0f);
}

std::vector<std::string> wrap_dev_text(const QuadBatch& batch, std::string_view text, float width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    // Breaks greedily at blanks and joins words by a single space, so runs of blanks and line
    // breaks in the text vanish. At 9 pixels a byte and width 60, "ab cd" measures 45 and fits,
    // while "ab cd ef" measures 72, so "ef" starts a new line.
    while (at < text.size()) {
        if (const std::size_t blank = white_space_at(text, at); blank != 0) {
            at += blank;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && white_space_at(text, end) == 0) ++end;
        const std::string_view word = text.substr(at, end - at);
        at = end;
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // A single word wider than the line is kept whole; push_text cuts it when drawing.
        if (line.empty() || batch.text_width(candidate) <= width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = std::string(word);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

DevLayout DevWindow::layout(float width, float height, double scale_factor, std::uint64_t entry_count,
                            std::uint64_t scroll) {
    DevLayout l;
    const float s = std::max(static_cast<float>(scale_factor), 0.5f);
    const float row = 24.0f * s;
    l.scale = s;
    l.pad = 8.0f * s;
    l.row_height = row;
    l.header = {0.0f, 0.0f, width, 32.0f * s};
    const float c = std::min(0.35f * width, 165.0f * s);
    for (std::size_t i = 0; i < l.tabs.size(); ++i)
        l.tabs[i] = {8.0f * s, 40.0f * s + 28.0f * s * static_cast<float>(i), c - 8.0f * s, row};
    const float list_x = c + 8.0f * s;
    const float list_w = std::max(width - list_x - 8.0f * s, 10.0f);
    l.filter_box = {list_x, 40.0f * s, list_w, row};
    const float list_top = 68.0f * s;
    const float description_top = height - 104.0f * s;
    // Keeps room for one row in a window too short for the other boxes. At height 760 and scale 1
    // the list is 656 - 4 - 68 = 584 high, which holds 24 rows of 24.
    const float list_h = std::max(row, description_top - 4.0f * s - list_top);
    l.list_box = {list_x, list_top, list_w, list_h};
    l.rows_per_page = std::max<std::uint64_t>(1, saturating_rows(std::floor(list_h / row)));
    const std::uint64_t n = entry_count;
    // Scroll is held here to the last full page without touching the state: with 100 entries, 24
    // rows and scroll 90, the first row shown is 76. This covers a list that shrank since the last
    // scroll.
    const std::uint64_t last_first = n > l.rows_per_page ? n - l.rows_per_page : 0;
    const std::uint64_t first = std::min(scroll, last_first);
    const std::uint64_t shown = std::min(n, first + std::min(l.rows_per_page, n)) - first;
    l.rows.reserve(shown);
    // Each row leaves 8 points at the right for the scrollbar and its gap, even when there is
    // none, so rows keep their width as the list grows.
    for (std::uint64_t k = 0; k < shown; ++k)
        l.rows.push_back({first + k, {list_x, list_top + row * static_cast<float>(k), list_w - 6.0f * s - 2.0f * s, row}});
    l.description_box = {list_x, height - 104.0f * s, list_w, 48.0f * s};
    l.status_box = {list_x, height - 52.0f * s, list_w, row};
    l.help_bar = {0.0f, height - row, width, row};
    if (n > l.rows_per_page) {
        l.has_scrollbar = true;
        // The thumb's share of the track is the share of entries shown, at least 12 points. For 24
        // of 100 rows in 584 it is 140.16 high, and at first = 76 it starts at 511.84, ending at
        // 652 with the list.
        const float t = std::max(static_cast<float>(l.rows_per_page) * list_h / static_cast<float>(n), 12.0f * s);
        const float y = list_top + static_cast<float>(first) * (list_h - t) / static_cast<float>(n - l.rows_per_page);
        l.scrollbar = {list_x + list_w - 6.0f * s, y, 6.0f * s, t};
    }
    return l;
}

std::optional<DevInput> DevWindow::translate_event(const platform::WindowEventKind& event, float row_height) {
    return std::visit(
        Overloaded{
            [](const platform::WindowPointerMoved& p) -> std::optional<DevInput> {
                return DevPointerMoved{static_cast<float>(p.x), static_cast<float>(p.y)};
            },
            [](const platform::WindowPointerLeft&) -> std::optional<DevInput> { return DevPointerLeft{}; },
            [&](const platform::WindowWheel& w) -> std::optional<DevInput> {
                // Positive dy lowers the scroll. Pixel distances are turned into rows, so 48
                // pixels over rows of 24 give -2, while a dy of 1 not in pixels gives -3; the
                // floor of 1 avoids a division by zero.
                if (w.pixels) return DevWheel{-w.dy / std::max(row_height, 1.0f)};
                return DevWheel{-3.0f * w.dy};
            },
            [](const platform::WindowMouseButton& b) -> std::optional<DevInput> {
                if (b.button == platform::MouseButton::Left && b.pressed) return DevClick{};
                return std::nullopt;
            },
            [](const platform::WindowKey& k) -> std::optional<DevInput> {
                if (!k.pressed || k.key == platform::Key::Unidentified) return std::nullopt;
                return DevKey{k.key, std::nullopt};
            },
            // What a key typed comes apart from the key itself: a key without
            // a code of its own that carries the text.
            [](const platform::WindowText& t) -> std::optional<DevInput> {
                if (t.text.empty()) return std::nullopt;
                return DevKey{platform::Key::Unidentified, t.text};
            },
            [](const platform::WindowCloseRequested&) -> std::optional<DevInput> { return DevCloseRequested{}; },
            [](const auto&) -> std::optional<DevInput> { return std::nullopt; },
        },
        event);
}

void DevWindow::leave_index_page(DevPanel& panel, DevListState& state) {
    // Page 0 has no tab here, as tabs stand for pages from 1, so it is replaced by the first
    // before input is handled.
    if (panel.page != 0) return;
    panel.page = 1;
    panel.selection = 0;
    panel.filter.text.clear();
    state.scroll = 0;
}

DevWindowResponse DevWindow::handle_input(const DevInput& input, DevPanel& panel, DevListState& state,
                                          const std::vector<DevEntry>& entries, float width, float height,
                                          double scale_factor, DevInstant now) {
    // Comes before the layout, since it may reset the scroll the layout reads.
    leave_index_page(panel, state);
    const DevLayout l = layout(width, height, scale_factor, entries.size(), state.scroll);
    return std::visit(
        Overloaded{
            [&](const DevPointerMoved& p) -> DevWindowResponse {
                state.cursor = {p.x, p.y};
                for (const DevRow& row : l.rows) {
                    if (!row.rect.contains(p.x, p.y)) continue;
                    if (state.hover == row.entry) return DevIgnored{};
                    state.hover = row.entry;
                    return DevRedraw{};
                }
                if (!state.hover) return DevIgnored{};
                state.hover.reset();
                return DevRedraw{};
            },
            [&](const DevPointerLeft&) -> DevWindowResponse {
                state.hover.reset();
                return DevRedraw{};
            },
            [&](const DevWheel& w) -> DevWindowResponse {
                const std::uint64_t n = entries.size();
                const std::uint64_t last = n > l.rows_per_page ? n - l.rows_per_page : 0;
                const double rows = std::round(static_cast<double>(w.rows));
                const double moved = rows + static_cast<double>(state.scroll);
                // The sum is clamped as a double before the cast, because a negative value or NaN
                // has no unsigned counterpart.
                if (!(moved > 0.0))
                    state.scroll = 0;
                else
                    state.scroll = moved >= static_cast<double>(last) ? last : static_cast<std::uint64_t>(moved);
                return DevRedraw{};
            },
            [&](const DevClick&) { return click_input(panel, state, entries, l, now); },
            [&](const DevKey& k) { return key_input(k, panel, state, entries, l); },
            [](const DevCloseRequested&) -> DevWindowResponse { return DevHide{}; },
        },
        input);
}

void DevWindow::move_selection(std::uint64_t entry_count, std::uint64_t rows_per_page, DevPanel& panel,
                               DevListState& state, std::int64_t step) {
    if (entry_count == 0) return;
    const std::uint64_t last = entry_count - 1;
    std::uint64_t s = panel.selection;
    if (step >= 0) {
        const auto up = static_cast<std::uint64_t>(step);
        // Compares distances rather than adding first, which could wrap. With last = 9, s = 7 and
        // step 5, the 2 rows left are fewer than 5, so s becomes 9. A selection beyond the list
        // also lands on last.
        s = s >= last || last - s <= up ? last : s + up;
    } else {
        // Adding 1 before the negation keeps the lowest 64-bit value from overflowing: -3 gives 2
        // + 1 = 3.
        const std::uint64_t down = static_cast<std::uint64_t>(-(step + 1)) + 1;
        s = s <= down ? 0 : std::min(s - down, last);
    }
    panel.selection = s;
    // Scroll moves by the least that shows the selection: with 24 rows from scroll 0, selecting 24
    // sets scroll to 1.
    if (s < state.scroll) state.scroll = s;
    if (rows_per_page > 0 && s >= state.scroll + rows_per_page) state.scroll = s - rows_per_page + 1;
}

DevWindowResponse DevWindow::activate(DevPanel& panel, DevListState& state, const std::vector<DevEntry>& entries) {
    if (panel.selection >= entries.size()) return DevIgnored{};
    const DevAction& action = entries[panel.selection].action;
    switch (action.kind) {
        case DevActionKind::GoToPage:
            switch_page(panel, state, std::max<std::uint64_t>(action.get<std::uint64_t>(), 1));
            return DevRedraw{};
        case DevActionKind::Close:
        case DevActionKind::BackToIndex: return DevRedraw{};
        default: return DevApply{action};
    }
}

DevWindowResponse DevWindow::layout_list(const platform::WindowEventKind& event, DevPanel& panel,
                                         const std::vector<DevEntry>& rows, std::uint32_t width,
                                         std::uint32_t height, double scale) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // This layout supplies just the row height for the wheel; handle_input makes its own after
    // page 0 has been left.
    const DevLayout l = layout(w, h, scale, rows.size(), list.scroll);
    const std::optional<DevInput> input = translate_event(event, l.row_height);
    if (!input) return DevIgnored{};
    return handle_input(*input, panel, list, rows, w, h, scale, clock());
}

QuadBatch DevWindow::build_frame(const App& app, const DevPanel& panel, const DevListState& state,
                                 const std::vector<DevEntry>& entries, float width, float height,
                                 double scale_factor) {
    const float d = static_cast<float>(scale_factor);
    const DevLayout l = layout(width, height, scale_factor, entries.size(), state.scroll);
    QuadBatch q;
    // Set before the first push, as push_quad divides by them.
    q.width = width;
    q.height = height;
    // Room for every rectangle and a glyph per byte of the texts: one
    // allocation for the whole frame.
    std::size_t quads = 48 + 320 + panel.filter.text.size() + (panel.status ? panel.status->size() : 0);
    // Rows index entries directly, so both have to come from the same list. A low estimate costs a
    // reallocation, not a wrong frame.
    for (const DevRow& row : l.rows) quads += entries[row.entry].label.size();
    if (panel.selection < entries.size()) quads += entries[panel.selection].help.size();
    q.vertices.reserve(6 * quads);
    // The font only with the level's HUD tables and the page that holds its glyphs.
    const scene::Scene* scene = app.scene ? &app.scene->scene : nullptr;
    if (scene && scene->hud_sprites) {
        for (const auto& [id, texture] : scene->named_textures) {
            if (id != DEV_WINDOW_HUD_PAGE) continue;
            // Points into the scene, so the batch must not be used for text after the level is
            // gone.
            q.font = &scene->hud_sprites->fonts[0];
            q.page_width = static_cast<float>(std::max<std::uint32_t>(texture.width, 1));
            q.page_height = static_cast<float>(std::max<std::uint32_t>(texture.height, 1));
            break;
        }
    }
    float line = 16.0f;
    if (q.font) {
        const auto& glyphs = q.font->glyphs();
        if (!glyphs.empty())
            line = std::max(1.0f, static_cast<float>(glyphs.front().height) +
                                      static_cast<float>(glyphs.front().y_offset));
    }
    q.line_height = line;
    // Scales the font so that a line is 16 points high: a line of 20 at scale 1.5 gives 24 / 20 =
    // 1.2.
    q.glyph_scale = 16.0f * d / line;

    // From here on, push order is paint order: each background goes in before its text.
    q.push_rect(l.header, DEV_PANEL);
    q.push_text(dev_header_text(app), l.pad, 4.0f * d, width - 2.0f * l.pad, DEV_ACCENT);

    for (std::size_t i = 0; i < l.tabs.size(); ++i) {
        const DevRect& tab = l.tabs[i];
        const bool active = panel.page == i + 1;
        q.push_rect(tab, active ? DEV_SELECTED : DEV_PANEL);
        if (active) q.push_rect({tab.x, tab.y, 3.0f * d, tab.h}, DEV_ACCENT);
        q.push_text(DEV_TAB_NAMES[i], tab.x + 8.0f * d, tab.y + 4.0f * d, tab.w - 10.0f * d,
                    active ? DEV_ACCENT : DEV_TEXT);
    }

    const DevRect& f = l.filter_box;
    q.push_rect(f, DEV_PANEL);
    if (panel.filter.text.empty())
        q.push_text("type to filter", f.x + 6.0f * d, f.y + 4.0f * d, f.w - 12.0f * d, DEV_DIM);
    else
        q.push_text("filter: " + panel.filter.text + "_", f.x + 6.0f * d, f.y + 4.0f * d, f.w - 12.0f * d, DEV_TYPED);

    const DevRect& list_box = l.list_box;
    q.push_rect(list_box, DEV_PANEL);
    if (entries.empty())
        q.push_text("(nothing matches)", list_box.x + 6.0f * d, list_box.y + 4.0f * d, list_box.w, DEV_DIM);

    for (const DevRow& row : l.rows) {
        const bool selected = row.entry == panel.selection;
        if (selected) {
            q.push_rect(row.rect, DEV_SELECTED);
            q.push_rect({row.rect.x, row.rect.y, 3.0f * d, row.rect.h}, DEV_ACCENT);
        } else if (state.hover == row.entry) {
            q.push_rect(row.rect, DEV_HOVERED);
        }
        q.push_text(entries[row.entry].label, row.rect.x + 8.0f * d, row.rect.y + 4.0f * d, row.rect.w - 12.0f * d,
                    selected ? DEV_ACCENT : DEV_TEXT);
    }

    if (l.has_scrollbar) q.push_rect(l.scrollbar, DEV_DIM);

    if (panel.selection < entries.size()) {
        const DevRect& box = l.description_box;
        const std::vector<std::string> lines = wrap_dev_text(q, entries[panel.selection].help, box.w - 12.0f * d);
        // The box is two rows high, 48 points against 24 a row, so lines after the second are left
        // out.
        for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 2); ++i)
            q.push_text(lines[i], box.x + 6.0f * d, box.y + 4.0f * d + static_cast<float>(i) * l.row_height,
                        box.w - 12.0f * d, DEV_DIM);
    }

    if (panel.status) {
        const DevRect& box = l.status_box;
        q.push_rect(box, DEV_PANEL);
        q.push_text(*panel.status, box.x + 6.0f * d, box.y + 4.0f * d, box.w - 12.0f * d, DEV_TYPED);
    }

    q.push_rect(l.help_bar, DEV_PANEL);
    q.push_text(DEV_HELP_LINE, l.pad, l.help_bar.y + 4.0f * d, width - 2.0f * l.pad, DEV_DIM);
    return q;
}

}  // namespace gw::app
