// The HUD's fonts and sprite tables, and a short text laid out with each font.
// Input: the executable frame of tests/support/exe_frame.hpp.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/exe/executable.hpp"
#include "formats/exe/hud.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

// Opens an executable built from the input, loads the HUD tables and lays out one fixed text with
// each font. Failing to open or load ends the run without a trap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    std::vector<std::uint8_t> elf = gw::test::exe_from_frame(frame, gw::test::frame_symbols(FrameTarget::Hud, data[0]));
    auto exe = gw::Executable::open(std::move(elf));
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    auto tables = gw::HudTables::load(*exe);
    if (!tables) {
        (void)tables.error().message();
        return 0;
    }
    for (const gw::HudFont& font : tables->fonts) {
        (void)font.line_height();
        // The text mixes ASCII with a three-byte and a two-byte UTF-8 sequence and ends in 0xFF, a
        // byte valid UTF-8 never contains, so layout meets malformed text too.
        const gw::LaidOutText text = font.layout("AV x\xE2\x80\x98Gl\xC3\xA0sswing 42%\xFF", 10.0f, 20.0f);
        for (const gw::GlyphPlacement& p : text.placements)
            if (p.glyph >= font.glyphs().size()) __builtin_trap();
    }
    return 0;
}
