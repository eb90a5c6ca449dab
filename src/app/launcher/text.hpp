// The launcher's text: one system font family in three faces, and the runs
// of text the page draws, measures, shortens and breaks into lines. One glyph
// per Unicode scalar value with the font's 'kern' pairs: no shaping, no
// fallback (a character the face lacks draws its missing glyph).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher/canvas.hpp"
#include "platform/font.hpp"

namespace gw::app {

// One parsed face of a font file; the platform face owns the file's bytes
// and any variation values set on it.
struct FontFace {
    std::shared_ptr<const platform::FontFace> face;

    // Pixels per font unit at `size`: the size spans descender to ascender.
    float scale(float size) const;
};

struct FontSet {
    FontFace body;     // notes, hints, links, footer
    FontFace strong;   // headings, disc name, buttons, spaced capitals
    FontFace display;  // the large title
};

// The family the launcher looks for, named in its missing-font errors.
inline constexpr std::string_view FONT_FAMILY = "DejaVu Sans";

// Where fonts are looked for: $XDG_DATA_HOME/fonts, ~/.local/share/fonts,
// /usr/local/share/fonts, /usr/share/fonts (the first two when known).
std::vector<std::filesystem::path> system_font_roots();
// DejaVu Sans from the first root holding "DejaVuSans.ttf" directly, in
// truetype/dejavu/ or in a folder one level down; body is the regular file,
// strong and display the bold one beside it (the regular file when the bold
// one cannot be read). None when no root gives three faces.
std::optional<FontSet> find_system_fonts(std::span<const std::filesystem::path> roots);
inline std::optional<FontSet> find_system_fonts() { return find_system_fonts(system_font_roots()); }

// The width draw_text_run gives for the same arguments, drawing nothing.
float measure_text_run(const FontFace& face, float size, std::string_view text, float spacing);
// The text when it fits `max_width`; else the longest middle-shortened form
// "head…tail" that does, else "…".
std::string ellipsize_middle(const FontFace& face, float size, std::string_view text, float max_width);
// The words of the text (split at runs of Unicode white space) in lines no
// wider than `max_width`; a longer word stands alone on its line.
std::vector<std::string> wrap_words(const FontFace& face, float size, std::string_view text, float max_width);

}  // namespace gw::app
