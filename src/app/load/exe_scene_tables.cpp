/*
 * Collects the executable's tables into one record for the scene build and reduces a match setup
 * to its seed and skins. Each table's result passes through one of two helpers that turn a failure
 * into an absent value, one printing it and the other not.
 */
#include "app/load/exe_scene_tables.hpp"

#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "app/load/asset_tables.hpp"
#include "app/load/load_records.hpp"
#include "core/buf.hpp"
#include "game/player/level_tuning.hpp"

namespace gw::app {
namespace {

// Unwraps a table read; a failure prints the line for `table` and leaves the value absent, so the
// load goes on.
template <class T>
std::optional<T> printed(FormatResult<T> result, ExeTable table) {
    if (!result) {
        print_table_error(table, result.error());
        return std::nullopt;
    }
    return std::move(*result);
}

template <class T>
std::optional<T> quiet(FormatResult<T> result) {
    if (!result) return std::nullopt;
    return std::move(*result);
}

}  // namespace

FormatResult<sim::ExeTables> read_exe_tables(const Executable& exe, std::uint32_t level_id) {
    // Read before anything else, so its failure returns before any other table is read or any line
    // printed.
    auto anim = DroneAnimTables::load(exe);
    if (!anim) return std::unexpected(anim.error());
    sim::ExeTables t;
    t.anim_tables = std::move(*anim);
    t.guard_types = quiet(load_drone_type_settings(exe));
    // On failure the record keeps its default tuning and nothing is printed.
    if (auto tuning = load_tuning(exe)) t.tuning = *tuning;
    // Must follow the line above, which replaces the whole tuning and would wipe out the level's
    // adjustments; it also runs on the defaults when the read failed.
    player::apply_level_tuning(t.tuning, level_id);
    t.collision_bones = quiet(load_collision_bones(exe));
    t.sound_outputs = quiet(load_sfx_output_table(exe));
    // The labels and durations fall back to empty vectors, so their readers cannot tell a failed
    // read from an empty table; the tables below stay optional and can.
    t.sound_labels = printed(load_snd2lbl(exe), ExeTable::Snd2Lbl).value_or(std::vector<Snd2LblEntry>{});
    t.sound_durations = printed(load_sfx_output_data(exe), ExeTable::SfxDurations).value_or(std::vector<float>{});
    t.effects = printed(load_effect_info(exe), ExeTable::EffectInfo);
    t.guard_sounds = printed(load_drone_sfx_info(exe), ExeTable::DroneSfxInfo);
    t.hud = printed(HudTables::load(exe), ExeTable::HudTables);
    t.mp_skins = printed(load_mp_skins(exe), ExeTable::MpSkins);
    t.mp_anims = printed(read_mp_anim_table(exe), ExeTable::MpAnimSets);
    return t;
}

sim::SetupSummary setup_summary(const std::optional<mp::MatchStart>& setup) {
    sim::SetupSummary s;
    // Without a setup the summary keeps its default values.
    if (!setup) return s;
    s.seed = setup->match_seed;
    s.slot_skins = mp_slot_models(setup);
    return s;
}

}  // namespace gw::app
