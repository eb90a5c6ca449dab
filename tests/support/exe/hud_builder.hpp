// Writes the HUD's symbols (fonts, sprite tables, bullet frames, digits) into
// an executable built with ElfBuilder, in the layout the game uses.
//
//   test::ElfBuilder b;
//   const test::HudLayout at = test::HudElfBuilder{}.without("RadarSprInfo").add_to(b);
//   b.put_u16(at.glyph(0, 1) + 14, 3);  // damage one field, then build
//   auto tables = HudTables::load(b.build().bytes);
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/exe/hud.hpp"
#include "support/exe/elf_builder.hpp"

namespace gw::test {

// Every HUD symbol's name in load order: bullets, fonts, sprite tables with the digits.
const std::vector<std::string>& hud_symbol_names();

// Small tables with a different value in every field, kerning on some glyphs.
HudTables sample_hud_tables();

// Where the builder put each structure (virtual addresses).
struct HudLayout {
    std::map<std::string, std::uint32_t> symbol;    // by symbol name
    std::vector<std::uint32_t> glyph_array;         // per font
    std::vector<std::vector<std::uint32_t>> kerning;  // per font, per glyph; 0 without kerning

    std::uint32_t glyph(std::size_t font, std::size_t index) const { return glyph_array.at(font) + 24 * std::uint32_t(index); }
};

// A HUD the drawing can use: every font with the printable ASCII glyphs,
// 6 × 9 texels each in rows of 16 cells of 8 × 10 on the font sheet; a
// health panel of 24 elements (armour 0..7, health segments 8..14, the frame
// 15, the damage flashes 20..23) on the panel sprite; an ammunition layout
// of 8 elements (the count 0, the weapon names 1 and 2, the bullet column's
// colours 5 and 6); a bullet frame for every ammunition kind below 64. The
// other layouts are the sample's.
namespace hud_kit {
inline constexpr std::uint32_t FONT_SHEET = 0x3000003, CROSSHAIR = 0x3000026, BOXES = 0x300007A,
                               BULLETS = 0x3000128, PANEL = 0x3000034;
inline constexpr std::int16_t GLYPH_W = 6, GLYPH_H = 9, CELL_W = 8, CELL_H = 10;
// Element k's rectangle: armour at (SEGMENT_X0 + SEGMENT_PITCH k, ARMOUR_Y),
// health segment k at (SEGMENT_X0 + SEGMENT_PITCH k, HEALTH_Y); all drawn
// from the whole panel texture in white (0x80808080).
inline constexpr std::int16_t SEGMENT_X0 = 8, SEGMENT_PITCH = 12, SEGMENT_W = 10, ARMOUR_Y = 60, ARMOUR_H = 10,
                              HEALTH_Y = 76, HEALTH_H = 16;
inline constexpr std::uint32_t WHITE = 0x80808080;
inline constexpr std::int16_t PANEL_LAYER = 28;
}  // namespace hud_kit
HudTables demo_hud_tables();

std::vector<std::uint8_t> sprite_info_bytes(const std::vector<SprInfo>& records);
std::vector<std::uint8_t> bullet_frame_bytes(const std::vector<BulletFrame>& frames);

class HudElfBuilder {
public:
    static constexpr std::uint32_t BASE = 0x00500000;

    explicit HudElfBuilder(HudTables tables = sample_hud_tables()) : tables_(std::move(tables)) {}
    // Leaves a symbol out (its bytes are still written).
    HudElfBuilder& without(std::string symbol);

    // Adds one segment at BASE holding every table, and the symbols.
    HudLayout add_to(ElfBuilder& b) const;

private:
    HudTables tables_;
    std::set<std::string> without_;
};

}  // namespace gw::test
