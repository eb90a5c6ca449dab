/*
 * Fills the loader's tables and the level with what its own archive does not hold: skeletons,
 * animation sequences, weapon meshes, skins and scripts from other archives of the disc. Every
 * step gets archives through a reader that separates a failed read from an archive the disc lacks,
 * and changes the tables and the level in place. Content already held mostly wins over merged
 * content, so the order of the steps decides which copy is kept. Merged sequences go to lists of
 * their own, keyed by the skeleton byte with its top bit set. The weapon and pack merges skip an
 * archive they cannot read or parse, while steps that return a MergeResult pass such errors on and
 * leave earlier changes in place.
 */
#include "app/load/level_merges.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include <fmt/core.h>

#include "app/load/load_records.hpp"
#include "core/buf.hpp"
#include "core/diag.hpp"
#include "formats/exe/executable.hpp"
#include "formats/level/name_ids.hpp"
#include "formats/level/script_ops.hpp"
#include "formats/level/skin_template.hpp"
#include "formats/level/weapon_merge.hpp"

namespace gw::app {
namespace {

// Animation entries smaller than this are passed over before parsing, so they cannot fail a load.
constexpr std::uint64_t MIN_SEQUENCE_BYTES = 64;
// Set on the skeleton byte to key the lists of merged sequences: those for skeleton 0x12 go to
// list 0x92, apart from the level's own in list 0x12.
constexpr std::uint8_t MERGED_SEQUENCE_BIT = 0x80;
constexpr std::size_t MAX_CACHED_ARCHIVES = 4;
constexpr std::uint8_t KIND_CHARACTER = 0x0F;
constexpr std::uint8_t KIND_SCRIPTED = 0xD9;
constexpr std::uint32_t COPIED_SKIN = 0x05000090;
constexpr std::uint32_t TEMPLATE_SKIN = 0x05000007;
constexpr std::uint32_t FIXED_MESH_PLACEHOLDER = 0x00100000;
constexpr std::uint32_t LEVEL_CLASS_BITS = 0x00F00000;
// A loadable pack's id is the level id with its class bits cleared, plus this base and one step
// per pack number. Numbers 1 to 3 therefore give ids that begin 078, 079 and 07A, the same as
// PACK_PREFIXES.
constexpr std::uint32_t PACK_BASE = 0x00700000;
constexpr std::uint32_t PACK_STEP = 0x00100000;
constexpr std::array<std::string_view, 3> PACK_PREFIXES{"078", "079", "07A"};

// The two overloads let the merges return disc read errors and parse errors as one Error type.
Error error_of(const ReadError& e) { return Error::from(e); }
Error error_of(const FormatError& e) { return Error::from(e); }

std::string archive_name_of(std::uint32_t id) { return fmt::format("{:08x}.bin", id); }

// The level reader's template fix-up for the skins the packs added. The
// level's own skins had it when the level was read, unless the template
// itself came with a pack; running it twice on a skin that puts the template
// records before its own would put them there twice.
void fix_added_skins(std::map<std::uint32_t, CharacterSkin>& skins, bool had_template,
                     const std::set<std::uint32_t>& added) {
    // No skin has met the template yet in this case, so the whole map is fixed up, whether or not
    // a pack brought the template.
    if (!had_template) {
        apply_skin_template(skins);
        return;
    }
    // The fix-up runs on a small map of the template and the added skins only, which keeps it away
    // from skins already done. The template's id is never in `added`, because a level that had it
    // skips any pack's copy.
    std::map<std::uint32_t, CharacterSkin> fresh;
    fresh.emplace(TEMPLATE_SKIN, skins.at(TEMPLATE_SKIN));
    for (const std::uint32_t id : added) fresh.emplace(id, std::move(skins.at(id)));
    apply_skin_template(fresh);
    // Moved back into the entries they were moved out of above; those entries stayed in the map as
    // emptied skins meanwhile.
    for (const std::uint32_t id : added) skins.at(id) = std::move(fresh.at(id));
}

bool holds_mesh(const Level& level, std::uint32_t id) {
    // The index is keyed by signed ids, hence the cast.
    return level.entity_index.contains(static_cast<std::int32_t>(id));
}

// The bytes of an archive of FILES.BIN, none when the disc lacks it.
using ArchiveBytes = std::optional<std::vector<std::uint8_t>>;

// The ids of every sequence in every list: a pack's sequence is new when no
// list holds its id. Gathered once per merge, so a pack of many sequences
// does not walk every list again for each.
// Where `key` belongs in `map`: its entry, when the map has one, else the
// entry it would go before. A key above every key there is placed last
// without a search, as a pack's ascending ids are.
template <class Map>
typename Map::iterator place_of(Map& map, const typename Map::key_type& key) {
    // The empty test must come first, as rbegin of an empty map cannot be read. With keys 2, 5 and
    // 9, key 5 gives its own entry, 6 gives the entry of 9 and 12 gives end, so a caller must
    // check for end and then compare the key to know whether it is held.
    if (map.empty() || map.rbegin()->first < key) return map.end();
    return map.lower_bound(key);
}

// The list a sequence sits in does not matter: an id counts as held whether it is in a level list
// or a merged one.
std::unordered_set<std::uint32_t> sequence_ids(const sim::AnimBanks& sequences) {
    std::unordered_set<std::uint32_t> ids;
    for (const auto& [byte, list] : sequences)
        for (const AnimChannelBlock& block : list) ids.insert(block.id);
    return ids;
}

std::string join_skins(std::span<const std::uint32_t> ids) {
    std::string out;
    for (const std::uint32_t id : ids) {
        if (!out.empty()) out += '/';
        out += fmt::format("{:08x}", id);
    }
    return out;
}

std::string join_names(std::span<const std::string> names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += '/';
        out += name;
    }
    return out;
}

// The kind-6 tables of a skin carrier that the tables lack, each with the
// sequences of its skeleton from the carrier's own sequence archive.
MergeResult merge_carrier_skeletons(const ArchiveReader& read, std::string_view carrier, Bytes archive,
                                    const BinArchive& dir, LoaderTables& tables) {
    // The sequence archive is read and its directory parsed once, when the
    // first skeleton the tables lack asks for it.
    std::optional<decltype(read(std::string_view{}))> bytes;
    // `bytes` has three layers: unset until the first request, then a read error or a result, and
    // in that result the bytes or nothing when the disc lacks the archive. `seq_dir` is set only
    // in the case with bytes.
    std::optional<BinArchive> seq_dir;
    for (const BinEntry& entry : dir.entries) {
        if (entry.kind != bin_kind::SKELETON) continue;
        auto skeleton = Skeleton::parse(BinArchive::entry_bytes(archive, entry));
        if (!skeleton) return std::unexpected(error_of(skeleton.error()));
        const std::uint8_t byte = skeleton->id_byte();
        // A skeleton already held keeps its sequences too; nothing of the carrier's is added for
        // it.
        if (tables.skeletons.contains(byte)) continue;
        if (!bytes) {
            bytes = read(sequence_archive_name(carrier));
            if (!*bytes) return std::unexpected(error_of(bytes->error()));
            if (**bytes) {
                auto parsed = BinArchive::parse(***bytes);
                if (!parsed) return std::unexpected(error_of(parsed.error()));
                seq_dir = std::move(*parsed);
            }
        }
        if (seq_dir) {
            const Bytes sequences = ***bytes;
            for (const BinEntry& seq : seq_dir->entries) {
                if (seq.kind != bin_kind::ANIMATION || seq.size < MIN_SEQUENCE_BYTES) continue;
                auto block = parse_anim_channels(BinArchive::entry_bytes(sequences, seq));
                if (!block) return std::unexpected(error_of(block.error()));
                // The archive holds sequences of several skeletons, so it is walked once per new
                // skeleton and only the matching blocks are kept.
                if (block->skeleton != byte) continue;
                tables.sequences[static_cast<std::uint8_t>(byte | MERGED_SEQUENCE_BIT)].push_back(std::move(*block));
            }
        }
        // Added even when the disc has no sequence archive. It comes after the sequences, so an
        // error among them leaves the skeleton out.
        tables.skeletons.emplace(byte, std::move(*skeleton));
    }
    return {};
}

// Appends the carrier's parts and adds the mesh ids and skins the level
// lacks; returns the number of mesh ids added.
std::uint64_t append_carrier(const Level& carrier, Level& level) {
    // The carrier's parts go behind the level's own, so its part numbers shift by the level's old
    // part count. With 3 parts in the level, a mesh in the carrier's part 1 is found in part 4.
    // The count must be taken before the insert.
    const std::size_t base = level.parts.size();
    level.parts.insert(level.parts.end(), carrier.parts.begin(), carrier.parts.end());
    std::uint64_t added = 0;
    // try_emplace leaves an id the level already maps untouched, and only real additions are
    // counted.
    for (const auto& [id, where] : carrier.entity_index)
        if (level.entity_index.try_emplace(id, EntityRef{where.part + base, where.entity}).second) ++added;
    for (const auto& [id, skin] : carrier.skins) level.skins.try_emplace(id, skin);
    return added;
}

}  // namespace

