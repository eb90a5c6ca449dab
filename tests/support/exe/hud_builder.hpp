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
