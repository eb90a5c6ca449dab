/*
 * Decodes three symbol-named tables of the executable into plain structs and answers lookups by
 * effect kind. Each loader gets its bytes from `table_records`, which settles size and presence
 * once, so the decoding loops slice by fixed offsets without further checks. `load_effect_info`
 * also keeps a raw copy of each record; the sound columns and `EffectInfo::from_record` are
 * decoded from that copy later. The two lookups at the end take data already loaded and turn an
 * index past the end into an empty answer or 0.
 */
#include "formats/exe/sfx.hpp"

#include <algorithm>
#include <bit>

#include <fmt/core.h>

#include "formats/exe/executable.hpp"
#include "formats/exe/weapon.hpp"

namespace gw {

namespace {

// Effect kinds index the tables by their low 6 bits.
constexpr std::uint32_t EFFECT_KIND_MASK = 0x3F;
constexpr std::uint16_t NO_SOUND = 0xFFFF;

// The frame every reader shares: the symbol's whole records from the file's bytes.
FormatResult<Bytes> table_records(const Executable& exe, const char* name, std::size_t record_size) {
    GW_TRY(const SymbolValue sym, exe.symbol(name));
    // The loaders divide by the record size and slice without a remainder check, so a partial
    // record has to be refused here. With 136-byte records, 272 bytes pass as two records and 280
    // bytes are an error.
    if (sym.size % record_size != 0)
        return std::unexpected(FormatError::invalid(fmt::format("{} size {:#x}", name, sym.size)));
    const auto bytes = exe.bytes_at(sym.value, sym.size);
    if (!bytes) return std::unexpected(outside_loaded_data(name));
    return *bytes;
}

// Inside a record that was checked whole, these cannot fail.
std::uint32_t u32(Bytes r, std::size_t at) { return le32(r.data() + at); }
std::uint16_t u16(Bytes r, std::size_t at) { return le16(r.data() + at); }
float f32(Bytes r, std::size_t at) { return std::bit_cast<float>(le32(r.data() + at)); }

// Offsets are relative to the part, and `p` must hold 28 bytes. The words at 8 and 12 stay
// integers here, while `from_record` reads the same bytes as floats.
EffectPart read_part(Bytes p) {
    return EffectPart{u32(p, 0), u32(p, 4), u32(p, 8), u32(p, 12), u32(p, 16), f32(p, 20), u16(p, 24), p[26], p[27]};
}

}  // namespace

FormatResult<EffectTable> load_effect_info(const Executable& exe) {
    GW_TRY(const Bytes bytes, table_records(exe, "EffectInfo", EFFECT_INFO_SIZE));
    const std::size_t count = bytes.size() / EFFECT_INFO_SIZE;
    EffectTable out;
    out.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes r = bytes.subspan(i * EFFECT_INFO_SIZE, EFFECT_INFO_SIZE);
        EffectRecord e;
        // The three parts start at 32, 60 and 88, and the last ends at 116, where `word_116`
        // begins.
        for (std::size_t j = 0; j < 3; ++j) e.parts[j] = read_part(r.subspan(32 + 28 * j, 28));
        e.word_04 = u32(r, 4);
        e.step_effects = {u32(r, 8), u32(r, 12)};
        e.particle = u32(r, 16);
        e.short_26 = u16(r, 26);
        e.word_28 = u32(r, 28);
        e.word_116 = u32(r, 116);
        e.float_120 = f32(r, 120);
        e.float_124 = f32(r, 124);
        e.byte_129 = r[129];
        e.byte_130 = r[130];
        e.byte_131 = r[131];
        e.word_132 = u32(r, 132);
        // `raw` has to be filled before the record is pushed, because the sound columns below and
        // `from_record` read from it.
        std::copy(r.begin(), r.end(), e.raw.begin());
        out.records.push_back(e);
    }
    // Each column gets one entry per record, in record order, so one index serves the columns and
    // `records` alike.
    for (const auto& [column, at] : {std::pair{&out.sounds_a, 20}, {&out.sounds_b, 22}, {&out.sounds_c, 24}}) {
        column->reserve(count);
        for (const EffectRecord& e : out.records) column->push_back(le16(e.raw.data() + at));
    }
    // The ammunition words are optional here: without them the table is still whole.
    if (auto ammo = load_ammo_data(exe)) out.ammo = std::move(*ammo);
    return out;
}