// ---- Stage 03 -------------------------------------------------------------------

MergeResult read_level_skeletons(Bytes archive, const BinArchive& dir, LoaderTables& tables) {
    for (const BinEntry& entry : dir.entries) {
        if (entry.kind != bin_kind::SKELETON) continue;
        auto skeleton = Skeleton::parse(BinArchive::entry_bytes(archive, entry));
        if (!skeleton) return std::unexpected(error_of(skeleton.error()));
        const std::uint8_t byte = skeleton->id_byte();
        // Of two skeletons with the same byte in the level's archive the later one stays, unlike
        // in the merges, where the first one held does.
        tables.skeletons.insert_or_assign(byte, std::move(*skeleton));
    }
    return {};
}

std::string sequence_archive_name(std::string_view level_name) {
    std::string name(level_name);
    // Only the third character changes, so "07000012.bin" becomes "07F00012.bin"; a name under
    // three characters is returned unchanged.
    if (name.size() >= 3) name[2] = 'F';
    return name;
}

MergeResult read_level_sequences(const ArchiveReader& read, std::string_view level_name, LoaderTables& tables) {
    auto bytes = read(sequence_archive_name(level_name));
    if (!bytes) return std::unexpected(error_of(bytes.error()));
    // A level without a sequence archive is no error; its lists just stay as they are.
    if (!*bytes) return {};
    const Bytes archive = **bytes;
    auto dir = BinArchive::parse(archive);
    if (!dir) return std::unexpected(error_of(dir.error()));
    for (const BinEntry& entry : dir->entries) {
        if (entry.kind != bin_kind::ANIMATION || entry.size < MIN_SEQUENCE_BYTES) continue;
        auto block = parse_anim_channels(BinArchive::entry_bytes(archive, entry));
        if (!block) return std::unexpected(error_of(block.error()));
        const std::uint8_t byte = block->skeleton;
        // Stored under the plain skeleton byte, without the merged bit, in the archive's order.
        tables.sequences[byte].push_back(std::move(*block));
    }
    return {};
}

