/*
 * Times laying out one 40-character line in a font whose metrics and kerning are computed from the
 * character codes. The font is built once before the loop, so only layout is measured.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/exe/hud.hpp"

namespace {

// A font like the game's: printable ASCII and Latin-1 letters, a few kerning
// pairs on the capitals.
gw::HudFont full_font() {
    std::vector<gw::Glyph> glyphs;
    for (std::uint16_t code = 0x21; code <= 0xFF; ++code) {
        // Skips DEL and the C1 controls, which leaves 94 + 96 = 190 glyphs; the space, 0x20, has
        // none.
        if (code >= 0x7F && code < 0xA0) continue;
        gw::Glyph g;
        g.code = code;
        g.width = static_cast<std::int16_t>(6 + code % 5);
        g.height = 14;
        g.y_offset = static_cast<std::int16_t>(code % 3);
        g.x_offset = -1;
        g.advance = 1;
        // Kerning varies by letter: 'A' (65) gets -2, 'B' 0 and 'C' -1.
        if (code >= 'A' && code <= 'Z')
            for (std::uint16_t next : {'A', 'T', 'V', 'W', 'Y', 'o'})
                g.kerning.push_back({next, static_cast<std::int8_t>(-(code % 3))});
        glyphs.push_back(std::move(g));
    }
    return gw::HudFont(std::move(glyphs), 2.0f, 5.0f);
}

void BM_HudFontLayout40Chars(benchmark::State& state) {
    const gw::HudFont font = full_font();
    const std::string forty = "MISSION OBJECTIVE: Reach the extraction!";
    for (auto _ : state) {
        gw::LaidOutText laid = font.layout(forty, 32.0f, 400.0f);
        benchmark::DoNotOptimize(laid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(forty.size()));
}
BENCHMARK(BM_HudFontLayout40Chars);

}  // namespace
