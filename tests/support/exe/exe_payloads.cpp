/*
 * Serialises test values into the byte layouts of the executable's weapon, animation, effect and
 * sound tables. Most functions size a buffer for all records first, then write each field at a
 * fixed offset through the put_*_at helpers, so offsets rather than write order decide the layout.
 * Impact effects are first mapped onto EffectInfoFields, which leaves a single place that knows
 * the effect record's offsets. The weapon table differs: its bytes reach their final address only
 * when a small MIPS routine, assembled here, is run.
 */
#include "support/exe/exe_payloads.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "support/exe/mips_asm.hpp"

namespace gw::test {

// The checked at() makes a write beyond the buffer throw std::out_of_range; these helpers never
// grow the buffer, so the caller must size it beforehand.
void put_u16_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
    bytes.at(at) = static_cast<std::uint8_t>(v);
    bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put_u32_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}
void put_f32_at(std::vector<std::uint8_t>& bytes, std::size_t at, float v) {
    put_u32_at(bytes, at, std::bit_cast<std::uint32_t>(v));
}

// Call it once per builder, since the routine's address is fixed. With empty ammo no symbol is
// added and parts.ammo_data stays 0.
WeaponElfParts add_weapon_tables(ElfBuilder& b, std::span<const std::uint8_t> weapons,
                                 std::span<const std::uint8_t> ammo) {
    using namespace mips;
    // The copy loop counts down by 4 and stops only at exactly zero, so a size of 6 would go 6, 2,
    // -2 and miss it.
    if (weapons.size() % 4 != 0) throw std::logic_error("weapon bytes must be whole words");
    WeaponElfParts parts;
    const std::uint32_t source = b.append_table("weapon_source", weapons);
    if (!ammo.empty()) parts.ammo_data = b.append_table("ammo_data", ammo);
    // The file holds the weapon bytes only under weapon_source; this address reads as zero until
    // the routine has copied them.
    parts.weapon_data = b.append_bss("weapon_data", static_cast<std::uint32_t>(weapons.size()));

    MipsAsm code(WEAPON_INIT_ADDRESS);
    code.li(T0, source).li(T1, parts.weapon_data).li(T2, static_cast<std::uint32_t>(weapons.size()));
    // A MIPS branch offset counts instructions from the delay slot. After the nop come four loop
    // instructions, the bne and its delay slot, so 7 lands on the jr. Adding or removing an
    // instruction in between means changing this number. The branch is what keeps an empty table
    // from entering the loop.
    code.emit(beq(T2, ZERO, 7)).emit(nop());  // to the jr below
    const std::uint32_t loop = code.here();
    // T0 is the source, T1 the destination and T2 the bytes left. The addiu on T1 sits in the
    // bne's delay slot, so it runs on every pass, after the store that uses the old T1. With 8
    // bytes, T2 goes 8, 4, 0 in two passes.
    code.emit({lw(T3, 0, T0), addiu(T0, T0, 4), addiu(T2, T2, -4), sw(T3, 0, T1)})
        .emit(bne(T2, ZERO, code.offset_to(loop)))
        .emit(addiu(T1, T1, 4))
        .emit({jr(RA), nop()});
    b.add_load(WEAPON_INIT_ADDRESS, code.bytes(), std::nullopt, ".text");
    b.add_symbol("_GLOBAL_$I$weapon_data", WEAPON_INIT_ADDRESS, static_cast<std::uint32_t>(code.words().size() * 4),
                 st_info(STB_LOCAL, STT_FUNC));
    return parts;
}

std::vector<std::uint8_t> mp_anim_records(std::span<const std::array<std::uint32_t, 10>> records) {
    std::vector<std::uint8_t> out(records.size() * 40);
    // Word 3 of record 2 lands at 2 * 40 + 3 * 4 = 92.
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t w = 0; w < 10; ++w) put_u32_at(out, r * 40 + w * 4, records[r][w]);
    return out;
}

