/*
 * Draws the whole launcher page from a LauncherState and lays out the areas that can be clicked.
 * draw_launcher_page repaints everything on each call: backdrop, emblem and title first, then the
 * card, button, links, developer switch, message and footer. launcher_hit_targets supplies the
 * rectangles from which the links and the switch take their places, so drawing and clicking share
 * one layout. The state is only read here; animation comes from its clock t. Positions are in
 * logical units, which Painter turns into pixels, while the calls made directly on the canvas or
 * the text helpers must multiply by the scale themselves.
 */
#include "app/launcher/page.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "app/reports/build_info.hpp"
#include "core/text.hpp"

namespace gw::app {
namespace {

// The card and the button share the left edge 468 and the width 440, so both end at 908 and are
// centred on 688. Numbers further down repeat these edges and must move with them.
constexpr Rect CARD{468, 270, 440, 100};
constexpr Rect BUTTON{468, 388, 440, 60};
constexpr float TEXT_X = 556;      // card x + 88
constexpr float TEXT_WIDTH = 334;  // to 18 before the card's right edge
constexpr std::string_view REPORT_CRASH = "Report crash";

// Draws in logical units: every position, size and width is multiplied by
// the scale here.
struct Painter {
    Canvas& canvas;
    const FontSet& fonts;
    float s;

