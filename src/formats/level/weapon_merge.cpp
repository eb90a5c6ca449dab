/*
 * Extends a loaded level in place with skins, skeletons, sequences, scripts and mesh parts copied
 * out of other archives, as the weapon selection demands. `merge` wraps `merge_into`, which makes
 * three passes: archives of the wanted skins, archives of model meshes still missing, archives of
 * scripts still missing. Each pass looks ids up in the index maps and fetches the named archive
 * through the reader callback. The passes share the level, the tables and the counts, and their
 * order matters, since a later pass asks only for what the earlier ones did not bring. Ids already
 * present keep their entries, and nothing is rolled back when a read fails.
 */
#include "formats/level/weapon_merge.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "formats/level/level.hpp"
#include "formats/level/levelbin.hpp"

namespace gw {
namespace {

// The "no id" value, skipped like 0 in skin and script words too. Cast to the signed type of the
// level's ids it is -1, the value that `merge_session_meshes` leaves out of the id table.
constexpr std::uint32_t NO_MESH = 0xFFFFFFFFu;
// Byte offsets into a weapon record. Their order carries through to the wanted list, and so to the
// order in which the mesh pass reads archives and appends parts.
constexpr std::array<std::size_t, 5> MODEL_WORDS{0x80, 0x4C, 0x48, 0x5C, 0x7C};
constexpr std::size_t SCRIPT_WORDS_AT = 0xA0;
constexpr std::size_t SCRIPT_WORD_COUNT = 14;
constexpr std::array<std::uint32_t, 4> ALWAYS_SHOWN_SKINS{0x050000AB, 0x05000099, 0x0500003D, 0x050000A1};
// Weapon numbers a selection can name: lists take 0 to 113, "all" walks 1 to 114.
constexpr std::size_t LAST_LISTED_SKIN_WEAPON = 113;
constexpr std::size_t WEAPON_NUMBER_END = 114;
// Sequence entries of a companion archive shorter than this are not animations.
constexpr std::uint32_t MIN_SEQUENCE_ENTRY = 64;

// Does no bounds check of its own. The furthest read is the last script word, at 0xA0 + 4 * 13 =
// 0xD4, so a record must be at least 0xD8 bytes long.
std::uint32_t record_word(const WeaponRecord& record, std::size_t at) { return le32(record.data() + at); }

bool level_holds_mesh(const Level& level, std::uint32_t id) {
    return level.entity_index.contains(static_cast<std::int32_t>(id));
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool contains_name(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The archive of an archive's sequences: its third character becomes "F"
// (07000500.bin -> 07F00500.bin). Names too short for that have none.
std::optional<std::string> companion_name(std::string_view name) {
    if (name.size() < 3) return std::nullopt;
    std::string out(name);
    out[2] = 'F';
    return out;
}

// Narrows a wanted list after a merge, so that the next archive is not searched for meshes the
// level has just gained.
void erase_held(const Level& level, std::vector<std::uint32_t>& wanted) {
    std::erase_if(wanted, [&level](std::uint32_t id) { return level_holds_mesh(level, id); });
}

// Scripts of the archive's kind-5 entries that neither the tables nor the
// level's own list hold; returns how many were added.
std::uint64_t add_new_scripts(const BinArchive& dir, Bytes archive, WeaponMergeTables& tables) {
    // Takes each new script of the archive, not just the ones a weapon names. Tables that do not
    // parse are passed over, and of two entries with one id the first stays, because the second
    // then finds the id in the tables.
    std::uint64_t added = 0;
    for (const BinEntry& entry : dir.entries) {
        if (entry.kind != bin_kind::SEQUENCE_TABLE) continue;
        auto table = SequenceTable::parse(BinArchive::entry_bytes(archive, entry));
        if (!table) continue;
        if (tables.scripts.contains(table->id) || tables.prior_scripts.contains(table->id)) continue;
        // Copied out first, because the same call that uses the id as key moves the table away.
        const std::uint32_t id = table->id;
        tables.scripts.emplace(id, std::move(*table));
        ++added;
    }
    return added;
}

}  // namespace

void note_missing_mesh(const Level& level, std::uint32_t id, std::vector<std::uint32_t>& wanted) {
    if (id == 0 || id == NO_MESH || level_holds_mesh(level, id) || contains(wanted, id)) return;
    wanted.push_back(id);
}

std::vector<std::uint32_t> merge_mesh_ids(const Level& level, std::span<const WeaponRecord> weapons,
                                          std::span<const std::uint32_t> extra) {
    std::vector<std::uint32_t> wanted;
    for (const WeaponRecord& record : weapons)
        for (const std::size_t at : MODEL_WORDS) note_missing_mesh(level, record_word(record, at), wanted);
    for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS) note_missing_mesh(level, id, wanted);
    for (const std::uint32_t id : extra) note_missing_mesh(level, id, wanted);
    return wanted;
}

// Works in whole parts: an entity is addressed by part and position, so one wanted id brings its
// part with all its neighbours. With 40 parts in the level and source parts 2 and 5 marked, they
// become parts 40 and 41, and entity 3 of source part 5 is entered as {41, 3}.
std::uint64_t merge_session_meshes(Level& level, const Level& source, std::span<const std::uint32_t> wanted) {
    const std::unordered_set<std::uint32_t> wanted_set(wanted.begin(), wanted.end());
    std::vector<std::size_t> marked;
    for (std::size_t p = 0; p < source.parts.size(); ++p) {
        const auto& entities = source.parts[p].entities;
        if (std::any_of(entities.begin(), entities.end(), [&wanted_set](const LevelEntity& e) {
                return wanted_set.contains(static_cast<std::uint32_t>(e.id));
            }))
            marked.push_back(p);
    }
    for (const std::size_t p : marked) {
        // Taken before the append, when the part count is the position the copy is about to get.
        const std::size_t index = level.parts.size();
        const LevelPart& part = source.parts[p];
        for (std::size_t e = 0; e < part.entities.size(); ++e)
            if (part.entities[e].id != -1) level.entity_index.try_emplace(part.entities[e].id, EntityRef{index, e});
        level.parts.push_back(part);
    }
    // Counts parts, not ids: two wanted ids in one part give 1, and 0 means that the source held
    // none of them.
    return marked.size();
}

std::vector<std::uint32_t> needed_skins(const Level& level, const WeaponTable& weapons,
                                        const WeaponSelection& selection) {
    std::vector<std::uint32_t> candidates;
    if (selection.kind == WeaponSelection::Kind::List) {
        for (const std::uint8_t n : selection.weapons)
            if (n <= LAST_LISTED_SKIN_WEAPON) candidates.push_back(weapons.model_id(n));
    } else if (selection.kind == WeaponSelection::Kind::All) {
        for (std::size_t n = 1; n <= WEAPON_NUMBER_END; ++n) candidates.push_back(weapons.model_id(n));
    }
    // Added for whatever selection is passed, even None; it is `merge_into` that returns early for
    // None. They come last, so the weapons' own skins are looked up first.
    candidates.insert(candidates.end(), ALWAYS_SHOWN_SKINS.begin(), ALWAYS_SHOWN_SKINS.end());
    std::vector<std::uint32_t> out;
    for (const std::uint32_t id : candidates)
        if (id != 0 && id != NO_MESH && !level.skins.contains(id) && !contains(out, id)) out.push_back(id);
    return out;
}

// Does not look at what is loaded already; the script pass filters against the tables once the
// skin pass has filled them.
std::vector<std::uint32_t> needed_scripts(const WeaponTable& weapons, const WeaponSelection& selection) {
    std::vector<std::size_t> numbers;
    if (selection.kind == WeaponSelection::Kind::List) {
        for (const std::uint8_t n : selection.weapons)
            if (n < WEAPON_NUMBER_END) numbers.push_back(n);
    } else if (selection.kind == WeaponSelection::Kind::All) {
        for (std::size_t n = 1; n <= WEAPON_NUMBER_END; ++n) numbers.push_back(n);
    }
    std::vector<std::uint32_t> out;
    for (const std::size_t n : numbers) {
        // The selection may name a number past the end of the table. With 114 records, for
        // example, 114 is skipped, as the last index is 113.
        if (n >= weapons.weapons.size()) continue;
        for (std::size_t k = 0; k < SCRIPT_WORD_COUNT; ++k) {
            const std::uint32_t id = record_word(weapons.weapons[n], SCRIPT_WORDS_AT + 4 * k);
            if (id != 0 && id != NO_MESH && !contains(out, id)) out.push_back(id);
        }
    }
    return out;
}

FormatResult<CharacterSkin> WeaponAssets::skin_skeletons(Bytes entry,
                                                         const std::map<std::uint8_t, Skeleton>& skeletons) {
    // Only the skeleton the skin names (its byte 20) is handed on: a pack
    // reads hundreds of skins against tables of a hundred skeletons.
    constexpr std::size_t SKELETON_AT = 20;
    std::map<std::uint8_t, std::uint8_t> bone_counts;
    // Byte 20 exists only in an entry of 21 bytes or more. For a shorter entry, or a skeleton that
    // is not in the tables, the map stays empty and `CharacterSkin::parse` decides the result.
    if (entry.size() > SKELETON_AT) {
        const auto found = skeletons.find(entry[SKELETON_AT]);
        if (found != skeletons.end()) bone_counts.emplace(found->first, found->second.bone_count);
    }
    return CharacterSkin::parse(entry, bone_counts);
}

std::vector<std::uint32_t> WeaponAssets::resolve_models(const Level& level, const WeaponTable& weapons,
                                                        const WeaponSelection& selection,
                                                        std::span<const std::uint32_t> ammo) const {
    if (selection.kind == WeaponSelection::Kind::None) return {};
    // All covers every record and also the fixed props and `ammo`; a list, below, looks at nothing
    // but the model words of the records it names.
    if (selection.kind == WeaponSelection::Kind::All) return merge_mesh_ids(level, weapons.weapons, ammo);
    std::vector<std::uint32_t> out;
    for (const std::uint8_t n : selection.weapons) {
        if (n >= weapons.weapons.size()) continue;
        for (const std::size_t at : MODEL_WORDS) note_missing_mesh(level, record_word(weapons.weapons[n], at), out);
    }
    return out;
}

std::expected<MergeCounts, MergeFailure> WeaponAssets::merge(Level& level, WeaponMergeTables& tables,
                                                             const ArchiveReader& read, const WeaponTable& weapons,
                                                             const WeaponSelection& selection, bool all_weapons,
                                                             std::span<const std::uint32_t> ammo) const {
    // Held here and filled by reference, so the counts survive when `merge_into` leaves early on
    // an error and can go into the failure.
    MergeCounts counts;
    if (auto done = merge_into(counts, level, tables, read, weapons, selection, all_weapons, ammo); !done)
        return std::unexpected(MergeFailure{std::move(done).error(), counts});
    return counts;
}

std::expected<void, ReadError> WeaponAssets::merge_into(MergeCounts& counts, Level& level, WeaponMergeTables& tables,
                                                        const ArchiveReader& read, const WeaponTable& weapons,
                                                        const WeaponSelection& selection, bool all_weapons,
                                                        std::span<const std::uint32_t> ammo) const {
    if (selection.kind == WeaponSelection::Kind::None) return {};
    // Settled once, before anything is merged. The list also serves as the filter on each
    // archive's skins, so it must not shrink as skins arrive.
    const std::vector<std::uint32_t> skins_wanted = needed_skins(level, weapons, selection);
    const std::vector<std::uint32_t> scripts_wanted = needed_scripts(weapons, selection);
    std::vector<std::string> merged;

    // Skins, with the skeletons, sequences, scripts and meshes of their archives.
    for (const std::uint32_t skin_id : skins_wanted) {
        const auto where = skins.find(skin_id);
        if (where == skins.end()) {
            diag_line(fmt::format("weapon assets: skin {:08x} is on no archive of the disc", skin_id));
            continue;
        }
        const std::string& name = where->second;
        // Several wanted skins can sit in one archive, and its first visit takes them all. The
        // name is noted before the read, so an archive that is absent or does not parse is not
        // tried again for the next skin.
        if (contains_name(merged, name)) continue;
        merged.push_back(name);
        GW_TRY(const std::optional<std::vector<std::uint8_t>> bytes, read(name));
        if (!bytes) continue;
        // `Level::parse` reads this directory and every skeleton entry (their
        // bone counts size the skins), so an archive with a bad directory or
        // skeleton ends here, passed over like any archive that is no level.
        // The directory and skeleton reads below see the same bytes and
        // cannot fail; only the companion's directory is new to them.
        const auto parsed = Level::parse(*bytes);
        if (!parsed) continue;

        std::vector<std::uint32_t> merged_skins;
        for (const auto& [id, skin] : parsed->skins) {
            if (level.skins.contains(id)) continue;
            // `all_weapons` takes every skin the archive has; otherwise only those on the wanted
            // list come over.
            if (!all_weapons && !contains(skins_wanted, id)) continue;
            level.skins.emplace(id, skin);
            merged_skins.push_back(id);
            ++counts.skins;
        }
        // Asks for the model words of the whole weapon table, whatever the selection, so an
        // archive opened for a skin also yields other weapon meshes it holds. Recomputed for each
        // archive because earlier ones may have filled gaps.
        std::vector<std::uint32_t> mesh_wanted = merge_mesh_ids(level, weapons.weapons, ammo);
        std::set<std::uint8_t> sequence_skeletons;
        // The meshes a new skin is built from must come along with it. Repeated ids do no harm, as
        // the list becomes a set in `merge_session_meshes`.
        for (const std::uint32_t id : merged_skins) {
            const CharacterSkin& skin = level.skins.at(id);
            for (const auto& ref : skin.part_refs)
                if (ref) mesh_wanted.push_back(*ref);
            for (const auto& [bone, ref] : skin.part_bones)
                if (ref) mesh_wanted.push_back(*ref);
            // Only skeletons used by skins merged just now, and whose sequences the level does not
            // have, get sequences from the companion archive.
            if (!tables.loaded_sequence_skeletons.contains(skin.skeleton)) sequence_skeletons.insert(skin.skeleton);
        }

        GW_TRY(const BinArchive dir, BinArchive::parse(*bytes));
        for (const BinEntry& entry : dir.entries) {
            if (entry.kind != bin_kind::SKELETON) continue;
            GW_TRY(Skeleton skeleton, Skeleton::parse(BinArchive::entry_bytes(*bytes, entry)));
            // Every skeleton of the archive is offered, used by a skin or not. One already in the
            // tables under that id byte stays and is not counted.
            if (tables.skeletons.try_emplace(skeleton.id_byte(), std::move(skeleton)).second) ++counts.skeletons;
        }

        if (const std::optional<std::string> companion = companion_name(name)) {
            GW_TRY(const std::optional<std::vector<std::uint8_t>> sequences, read(*companion));
            // A disc without the companion file is no error, but a failed read or a bad companion
            // directory ends the whole merge.
            if (sequences) {
                GW_TRY(const BinArchive sequence_dir, BinArchive::parse(*sequences));
                for (const BinEntry& entry : sequence_dir.entries) {
                    if (entry.kind != bin_kind::ANIMATION || entry.size < MIN_SEQUENCE_ENTRY) continue;
                    auto block = parse_anim_channels(BinArchive::entry_bytes(*sequences, entry));
                    // A block that does not parse, or that animates a skeleton not asked for, is
                    // dropped without ending the merge.
                    if (!block || !sequence_skeletons.contains(block->skeleton)) continue;
                    tables.sequences[block->skeleton].push_back(std::move(*block));
                    ++counts.sequences;
                }
            }
        }

        counts.scripts += add_new_scripts(dir, *bytes, tables);
        counts.mesh_maps += merge_session_meshes(level, *parsed, mesh_wanted);
        // Counted last, so a merge that stops at the companion reports the skins and skeletons it
        // added but not this archive.
        ++counts.archives;
        diag_line(fmt::format("weapon assets: merged {} ({} skins, {} maps so far)", name, merged_skins.size(),
                              counts.mesh_maps));
    }

    // Weapon-model meshes still missing, from whichever archives hold them.
    std::vector<std::uint32_t> mesh_wanted = resolve_models(level, weapons, selection, ammo);
    erase_held(level, mesh_wanted);
    // Each archive is listed once, in the order of the ids that need it. Ids the index does not
    // know are dropped without a message.
    std::vector<std::string> mesh_archives;
    for (const std::uint32_t id : mesh_wanted)
        if (const auto where = mesh_maps.find(id);
            where != mesh_maps.end() && !contains_name(mesh_archives, where->second))
            mesh_archives.push_back(where->second);
    for (const std::string& name : mesh_archives) {
        GW_TRY(const std::optional<std::vector<std::uint8_t>> bytes, read(name));
        if (!bytes) continue;
        const auto parsed = Level::parse(*bytes);
        if (!parsed) continue;
        const std::uint64_t n = merge_session_meshes(level, *parsed, mesh_wanted);
        if (n == 0) continue;
        // Keeps later archives from adding parts for meshes now held. If ids A and B are indexed
        // in two archives and the first carries both, the list is empty after it, and the second
        // adds no parts and is not counted.
        erase_held(level, mesh_wanted);
        counts.mesh_maps += n;
        ++counts.archives;
        diag_line(fmt::format("weapon assets: {} map(s) of weapon-model meshes topped up from {}", n, name));
    }

    // Scripts the weapons name that no merged archive brought.
    if (scripts.empty()) return {};
    // Holds only ids the index knows, which is why the `at` lookup below cannot fail.
    std::vector<std::uint32_t> script_wanted;
    for (const std::uint32_t id : scripts_wanted)
        if (!tables.scripts.contains(id) && !tables.prior_scripts.contains(id) && scripts.contains(id))
            script_wanted.push_back(id);
    for (const std::uint32_t id : script_wanted) {
        const std::string& name = scripts.at(id);
        if (contains_name(merged, name) && counts.scripts == 0) continue;
        GW_TRY(const std::optional<std::vector<std::uint8_t>> bytes, read(name));
        if (!bytes) continue;
        // Only the directory is needed for scripts, so the archive does not have to parse as a
        // level. A bad directory is passed over here, unlike that of a companion archive.
        const auto dir = BinArchive::parse(*bytes);
        if (!dir) continue;
        const std::uint64_t added = add_new_scripts(*dir, *bytes, tables);
        counts.scripts += added;
        if (added > 0) diag_line(fmt::format("weapon assets: {} script(s) topped up from {}", added, name));
    }
    return {};
}

}  // namespace gw
