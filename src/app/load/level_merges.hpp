// What a level load adds to the level archive before the scene is built: the
// skeleton tables and sequences of the archive and its sequence archive, the
// weapon-model meshes borrowed from earlier levels, the kind-5 tables, the
// three pack archives, the skins its placements ask for, the fixed weapon-mesh
// reduction and the loadable packs. Each merge works on plain values so it can
// run without the loader that strings them together.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/load/skin_carriers.hpp"
#include "core/buf.hpp"
#include "core/error.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/exe/executable.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/sequence.hpp"
#include "formats/level/weapon_assets.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skeleton.hpp"
#include "game/sim/anim_tables.hpp"

namespace gw::app {

// The tables the loader builds beside the level and hands to the scene build.
struct LoaderTables {
    std::map<std::uint8_t, Skeleton> skeletons;           // by skeleton byte
    sim::AnimBanks sequences;                            // by skeleton byte; merged ones under byte | 0x80
    std::map<std::uint32_t, SequenceTable> kind5_tables;  // by table id
};

// Success, or the error that ends the load.
using MergeResult = std::expected<void, Error>;

// ---- Stage 03: the level archive's own tables -------------------------------

// Every kind-6 entry of the archive into `tables.skeletons`, a later one
// replacing an earlier one of the same byte. A table that does not read ends
// the load with its error.
MergeResult read_level_skeletons(Bytes archive, const BinArchive& dir, LoaderTables& tables);

// The sequence archive of a level: its name with the third character "F"
// ("07000014.bin" -> "07F00014.bin"). A name shorter than three characters is
// returned as it is.
std::string sequence_archive_name(std::string_view level_name);

// The level's sequences from its sequence archive, each filed under its own
// skeleton byte. No archive: nothing. A read error, a bad directory or a
// kind-4 entry of at least 64 bytes that does not read ends the load.
MergeResult read_level_sequences(const ArchiveReader& read, std::string_view level_name, LoaderTables& tables);

// ---- Stage 04: weapon-model meshes ------------------------------------------

// The single-player levels whose archives lend their meshes, ascending.
inline constexpr std::array<std::uint32_t, 20> MERGE_SOURCE_LEVELS{
    0x07000001, 0x07000002, 0x07000003, 0x07000004, 0x07000005, 0x07000006, 0x07000007,
    0x07000008, 0x07000009, 0x0700000A, 0x0700000B, 0x0700000C, 0x0700000D, 0x07000011,
    0x07000012, 0x07000013, 0x07000014, 0x07000015, 0x07000016, 0x0700001B};

// The parsed source archives, shared by every load of the process. At most
// four stay once an insertion is over; the oldest leaves first. The lock is
// held for the look-ups and the insertion only, never while reading or parsing.
class ArchiveCache {
public:
    // The process's cache, made empty on first use.
    static ArchiveCache& process();

    std::shared_ptr<const Level> find(const std::string& name) const;
    // Keeps `level` under `name` unless the name is there already (another
    // load came first: its copy stays). Evicts from the front while five or
    // more are held.
    void insert(const std::string& name, std::shared_ptr<const Level> level);
    // The names held, oldest first.
    std::vector<std::string> names() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Level>> levels_;
    std::deque<std::string> order_;
};

// The first of `FIXED_WEAPON_MESH_IDS` the level's own id table holds; noted
// before the merge for `reduce_fixed_weapon_meshes`.
std::optional<std::uint32_t> first_fixed_weapon_mesh(const Level& level);

// The merge's walk over the source archives with the weapon records already
// read: fills the level with the parts of earlier single-player levels that
// hold the meshes it lacks, printing one line per source that supplied any.
void merge_weapon_meshes_from(Level& level, std::string_view level_name, std::span<const WeaponRecord> weapons,
                              std::span<const std::uint32_t> ammo, const ArchiveReader& read, ArchiveCache& cache);

// The game executable, read from the disc once per load and handed on to
// the stages that take its tables: the executable (or the error it opened
// with, which ends the load at the stage that first needs the tables), and
// its weapon and ammunition records as read, before any patch.
struct ActionElf {
    std::expected<Executable, Error> exe;
    FormatResult<WeaponTable> weapons;
    std::vector<std::uint32_t> ammo;  // empty when the records do not read
};

// Reads and opens ACTION.ELF; only a missing file or a read error fails.
std::expected<ActionElf, Error> read_action_elf(const IsoImage& iso);

// The whole stage with the executable read: the walk through the process's
// cache, nothing when the executable or its weapon records do not read.
void merge_weapon_models(const ActionElf& elf, const ArchiveReader& read, std::string_view level_name, Level& level);

// ---- Stage 05: kind-5 tables and pack archives ------------------------------

// Every readable kind-5 entry into `tables` under its id, a later one
// replacing an earlier; an entry that does not read is passed over.
void collect_keyed_tables(Bytes archive, const BinArchive& dir, std::map<std::uint32_t, SequenceTable>& tables);

// The three pack archives of a level ("078", "079", "07A" and the level
// name's characters 4 to 8, ".bin"): new skeletons, new kind-5 ids, sequences
// not held yet (under byte | 0x80) and skins the level lacks; then the skin
// template fix-up of the level reader. A pack never ends the load.
void merge_pack_archives(const ArchiveReader& read, std::string_view level_name, LoaderTables& tables, Level& level);

// ---- Stage 06: skins, the fixed meshes and the loadable packs ---------------

// The two levels that draw one of their skins a second time as 0x05000090.
void level_skin_copies(std::uint32_t level_id, Level& level);

// The skins the primary part's placements name that the level lacks, each
// once, in placement order.
std::vector<std::uint32_t> wanted_skins(const Level& level);

// The skin-carrier table, asked for only when a skin is wanted (the loader
// builds it from the disc on first need).
using CarrierTable = std::function<const SkinCarriers&()>;

// Merges, for each wanted skin, the archive chosen to carry it: its parts,
// meshes and skins the level lacks, and its skeletons with their sequences.
// A carrier's read error or a bad carrier archive ends the load.
MergeResult merge_skins(const ArchiveReader& read, const CarrierTable& carriers, std::uint32_t level_id,
                        std::span<const std::uint32_t> wanted, LoaderTables& tables, Level& level);

// The skins held before the packs, with every skin of the level that was not
// there after the weapon models.
std::set<std::uint32_t> placed_skin_set(const std::set<std::uint32_t>& before_packs,
                                        const std::set<std::uint32_t>& after_weapons, const Level& level);

// Keeps one fixed weapon mesh when the level held one of its own, and points
// the skins' fixed-mesh references at the first fixed mesh now held.
void reduce_fixed_weapon_meshes(Level& level, std::optional<std::uint32_t> held_first);

// The packs the level's kind-12 entries name: their sequences and cut-scene
// scripts. A missing pack is only reported; a read error or bad directory of
// a pack that is there, or a sequence that does not read, ends the load.
MergeResult merge_loadable_packs(const ArchiveReader& read, Bytes archive, const BinArchive& dir,
                                 std::uint32_t level_id, LoaderTables& tables, Level& level);

}  // namespace gw::app
