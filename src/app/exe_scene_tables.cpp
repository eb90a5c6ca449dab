/*
 * Turns tables read from the game's executable into the record a scene is built from.
 * read_exe_tables gathers them first; exe_scene_tables then takes the result by value, moves some
 * tables across and reshapes others through the row converters. Only the drone animation tables
 * are required: their failure ends the read, while another table that fails to load leaves its
 * field empty or at its default. The converters pass a missing table on as nullopt, so it stays
 * distinct from an empty one.
 */
#include "app/exe_scene_tables.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "app/asset_tables.hpp"
#include "app/load_records.hpp"
#include "core/buf.hpp"
#include "game/player/level_tuning.hpp"

namespace gw::app {
namespace {

// Prints a failure under the table's name and turns it into an empty optional, so the load goes on
// without that table.
template <class T>
std::optional<T> printed(FormatResult<T> result, ExeTable table) {
    if (!result) {
        print_table_error(table, result.error());
        return std::nullopt;
    }
    return std::move(*result);
}

// Like printed, but the failure leaves no message.
template <class T>
std::optional<T> quiet(FormatResult<T> result) {
    if (!result) return std::nullopt;
    return std::move(*result);
}

}  // namespace

FormatResult<ExeTables> read_exe_tables(const Executable& exe, std::uint32_t level_id) {
    auto anim = DroneAnimTables::load(exe);
    if (!anim) return std::unexpected(anim.error());
    ExeTables t;
    t.anim_tables = std::move(*anim);
    t.guard_types = quiet(load_drone_type_settings(exe));
    // When the tuning fails to load, the default values stand. The level's own changes go on top
    // in both cases, so this assignment must come first or it would overwrite them.
    if (auto tuning = load_tuning(exe)) t.tuning = *tuning;
    player::apply_level_tuning(t.tuning, level_id);
    t.collision_bones = quiet(load_collision_bones(exe));
    t.sound_outputs = quiet(load_sfx_output_table(exe));
    // Labels and durations fall back to empty lists, so later code cannot tell a failed read from
    // an empty table.
    t.sound_labels = printed(load_snd2lbl(exe), ExeTable::Snd2Lbl).value_or(std::vector<Snd2LblEntry>{});
    t.sound_durations = printed(load_sfx_output_data(exe), ExeTable::SfxDurations).value_or(std::vector<float>{});
    t.effects = printed(load_effect_info(exe), ExeTable::EffectInfo);
    t.guard_sounds = printed(load_drone_sfx_info(exe), ExeTable::DroneSfxInfo);
    t.hud = printed(HudTables::load(exe), ExeTable::HudTables);
    t.mp_skins = printed(load_mp_skins(exe), ExeTable::MpSkins);
    t.mp_anims = printed(read_mp_anim_table(exe), ExeTable::MpAnimSets);
    return t;
}

SetupSummary setup_summary(const std::optional<mp::MatchStart>& setup) {
    SetupSummary s;
    if (!setup) return s;
    s.seed = setup->match_seed;
    s.slot_skins = mp_slot_models(setup);
    return s;
}

std::optional<std::vector<ai::SoundRow>> sound_rows(const std::optional<std::vector<SfxOutput>>& outputs) {
    if (!outputs) return std::nullopt;
    std::vector<ai::SoundRow> rows;
    rows.reserve(outputs->size());
    // The word is the record's first four bytes, lowest byte first; the flags are its bytes 20 and
    // 21.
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
    // Rows without a source keep their initial values. With 40 records and 30 entries in sounds_a,
    // rows 30 to 39 get effects but no impact sound, and rows 40 to 63 get nothing.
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

sim::SceneBuildTables exe_scene_tables(ExeTables tables, std::uint32_t level_id, std::uint64_t scene_word,
                                       const SetupSummary& summary, std::optional<WeaponTable> weapons) {
    sim::SceneBuildTables t;
    t.level_id = level_id;
    t.progress = scene_word;
    t.seed = summary.seed;
    t.slot_skins = summary.slot_skins;
    t.weapons = std::move(weapons);
    t.guard_bits = std::move(tables.guard_types);
    // The executable keeps no guard lists of its own: the pair starts empty
    // and fills as the level's guards are created.
    t.guard_lists = sim::GuardLists{};
    // Must be read before anim_tables is moved out at the end.
    t.drone_anim_rows = tables.anim_tables.tables;
    t.tuning = tables.tuning;
    t.mp_skins = std::move(tables.mp_skins);
    if (tables.mp_anims) {
        // Room for 80 words of four bytes, which the entries together must not exceed, as the loop
        // has no bound of its own. Each word is stored lowest byte first: 0x11223344 becomes 44 33
        // 22 11.
        std::array<std::uint8_t, 320> block{};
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
    // The same effect table also fed the surface rows above, which only read it, so its records
    // are still whole here.
    if (tables.effects) {
        std::vector<EffectInfo> infos;
        infos.reserve(tables.effects->records.size());
        for (const EffectRecord& r : tables.effects->records) infos.push_back(EffectInfo::from_record(r));
        t.effects = std::move(infos);
        t.casing_models = tables.effects->ammo;
    }
    if (tables.collision_bones) t.collision_bones = std::move(*tables.collision_bones);
    t.anim_tables = std::move(tables.anim_tables);
    return t;
}

}  // namespace gw::app
