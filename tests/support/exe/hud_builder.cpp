/*
 * Makes HUD tables for tests and serialises them into one little-endian segment with a symbol per
 * table. sample_hud_tables() gives small tables of varied values, and demo_hud_tables() starts
 * from those and replaces the fonts, health, ammunition and bullet frames with drawable ones.
 * HudElfBuilder::add_to() appends everything to a single byte vector, so the address of a
 * structure is BASE plus the vector's size when it is written. Anything pointed at is therefore
 * written before the record that holds the pointer.
 */
#include "support/exe/hud_builder.hpp"

#include <bit>

namespace gw::test {
namespace {

// Bytes the reader must skip carry this value, so reading one shows.
constexpr std::uint8_t UNREAD = 0xEE;

void u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void f32(std::vector<std::uint8_t>& out, float v) { u32(out, std::bit_cast<std::uint32_t>(v)); }
void unread(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, UNREAD); }
// Pads to the next multiple of 16 with the marker byte: 17 bytes become 32, and 16 stay 16.
void align(std::vector<std::uint8_t>& out) { out.resize((out.size() + 15) / 16 * 16, UNREAD); }

// Spreads one seed over the fields with a different base for each, so swapped fields show up: seed
// 17 gives x 27, y -37 and w 47. The height -1 and the 0xFFFF in tex_rect have the same bits, so a
// reader with the wrong signedness returns 65535 or -1.
SprInfo sprite(std::uint32_t seed) {
    SprInfo s;
    s.colour = 0x11223300 + seed;
    s.aux_a = 0xA0000000 + seed;
    s.aux_b = static_cast<std::uint16_t>(0xB000 + seed);
    s.aux_c = static_cast<std::uint16_t>(0xC000 + seed);
    s.x = static_cast<std::int16_t>(10 + seed);
    s.y = static_cast<std::int16_t>(-20 - static_cast<int>(seed));
    s.w = static_cast<std::int16_t>(30 + seed);
    s.h = -1;
    s.tex_rect = {1, static_cast<std::uint16_t>(2 + seed), 0xFFFF, 4};
    s.aux_d = 0xD0000000 + seed;
    s.sprite_id = 0x05000000 + seed;
    return s;
}

Glyph glyph(std::uint16_t code, std::int16_t seed, std::vector<Kern> kerning = {}) {
    Glyph g;
    g.kerning = std::move(kerning);
    g.u = seed;
    g.v = static_cast<std::int16_t>(seed + 1);
    g.width = static_cast<std::int16_t>(seed + 2);
    g.height = static_cast<std::int16_t>(seed + 3);
    g.y_offset = static_cast<std::int16_t>(-seed);
    g.x_offset = static_cast<std::int16_t>(seed - 7);
    g.advance = -2;
    g.code = code;
    return g;
}

}  // namespace

// The order is a contract with add_to(), which takes the sprite tables from index 4 on, after the
// bullets and three fonts. PdaDigits sits among them at index 22, although it holds plain words
// and no sprite records.
const std::vector<std::string>& hud_symbol_names() {
    static const std::vector<std::string> names = {
        "BulletImg.189", "FONTSerpLight", "FONTGWFont2", "FONTMedium", "AirSprInfo", "RedeemerSprInfo",
        "SpaceSprInfo", "RadarSprInfo", "MPScoreInfo", "MPHealthSprInfo", "MPAmmoSprInfo", "OICWSprInfo",
        "NightSightSprInfo", "XraySprInfo", "SecCamSprInfo", "SightSprInfo", "RCCarSprInfo", "BloodSprInfo",
        "RoninSprInfo", "LaserSprInfo", "CameraSprInfo", "LensFlareSprInfo", "PdaDigits", "HealthSprInfo",
        "AmmoSprInfo",
    };
    return names;
}

HudTables sample_hud_tables() {
    HudTables t;
    t.bullet_image = {{{0.5f, -1.0f, 2.25f, 3.0f}}, {{4.0f, 5.5f, -6.0f, 1e-3f}}};
    // The adjustments 127 and -128 are the two ends of a signed byte, and 0x1234 is the code of no
    // glyph in this font.
    t.fonts[0] = HudFont({glyph('A', 10, {{'V', -3}, {0x1234, 127}}), glyph('V', 20), glyph(0x91, 30, {{'A', -128}})},
                         2.5f, 4.0f, 0x1111, 0x2222);
    t.fonts[1] = HudFont({glyph('x', -5)}, 0.0f, 3.0f, 0x3333, 0x4444);
    // A font without glyphs, so a glyph count of 0 is covered too.
    t.fonts[2] = HudFont({}, 1.0f, 8.0f, 0x5555, 0x6666);
    std::uint32_t seed = 0;
    // Table number `seed` gets seed % 3 + 1 records, and the factor 16 keeps their sprite seeds
    // apart: the second table holds sprites 16 and 17, the third 32, 33 and 34.
    for (std::vector<SprInfo> HudTables::*field :
         {&HudTables::air, &HudTables::redeemer, &HudTables::space, &HudTables::radar, &HudTables::mp_score,
          &HudTables::mp_health, &HudTables::mp_ammo, &HudTables::oicw, &HudTables::night_sight, &HudTables::xray,
          &HudTables::sec_cam, &HudTables::sight, &HudTables::rc_car, &HudTables::blood, &HudTables::ronin,
          &HudTables::laser, &HudTables::camera, &HudTables::lens_flare, &HudTables::health, &HudTables::ammo}) {
        // One to three records per table, every field distinct.
        for (std::uint32_t i = 0; i <= seed % 3; ++i) (t.*field).push_back(sprite(seed * 16 + i));
        ++seed;
    }
    for (std::uint32_t i = 0; i < t.pda_digits.size(); ++i) t.pda_digits[i] = 0x100 * i + 7;
    return t;
}