// ---- Stage 04 -------------------------------------------------------------------

// Never destroyed: a level load on a detached worker may still use it while
// the process exits.
ArchiveCache& ArchiveCache::process() {
    static ArchiveCache& cache = *new ArchiveCache;
    return cache;
}

// Returns a shared pointer taken under the lock, so a level stays alive for its user even if
// another load evicts it right after.
std::shared_ptr<const Level> ArchiveCache::find(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = levels_.find(name);
    return found == levels_.end() ? nullptr : found->second;
}

void ArchiveCache::insert(const std::string& name, std::shared_ptr<const Level> level) {
    const std::lock_guard lock(mutex_);
    // When two loads parse the same archive at once, the first insert stays. Returning here also
    // keeps each name in `order_` only once, which the eviction below relies on.
    if (!levels_.try_emplace(name, std::move(level)).second) return;
    order_.push_back(name);
    // The oldest insert goes first, however recently it was used: after A, B, C and D, inserting E
    // drops A. A find does not change the order.
    while (levels_.size() > MAX_CACHED_ARCHIVES && !order_.empty()) {
        levels_.erase(order_.front());
        order_.pop_front();
    }
}

std::vector<std::string> ArchiveCache::names() const {
    const std::lock_guard lock(mutex_);
    return {order_.begin(), order_.end()};
}

