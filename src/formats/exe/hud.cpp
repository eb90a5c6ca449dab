#include "formats/exe/hud.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "core/text.hpp"
#include "formats/exe/executable.hpp"
#include "formats/text/text_table.hpp"

namespace gw {
namespace {

// A 16-bit sum that wraps, then sign-extended, as the console computes it.
float wrapped_sum(std::int16_t a, std::int16_t b) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(a + b)));
}

// Record layouts in the executable.
constexpr std::uint64_t FONT_HEADER_A = 8, FONT_HEADER_B = 10, FONT_GLYPH_COUNT = 12, FONT_GLYPHS = 16,
                        FONT_LINE_GAP = 20, FONT_SPACE_WIDTH = 24;
constexpr std::uint64_t GLYPH_SIZE = 24, GLYPH_U = 0, GLYPH_V = 2, GLYPH_WIDTH = 4, GLYPH_HEIGHT = 6,
                        GLYPH_Y_OFFSET = 8, GLYPH_X_OFFSET = 10, GLYPH_ADVANCE = 12, GLYPH_KERN_COUNT = 14,
                        GLYPH_KERNING = 16, GLYPH_CODE = 20;
constexpr std::uint64_t KERN_SIZE = 6, KERN_NEXT_CODE = 2, KERN_ADJUST = 4;
constexpr std::uint64_t SPR_SIZE = 44, SPR_COLOUR = 0, SPR_AUX_A = 4, SPR_AUX_B = 8, SPR_AUX_C = 10, SPR_X = 12,
                        SPR_Y = 14, SPR_W = 16, SPR_H = 18, SPR_TEX_RECT = 20, SPR_AUX_D = 28, SPR_SPRITE_ID = 36;
constexpr std::uint64_t BULLET_FRAME_SIZE = 16;
constexpr std::size_t PDA_DIGIT_COUNT = 10;

constexpr const char* FONT_SYMBOLS[] = {"FONTSerpLight", "FONTGWFont2", "FONTMedium"};

struct SpriteTable {
    const char* symbol;
    std::vector<SprInfo> HudTables::*field;  // null: the digit table goes here
    bool required;
};

// In load order; the digits are read between the lens flare and the health tables.
constexpr SpriteTable SPRITE_TABLES[] = {
    {"AirSprInfo", &HudTables::air, true},
    {"RedeemerSprInfo", &HudTables::redeemer, true},
    {"SpaceSprInfo", &HudTables::space, true},
    {"RadarSprInfo", &HudTables::radar, false},
    {"MPScoreInfo", &HudTables::mp_score, false},
    {"MPHealthSprInfo", &HudTables::mp_health, false},
    {"MPAmmoSprInfo", &HudTables::mp_ammo, false},
    {"OICWSprInfo", &HudTables::oicw, true},
    {"NightSightSprInfo", &HudTables::night_sight, true},
    {"XraySprInfo", &HudTables::xray, true},
    {"SecCamSprInfo", &HudTables::sec_cam, true},
    {"SightSprInfo", &HudTables::sight, true},
    {"RCCarSprInfo", &HudTables::rc_car, true},
    {"BloodSprInfo", &HudTables::blood, true},
    {"RoninSprInfo", &HudTables::ronin, true},
    {"LaserSprInfo", &HudTables::laser, true},
    {"CameraSprInfo", &HudTables::camera, true},
    {"LensFlareSprInfo", &HudTables::lens_flare, true},
    {"PdaDigits", nullptr, true},
    {"HealthSprInfo", &HudTables::health, true},
    {"AmmoSprInfo", &HudTables::ammo, true},
};

// Reads one value into `out`, or keeps the first error; lets a record be read
// field after field in file order with one check at its end.
class FieldReader {
public:
    explicit FieldReader(Bytes bytes) : bytes_(bytes) {}

    template <class T>
    void u8(std::uint64_t at, T& out) { take(read_u8(bytes_, at), out); }
    template <class T>
    void u16(std::uint64_t at, T& out) { take(read_u16_le(bytes_, at), out); }
    template <class T>
    void u32(std::uint64_t at, T& out) { take(read_u32_le(bytes_, at), out); }
    void f32(std::uint64_t at, float& out) { take(read_f32_le(bytes_, at), out); }