HudTables demo_hud_tables() {
    using namespace hud_kit;
    HudTables t = sample_hud_tables();
    std::vector<Glyph> glyphs;
    // Codes 0x21 to 0x7E take the sheet cell of their distance from 0x20: 'A' (0x41) is cell 33,
    // column 1 of row 2, so u = 8 and v = 20. Cell 0 would be the space, which gets no glyph.
    for (std::uint16_t c = 0x21; c < 0x7F; ++c) {
        Glyph g;
        g.u = static_cast<std::int16_t>((c - 0x20) % 16 * CELL_W);
        g.v = static_cast<std::int16_t>((c - 0x20) / 16 * CELL_H);
        g.width = GLYPH_W;
        g.height = GLYPH_H;
        g.advance = 1;
        g.code = c;
        glyphs.push_back(g);
    }
    for (HudFont& f : t.fonts) f = HudFont(glyphs, 2.0f, 3.0f, 0x20, 0x7E);
    const auto element = [](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint32_t sprite) {
        SprInfo s;
        s.colour = WHITE;
        s.aux_b = static_cast<std::uint16_t>(PANEL_LAYER);  // the layer, then the flags
        s.x = x;
        s.y = y;
        s.w = w;
        s.h = h;
        s.sprite_id = sprite;
        return s;
    };
    // Elements are known by their position, so the order of the pushes matters: armour 0 to 7,
    // health 8 to 14, the frame 15, zero-sized fillers 16 to 19, then the flashes.
    t.health.clear();
    for (std::int16_t k = 0; k < 8; ++k)
        t.health.push_back(element(static_cast<std::int16_t>(SEGMENT_X0 + SEGMENT_PITCH * k), ARMOUR_Y, SEGMENT_W,
                                   ARMOUR_H, PANEL));
    for (std::int16_t k = 0; k < 7; ++k)
        t.health.push_back(element(static_cast<std::int16_t>(SEGMENT_X0 + SEGMENT_PITCH * k), HEALTH_Y, SEGMENT_W,
                                   HEALTH_H, PANEL));
    t.health.push_back(element(0, 100, 100, 4, PANEL));
    while (t.health.size() < 20) t.health.push_back(element(0, 0, 0, 0, PANEL));
    // Four bands of 112 lines cover y = 0 to 448 at the full width of 512.
    for (std::int16_t b = 0; b < 4; ++b) t.health.push_back(element(0, static_cast<std::int16_t>(b * 112), 512, 112, PANEL));
    t.ammo.clear();
    for (std::int16_t k = 0; k < 8; ++k) {
        SprInfo s = element(-4, static_cast<std::int16_t>(-24 - 14 * k), 8, 8, BULLETS);
        s.aux_c = 0x20;  // the count's shadow
        t.ammo.push_back(s);
    }
    t.bullet_image.assign(64, BulletFrame{{0.0f, 0.0f, 4.0f, 1.0f}});
    return t;
}

// A record takes 44 bytes with four values in tex_rect: aux_d lies at 28 and sprite_id at 36, each
// followed by four marker bytes.
std::vector<std::uint8_t> sprite_info_bytes(const std::vector<SprInfo>& records) {
    std::vector<std::uint8_t> out;
    for (const SprInfo& s : records) {
        u32(out, s.colour);
        u32(out, s.aux_a);
        u16(out, s.aux_b);
        u16(out, s.aux_c);
        u16(out, static_cast<std::uint16_t>(s.x));
        u16(out, static_cast<std::uint16_t>(s.y));
        u16(out, static_cast<std::uint16_t>(s.w));
        u16(out, static_cast<std::uint16_t>(s.h));
        for (std::uint16_t v : s.tex_rect) u16(out, v);
        u32(out, s.aux_d);
        unread(out, 4);
        u32(out, s.sprite_id);
        unread(out, 4);
    }
    return out;
}