    Rect scaled(const Rect& r) const { return Rect{r.x * s, r.y * s, r.w * s, r.h * s}; }
    // Takes logical units and divides the canvas's result by the scale again, so that a caller can
    // go on laying out in logical units, as draw_footer does.
    float text(const FontFace& face, float size, float x, float y, std::string_view t, const Rgb& colour,
               float spacing = 0, float alpha = 1) {
        return canvas.draw_text_run(face, size * s, x * s, y * s, t, colour, alpha, spacing * s) / s;
    }
    // A width in logical units, as the text is drawn at this scale.
    float width(const FontFace& face, float size, std::string_view t, float spacing = 0) const {
        return measure_text_run(face, size * s, t, spacing * s) / s;
    }
    void underline(float x, float y, float w, float h) {
        canvas.fill_rounded_rect(scaled(Rect{x, y, w, h}), 0, palette::ACCENT, 0.9f);
    }
};

std::string file_name_of(const std::filesystem::path& path) { return utf8_lossy(path.filename().string()); }

// Nothing looks hovered while the game is starting, wherever the pointer is.
bool hovered(const LauncherState& state, LauncherButton id) { return state.hover == id && !state.starting; }

// Shows one of three contents. A file being dragged over the window wins over a set disc, and the
// icon is then dimmed as if there were none.
void draw_disc_card(Painter& p, const LauncherState& state) {
    Canvas& c = p.canvas;
    const float s = p.s;
    c.fill_rounded_rect(p.scaled(CARD), 6 * s, palette::CARD_FILL, 0.92f);
    if (state.drop) {
        c.glow_rounded_rect(p.scaled(CARD), 6 * s, 18 * s, palette::ACCENT, 0.16f);
        c.stroke_rounded_rect(p.scaled(CARD), 6 * s, 1.6f * s, palette::ACCENT, 1);
    } else {
        c.stroke_rounded_rect(p.scaled(CARD), 6 * s, 1 * s, palette::CARD_LINE, 1);
    }
    // The disc icon at the card's left, its middle height.
    const Rgb icon = state.disc && !state.drop ? palette::ACCENT : palette::DIM;
    constexpr float IX = 514, IY = 320, IR = 24;
    // A square whose corner radius is half its side comes out as a circle: side 48 with radius 24
    // here, and side 10 with radius 5 for the dot in the middle.
    c.stroke_rounded_rect(p.scaled(Rect{IX - IR, IY - IR, 2 * IR, 2 * IR}), IR * s, 1.4f * s, icon, 1);
    const float inner = 1.24f * IR;
    c.stroke_rounded_rect(p.scaled(Rect{IX - inner / 2, IY - inner / 2, inner, inner}), IR * s, 0.8f * s, icon, 0.35f);
    c.fill_rounded_rect(p.scaled(Rect{IX - 5, IY - 5, 10, 10}), 5 * s, icon, 0.9f);

    if (state.drop) {
        p.text(p.fonts.strong, 17, TEXT_X, 316, "Release to use this disc image", palette::PALE_GOLD);
        p.text(p.fonts.body, 13.5f, TEXT_X, 340, "It will be checked before it is remembered.", palette::MUTED);
    } else if (!state.disc) {
        p.text(p.fonts.strong, 17, TEXT_X, 310, "No disc image selected", palette::TEXT);
        // wrap_words measures in pixels, so the font size and the width are scaled here, while
        // p.text below takes the unscaled size. Wrapping at another size than the drawn one could
        // let lines run past the card.
        const std::vector<std::string> hint = wrap_words(
            p.fonts.body, 13.5f * s,
            "Choose your X-9: Glasswing (USA, SLUS-28641) .iso \u2014 or drop it onto this window.", TEXT_WIDTH * s);
        // There is room for two lines, with baselines at 334 and 353; further ones are dropped.
        for (std::size_t i = 0; i < hint.size() && i < 2; ++i)
            p.text(p.fonts.body, 13.5f, TEXT_X, i == 0 ? 334 : 353, hint[i], palette::MUTED);
    } else {
        // Measured first so that the word can end 18 inside the card's right edge, at 890, where
        // the text column ends too.
        const float ready = p.width(p.fonts.strong, 11, "READY", 2.4f);
        p.text(p.fonts.strong, 11, CARD.x + CARD.w - 18 - ready, 300, "READY", palette::ACCENT, 2.4f);
        p.text(p.fonts.strong, 11, TEXT_X, 300, "DISC IMAGE", palette::DIM, 2.4f);
        const std::string name =
            ellipsize_middle(p.fonts.strong, 18 * s, file_name_of(state.disc->path), TEXT_WIDTH * s);
        p.text(p.fonts.strong, 18, TEXT_X, 328, name, palette::TEXT);
        p.text(p.fonts.body, 13, TEXT_X, 351, disc_info_line(state), palette::MUTED, 0.3f);
    }
}

void draw_button(Painter& p, const LauncherState& state) {
    Canvas& c = p.canvas;
    const float s = p.s;
    // The same choice as the first entry of launcher_hit_targets; if the two differed, the button
    // would not light up under the pointer.
    const LauncherButton id = state.disc ? LauncherButton::Play : LauncherButton::SelectDisc;
    const bool hot = hovered(state, id);
    const bool pressed = state.pressed == id;
    const Rect r = p.scaled(BUTTON);
    if (hot) {
        c.glow_rounded_rect(r, 6 * s, 22 * s, palette::ACCENT_LIGHT, 0.13f);
        // A press shows only while the pointer is still over the button: the upper colour then
        // changes to the darker end used by the idle gradient.
        c.fill_rounded_rect_gradient(r, 6 * s, pressed ? palette::BUTTON_BOTTOM : palette::PALE_GOLD, palette::ACCENT,
                                     1);
    } else {
        c.fill_rounded_rect_gradient(r, 6 * s, palette::BUTTON_TOP, palette::BUTTON_BOTTOM, 1);
    }
    c.stroke_rounded_rect(r, 6 * s, 1 * s, palette::BUTTON_EDGE, 0.35f);
    const float period = state.starting ? 1.1f : 4.5f;
    // The phase runs from 0 up to 1 and starts again: with period 4.5 and t = 9.9 the remainder is
    // 0.9 and the phase 0.2. Starting the game shortens the period, so the highlight passes more
    // often.
    const float phase = std::fmod(state.t, period) / period;
    // The highlight's position runs from 336, which is 132 left of the button, to 1172, which is
    // 264 past its right edge. At phase 0.5 it is 336 + 418 = 754. The stretches outside the
    // button make a pause between passes.
    c.sweep_highlight(r, 6 * s, (BUTTON.x - 0.3f * BUTTON.w + phase * 1.9f * BUTTON.w) * s, 70 * s,
                      state.starting ? 0.28f : 0.16f);
    // The order decides: an unfinished update hides the starting label, and both hide the label
    // that depends on the disc.
    const std::string_view label = state.updating   ? "UPDATING\u2026"
                                   : state.starting ? "STARTING\u2026"
                                   : state.disc     ? "PLAY"
                                                    : "SELECT DISC IMAGE";
    const bool small = !state.disc || state.starting;
    const float size = small ? 18 : 23, spacing = small ? 4 : 9;
    const platform::FontFace& strong = *p.fonts.strong.face;
    const float ascender = static_cast<float>(strong.ascender());
    // Puts the baseline below the button's middle, 418, by 0.36 of the font's ascent at this size.
    // With ascender 800, descender -200 and size 23 the ascent is 18.4, so the baseline is about
    // 424.6.
    const float baseline = 418 + ascender * (size / (ascender - static_cast<float>(strong.descender()))) * 0.36f;
    const float w = p.width(p.fonts.strong, size, label, spacing);
    p.text(p.fonts.strong, size, 688 - w / 2, baseline, label, palette::INK, spacing);
}

// Each label is placed inside its own hit rectangle. The 6 unit inset lets the clickable area
// reach past the words while the text lines up with the card: Change disc starts at 468 and Quit
// ends at 908. The main button and the developer switch are skipped, as they are drawn elsewhere.
void draw_links(Painter& p, const LauncherState& state, const std::vector<HitTarget>& targets) {
    for (const HitTarget& t : targets) {
        std::string_view label;
        float x = 0;
        const bool crash = t.id == LauncherButton::ReportCrash;
        if (t.id == LauncherButton::ChangeDisc)
            label = "Change disc";
        else if (crash)
            label = REPORT_CRASH;
        else if (t.id == LauncherButton::Quit)
            label = "Quit";
        else
            continue;
        const float w = p.width(p.fonts.body, 14.5f, label, 0.4f);
        if (t.id == LauncherButton::ChangeDisc)
            x = t.rect.x + 6;
        else if (crash)
            x = t.rect.x + t.rect.w / 2 - w / 2;
        else
            x = t.rect.x + t.rect.w - 6 - w;
        const bool hot = hovered(state, t.id);
        const Rgb colour = hot ? palette::TEXT : crash ? palette::ACCENT : palette::MUTED;
        p.text(p.fonts.body, 14.5f, x, 476, label, colour, 0.4f);
        if (hot) p.underline(x, 481, w, 1.2f);
    }
}

void draw_dev_switch(Painter& p, const LauncherState& state, const HitTarget& target) {
    const std::string_view label = state.dev ? "Dev mode: On" : "Dev mode: Off";
    const bool hot = hovered(state, LauncherButton::DevToggle);
    const float w = p.width(p.fonts.body, 11.5f, label, 0.3f);
    // Aligned to the right, so the label's end stays put when On and Off change its width.
    const float x = target.rect.x + target.rect.w - w;
    const Rgb colour = state.dev ? palette::ACCENT : hot ? palette::TEXT : palette::DIM;
    p.text(p.fonts.body, 11.5f, x, 542, label, colour, 0.3f);
    if (hot) p.underline(x, 546, w, 1);
}

void draw_message(Painter& p, const std::string& message) {
    const std::vector<std::string> lines = wrap_words(p.fonts.body, 13 * p.s, message, 418 * p.s);
    const std::size_t n = std::min<std::size_t>(lines.size(), 2);
    // This also protects the n - 1 below, which would wrap round for an unsigned zero.
    if (n == 0) return;
    // Two lines move up by 8 to stay near the place of a single one: the baselines are 506 for one
    // line, 498 and 515 for two. The bar at the left grows from 15 to 32 high.
    const float y0 = 506 - 8 * static_cast<float>(n - 1);
    p.canvas.fill_rounded_rect(p.scaled(Rect{468, y0 - 10, 3, 17 * static_cast<float>(n) - 2}), 1.5f * p.s,
                               palette::CORAL, 1);
    for (std::size_t i = 0; i < n; ++i)
        p.text(p.fonts.body, 13, 480, y0 + 17 * static_cast<float>(i), lines[i], palette::CORAL);
}

void draw_footer(Painter& p, const LauncherState& state) {
    const float w = p.text(p.fonts.body, 11.5f, 24, 542, fmt::format("v{}", BUILD_VERSION), palette::DIM, 0.3f);
    if (!state.status) return;
    // The status follows the version text at whatever width that was drawn: a width of 40 puts it
    // at 24 + 40 + 18 = 82.
    const float x2 = 24 + w + 18;
    const std::string status = ellipsize_middle(p.fonts.body, 11.5f * p.s, *state.status, (936 - x2) * p.s);
    p.text(p.fonts.body, 11.5f, x2, 542, status, palette::MUTED, 0.2f);
}

}  // namespace

// The order matters: draw_launcher_page takes the last entry as the developer switch, so a new
// target must go before it. Entries for changing the disc and for the crash report exist only
// while the state holds a disc or a report.
std::vector<HitTarget> launcher_hit_targets(const LauncherState& state) {
    std::vector<HitTarget> out;
    out.push_back({state.disc ? LauncherButton::Play : LauncherButton::SelectDisc, BUTTON});
    if (state.disc) out.push_back({LauncherButton::ChangeDisc, Rect{462, 458, 120, 28}});
    if (state.crash) out.push_back({LauncherButton::ReportCrash, Rect{628, 458, 120, 28}});
    out.push_back({LauncherButton::Quit, Rect{848, 458, 66, 28}});
    out.push_back({LauncherButton::DevToggle, Rect{806, 524, 130, 26}});
    return out;
}

// Needs a disc in the state, which it reads without a check; draw_disc_card calls it only in the
// branch that has one. An example is SLUS-28641 · NTSC-U · v1.00 · 4.38 GB.
std::string disc_info_line(const LauncherState& state) {
    const CheckedDisc& disc = *state.disc;
    const DiscInfo& info = disc.check;
    const bool ntsc_u = equal_ignoring_ascii_case(info.video_mode, "ntsc") && info.serial.starts_with("SLUS");
    std::string line = info.serial + "  \u00b7  " + (ntsc_u ? std::string("NTSC-U") : info.video_mode);
    if (!info.version.empty()) line += "  \u00b7  v" + info.version;
    // The divisor is 1024 cubed, so 4,700,000,000 bytes show as 4.38 GB. A size that could not be
    // read shows as 0.00 GB.
    line += fmt::format("  \u00b7  {:.2f} GB", static_cast<double>(disc.size) / 1073741824.0);
    return line;
}

void draw_launcher_page(Canvas& page, const Canvas& backdrop, const FontSet& fonts, const LauncherState& state,
                        float scale) {
    // The copy also wipes the previous frame. It is made only for equal pixel counts, since
    // assigning a buffer of another length would no longer fit the page's dimensions.
    if (page.pixels.size() == backdrop.pixels.size()) page.pixels = backdrop.pixels;
    Painter p{page, fonts, scale};
    page.draw_emblem(232 * scale, 270 * scale, 162 * scale, state.t, palette::ACCENT, palette::ACCENT_LIGHT);
    p.text(fonts.strong, 12.5f, 468, 92, "GLASSWINGPORT", palette::ACCENT, 4.2f);
    p.text(fonts.display, 34, 467, 146, "X-9", palette::ACCENT, 2);
    float title = 78;
    // Shrinks the title in proportion when it is wider than the card: a measured width of 520
    // gives 78 * 440 / 520 = 66.
    if (const float w = p.width(fonts.display, 78, "GLASSWING", 3); w > 440) title = 78 * 440 / w;
    p.text(fonts.display, title, 465, 222, "GLASSWING", palette::TEXT, 3);
    page.fade_rule(468 * scale, 242 * scale, 440 * scale, 1.2f * scale, palette::ACCENT, 0.85f);
    draw_disc_card(p, state);
    draw_button(p, state);
    const std::vector<HitTarget> targets = launcher_hit_targets(state);
    draw_links(p, state, targets);
    draw_dev_switch(p, state, targets.back());
    if (state.message) draw_message(p, *state.message);
    draw_footer(p, state);
}

}  // namespace gw::app