// Goes by the order of FIXED_WEAPON_MESH_IDS, not by the order in the level, so the answer is the
// same however the meshes were added.
std::optional<std::uint32_t> first_fixed_weapon_mesh(const Level& level) {
    for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS)
        if (holds_mesh(level, id)) return id;
    return std::nullopt;
}

void merge_weapon_meshes_from(Level& level, std::string_view level_name, std::span<const WeaponRecord> weapons,
                              std::span<const std::uint32_t> ammo, const ArchiveReader& read, ArchiveCache& cache) {
    // A name that gives no level id ends the merge below, as the sources are chosen by comparing
    // ids with it.
    const std::optional<std::uint32_t> level_id = level_id_of_name(level_name);
    std::vector<std::uint32_t> wanted = merge_mesh_ids(level, weapons, ammo);
    if (wanted.empty() || !level_id) return;
    // The source list is walked from its end, and only levels with an id below this level's are
    // used. A mesh found in one source is not taken again from a later one, so the end of the list
    // has priority.
    for (auto source = MERGE_SOURCE_LEVELS.rbegin(); source != MERGE_SOURCE_LEVELS.rend(); ++source) {
        if (*source >= *level_id) continue;
        if (wanted.empty()) break;
        const std::string name = archive_name_of(*source);
        std::shared_ptr<const Level> parsed = cache.find(name);
        if (!parsed) {
            // Read and parsed without the lock: a parse takes long, and another
            // load may want the cache meanwhile.
            auto bytes = read(name);
            // An archive that is missing, unreadable or damaged is skipped without a message and
            // not cached, so a later load tries it again.
            if (!bytes || !*bytes) continue;
            auto fresh = Level::parse(**bytes);
            if (!fresh) continue;
            parsed = std::make_shared<const Level>(std::move(*fresh));
            cache.insert(name, parsed);
        }
        const std::uint64_t n = merge_session_meshes(level, *parsed, wanted);
        if (n == 0) continue;
        // Ids the level now holds are dropped, which lets the walk stop once nothing is wanted and
        // makes the count printed below the number still missing.
        std::erase_if(wanted, [&level](std::uint32_t id) { return holds_mesh(level, id); });
        diag_text(fmt::format("session mesh merge: {} map(s) from {} ({} weapon-model hashes still missing)\n", n,
                              name, wanted.size()));
    }
}

std::expected<ActionElf, Error> read_action_elf(const IsoImage& iso) {
    const std::optional<IsoEntry> elf = iso.find("/ACTION.ELF");
    if (!elf) return std::unexpected(Error("no ACTION.ELF on the disc"));
    auto bytes = iso.read_range(std::uint64_t{elf->extent} * IsoImage::LOGICAL_SECTOR, elf->size);
    if (!bytes) return std::unexpected(error_of(bytes.error()));
    auto exe = Executable::open(std::move(*bytes));
    // An executable that was read but cannot be opened is still a result: the error sits in both
    // `exe` and `weapons`, so each user finds it where it looks. Only a file missing from the disc
    // or failing to read makes the whole call fail.
    if (!exe) return ActionElf{.exe = std::unexpected(error_of(exe.error())), .weapons = std::unexpected(exe.error()), .ammo = {}};
    FormatResult<WeaponTable> weapons = load_weapon_data(*exe);
    std::vector<std::uint32_t> ammo;
    // Ammo is read only when the weapon table was; in all other cases the list stays empty, with
    // no error of its own.
    if (weapons)
        if (auto read = load_ammo_data(*exe)) ammo = std::move(*read);
    // Both tables must be loaded before this line, since it moves the executable away.
    return ActionElf{.exe = std::move(*exe), .weapons = std::move(weapons), .ammo = std::move(ammo)};
}

