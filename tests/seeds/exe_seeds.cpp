// Seeds of the targets that read tables from the executable, in the frame of
// support/exe_frame.hpp, made from the executables the tests build.
#include <array>

#include "seeds/seeds.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_frame.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/exe/mips_asm.hpp"
#include "support/temp_dir.hpp"

namespace {

using gw::test::ElfBuilder;
using gw::test::FrameTarget;
using gw::test::Seed;

// Builds the executable and cuts the target's input from it. The selector goes both into the frame
// and into the symbol choice, so the framed symbols fit the table that the selector asks for.
Seed exe_seed(std::string name, FrameTarget target, std::uint8_t selector, const ElfBuilder& b) {
    const std::vector<std::uint8_t> elf = b.build().bytes;
    return {std::move(name), gw::test::frame_from_exe(selector, elf, gw::test::frame_symbols(target, selector))};
}

// Bone i carries the numbers i and i + 1, so the last bone's second number equals n: bones(5) ends
// with 4 and 5.
std::vector<gw::CollisionBone> bones(std::size_t n) {
    std::vector<gw::CollisionBone> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({0.5f * float(i), 1.0f, 2.0f, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    return out;
}

}  // namespace

GW_SEEDS(exe_tables) {
    ElfBuilder bones_elf;
    bones_elf.append_table("HumanCollisionBones", gw::test::bone_table(bones(5)), 4);
    bones_elf.append_table("AstronautCollisionBones", gw::test::bone_table(bones(2)), 4);

    ElfBuilder maps;
    gw::test::MapMusicRecord music;
    music.level_id = 0x07000001;
    music.music_id = 3;
    music.list_a = {1, 2};
    music.list_b = {5, 6, 7, 8, 9};
    // The same record twice, so the table holds a duplicate level id.
    const std::vector<gw::test::MapMusicRecord> musics{music, music};
    maps.append_table("MapMusic", gw::test::map_music_records(musics));
    // Uses the level id of the music records above, so both tables speak of the same level.
    const std::vector<gw::MapDroneDataEntry> drones{{0x07000001, 4, 1.5f, 2, 3}};
    maps.append_table("MapDroneData", gw::test::map_drone_records(drones));

    ElfBuilder skins;
    skins.append_table("MP_skins", gw::test::counting_bytes(464));
    // The same symbol and size as above, but only a size is given and no contents.
    ElfBuilder skins_bss;
    skins_bss.append_bss("MP_skins", 464);

    ElfBuilder files;
    const std::vector<gw::test::FileListRecord> records = {{"GLOBAL.BIN", 0, 5000}, {"LEVEL1.BIN", 6144, 2048}};
    files.append_table("FileList", gw::test::file_list_table(records));

    // The selector has to match the tables in the executable beside it. Selector 3 appears twice,
    // once for MP_skins with bytes and once for the bss form.
    return {
        exe_seed("tuning", FrameTarget::ExeTables, 0, gw::test::tuning_executable()),
        exe_seed("bones", FrameTarget::ExeTables, 1, bones_elf),
        exe_seed("map-music", FrameTarget::ExeTables, 2, maps),
        exe_seed("mp-skins", FrameTarget::ExeTables, 3, skins),
        exe_seed("mp-skins-bss", FrameTarget::ExeTables, 3, skins_bss),
        exe_seed("file-list", FrameTarget::ExeTables, 4, files),
    };
}

GW_SEEDS(drone) {
    ElfBuilder types;
    // These 0x100 bytes cover 0x00100000 to 0x001000FF, so both function symbols below fall inside
    // the segment.
    types.add_load(0x00100000, std::vector<std::uint8_t>(0x100), std::nullopt, ".text");
    types.add_symbol("Guard_Init__Fv", 0x00100010, 8, gw::test::st_info(gw::test::STB_GLOBAL, gw::test::STT_FUNC));
    types.add_symbol("Captain_Init", 0x00100020, 8, gw::test::st_info(gw::test::STB_GLOBAL, gw::test::STT_FUNC));
    // Records 1 and 3 hold the addresses of the two functions above, record 2 holds zero, and
    // record 4 an address that neither symbol has.
    const std::vector<gw::test::DroneTypeRecord> settings{{1, 0x00100010}, {2, 0}, {3, 0x00100020}, {4, 0x12345678}};
    types.append_table("DroneTypeSettings", gw::test::drone_type_settings(settings));
    types.append_table("bitDescs", gw::test::counting_bytes(10));
    types.append_table("bitMasks", gw::test::counting_bytes(16));

    gw::test::AnimStatesLayout layout;
    // The values run from 1000 to 1118, all different, so a value read back tells its index.
    for (std::size_t k = 0; k < 119; ++k) layout.anim_sets[k] = static_cast<std::uint16_t>(k + 1000);
    // Only lists 0 and 5 are set here; the others stay as the layout made them.
    layout.lists[0] = {{30, 0, 100, 0, 0}, {55, 2, 101, 9, 1}};
    layout.lists[5] = {{7, 3, 40, 12, 1}, {0, 0, 41, 0, 0}};
    ElfBuilder anim;
    gw::test::add_anim_tables(anim, layout, 3);

    ElfBuilder sfx;
    const std::vector<gw::DroneSfxInfo> sounds{{1, 2, 3}, {0, 0, 0}, {7, 8, 9}};
    sfx.append_table("Drone_SfxInfo", gw::test::drone_sfx_records(sounds));

    return {
        exe_seed("type-settings", FrameTarget::Drone, 0, types),
        exe_seed("anim-tables", FrameTarget::Drone, 1, anim),
        exe_seed("sfx-info", FrameTarget::Drone, 2, sfx),
    };
}

GW_SEEDS(weapon) {
    std::vector<std::uint8_t> weapons(268 * 3);
    // The cast keeps the low byte, so i = 37 gives 259 and stores 3. The pattern repeats every 256
    // bytes, not every 268, so the three runs of 268 bytes start with 0, 84 and 168 and can be
    // told apart.
    for (std::size_t i = 0; i < weapons.size(); ++i) weapons[i] = static_cast<std::uint8_t>(i * 7);
    ElfBuilder full;
    gw::test::add_weapon_tables(full, weapons, gw::test::counting_bytes(36));
    ElfBuilder ammo;
    ammo.append_table("ammo_data", gw::test::counting_bytes(48));
    return {
        exe_seed("weapon-data", FrameTarget::Weapon, 0, full),
        exe_seed("ammo-data", FrameTarget::Weapon, 1, ammo),
    };
}

GW_SEEDS(sfx) {
    gw::test::EffectInfoFields a;
    a.word_04 = 4;
    a.particle = 9;
    a.sound_a = 3;
    a.parts[1].float_20 = 2.5f;
    gw::test::EffectInfoFields b;
    b.sound_b = 7;
    const std::vector<gw::test::EffectInfoFields> effects{a, b};
    ElfBuilder effect;
    effect.append_table("EffectInfo", gw::test::effect_info_records(effects));
    effect.append_table("ammo_data", gw::test::counting_bytes(24));

    // The second record differs in sign and in its last two numbers, and includes a zero float.
    const std::vector<gw::test::SfxOutputFields> outputs{{0.5f, 1.5f, 2.5f, 3.5f, 2, 0}, {-1.0f, 0.0f, 4.0f, 0.25f, 0, 1}};
    ElfBuilder output;
    output.append_table("SFXOutputData", gw::test::sfx_output_records(outputs));

    const std::vector<std::array<std::uint32_t, 2>> pairs{{1, 2}, {3, 4}};
    ElfBuilder labels;
    labels.append_table("Snd2Lbl", gw::test::snd2lbl_records(pairs));
    // One output executable serves selectors 1 and 2, so both read the same SFXOutputData records.
    return {
        exe_seed("effect-info", FrameTarget::Sfx, 0, effect),
        exe_seed("sfx-output-table", FrameTarget::Sfx, 1, output),
        exe_seed("sfx-output-data", FrameTarget::Sfx, 2, output),
        exe_seed("snd2lbl", FrameTarget::Sfx, 3, labels),
    };
}

GW_SEEDS(mpanim) {
    std::vector<std::array<std::uint32_t, 10>> records(16);
    // Record r has its zero at word 2 + r % 5: record 0 at word 2, record 7 at word 4. The other
    // words are all different, because w stays below the step of 16 between records.
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t w = 0; w < 10; ++w)
            records[r][w] = (w == 2 + r % 5) ? 0 : static_cast<std::uint32_t>(0x06000000 + r * 16 + w);
    // These zero bytes come first so that the table lands 0x1B0 into the segment, at address
    // 0x002B91B0.
    std::vector<std::uint8_t> bytes(0x1B0);
    const auto table = gw::test::mp_anim_records(records);
    bytes.insert(bytes.end(), table.begin(), table.end());
    ElfBuilder whole;
    whole.add_load(0x002B9000, bytes, 0x1000);
    ElfBuilder in_tail;
    // The data ends at 0x1C0, only 16 bytes past where the table starts in the other seed, so the
    // rest of the table falls in the part of the segment without data.
    in_tail.add_load(0x002B9000, std::vector<std::uint8_t>(0x1C0), 0x1000);
    return {
        exe_seed("table", FrameTarget::MpAnim, 0, whole),
        exe_seed("zero-tail", FrameTarget::MpAnim, 0, in_tail),
    };
}

GW_SEEDS(hud) {
    ElfBuilder full;
    gw::test::HudElfBuilder{}.add_to(full);
    ElfBuilder optional_missing;
    // Starts from the same builder as the full executable and leaves out two tables.
    gw::test::HudElfBuilder{}.without("RadarSprInfo").without("MPScoreInfo").add_to(optional_missing);
    return {
        exe_seed("sample", FrameTarget::Hud, 0, full),
        exe_seed("optional-missing", FrameTarget::Hud, 0, optional_missing),
    };
}

GW_SEEDS(ee) {
    using namespace gw::test::mips;
    constexpr std::uint32_t CODE = 0x00100000, DATA = 0x00200000;
    // The head of the ee target's input: a0, a1 and the fill routine's word index.
    auto input = [](std::uint32_t a0, std::uint32_t a1, std::uint16_t fill, const gw::test::MipsAsm& code) {
        std::vector<std::uint8_t> out;
        // Writes a0, then a1, low byte first, so the code always starts ten bytes into the input.
        for (std::uint32_t v : {a0, a1})
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        out.push_back(static_cast<std::uint8_t>(fill));
        out.push_back(static_cast<std::uint8_t>(fill >> 8));
        const auto bytes = code.bytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };

    gw::test::MipsAsm copy(CODE);  // copies a0 words from the code to DATA, as an initialiser does
    copy.li(T0, CODE).li(T1, DATA);
    // Taken after both li calls, so the branch back does not reset the two pointers.
    const std::uint32_t loop = copy.here();
    // The addiu after bne sits in its delay slot and runs on every pass, the last one included, so
    // T1 moves on with each store. A0 is lowered before it is tested, so a count of 0 would wrap
    // round instead of copying nothing.
    copy.emit({lw(T3, 0, T0), addiu(T0, T0, 4), addiu(A0, A0, -1), sw(T3, 0, T1)})
        .emit(bne(A0, ZERO, copy.offset_to(loop)))
        .emit(addiu(T1, T1, 4))
        .emit({jr(RA), nop()});

    gw::test::MipsAsm fill(CODE);  // calls the fill routine (word 8) on DATA, then returns
    // RA is saved first because the jal below overwrites it, and the final jr needs the caller's
    // address.
    fill.emit(addiu(SP, SP, -16)).emit(sd(RA, 0, SP)).li(A0, DATA).emit(addiu(A1, ZERO, 0x5A));
    // The jump goes to word 9, the index that the fill seed passes in its head, so the two have to
    // change together. A2 is set in the delay slot, before the routine's first instruction, which
    // completes the arguments DATA, 0x5A and 64.
    fill.emit(jal(CODE + 4 * 9)).emit(addiu(A2, ZERO, 64));
    fill.emit({ld(RA, 0, SP), jr(RA), addiu(SP, SP, 16)});

    gw::test::MipsAsm floats(CODE);  // float and vector unit arithmetic with stores
    // 0x3FC00000 is 1.5 as a float, so f2 becomes 2.25, f3 3.75, and f6 the integer 1. Since 1.5
    // is less than 2.25, bc1t is taken; its offset counts from the nop in the delay slot, so it
    // lands on the swc1 that would have come next anyway.
    floats.li(T0, 0x3FC00000).li(T1, DATA)
        .emit({mtc1(T0, 1), mul_s(2, 1, 1), add_s(3, 2, 1), sqrt_s(4, 3), div_s(5, 4, 1),
               cvt_w_s(6, 5), swc1(6, 0, T1), c_lt_s(1, 2), bc1t(1), nop(), swc1(3, 4, T1),
               lqc2(1, 0, T1), vadd(15, 2, 1, 1), vmul(15, 3, 2, 1), sqc2(3, 16, T1),
               lq(T2, 16, T1), sq(T2, 32, T1), mult(T3, T0, T0), divu(T0, T1), mflo(T4), mfhi(T5),
               dsll32(T6, T0, 3), dsra32(T7, T6, 1), sd(T7, 48, T1), jr(RA), nop()});

    gw::test::MipsAsm spin(CODE);  // never returns: ends at the step limit
    // The offset counts from the delay slot, so -1 leads back to the branch itself.
    spin.emit({b(-1), nop()});

    // The copy gets 16 words, 64 bytes, through a0. Seeds without a fill routine pass 0xFFFF, an
    // index far past the end of these short programs.
    return {
        {"copy", input(16, 0, 0xFFFF, copy)},
        {"fill", input(0, 0, 9, fill)},
        {"floats", input(0, 0, 0xFFFF, floats)},
        {"spin", input(0, 0, 0xFFFF, spin)},
    };
}