    // The first failed read so far, if any.
    FormatResult<void> status() const {
        if (error_) return std::unexpected(*error_);
        return {};
    }

private:
    template <class V, class T>
    void take(FormatResult<V> value, T& out) {
        if (error_) return;
        if (!value) {
            error_ = std::move(value).error();
            return;
        }
        out = static_cast<T>(*value);  // the two's-complement reinterpretation for signed fields
    }

    Bytes bytes_;
    std::optional<FormatError> error_;
};

// The file bytes from `address` to the end of its segment.
FormatResult<Bytes> tail_from(const Executable& exe, std::uint32_t address) {
    auto tail = exe.tail_at(address);
    if (!tail) return std::unexpected(address_outside_loaded_data(address));
    return *tail;
}

// The symbol's bytes from its address to the end of its segment, and its size.
struct Table {
    Bytes bytes;
    std::uint32_t size;
};

FormatResult<Table> table(const Executable& exe, std::string_view name) {
    GW_TRY(const SymbolValue symbol, exe.symbol(name));
    GW_TRY(const Bytes bytes, tail_from(exe, symbol.value));
    return Table{bytes, symbol.size};
}

// Counts in these tables come from the file and are never used to reserve:
// records are read one by one, so the first read past the data ends the list.

FormatResult<std::vector<BulletFrame>> read_bullet_frames(const Executable& exe) {
    GW_TRY(const Table t, table(exe, "BulletImg.189"));
    std::vector<BulletFrame> frames;
    for (std::uint64_t k = 0; k < t.size / BULLET_FRAME_SIZE; ++k) {
        FieldReader r(t.bytes);
        BulletFrame frame;
        for (std::uint64_t i = 0; i < frame.values.size(); ++i) r.f32(BULLET_FRAME_SIZE * k + 4 * i, frame.values[i]);
        GW_TRY_VOID(r.status());
        frames.push_back(frame);
    }
    return frames;
}

FormatResult<std::vector<SprInfo>> read_sprite_table(const Executable& exe, std::string_view name) {
    GW_TRY(const Table t, table(exe, name));
    std::vector<SprInfo> records;
    for (std::uint64_t k = 0; k < t.size / SPR_SIZE; ++k) {
        const std::uint64_t at = SPR_SIZE * k;
        FieldReader r(t.bytes);
        SprInfo s;
        r.u32(at + SPR_COLOUR, s.colour);
        r.u32(at + SPR_AUX_A, s.aux_a);
        r.u16(at + SPR_AUX_B, s.aux_b);
        r.u16(at + SPR_AUX_C, s.aux_c);
        r.u16(at + SPR_X, s.x);
        r.u16(at + SPR_Y, s.y);
        r.u16(at + SPR_W, s.w);
        r.u16(at + SPR_H, s.h);
        for (std::uint64_t i = 0; i < s.tex_rect.size(); ++i) r.u16(at + SPR_TEX_RECT + 2 * i, s.tex_rect[i]);
        r.u32(at + SPR_AUX_D, s.aux_d);
        r.u32(at + SPR_SPRITE_ID, s.sprite_id);
        GW_TRY_VOID(r.status());
        records.push_back(s);
    }
    return records;
}

FormatResult<std::array<std::uint32_t, PDA_DIGIT_COUNT>> read_digits(const Executable& exe) {
    GW_TRY(const Table t, table(exe, "PdaDigits"));
    // Always ten, whatever size the symbol claims.
    std::array<std::uint32_t, PDA_DIGIT_COUNT> digits{};
    FieldReader r(t.bytes);
    for (std::uint64_t i = 0; i < digits.size(); ++i) r.u32(4 * i, digits[i]);
    GW_TRY_VOID(r.status());
    return digits;
}