std::vector<std::uint8_t> effect_info_records(std::span<const EffectInfoFields> records) {
    // Only bytes 0 to 3 and byte 128 of a record keep the 0xA5 fill; all others are overwritten
    // below.
    std::vector<std::uint8_t> out(records.size() * 136, 0xA5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const EffectInfoFields& e = records[i];
        const std::size_t at = i * 136;
        put_u32_at(out, at + 4, e.word_04);
        put_u32_at(out, at + 8, e.step_effects[0]);
        put_u32_at(out, at + 12, e.step_effects[1]);
        put_u32_at(out, at + 16, e.particle);
        put_u16_at(out, at + 20, e.sound_a);
        put_u16_at(out, at + 22, e.sound_b);
        put_u16_at(out, at + 24, e.sound_c);
        put_u16_at(out, at + 26, e.short_26);
        put_u32_at(out, at + 28, e.word_28);
        for (std::size_t j = 0; j < 3; ++j) {
            const EffectPartFields& p = e.parts[j];
            // Three parts of 28 bytes fill offsets 32 to 115, so part 2 starts at 88 and ends
            // right before word_116.
            const std::size_t pa = at + 32 + 28 * j;
            put_u32_at(out, pa, p.word_0);
            put_u32_at(out, pa + 4, p.word_4);
            put_u32_at(out, pa + 8, p.word_8);
            put_u32_at(out, pa + 12, p.word_12);
            put_u32_at(out, pa + 16, p.word_16);
            // The float's bit pattern is stored unchanged, which lets impact_effect_records pass a
            // byte value through this field.
            put_f32_at(out, pa + 20, p.float_20);
            put_u16_at(out, pa + 24, p.short_24);
            out[pa + 26] = p.byte_26;
            out[pa + 27] = p.byte_27;
        }
        put_u32_at(out, at + 116, e.word_116);
        put_f32_at(out, at + 120, e.float_120);
        put_f32_at(out, at + 124, e.float_124);
        out[at + 129] = e.byte_129;
        out[at + 130] = e.byte_130;
        out[at + 131] = e.byte_131;
        put_u32_at(out, at + 132, e.word_132);
    }
    return out;
}

std::vector<std::uint8_t> impact_effect_records(std::span<const EffectInfo> effects) {
    std::vector<EffectInfoFields> fields;
    fields.reserve(effects.size());
    for (const EffectInfo& e : effects) {
        // step_effects and particle are not set below and stay 0.
        EffectInfoFields f;
        f.word_04 = e.effect_kind;
        // The layout struct holds this field as an integer, so the float goes in as its bits; a
        // plain conversion would lose the fraction.
        f.word_28 = std::bit_cast<std::uint32_t>(e.restitution);
        for (std::size_t j = 0; j < 3; ++j) {
            // The initialiser below is positional and must follow the member order of
            // EffectPartFields. A particle_kind of 3 ends up as the bytes 03 00 00 00 at part
            // offset 20.
            const EffectEmitter& m = e.emitters[j];
            // The kind is the first byte of the part's float field; its other three bytes stay 0.
            f.parts[j] = {m.start_colour,
                          m.end_colour,
                          std::bit_cast<std::uint32_t>(m.start_size),
                          std::bit_cast<std::uint32_t>(m.end_size),
                          m.sprite,
                          std::bit_cast<float>(std::uint32_t{m.particle_kind}),
                          m.life,
                          m.wall_only,
                          m.against_normal};
        }
        f.word_116 = e.debris_model;
        f.float_120 = e.debris_spread;
        f.float_124 = e.debris_spin_spread;
        f.word_132 = e.world_effect;
        f.short_26 = e.ricochet_range;
        f.byte_129 = e.debris_life_base;
        f.byte_130 = e.debris_enabled;
        f.byte_131 = e.debris_max_count;
        fields.push_back(f);
    }
    return effect_info_records(fields);
}

EffectRecord impact_effect_record(const EffectInfo& effect) {
    const std::vector<std::uint8_t> bytes = impact_effect_records(std::span(&effect, 1));
    EffectRecord record;
    // std::copy does no bounds check, so raw must have room for all 136 bytes.
    std::copy(bytes.begin(), bytes.end(), record.raw.begin());
    return record;
}

std::vector<std::uint8_t> sfx_output_records(std::span<const SfxOutputFields> records) {
    // Bytes 0 to 3, 22 and 23 of each record keep the fill.
    std::vector<std::uint8_t> out(records.size() * 24, 0xA5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SfxOutputFields& s = records[i];
        const std::size_t at = i * 24;
        put_f32_at(out, at + 4, s.noise_a);
        put_f32_at(out, at + 8, s.noise_b);
        put_f32_at(out, at + 12, s.noise_c);
        put_f32_at(out, at + 16, s.duration);
        out[at + 20] = s.quiet;
        out[at + 21] = s.flag_b;
    }
    return out;
}

// The pairs are written in the order given, with no end entry; pair 3 occupies bytes 24 to 31.
std::vector<std::uint8_t> snd2lbl_records(std::span<const std::array<std::uint32_t, 2>> pairs) {
    std::vector<std::uint8_t> out(pairs.size() * 8);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        put_u32_at(out, i * 8, pairs[i][0]);
        put_u32_at(out, i * 8 + 4, pairs[i][1]);
    }
    return out;
}

}  // namespace gw::test
