/*
 * Builds synthetic executables in memory whose tables hold values computed from the record index.
 * startup_executable() starts from the builder that tuning_executable() returns and passes that
 * one builder through the table, HUD and code helpers before it calls build(). The bulk code goes
 * in last because add_game_sized_code() tops up the total symbol count, in which the table symbols
 * are included.
 */
#include "support/exe/game_executable.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "support/exe/exe_payloads.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

void add_game_sized_code(ElfBuilder& b, std::uint32_t base, std::size_t symbols) {
    b.add_load(base, std::vector<std::uint8_t>(4u << 20, 0x5A), (4u << 20) + 0x100000, ".text");
    // i starts at 0 whatever the builder holds, while the limit counts its earlier symbols too:
    // with 100 present and a limit of 30,000, routines 0 to 29,899 are added. A builder already at
    // the limit gets none.
    for (std::uint32_t i = 0; b.symbol_count() < symbols; ++i)
        b.add_symbol(fmt::format("Module{}_routine_name__{}", i % 97, i), base + 16 * i, 16,
                     st_info(STB_GLOBAL, STT_FUNC));
}

std::vector<std::uint8_t> startup_executable() {
    ElfBuilder b = tuning_executable();

    // 64 weapons of 268 bytes, 12 ammunition records of 12.
    std::vector<std::uint8_t> weapons(64 * 268);
    // The product wraps at 256, so byte 37 is 259 - 256 = 3. Each 268-byte record starts 84
    // further on, modulo 256, which gives all 64 a different first byte.
    for (std::size_t i = 0; i < weapons.size(); ++i) weapons[i] = static_cast<std::uint8_t>(i * 7);
    add_weapon_tables(b, weapons, counting_bytes(12 * 12));

    std::vector<EffectInfoFields> effects(64);
    for (std::size_t i = 0; i < effects.size(); ++i) {
        effects[i].particle = static_cast<std::uint32_t>(i);
        effects[i].sound_a = static_cast<std::uint16_t>(i);
    }
    b.append_table("EffectInfo", effect_info_records(effects));
    std::vector<SfxOutputFields> outputs(512);
    for (std::size_t i = 0; i < outputs.size(); ++i) outputs[i].duration = static_cast<float>(i) * 0.25f;
    b.append_table("SFXOutputData", sfx_output_records(outputs));
    std::vector<std::array<std::uint32_t, 2>> labels(512);
    for (std::uint32_t i = 0; i < labels.size(); ++i) labels[i] = {i, 0x01000000 + i};
    b.append_table("Snd2Lbl", snd2lbl_records(labels));

    // Guard types whose routines are found among the code's symbols (one in eight has none).
    std::vector<DroneTypeRecord> types(40);
    // These are the addresses add_game_sized_code() gives its routines further down: type 1 points
    // at routine 701, 0x01002BD0. The highest index used, 39 * 701 = 27339, has to be among the
    // routines that fit under the symbol limit.
    for (std::uint32_t i = 0; i < types.size(); ++i)
        types[i] = {i, i % 8 == 0 ? 0 : STARTUP_CODE_BASE + 16 * (i * 701 % 29000)};
    b.append_table("DroneTypeSettings", drone_type_settings(types));
    b.append_table("bitDescs", counting_bytes(64));
    b.append_table("bitMasks", counting_bytes(128));
    AnimStatesLayout layout;
    // List k gets k % 6 entries, so list 0 stays empty and list 8 holds two, with 65 and 66 as
    // third values. The step of 8 keeps those values distinct between lists.
    for (std::size_t k = 0; k < layout.lists.size(); ++k) {
        layout.anim_sets[k] = static_cast<std::uint16_t>(k + 1000);
        for (std::uint8_t e = 1; e <= k % 6; ++e)
            layout.lists[k].push_back({e, 2, static_cast<std::uint16_t>(k * 8 + e), e, 0});
    }
    add_anim_tables(b, layout, 128);
    std::vector<DroneSfxInfo> drone_sounds(96);
    for (std::uint32_t i = 0; i < drone_sounds.size(); ++i) drone_sounds[i] = {i, i + 1, 30};
    b.append_table("Drone_SfxInfo", drone_sfx_records(drone_sounds));

    std::vector<CollisionBone> bones;
    for (int i = 0; i < 24; ++i)
        bones.push_back(
            {static_cast<float>(i), 0.5f, -1.5f, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    b.append_table("HumanCollisionBones", bone_table(bones), 4);
    // The human table must be written before this cut; the astronaut table is its first 18 bones.
    bones.resize(18);
    b.append_table("AstronautCollisionBones", bone_table(bones), 4);

    std::vector<MapMusicRecord> music(48);
    std::vector<MapDroneDataEntry> map_drones(48);
    for (std::uint32_t i = 0; i < music.size(); ++i) {
        music[i].level_id = 0x07000001 + i;
        music[i].music_id = i;
        music[i].list_a = {1, 2, 3};
        music[i].list_b = {4, 5, 6, 7, 8};
        map_drones[i] = {0x07000001 + i, i, 1.5f, 2, 3};
    }
    b.append_table("MapMusic", map_music_records(music));
    b.append_table("MapDroneData", map_drone_records(map_drones));

    HudElfBuilder{}.add_to(b);

    // The multiplayer animation table lies at its fixed address, 0x2b91b0.
    std::vector<std::array<std::uint32_t, 10>> anims(16);
    for (std::size_t r = 0; r < anims.size(); ++r)
        for (std::size_t w = 0; w < 10; ++w) anims[r][w] = w == 2 + r % 5 ? 0 : static_cast<std::uint32_t>(r * 16 + w);
    // 0x1B0 filler bytes in a segment that starts at 0x2B9000 put the first record at 0x2B91B0.
    std::vector<std::uint8_t> anim_segment(0x1B0);
    const std::vector<std::uint8_t> anim_records = mp_anim_records(anims);
    anim_segment.insert(anim_segment.end(), anim_records.begin(), anim_records.end());
    b.add_load(0x002B9000, anim_segment, 0x1000);
    b.append_table("MP_skins", counting_bytes(29 * 16));

    std::vector<FileListRecord> files;
    for (std::uint32_t i = 0; i < 2000; ++i) files.push_back({fmt::format("{:08X}.BIN", i), i * 0x4000u, 0x3000});
    b.append_table("FileList", file_list_table(files));

    add_game_sized_code(b, STARTUP_CODE_BASE);
    return b.build().bytes;
}

}  // namespace gw::test