void merge_weapon_models(const ActionElf& elf, const ArchiveReader& read, std::string_view level_name, Level& level) {
    if (!elf.weapons) return;
    // The process-wide cache lets later loads reuse the source levels parsed here.
    merge_weapon_meshes_from(level, level_name, elf.weapons->weapons, elf.ammo, read, ArchiveCache::process());
}

// ---- Stage 05 -------------------------------------------------------------------

void collect_keyed_tables(Bytes archive, const BinArchive& dir, std::map<std::uint32_t, SequenceTable>& tables) {
    for (const BinEntry& entry : dir.entries) {
        if (entry.kind != bin_kind::SEQUENCE_TABLE) continue;
        auto table = SequenceTable::parse(BinArchive::entry_bytes(archive, entry));
        if (!table) continue;
        const std::uint32_t id = table->id;
        // The last table with an id replaces earlier ones, and a table that does not parse is
        // passed over.
        tables.insert_or_assign(id, std::move(*table));
    }
}

void merge_pack_archives(const ArchiveReader& read, std::string_view level_name, LoaderTables& tables, Level& level) {
    // Taken before any pack is merged, because a pack may bring the template itself, and the
    // fix-up at the end depends on where it came from.
    const bool had_template = level.skins.contains(TEMPLATE_SKIN);
    std::set<std::uint32_t> added;
    std::unordered_set<std::uint32_t> held_sequences = sequence_ids(tables.sequences);
    // The five characters after the prefix: "07000012.bin" gives "00012", which makes the packs
    // 07800012.bin, 07900012.bin and 07A00012.bin. A name under eight characters has no packs.
    const std::string_view tail = level_name.size() >= 8 ? level_name.substr(3, 5) : std::string_view{};
    for (const std::string_view prefix : PACK_PREFIXES) {
        if (tail.empty()) break;
        const std::string name = fmt::format("{}{}.bin", prefix, tail);
        auto bytes = read(name);
        if (!bytes || !*bytes) continue;
        const Bytes archive = **bytes;
        auto dir = BinArchive::parse(archive);
        if (!dir) continue;
        // An entry whose id the tables already hold is passed over unread (the
        // first one kept stays, whatever a later one would parse to); the ids
        // are the first bytes the readers take them from.
        for (const BinEntry& entry : dir->entries) {
            // The kinds are merged in separate passes because a skin needs the bone count of its
            // skeleton, which may stand later in the same archive.
            if (entry.kind != bin_kind::SKELETON) continue;
            const Bytes data = BinArchive::entry_bytes(archive, entry);
            if (data.empty()) continue;
            const auto at = place_of(tables.skeletons, data[0]);  // the id's low byte
            if (at != tables.skeletons.end() && at->first == data[0]) continue;
            auto skeleton = Skeleton::parse(data);
            if (!skeleton) continue;
            tables.skeletons.emplace_hint(at, skeleton->id_byte(), std::move(*skeleton));
        }
        for (const BinEntry& entry : dir->entries) {
            if (entry.kind != bin_kind::SEQUENCE_TABLE) continue;
            const Bytes data = BinArchive::entry_bytes(archive, entry);
            if (data.size() < 4) continue;
            const std::uint32_t id = le32(data.data());
            const auto at = place_of(tables.kind5_tables, id);
            if (at != tables.kind5_tables.end() && at->first == id) continue;
            auto table = SequenceTable::parse(data);
            if (!table) continue;
            tables.kind5_tables.emplace_hint(at, id, std::move(*table));
        }
        // Room for the case where every entry is a new sequence, so the set does not rehash while
        // the pack is merged.
        held_sequences.reserve(held_sequences.size() + dir->entries.size());
        // Each skeleton's list looked up once (a map's entries stay where they are).
        std::array<std::vector<AnimChannelBlock>*, 256> lists{};
        for (const BinEntry& entry : dir->entries) {
            if (entry.kind != bin_kind::ANIMATION || entry.size < MIN_SEQUENCE_BYTES) continue;
            auto block = parse_anim_channels(BinArchive::entry_bytes(archive, entry));
            // The insert both tests and records the id, so a repeat in this pack or a later one is
            // dropped as well. A block that fails to parse records nothing and leaves the id open
            // for another copy.
            if (!block || !held_sequences.insert(block->id).second) continue;
            const auto byte = static_cast<std::uint8_t>(block->skeleton | MERGED_SEQUENCE_BIT);
            std::vector<AnimChannelBlock>*& list = lists[byte];
            // The list is created only when a first block is kept for it, so no empty lists appear
            // in the table.
            if (list == nullptr) list = &tables.sequences[byte];
            list->push_back(std::move(*block));
        }
        // Every skin reads its own skeleton's bone count out of one table.
        std::map<std::uint8_t, std::uint8_t> bone_counts;
        // Rebuilt for each pack after its skeletons are in, so its skins can use those of the
        // level, of earlier packs and of the pack itself. The source map is in ascending order,
        // which makes the end the right hint.
        for (const auto& [byte, skeleton] : tables.skeletons)
            bone_counts.emplace_hint(bone_counts.end(), byte, skeleton.bone_count);
        for (const BinEntry& entry : dir->entries) {
            if (entry.kind != bin_kind::SKIN) continue;
            const Bytes data = BinArchive::entry_bytes(archive, entry);
            if (data.size() < 4) continue;
            const std::uint32_t id = le32(data.data());
            const auto at = place_of(level.skins, id);
            if (at != level.skins.end() && at->first == id) continue;
            auto skin = CharacterSkin::parse(data, bone_counts);
            if (!skin) continue;
            level.skins.emplace_hint(at, id, std::move(*skin));
            // Recorded only when the level had the template; without it the fix-up covers every
            // skin and does not look at the set.
            if (had_template) added.insert(added.end(), id);
        }
    }
    // Runs once after the last pack, so every added skin is present and none is fixed up twice.
    fix_added_skins(level.skins, had_template, added);
}