FormatResult<HudFont> read_font(const Executable& exe, std::string_view name) {
    GW_TRY(const SymbolValue symbol, exe.symbol(name));
    GW_TRY(const Bytes header, tail_from(exe, symbol.value));

    FieldReader h(header);
    std::uint16_t header_a = 0, header_b = 0;
    std::uint32_t glyph_count = 0, glyphs_at = 0;
    h.u16(FONT_HEADER_A, header_a);
    h.u16(FONT_HEADER_B, header_b);
    h.u32(FONT_GLYPH_COUNT, glyph_count);
    h.u32(FONT_GLYPHS, glyphs_at);
    GW_TRY_VOID(h.status());
    GW_TRY(const Bytes array, tail_from(exe, glyphs_at));

    // Kerning lists may overlap, so glyphs could claim the same bytes again and
    // again (65,535 entries each). Lists that do not overlap cannot hold more
    // entries than the file has room for; more than that is refused, which
    // bounds the memory and time of a load by the size of the file. Counted
    // per entry, so a list cut short still reports its first missing entry.
    const std::uint64_t kerning_limit = exe.bytes().size() / KERN_SIZE;
    std::uint64_t kerning_total = 0;

    std::vector<Glyph> glyphs;
    for (std::uint64_t k = 0; k < glyph_count; ++k) {
        const std::uint64_t at = GLYPH_SIZE * k;
        FieldReader g(array);
        std::uint16_t kern_count = 0;
        std::uint32_t kern_at = 0;
        g.u16(at + GLYPH_KERN_COUNT, kern_count);
        g.u32(at + GLYPH_KERNING, kern_at);
        GW_TRY_VOID(g.status());
        Glyph glyph;
        if (kern_count != 0 && kern_at != 0) {
            GW_TRY(const Bytes list, tail_from(exe, kern_at));
            FieldReader kr(list);
            for (std::uint64_t i = 0; i < kern_count; ++i) {
                Kern kern;
                kr.u16(KERN_SIZE * i + KERN_NEXT_CODE, kern.next_code);
                kr.u8(KERN_SIZE * i + KERN_ADJUST, kern.adjust);
                GW_TRY_VOID(kr.status());
                if (++kerning_total > kerning_limit)
                    return std::unexpected(
                        FormatError::invalid(fmt::format("{}: more kerning entries than ACTION.ELF holds", name)));
                glyph.kerning.push_back(kern);
            }
        }
        g.u16(at + GLYPH_U, glyph.u);
        g.u16(at + GLYPH_V, glyph.v);
        g.u16(at + GLYPH_WIDTH, glyph.width);
        g.u16(at + GLYPH_HEIGHT, glyph.height);
        g.u16(at + GLYPH_Y_OFFSET, glyph.y_offset);
        g.u16(at + GLYPH_X_OFFSET, glyph.x_offset);
        g.u16(at + GLYPH_ADVANCE, glyph.advance);
        g.u16(at + GLYPH_CODE, glyph.code);
        GW_TRY_VOID(g.status());
        glyphs.push_back(std::move(glyph));
    }

    float line_gap = 0, space_width = 0;
    h.f32(FONT_LINE_GAP, line_gap);
    h.f32(FONT_SPACE_WIDTH, space_width);
    GW_TRY_VOID(h.status());
    return HudFont(std::move(glyphs), line_gap, space_width, header_a, header_b);
}

}  // namespace

FormatResult<HudTables> HudTables::load(const Executable& exe) {
    HudTables tables;
    GW_TRY(tables.bullet_image, read_bullet_frames(exe));
    for (std::size_t i = 0; i < tables.fonts.size(); ++i) {
        GW_TRY(tables.fonts[i], read_font(exe, FONT_SYMBOLS[i]));
    }

    for (const SpriteTable& entry : SPRITE_TABLES) {
        if (!entry.field) {
            GW_TRY(tables.pda_digits, read_digits(exe));
            continue;
        }
        auto records = read_sprite_table(exe, entry.symbol);
        // An optional table that is missing or damaged stays empty.
        if (!records && !entry.required) continue;
        GW_TRY(tables.*entry.field, std::move(records));
    }
    return tables;
}

HudFont::HudFont() { first_glyph_.fill(NO_GLYPH); }