// Works from `raw` alone, so a record whose decoded fields were set by hand but whose `raw` is
// still zero gives zeros here. Some bytes are typed differently than in `EffectRecord`: offset 28
// is a float here and an integer word there.
EffectInfo EffectInfo::from_record(const EffectRecord& record) {
    const Bytes r{record.raw};
    EffectInfo out;
    out.effect_kind = u32(r, 4);
    out.restitution = f32(r, 28);
    for (std::size_t j = 0; j < 3; ++j) {
        const Bytes p = r.subspan(32 + 28 * j, 28);
        out.emitters[j] =
            EffectEmitter{u32(p, 0), u32(p, 4), f32(p, 8), f32(p, 12), u32(p, 16), p[20], u16(p, 24), p[26], p[27]};
    }
    out.debris_model = u32(r, 116);
    out.debris_spread = f32(r, 120);
    out.debris_spin_spread = f32(r, 124);
    out.world_effect = u32(r, 132);
    out.ricochet_range = u16(r, 26);
    out.debris_life_base = r[129];
    out.debris_enabled = r[130];
    out.debris_max_count = r[131];
    return out;
}

FormatResult<std::vector<SfxOutput>> load_sfx_output_table(const Executable& exe) {
    GW_TRY(const Bytes bytes, table_records(exe, "SFXOutputData", SFX_OUTPUT_SIZE));
    const std::size_t count = bytes.size() / SFX_OUTPUT_SIZE;
    std::vector<SfxOutput> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes r = bytes.subspan(i * SFX_OUTPUT_SIZE, SFX_OUTPUT_SIZE);
        SfxOutput s;
        // The position in the table is the number, so records must not be skipped or reordered.
        s.number = static_cast<std::uint32_t>(i);
        s.noise_a = f32(r, 4);
        s.noise_b = f32(r, 8);
        s.noise_c = f32(r, 12);
        s.quiet = r[20] != 0;
        s.flag_b = r[21] != 0;
        std::copy(r.begin(), r.end(), s.raw.begin());
        out.push_back(s);
    }
    return out;
}

// Entry i belongs to record i of `load_sfx_output_table`, which leaves the float at byte 16
// undecoded except in `raw`.
FormatResult<std::vector<float>> load_sfx_output_data(const Executable& exe) {
    GW_TRY(const Bytes bytes, table_records(exe, "SFXOutputData", SFX_OUTPUT_SIZE));
    std::vector<float> out;
    out.reserve(bytes.size() / SFX_OUTPUT_SIZE);
    for (std::size_t at = 0; at < bytes.size(); at += SFX_OUTPUT_SIZE) out.push_back(f32(bytes, at + 16));
    return out;
}

FormatResult<std::vector<Snd2LblEntry>> load_snd2lbl(const Executable& exe) {
    GW_TRY(const Bytes bytes, table_records(exe, "Snd2Lbl", SND2LBL_SIZE));
    std::vector<Snd2LblEntry> out;
    out.reserve(bytes.size() / SND2LBL_SIZE);
    for (std::size_t at = 0; at < bytes.size(); at += SND2LBL_SIZE)
        out.push_back(Snd2LblEntry{u32(bytes, at), u32(bytes, at + 4)});
    return out;
}

// Higher bits of `kind` are dropped first, so 0x45 looks up entry 5. The bounds test must come
// before the read of `sounds[index]`. Sound 0 is a real answer, distinct from no sound.
std::optional<std::uint16_t> effect_sound(std::span<const std::uint16_t> sounds, std::uint32_t kind) {
    const std::size_t index = kind & EFFECT_KIND_MASK;
    if (index >= sounds.size() || sounds[index] == NO_SOUND) return std::nullopt;
    return sounds[index];
}

// A 0 can mean an index past the table or a record that stores 0; the caller cannot tell them
// apart.
std::uint32_t effect_particle(const EffectTable& table, std::uint32_t kind) {
    const std::size_t index = kind & EFFECT_KIND_MASK;
    return index < table.records.size() ? table.records[index].particle : 0;
}

}  // namespace gw