// ---- Stage 06 -------------------------------------------------------------------

void level_skin_copies(std::uint32_t level_id, Level& level) {
    // Zero stands for a level that needs no copy. Only two levels name a source, and a level that
    // already holds the target skin keeps its own.
    std::uint32_t source = 0;
    if (level_id == 0x0700000C) source = 0x05000087;
    if (level_id == 0x07000014) source = 0x05000093;
    if (source == 0 || level.skins.contains(COPIED_SKIN)) return;
    const auto found = level.skins.find(source);
    if (found == level.skins.end()) return;
    CharacterSkin copy = found->second;
    // The copy must carry the id it is stored under, or the skin and its map key would disagree.
    copy.id = COPIED_SKIN;
    level.skins.emplace(COPIED_SKIN, std::move(copy));
}

// Lists the skins the primary part's placements call for and the level lacks, each once, in order
// of first use. Characters name theirs directly, while scripted placements name a cutscene script
// whose character operations do. The order matters to merge_skins, which picks archives skin by
// skin.
std::vector<std::uint32_t> wanted_skins(const Level& level) {
    std::vector<std::uint32_t> wanted;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return wanted;
    std::set<std::uint32_t> seen;
    const auto want = [&](std::uint32_t id) {
        // The tests run from left to right, so `seen` records only ids that are really wanted; id
        // 0 means no skin.
        if (id != 0 && !level.skins.contains(id) && seen.insert(id).second) wanted.push_back(id);
    };
    for (const Placement& p : level.parts[*primary].placements) {
        if (p.kind() == KIND_CHARACTER) {
            want(p.param(0));
        } else if (p.kind() == KIND_SCRIPTED) {
            const auto script = level.cutscene_scripts.find(p.param(0));
            if (script == level.cutscene_scripts.end()) continue;
            for (const NisStream& stream : script->second.streams)
                for (const ScriptOp& op : script_ops(stream))
                    if (op.code == SCRIPT_OP_CHARACTER) want(op.word2);
        }
    }
    return wanted;
}