HudFont::HudFont(std::vector<Glyph> glyphs, float line_gap, float space_width, std::uint16_t header_a,
                 std::uint16_t header_b)
    : glyphs_(std::move(glyphs)), line_gap_(line_gap), space_width_(space_width), header_a_(header_a),
      header_b_(header_b) {
    first_glyph_.fill(NO_GLYPH);
    // Backwards, so the first glyph of a code is the one left in the index.
    for (std::size_t i = glyphs_.size(); i-- > 0;)
        if (glyphs_[i].code < first_glyph_.size()) first_glyph_[glyphs_[i].code] = static_cast<std::uint32_t>(i);
}

std::optional<std::size_t> HudFont::find_glyph(std::uint16_t code) const {
    if (code < first_glyph_.size()) {
        const std::uint32_t i = first_glyph_[code];
        if (i == NO_GLYPH) return std::nullopt;
        return i;
    }
    const auto found = std::ranges::find(glyphs_, code, &Glyph::code);
    if (found == glyphs_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - glyphs_.begin());
}

float HudFont::line_height() const {
    const float h = glyphs_.empty() ? 0.0f : static_cast<float>(glyphs_.front().height);
    return (h + line_gap_) + 1.0f;
}

template <class OnGlyph>
float HudFont::walk(std::string_view text, float x, OnGlyph&& on_glyph) const {
    const float blank = 1.25f * space_width_;
    float pen = x;
    const Glyph* previous = nullptr;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char decoded = utf8_decode(text, i);
        i += decoded.length;
        const char32_t c = decoded.code;
        const std::uint32_t code = char_to_game_code(c);
        if (code > 0xFFFF) continue;
        if (c == U' ') {
            pen += blank;
            previous = nullptr;
            continue;
        }
        // A character without a glyph leaves everything as it was, so kerning
        // still joins the glyphs on either side of it.
        const std::optional<std::size_t> index = find_glyph(static_cast<std::uint16_t>(code));
        if (!index) continue;
        const Glyph& glyph = glyphs_[*index];
        if (previous) {
            std::int8_t kern = 0;
            for (const Kern& k : previous->kerning) {
                if (k.next_code == code) {
                    kern = k.adjust;
                    break;
                }
            }
            pen = (pen + static_cast<float>(kern)) + static_cast<float>(glyph.x_offset);
        }
        on_glyph(*index, pen, i);
        pen += wrapped_sum(glyph.width, glyph.advance);
        previous = &glyph;
    }
    return pen;
}

float HudFont::baseline() const {
    return glyphs_.empty() ? 0.0f : wrapped_sum(glyphs_.front().y_offset, glyphs_.front().height);
}

LaidOutText HudFont::layout(std::string_view text, float x, float y) const {
    LaidOutText out;
    const float baseline_y = baseline();
    const float pen = walk(text, x, [&](std::size_t index, float at, std::size_t next) {
        if (out.placements.empty()) out.placements.reserve(text.size() - next + 1);
        out.placements.push_back({index, at, (static_cast<float>(glyphs_[index].y_offset) + y) - baseline_y});
    });
    out.width = pen - x;
    return out;
}

std::size_t HudFont::layout_into(std::string_view text, float x, float y, std::span<GlyphPlacement> out,
                                 float& width) const {
    const float baseline_y = baseline();
    std::size_t count = 0;
    const float pen = walk(text, x, [&](std::size_t index, float at, std::size_t) {
        if (count < out.size())
            out[count] = {index, at, (static_cast<float>(glyphs_[index].y_offset) + y) - baseline_y};
        ++count;
    });
    width = pen - x;
    return count;
}

float HudFont::pen_after(std::string_view text, float x) const {
    return walk(text, x, [](std::size_t, float, std::size_t) {});
}

std::optional<InkEnds> HudFont::ink_ends(std::string_view text, float x) const {
    InkEnds ends;
    bool placed = false;
    const float pen = walk(text, x, [&](std::size_t index, float at, std::size_t) {
        if (!placed) ends.first_x = at;
        placed = true;
        ends.last_x = at;
        ends.last_glyph = index;
    });
    if (!placed) return std::nullopt;
    ends.width = pen - x;
    return ends;
}

}  // namespace gw
