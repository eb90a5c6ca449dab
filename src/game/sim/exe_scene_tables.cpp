/*
 * Turns the executable's tables into the single record that the scene build and simulation
 * creation take. exe_scene_tables moves or copies each table across and calls the three row
 * builders for the sounds, surfaces and speech lines. Absence is carried through: a table that was
 * not read leaves its member absent or at its default instead of failing the load.
 */
#include "game/sim/exe_scene_tables.hpp"

#include <utility>

#include "core/buf.hpp"

namespace gw::sim {

// An absent source gives an absent result, while an empty one gives an empty list. Each raw record
// must hold at least 22 bytes, as bytes 20 and 21 are read.
std::optional<std::vector<ai::SoundRow>> sound_rows(const std::optional<std::vector<SfxOutput>>& outputs) {
    if (!outputs) return std::nullopt;
    std::vector<ai::SoundRow> rows;
    rows.reserve(outputs->size());
    for (const SfxOutput& o : *outputs)
        rows.push_back({.word = le32(o.raw.data()),
                        .inner = o.noise_a,
                        .outer = o.noise_b,
                        .loudness = o.noise_c,
                        .flags0 = o.raw[20],
                        .flags1 = o.raw[21]});
    return rows;
}

std::optional<std::array<ai::SurfaceRow, 64>> surface_rows(const std::optional<EffectTable>& effects) {
    if (!effects) return std::nullopt;
    std::array<ai::SurfaceRow, 64> rows{};
    // Stops at the shorter of the two: with 50 records, rows 50 to 63 keep their defaults, and
    // records past the 64th are ignored. The sound lists have lengths of their own and are tested
    // separately.
    for (std::size_t k = 0; k < rows.size() && k < effects->records.size(); ++k) {
        const EffectRecord& r = effects->records[k];
        rows[k].effect_a = r.step_effects[0];
        rows[k].effect_b = r.step_effects[1];
        if (k < effects->sounds_a.size()) rows[k].impact_sound = effects->sounds_a[k];
        if (k < effects->sounds_b.size()) rows[k].landing_sound = effects->sounds_b[k];
    }
    return rows;
}

std::optional<std::vector<ai::SpeechLine>> speech_lines(const std::optional<std::vector<DroneSfxInfo>>& sounds) {
    if (!sounds) return std::nullopt;
    std::vector<ai::SpeechLine> lines;
    lines.reserve(sounds->size());
    for (const DroneSfxInfo& s : *sounds)
        lines.push_back({.sound = s.sound, .suppress_key = s.value_b, .cooldown = s.repeat_gap});
    return lines;
}

SceneBuildTables exe_scene_tables(ExeTables tables, std::uint32_t level_id, std::uint64_t scene_word,
                                       const SetupSummary& summary, std::optional<WeaponTable> weapons) {
    SceneBuildTables t;
    t.level_id = level_id;
    t.progress = scene_word;
    t.seed = summary.seed;
    t.slot_skins = summary.slot_skins;
    t.weapons = std::move(weapons);
    t.guard_bits = std::move(tables.guard_types);
    // The executable keeps no guard lists of its own: the pair starts empty
    // and fills as the level's guards are created.
    t.guard_lists = GuardLists{};
    t.tuning = tables.tuning;
    t.mp_skins = std::move(tables.mp_skins);
    // Copied out here because the whole table is moved away near the end of the function.
    if (tables.anim_tables) t.drone_anim_rows = tables.anim_tables->tables;
    if (tables.mp_anims) {
        std::array<std::uint8_t, 320> block{};
        // Runs on across all entries, low byte of each word first: 0x01020304 is stored as 04 03
        // 02 01. It is not checked against the block, whose 320 bytes hold 80 words.
        std::size_t at = 0;
        for (const MpAnimEntry& entry : *tables.mp_anims)
            for (const std::uint32_t word : entry)
                for (int b = 0; b < 4; ++b) block[at++] = static_cast<std::uint8_t>(word >> (8 * b));
        t.mp_anim_block = block;
    }
    t.hud_sprites = std::move(tables.hud);
    t.sounds = sound_rows(tables.sound_outputs);
    t.surfaces = surface_rows(tables.effects);
    t.speech_lines = speech_lines(tables.guard_sounds);
    if (tables.effects) {
        std::vector<EffectInfo> infos;
        infos.reserve(tables.effects->records.size());
        // One info per record in the same order, so an effect's index is valid in both lists.
        for (const EffectRecord& r : tables.effects->records) infos.push_back(EffectInfo::from_record(r));
        t.effects = std::move(infos);
        t.casing_models = tables.effects->ammo;
    }
    if (tables.collision_bones) t.collision_bones = std::move(*tables.collision_bones);
    t.anim_tables = std::move(tables.anim_tables);
    return t;
}

}  // namespace gw::sim