MergeResult merge_skins(const ArchiveReader& read, const CarrierTable& carriers, std::uint32_t level_id,
                        std::span<const std::uint32_t> wanted, LoaderTables& tables, Level& level) {
    // Returns before the carrier table is asked for, so a level with all its skins does not cause
    // that lookup.
    if (wanted.empty()) return {};
    const SkinCarriers& table = carriers();
    const std::optional<std::size_t> limit = progress_position(level_id);
    std::vector<std::string> merged;
    for (const std::uint32_t skin : wanted) {
        const auto found = table.find(skin);
        if (found == table.end()) {
            diag_text(fmt::format("g-021: skin {:08x} is on no archive of the disc\n", skin));
            continue;
        }
        std::size_t cursor = 0;
        // The search starts at the skin's first carrier and takes one pick, bounded by the level's
        // place in the progress order. No pick means the skin stays missing, which is reported but
        // does not fail the load.
        const std::optional<std::string_view> pick = next_skin_carrier(found->second, cursor, limit);
        if (!pick) {
            diag_text(fmt::format("g-021: skin {:08x} is carried only by {} — no container the session has loaded; "
                                  "the table never registers it. A character drawn with it shows nothing.\n",
                                  skin, join_names(found->second)));
            continue;
        }
        const std::string name(*pick);
        // An archive is merged whole, so another wanted skin with the same carrier is already in
        // the level, and a second merge would append the parts again.
        if (std::find(merged.begin(), merged.end(), name) != merged.end()) continue;
        auto bytes = read(name);
        if (!bytes) return std::unexpected(error_of(bytes.error()));
        // An absent archive is not noted as merged, and its skin stays missing without a message.
        if (!*bytes) continue;
        const Bytes archive = **bytes;
        auto carrier = Level::parse(archive);
        if (!carrier) return std::unexpected(error_of(carrier.error()));
        auto dir = BinArchive::parse(archive);
        if (!dir) return std::unexpected(error_of(dir.error()));
        merged.push_back(name);
        // Adds meshes and skins before the skeletons, so an error from the next step leaves the
        // level already extended.
        const std::uint64_t maps = append_carrier(*carrier, level);
        if (auto skeletons = merge_carrier_skeletons(read, name, archive, *dir, tables); !skeletons) return skeletons;
        // For the message only: the wanted skins this archive holds, including ones whose turn in
        // the loop is still to come.
        std::vector<std::uint32_t> carried;
        for (const std::uint32_t id : wanted)
            if (carrier->skins.contains(id)) carried.push_back(id);
        diag_text(fmt::format("g-021: merged {} for skins {} ({} maps, {} skins)\n", name, join_skins(carried), maps,
                              carrier->skins.size()));
    }
    return {};
}

std::set<std::uint32_t> placed_skin_set(const std::set<std::uint32_t>& before_packs,
                                        const std::set<std::uint32_t>& after_weapons, const Level& level) {
    // The skins held before the packs plus those that appeared after the weapon stage; skins that
    // arrived in between are left out. With {1} before the packs, {1, 2} after the weapons and {1,
    // 2, 3} now, the result is {1, 3}.
    std::set<std::uint32_t> placed = before_packs;
    for (const auto& [id, skin] : level.skins)
        if (!after_weapons.contains(id)) placed.insert(id);
    return placed;
}

