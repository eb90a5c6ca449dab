// The HUD's fonts, sprite tables, bullet frames and digits as the game
// executable stores them, and the layout of a text with one of the fonts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

// When the glyph owning the list is followed by the glyph for `next_code`,
// the pen moves `adjust` further.
struct Kern {
    std::uint16_t next_code = 0;
    std::int8_t adjust = 0;
    bool operator==(const Kern&) const = default;
};

struct Glyph {
    std::vector<Kern> kerning;
    std::int16_t u = 0, v = 0;  // position in the font texture, texels
    std::int16_t width = 0, height = 0;
    std::int16_t y_offset = 0;
    std::int16_t x_offset = 0;  // applied only when the glyph follows another glyph
    std::int16_t advance = 0;   // added to width for the pen advance
    std::uint16_t code = 0;     // the game character code the glyph draws (char_to_game_code)
    bool operator==(const Glyph&) const = default;
};

struct GlyphPlacement {
    std::size_t glyph = 0;  // index into the font's glyphs()
    float x = 0, y = 0;     // where the glyph's texture cell goes
};

struct LaidOutText {
    std::vector<GlyphPlacement> placements;  // one per drawn glyph, in text order
    float width = 0;                         // the pen's final position minus the starting x
};

// The ends of a laid-out text: the first and the last placement's x, the
// last placement's glyph, and the layout's width.
struct InkEnds {
    float first_x = 0, last_x = 0;
    std::size_t last_glyph = 0;
    float width = 0;
};

class HudFont {
public:
    HudFont();
    HudFont(std::vector<Glyph> glyphs, float line_gap, float space_width, std::uint16_t header_a = 0,
            std::uint16_t header_b = 0);

    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    float line_gap() const { return line_gap_; }
    float space_width() const { return space_width_; }
    // The header's first and last character codes (the range a width
    // breaker measures; layout looks glyphs up whatever their code).
    std::uint16_t header_a() const { return header_a_; }
    std::uint16_t header_b() const { return header_b_; }

    // The distance between two lines: the first glyph's height plus the gap, plus one.
    float line_height() const;
    // Places the glyphs of a UTF-8 text from the pen position (x, y). Characters
    // the font has no glyph for draw nothing and advance nothing; a blank
    // advances 1.25 space widths and stops kerning across it. Allocates only
    // the placement list.
    LaidOutText layout(std::string_view text, float x, float y) const;
    // Where the pen of `layout(text, x, y)` ends, by the same steps in the
    // same order (so to the bit), without placing anything: a line measured
    // word by word costs no more than laying it out once.
    float pen_after(std::string_view text, float x) const;
    // The ends of `layout(text, x, y)`, by the same steps (so to the bit),
    // without the placement list; none when no glyph is placed. What the
    // menus measure before drawing a text, every frame.
    std::optional<InkEnds> ink_ends(std::string_view text, float x) const;
    // `layout(text, x, y)` into the caller's room: the placements that fit
    // go into `out`; returns how many the layout has (more than `out` holds
    // when it did not fit) and its width in `width`.
    std::size_t layout_into(std::string_view text, float x, float y, std::span<GlyphPlacement> out,
                            float& width) const;
    // The index of the first glyph drawing `code`, if any.
    std::optional<std::size_t> find_glyph(std::uint16_t code) const;

    bool operator==(const HudFont&) const = default;

private:
    static constexpr std::uint32_t NO_GLYPH = 0xFFFFFFFF;

    // The pen's walk over a text: `on_glyph(glyph index, pen x, byte after the
    // character)` for each glyph placed; the final pen x.
    template <class OnGlyph>
    float walk(std::string_view text, float x, OnGlyph&& on_glyph) const;
    // Where a placement's y is measured from: the first glyph's y offset plus its height.
    float baseline() const;

    std::vector<Glyph> glyphs_;
    float line_gap_ = 0;
    float space_width_ = 0;
    std::uint16_t header_a_ = 0, header_b_ = 0;
    // The first glyph of each code below 0x100, where nearly every lookup of a
    // layout lands; other codes search the list. Built with the glyph list,
    // which cannot change afterwards.
    std::array<std::uint32_t, 256> first_glyph_{};
};

struct BulletFrame {
    std::array<float, 4> values{};
    bool operator==(const BulletFrame&) const = default;
};

struct SprInfo {
    std::uint32_t colour = 0;  // red in bits 24 to 31, green 16 to 23, blue 8 to 15, alpha 0 to 7
    std::uint32_t aux_a = 0;
    std::uint16_t aux_b = 0, aux_c = 0;
    std::int16_t x = 0, y = 0, w = 0, h = 0;   // the rectangle on the screen
    std::array<std::uint16_t, 4> tex_rect{};  // the part of the texture drawn
    std::uint32_t aux_d = 0;
    std::uint32_t sprite_id = 0;
    bool operator==(const SprInfo&) const = default;
};

struct HudTables {
    std::vector<BulletFrame> bullet_image;
    std::array<HudFont, 3> fonts;  // FONTSerpLight, FONTGWFont2, FONTMedium
    std::vector<SprInfo> air, redeemer, space, radar, mp_score, mp_health, mp_ammo, oicw, night_sight, xray,
        sec_cam, sight, rc_car, blood, ronin, laser, camera, lens_flare, health, ammo;
    std::array<std::uint32_t, 10> pda_digits{};

    // Reads every table from ACTION.ELF. The radar and the three multiplayer
    // tables may be missing or damaged and then stay empty; any other failure
    // ends the load.
    static FormatResult<HudTables> load(const Executable& exe);

    bool operator==(const HudTables&) const = default;
};

}  // namespace gw