std::vector<std::uint8_t> bullet_frame_bytes(const std::vector<BulletFrame>& frames) {
    std::vector<std::uint8_t> out;
    for (const BulletFrame& f : frames)
        for (float v : f.values) f32(out, v);
    return out;
}

// The name must match the symbol exactly; one that no table uses changes nothing. Returning the
// builder allows calls to be chained.
HudElfBuilder& HudElfBuilder::without(std::string symbol) {
    without_.insert(std::move(symbol));
    return *this;
}

HudLayout HudElfBuilder::add_to(ElfBuilder& b) const {
    HudLayout layout;
    std::vector<std::uint8_t> out;
    std::vector<std::pair<std::string, std::uint32_t>> sizes;  // symbol sizes, in load order
    // Aligns first and takes the address afterwards, so the symbol points at the data and not at
    // the padding. The recorded size leaves the padding out.
    auto place = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        align(out);
        layout.symbol[name] = BASE + static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), bytes.begin(), bytes.end());
        sizes.emplace_back(name, static_cast<std::uint32_t>(bytes.size()));
    };

    place("BulletImg.189", bullet_frame_bytes(tables_.bullet_image));

    const char* font_names[] = {"FONTSerpLight", "FONTGWFont2", "FONTMedium"};
    for (std::size_t f = 0; f < tables_.fonts.size(); ++f) {
        const HudFont& font = tables_.fonts[f];
        std::vector<std::uint32_t> kern_at;
        // Kerning lists go out ahead of the glyph array because each glyph stores the address of
        // its list, or 0 when it has none. One kerning entry is 6 bytes, with the next code at 2
        // and the adjustment at 4.
        for (const Glyph& g : font.glyphs()) {
            if (g.kerning.empty()) {
                kern_at.push_back(0);
                continue;
            }
            align(out);
            kern_at.push_back(BASE + static_cast<std::uint32_t>(out.size()));
            for (const Kern& k : g.kerning) {
                unread(out, 2);
                u16(out, k.next_code);
                u8(out, static_cast<std::uint8_t>(k.adjust));
                unread(out, 1);
            }
        }
        align(out);
        layout.glyph_array.push_back(BASE + static_cast<std::uint32_t>(out.size()));
        // Each glyph is 24 bytes, the stride HudLayout::glyph() relies on: seven 16-bit values,
        // the kerning count at 14, the list's address at 16, the code at 20 and two marker bytes.
        for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
            const Glyph& g = font.glyphs()[i];
            for (std::int16_t v : {g.u, g.v, g.width, g.height, g.y_offset, g.x_offset, g.advance})
                u16(out, static_cast<std::uint16_t>(v));
            u16(out, static_cast<std::uint16_t>(g.kerning.size()));
            u32(out, kern_at[i]);
            u16(out, g.code);
            unread(out, 2);
        }
        layout.kerning.push_back(std::move(kern_at));
        // The font's symbol names this 28-byte header, which leads to the glyphs through the count
        // at 12 and the address at 16. For a font without glyphs that address equals the header's
        // own, since nothing was written in between.
        std::vector<std::uint8_t> header;
        unread(header, 8);
        u16(header, font.header_a());
        u16(header, font.header_b());
        u32(header, static_cast<std::uint32_t>(font.glyphs().size()));
        u32(header, layout.glyph_array.back());
        f32(header, font.line_gap());
        f32(header, font.space_width());
        place(font_names[f], header);
    }

    // Must run parallel to hud_symbol_names() from index 4; the null entry holds the place of
    // PdaDigits, which is written as bare 32-bit words.
    const std::vector<SprInfo> HudTables::*fields[] = {
        &HudTables::air, &HudTables::redeemer, &HudTables::space, &HudTables::radar, &HudTables::mp_score,
        &HudTables::mp_health, &HudTables::mp_ammo, &HudTables::oicw, &HudTables::night_sight, &HudTables::xray,
        &HudTables::sec_cam, &HudTables::sight, &HudTables::rc_car, &HudTables::blood, &HudTables::ronin,
        &HudTables::laser, &HudTables::camera, &HudTables::lens_flare, nullptr, &HudTables::health,
        &HudTables::ammo};
    const std::vector<std::string>& names = hud_symbol_names();
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const std::string& name = names[4 + i];
        if (fields[i]) {
            place(name, sprite_info_bytes(tables_.*fields[i]));
        } else {
            std::vector<std::uint8_t> digits;
            for (std::uint32_t d : tables_.pda_digits) u32(digits, d);
            place(name, digits);
        }
    }

    align(out);
    b.add_load(BASE, std::move(out));
    // Omitted names are skipped only here, so their addresses stay in the returned layout and the
    // other tables do not move.
    for (const auto& [name, size] : sizes)
        if (!without_.contains(name)) b.add_symbol(name, layout.symbol[name], size);
    return layout;
}

}  // namespace gw::test
