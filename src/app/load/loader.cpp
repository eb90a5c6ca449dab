/*
 * Builds a `LoadedLevel` from a disc image and a level name by running the stages of `load_level`
 * strictly in order on the calling thread. The parsed `Level` and the `LoaderTables` are the
 * shared working state: each merge adds to them, and the scene build then reads the result.
 * Several snapshots of the level's skins and meshes are taken between merges, so moving a merge
 * changes what later steps see. Audio, text and the woman picture are filled in after the scene
 * exists, and the player's state comes last.
 */
#include "app/load/loader.hpp"

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "app/load/arena_setup.hpp"
#include "app/load/disc_files.hpp"
#include "app/load/exe_scene_tables.hpp"
#include "app/load/level_merges.hpp"
#include "app/load/load_diagnostics.hpp"
#include "app/load/load_records.hpp"
#include "app/load/load_timeline.hpp"
#include "app/load/player_start.hpp"
#include "app/load/skin_carriers.hpp"
#include "app/load/woman_picture.hpp"
#include "formats/exe/executable.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/weapon_assets.hpp"
#include "game/tick/level_sound_entry.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"

namespace gw::app {
namespace {

// The labels name only part of each stage's work: 04 also spans the read of the executable, and 05
// also covers the pack archives and the merge of weapon skins.
constexpr std::string_view LABEL_01 = "01 iso open + FILES.BIN";
constexpr std::string_view LABEL_02 = "02 archive read";
constexpr std::string_view LABEL_03 = "03 level+levelbin parse, skeletons, 07F sequences";
constexpr std::string_view LABEL_04 = "04 weapon-models merge";
constexpr std::string_view LABEL_05 = "05 weapon_data (ACTION.ELF)";
constexpr std::string_view LABEL_06 = "06 skin merge + loadable packs";
constexpr std::string_view LABEL_07 = "07 scene build (Scene::build)";
constexpr std::string_view LABEL_08 = "08 woman + lang";
constexpr std::string_view LABEL_09 = "09 sound banks + streams";
constexpr std::string_view LABEL_10 = "10 music + starts + loadout";

constexpr std::uint32_t WOMAN_TEXTURE = 0x030000DA;
constexpr std::uint8_t WOMAN_ENTRY_KIND = 16;

void print_line(const std::string& line) { std::fputs(line.c_str(), stderr); }

// One stage's clock: `close` marks the stage and starts the next at once.
class StageClock {
public:
    // The first stage starts at construction, so work done before the object exists is not timed.
    explicit StageClock(scene::BuildClock& clock) : clock_(clock), start_(clock.now_ns()) {}
    void close(std::string_view label) {
        mark_load_stage(std::string(label), start_, clock_);
        // The clock is read again after the mark is recorded, so the next stage does not include
        // the time spent recording it.
        start_ = clock_.now_ns();
    }
    scene::BuildClock& clock() { return clock_; }

private:
    scene::BuildClock& clock_;
    std::int64_t start_;
};

// The weapon table of stage 05, a copy of the executable's patched for the
// level or the match; none, with its line, when the table does not read.
std::optional<WeaponTable> patched_weapons(const FormatResult<WeaponTable>& table, const LoadRequest& request,
                                           std::uint32_t level_id) {
    // An unreadable table does not end the load. The empty result also makes `load_level` skip the
    // weapon asset merge, which needs the table.
    if (!table) {
        print_line(fmt::format("weapon_data: {} — drones drawn unarmed\n", table.error().message()));
        return std::nullopt;
    }
    // Patching works on a copy, so the table held with the executable's data keeps its values as
    // read.
    WeaponTable patched = *table;
    // Either sign of a match is enough: a setup without `arena` still gets the multiplayer patch,
    // and the level patch is then not applied.
    if (request.arena || request.mp_setup)
        patched.patch_for_multiplayer();
    else
        patched.patch_for_level(level_id);
    return patched;
}

// The skins of the weapons asked for, merged in from the archives the disc's
// weapon index names; a failed merge ends the load.
std::expected<void, Error> merge_weapon_assets(const DiscFiles& disc, const LoadRequest& request, Level& level,
                                               LoaderTables& loader_tables, const WeaponTable& weapons,
                                               const WeaponSelection& selection, std::span<const std::uint32_t> ammo,
                                               WeaponIndexSource& index_source, scene::BuildClock& clock) {
    const WeaponAssets index = index_source.load(disc.iso, request.image_path);
    // Taken after the index is loaded, so the printed time covers the merge and not a possible
    // scan of the disc.
    const std::int64_t start = clock.now_ns();
    WeaponMergeTables tables;
    // The loader's tables are lent to the merge by moving them out and back, which avoids copying
    // them. Between the two moves `loader_tables` must not be read.
    tables.skeletons = std::move(loader_tables.skeletons);
    tables.sequences = std::move(loader_tables.sequences);
    tables.scripts = std::move(loader_tables.kind5_tables);
    // Records which scripts were there before the merge adds its own. It reads `tables.scripts`,
    // so it has to follow the move above and precede `merge`.
    tables.prior_scripts = collect_key_set(tables.scripts);
    // Marks the skeletons that already have sequences, again as they stand before the merge.
    for (const auto& [skeleton, list] : tables.sequences) tables.loaded_sequence_skeletons.insert(skeleton);
    auto counts = index.merge(level, tables, disc_archive_reader(disc.iso, disc.files), weapons, selection,
                              request.weapon_models_all, ammo);
    // The tables go back before the result is checked, so the caller's tables are filled again on
    // the error path too.
    loader_tables.skeletons = std::move(tables.skeletons);
    loader_tables.sequences = std::move(tables.sequences);
    loader_tables.kind5_tables = std::move(tables.scripts);
    if (!counts) return std::unexpected(Error::from(counts.error().error));
    // Nanoseconds to seconds: a difference of 2,500,000,000 prints as 2.50s.
    const float seconds = static_cast<float>(static_cast<double>(clock.now_ns() - start) / 1e9);
    print_line(fmt::format(
        "weapon assets: merged {} archive(s), {} skin(s), {} map(s), {} sequence(s), {} script(s) in {:.2f}s\n",
        counts->archives, counts->skins, counts->mesh_maps, counts->sequences, counts->scripts, seconds));
    // Models still missing after the merge are only reported; the load goes on without them.
    const std::vector<std::uint32_t> unresolved = index.resolve_models(level, weapons, selection, ammo);
    if (!unresolved.empty()) {
        std::string ids;
        // Ids are written as eight hex digits, with a space before each one but the first.
        for (const std::uint32_t id : unresolved) ids += fmt::format("{}{:08x}", ids.empty() ? "" : " ", id);
        print_line(fmt::format("weapon models: {} hash(es) unresolved after the merge, on no archive of the disc: {}\n",
                               unresolved.size(), ids));
    }
    return {};
}

// The woman picture's source: the first part holding texture 0x030000DA,
// and only when the archive has a kind-16 entry.
std::optional<WomanSource> woman_source(const Level& level, const BinArchive& dir, Bytes archive) {
    // Without the entry there is nothing to animate, so the textures are not searched at all.
    const BinEntry* entry = dir.first_of_kind(WOMAN_ENTRY_KIND);
    if (entry == nullptr) return std::nullopt;
    for (const LevelPart& part : level.parts)
        for (const Texture& texture : part.textures.textures) {
            if (texture.id != WOMAN_TEXTURE) continue;
            const Bytes data = BinArchive::entry_bytes(archive, *entry);
            const std::span<const std::uint8_t> frame = texture.frame_pixels(0);
            // The bytes are copied out, because the archive and the level are both locals of
            // `load_level` and are gone when the loaded level is used.
            return WomanSource{.data = {data.begin(), data.end()},
                               .frame = {frame.begin(), frame.end()},
                               .colours = texture.palette};
        }
    return std::nullopt;
}

// Every failure here leaves `text_table` empty and returns normally. Three cases are told apart:
// the read failed, the read worked but the name is not in the archive, and the file was found but
// did not parse.
void load_text_table(LoadedLevel& loaded, const DiscFiles& disc) {
    auto bytes = read_named(disc.iso, disc.files.files_bin, disc.files.list, "USATxt.dat");
    if (!bytes) {
        print_line(fmt::format("USATxt.dat: {} — HUD labels/messages blank\n", bytes.error().message()));
        return;
    }
    // The outer result reports read errors; the inner optional is empty when the file is simply
    // absent.
    if (!*bytes) {
        print_line("no USATxt.dat in FILES.BIN — HUD labels/messages blank\n");
        return;
    }
    auto table = TextTable::parse(**bytes);
    if (!table) {
        print_line(fmt::format("USATxt.dat: {}\n", table.error().message()));
        return;
    }
    loaded.text_table = std::move(*table);
}

void print_audio_lines(const LoadedLevel& loaded, const LoadRequest& request, std::string_view sequence_name) {
    if (const auto& music = loaded.audio.level_music) {
        // The size is converted to double first, so the product is neither truncated nor
        // overflowed. An `ssd` size of 3,200,000 gives 3,200,000 * 0.875 / 32000 = 87.5 s.
        const double seconds = static_cast<double>(music->ssd.size()) * 7 * 0.125 / 32000;
        print_line(fmt::format("music: track {}, {} sections, {} markers, {:.1f} s\n", music->track,
                               music->info.segments.size(), music->info.markers.size(), seconds));
    }
    if (const auto& bank = loaded.audio.level_bank)
        print_line(fmt::format("sound bank slot {}: {} samples, {} effects\n", bank->slot, bank->bank.headers.size(),
                               bank->bank.sfx_table.size()));
    else
        print_line("no sound bank\n");
    print_line(fmt::format("{} (+ {}): {}\n", request.level_name, sequence_name, loaded.scene_text));
}

}  // namespace

// "07000014.bin" gives 0x07000014. Only an empty result stops `load_level`; text that is long
// enough but not hexadecimal goes on as level id 0.
std::optional<std::uint32_t> load_level_id(std::string_view name) {
    if (name.size() < 8) return std::nullopt;
    // The eighth byte must not be followed by a continuation byte of the same character.
    if (name.size() > 8 && (static_cast<unsigned char>(name[8]) & 0xC0) == 0x80) return std::nullopt;
    return level_id_of_name(name).value_or(0);
}

WeaponIndexSource& disc_weapon_index() {
    class UserCacheIndex final : public WeaponIndexSource {
    public:
        WeaponAssets load(const IsoImage& iso, const std::filesystem::path& image_path) override {
            return WeaponAssets::load(iso, image_path);
        }
    };
    // A function-local static is built once, on first use, even with several threads calling, and
    // lives until the program ends. The returned reference can therefore serve as a default
    // argument.
    static UserCacheIndex source;
    return source;
}

std::expected<LoadedLevel, Error> load_level(LoadRequest request, scene::BuildClock& clock,
                                             WeaponIndexSource& weapon_index) {
    scene::LoadTimeline& timeline = thread_load_timeline();
    // The timeline belongs to the thread and may already hold entries of earlier loads. The count
    // taken here marks where this load's entries begin; a position stays usable while entries are
    // added.
    const std::size_t first_entry = timeline.entries.size();
    // The name is checked before the disc is opened, so a bad name costs no disc access.
    const std::optional<std::uint32_t> parsed_id = load_level_id(request.level_name);
    if (!parsed_id)
        return std::unexpected(Error(fmt::format("level name {} is not a FILES.BIN level name", request.level_name)));
    const std::uint32_t level_id = *parsed_id;
    const std::string sequence_name = sequence_archive_name(request.level_name);
    StageClock stage(clock);

    auto disc = open_disc(request.image_path);
    if (!disc) return std::unexpected(Error::from(disc.error()));
    stage.close(LABEL_01);

    auto archive = read_named(disc->iso, disc->files.files_bin, disc->files.list, request.level_name);
    if (!archive) return std::unexpected(Error::from(archive.error()));
    if (!*archive) return std::unexpected(Error(fmt::format("no {} in FILES.BIN", request.level_name)));
    // These bytes are read again for the keyed tables, the loadable packs and the woman picture,
    // so they stay alive and unchanged for the whole function.
    const std::vector<std::uint8_t> archive_bytes = std::move(**archive);
    stage.close(LABEL_02);

    const ArchiveReader reader = disc_archive_reader(disc->iso, disc->files);
    auto parsed = Level::parse(archive_bytes);
    if (!parsed) return std::unexpected(Error::from(parsed.error()));
    Level level = std::move(*parsed);
    // The directory is parsed from the same bytes as the level, and its entries are looked up in
    // those bytes later on.
    auto dir = BinArchive::parse(archive_bytes);
    if (!dir) return std::unexpected(Error::from(dir.error()));
    LoaderTables tables;
    if (auto r = read_level_skeletons(archive_bytes, *dir, tables); !r) return std::unexpected(r.error());
    if (auto r = read_level_sequences(reader, request.level_name, tables); !r) return std::unexpected(r.error());
    stage.close(LABEL_03);

    // Taken before any weapon merge touches the level. `reduce_fixed_weapon_meshes` uses it in
    // stage 06, once those merges are done.
    const std::optional<std::uint32_t> first_fixed_mesh = first_fixed_weapon_mesh(level);
    // Read once here; the weapon stage, the scene build and the music take their tables from it.
    auto elf = read_action_elf(disc->iso);
    if (!elf) return std::unexpected(elf.error());
    merge_weapon_models(*elf, reader, request.level_name, level);
    stage.close(LABEL_04);

    // The level's own kind-5 tables have to be in place before the weapon merge, which records the
    // keys present at its start as the prior scripts.
    collect_keyed_tables(archive_bytes, *dir, tables.kind5_tables);
    const WeaponSelection selection = WeaponSelection::choose(request.weapon_models_all, request.weapon_models);
    // Snapshot of the skins before packs and weapons add theirs. With the one taken after the
    // weapon merge, it goes into `placed_skin_set`.
    const std::set<std::uint32_t> skins_before_packs = collect_key_set(level.skins);
    merge_pack_archives(reader, request.level_name, tables, level);
    // `elf` carries separate results for its parts. A failed `exe` ends the load here, while a
    // failed `weapons` only leaves the weapon table empty.
    if (!elf->exe) return std::unexpected(elf->exe.error());
    const Executable& exe = *elf->exe;
    std::optional<WeaponTable> weapons = patched_weapons(elf->weapons, request, level_id);
    // Both are needed: a selection that asks for something, and a table to look the weapons up in.
    // Otherwise the disc's weapon index is not even loaded.
    if (selection.kind != WeaponSelection::Kind::None && weapons)
        if (auto merged =
                merge_weapon_assets(*disc, request, level, tables, *weapons, selection, elf->ammo, weapon_index, clock);
            !merged)
            return std::unexpected(merged.error());
    const std::set<std::uint32_t> skins_after_weapons = collect_key_set(level.skins);
    stage.close(LABEL_05);

    // The copies come first, because `wanted_skins` looks at the level as they leave it.
    level_skin_copies(level_id, level);
    const std::vector<std::uint32_t> wanted = wanted_skins(level);
    // The carrier table is wrapped in a call, so it is looked up only when `merge_skins` asks for
    // it. The written return type matters: without it the lambda would return a copy instead of a
    // reference.
    const CarrierTable carriers = [&disc]() -> const SkinCarriers& {
        return skin_carriers(disc->iso, disc->files.list, disc->files.files_bin.extent);
    };
    if (auto r = merge_skins(reader, carriers, level_id, wanted, tables, level); !r) return std::unexpected(r.error());
    // Computed after the skin merge but before the loadable packs, so skins those packs bring in
    // are not considered. `give_loadout` uses the set in the last stage.
    const std::set<std::uint32_t> placed_skins = placed_skin_set(skins_before_packs, skins_after_weapons, level);
    reduce_fixed_weapon_meshes(level, first_fixed_mesh);
    if (auto r = merge_loadable_packs(reader, archive_bytes, *dir, level_id, tables, level); !r)
        return std::unexpected(r.error());
    stage.close(LABEL_06);

    // Stays empty when the request has no match setup; the scene build then gets a null pointer
    // for it.
    std::optional<mp::MatchStart> setup;
    if (request.mp_setup) setup = assign_bot_characters(*request.mp_setup);
    auto exe_tables = read_exe_tables(exe, level_id);
    if (!exe_tables) return std::unexpected(Error::from(exe_tables.error()));
    // The sound step reads the sound output table itself; the simulation
    // keeps only the rows its guards and voices use.
    std::optional<std::vector<SfxOutput>> sound_table = exe_tables->sound_outputs;
    const sim::SetupSummary summary = setup_summary(setup);
    // Moves both `exe_tables` and `weapons` away. Neither may be read after this, which is why the
    // sound table was copied out beforehand.
    sim::SceneBuildTables build_tables =
        sim::exe_scene_tables(std::move(*exe_tables), level_id, request.scene_word, summary, std::move(weapons));
    // Copied only now, after the weapon, skin and pack merges have all had their chance to add
    // scripts.
    build_tables.anim_scripts = tables.kind5_tables;
    // The request says "all instances" and the scene build asks the opposite question, so the flag
    // is inverted.
    const bool restricting = !request.all_instances;
    LoadedLevel loaded;
    loaded.audio.sound_table = std::move(sound_table);
    loaded.scene = scene::Scene::build(level, restricting, tables.skeletons, tables.sequences, &build_tables,
                                       request.difficulty, setup ? &*setup : nullptr, timeline, clock);
    // With no start found, `loaded.start` keeps its defaults and its flag stays 0.
    if (loaded.scene.player_start)
        loaded.start = {.flag = 1, .position = loaded.scene.player_start->position,
                        .yaw = loaded.scene.player_start->heading};
    stage.close(LABEL_07);

    if (request.arena) add_arena_hud_textures(loaded.scene, level);
    loaded.woman_source = woman_source(level, *dir, archive_bytes);
    if (loaded.woman_source) start_woman(loaded);
    // The texts are loaded only for a scene that has a simulation.
    if (loaded.scene.sim) load_text_table(loaded, *disc);
    print_load_diagnostics(level, loaded.scene, restricting);
    stage.close(LABEL_08);

    loaded.audio.level_bank = load_level_sound_bank(level_id, disc->iso);
    // Loaded after the level's own bank because that bank is an input here.
    loaded.audio.other_banks = load_other_sound_banks(disc->iso, loaded.audio.level_bank);
    loaded.audio.speech_streams = load_speech_streams(disc->iso);
    stage.close(LABEL_09);

    if (auto map = load_map_music(exe)) {
        // The tables stay with the audio inputs: the level audio start finds
        // the director already holding records and leaves it alone.
        if (loaded.scene.sim && loaded.sound_entry_hold == 0)
            ai::apply_level_sound_entry(loaded.scene.sim->drones, *map);
        // This move empties `*map`, so it has to follow the call above that still reads it.
        loaded.audio.map_music = std::move(*map);
    } else {
        print_table_error(ExeTable::MapMusic, map.error());
    }
    std::optional<std::span<const MapMusicEntry>> music_rows;
    // The span points into the tables at their final place in `loaded`, so it is taken after the
    // move. It stays empty when the tables did not read, and the music loader is still called.
    if (loaded.audio.map_music) music_rows = loaded.audio.map_music->music;
    loaded.audio.level_music = load_level_music(music_rows, level_id, disc->iso);
    print_audio_lines(loaded, request, sequence_name);
    // A scene without a simulation has no player state to fill, so carry-over, placement, arena
    // and loadout are skipped together.
    if (loaded.scene.sim) {
        apply_carried_state(loaded, request.carry_over);
        // The pointer refers to the caller's memory, which need only outlive this call. The level
        // therefore keeps its own copy.
        if (request.carry_over) loaded.entry_carry = *request.carry_over;
        place_player(loaded, level, request.carry_over);
        if (request.arena) set_up_arena(loaded, level, level_id, request.mp_setup);
        give_loadout(loaded, level_id, request.carry_over, placed_skins);
    }
    // Closed before the entries are copied below, so the last stage's mark is among them.
    stage.close(LABEL_10);

    loaded.stage_timings.assign(timeline.entries.begin() + static_cast<std::ptrdiff_t>(first_entry),
                                timeline.entries.end());
    return loaded;
}

std::expected<LoadedLevel, Error> load_level_default(const std::filesystem::path& image_path,
                                                     std::string_view level_name, bool all_instances) {
    // The fields not set here leave the load cold, with no carry-over, no match and difficulty 1.
    LoadRequest request;
    request.image_path = image_path;
    request.level_name = std::string(level_name);
    request.all_instances = all_instances;
    return load_level(std::move(request));
}

}  // namespace gw::app