void reduce_fixed_weapon_meshes(Level& level, std::optional<std::uint32_t> held_first) {
    // When the caller names the mesh to keep, the other fixed ids leave the index, so the lookup
    // below can find only that one. Without a name nothing is removed, and the first fixed mesh
    // the level holds is used.
    if (held_first)
        for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS)
            if (id != *held_first) level.entity_index.erase(static_cast<std::int32_t>(id));
    const std::optional<std::uint32_t> target = first_fixed_weapon_mesh(level);
    const auto redirect = [&target](std::optional<std::uint32_t>& ref) {
        // A reference with the placeholder bit set now points at the one fixed mesh. If the level
        // holds none, `target` is empty and the reference is cleared.
        if (ref && (*ref & FIXED_MESH_PLACEHOLDER) != 0) ref = target;
    };
    for (auto& [id, skin] : level.skins) {
        // A skin keeps its references in two places, and both must be redirected or they would
        // name different meshes.
        for (std::optional<std::uint32_t>& ref : skin.part_refs) redirect(ref);
        for (auto& [bone, ref] : skin.part_bones) redirect(ref);
    }
}

MergeResult merge_loadable_packs(const ArchiveReader& read, Bytes archive, const BinArchive& dir,
                                 std::uint32_t level_id, LoaderTables& tables, Level& level) {
    for (const BinEntry& entry : dir.entries) {
        if (entry.kind != bin_kind::LEVEL_DATA_A) continue;
        const Bytes data = BinArchive::entry_bytes(archive, entry);
        // The entry starts with a four-byte script id, followed by the pack number in the fifth
        // byte; anything shorter cannot hold both.
        if (data.size() < 5) continue;
        const std::uint32_t script = le32(data.data());
        const std::uint8_t n = data[4];
        if (n < 1 || n > 3) continue;
        // For level 0x07000012 and number 2 this is 0x00200000 + 0x07000012 + 0x00700000 =
        // 0x07900012. The class bits are cleared first, or they would add to the pack's digit.
        const std::uint32_t pack_id = n * PACK_STEP + (level_id & ~LEVEL_CLASS_BITS) + PACK_BASE;
        const std::string name = archive_name_of(pack_id);
        auto bytes = read(name);
        if (!bytes) return std::unexpected(error_of(bytes.error()));
        // A pack the disc lacks is reported and skipped, while a failed read above ends the merge
        // with its error.
        if (!*bytes) {
            diag_text(fmt::format("loadable pack {} not on the disc (script {:08x})\n", name, script));
            continue;
        }
        const Bytes pack = **bytes;
        auto pack_dir = BinArchive::parse(pack);
        if (!pack_dir) return std::unexpected(error_of(pack_dir.error()));
        std::uint64_t scripts = 0, sequences = 0;
        for (const BinEntry& e : pack_dir->entries) {
            if (e.kind != bin_kind::ANIMATION) continue;
            // Counted before the size test, so the total printed below includes entries too small
            // to be merged.
            ++sequences;
            if (e.size < MIN_SEQUENCE_BYTES) continue;
            auto block = parse_anim_channels(BinArchive::entry_bytes(pack, e));
            if (!block) return std::unexpected(error_of(block.error()));
            const auto byte = static_cast<std::uint8_t>(block->skeleton | MERGED_SEQUENCE_BIT);
            // Added behind the blocks already in the list, without comparing ids.
            tables.sequences[byte].push_back(std::move(*block));
        }
        for (const BinEntry& e : pack_dir->entries) {
            if (e.kind != bin_kind::CUTSCENE_SCRIPT) continue;
            // Counts every script entry, also one whose name or content is rejected below.
            ++scripts;
            const std::optional<std::uint32_t> id = hex_id_from_name(e.name);
            if (!id) continue;  // a name that is no id names no script
            auto parsed = NisScript::parse(*id, BinArchive::entry_bytes(pack, e));
            if (!parsed) {
                diag_text(fmt::format("pack {} script {:08x}: {}\n", name, *id, parsed.error().message()));
                continue;
            }
            // A pack's script replaces one the level already holds under the same id, unlike the
            // skins and meshes merged above, where the level's own stays.
            level.cutscene_scripts.insert_or_assign(*id, std::move(*parsed));
        }
        diag_text(fmt::format("loadable pack {}: {} scripts, {} sequences (for {:08x})\n", name, scripts, sequences,
                              script));
    }
    return {};
}

}  // namespace gw::app
