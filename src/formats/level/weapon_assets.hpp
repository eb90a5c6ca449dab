// Which archive of the disc holds each weapon skin, weapon-model mesh map and
// script. A level archive carries only what its own level uses; a player can
// carry weapons from anywhere, so a load fetches the rest from other archives
// (weapon_merge.hpp) and needs to know where to look. Building the index reads
// every archive of FILES.BIN, so it is kept between runs in a small cache file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/disc/filelist.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"

namespace gw {

struct Level;
struct WeaponTable;

// One .bin archive inside FILES.BIN, placed in the image.
struct BinArchiveRef {
    std::string name;
    std::uint64_t offset = 0;  // absolute, in the image's logical bytes
    std::uint32_t size = 0;
    bool operator==(const BinArchiveRef&) const = default;
};

// Every list entry whose name is 12 bytes ending ".bin", in list order.
std::vector<BinArchiveRef> list_bin_archives(const FileList& list, const IsoEntry& files_bin);

// The archives the merge asks for, by name out of FILES.BIN: the bytes, none
// when the disc has no such file, or the read error.
using ArchiveReader = std::function<ReadResult<std::optional<std::vector<std::uint8_t>>>(std::string_view name)>;
// Reads through the open image; both must outlive the reader.
ArchiveReader disc_archive_reader(const IsoImage& iso, const DiscFileList& files);

// What the weapons in play are: the loader's choice.
struct WeaponSelection {
    enum class Kind { None, List, All };
    Kind kind = Kind::None;
    std::vector<std::uint8_t> weapons;  // List only: weapon numbers in the player's order

    // All weapons when the flag is set, else the list when it is not empty, else none.
    static WeaponSelection choose(bool all_weapons, std::span<const std::uint8_t> list);
};

// The loader's tables that a merge extends (skeletons, sequences, scripts) or
// only consults (the two sets).
struct WeaponMergeTables {
    std::map<std::uint8_t, Skeleton> skeletons;                          // by skeleton id byte
    std::map<std::uint8_t, std::vector<AnimChannelBlock>> sequences;     // by the skeleton they animate
    std::map<std::uint32_t, SequenceTable> scripts;                      // by script id
    std::set<std::uint32_t> prior_scripts;       // the level's own script ids, before any merge
    std::set<std::uint8_t> loaded_sequence_skeletons;  // skeletons whose sequences the level has
};

struct MergeCounts {
    std::uint64_t archives = 0;
    std::uint64_t skins = 0;
    std::uint64_t mesh_maps = 0;
    std::uint64_t skeletons = 0;
    std::uint64_t sequences = 0;
    std::uint64_t scripts = 0;
    bool operator==(const MergeCounts&) const = default;
};

// A merge that stopped: the error, and what had been counted before it (the
// tables keep what was merged up to there).
struct MergeFailure {
    ReadError error;
    MergeCounts counts;
};

// The loader's summary line of a merge (without the line feed); the skeleton
// count is left out.
std::string merge_summary(const MergeCounts& counts, float seconds);

struct WeaponAssets {
    std::unordered_map<std::uint32_t, std::string> skins;      // skin id (0x05……) -> archive name
    std::unordered_map<std::uint32_t, std::string> scripts;    // script id (0x06……) -> archive name
    std::unordered_map<std::uint32_t, std::string> mesh_maps;  // mesh map id -> archive name
    std::uint64_t image_size = 0;  // of the image the index was built for; 0 when unknown
    std::size_t archive_count = 0;  // archives the building scan looked at; 0 when read from a cache

    // The index for this image: from the user's cache when the cache matches
    // the disc, else scanned and written back. Never fails: the worst case is
    // an index kept in memory only. Prints its own lines.
    static WeaponAssets load(const IsoImage& iso, const std::filesystem::path& image_path);
    // The same with the cache folder given (none: nowhere to keep it).
    static WeaponAssets load(const IsoImage& iso, const std::filesystem::path& image_path,
                             const std::optional<std::filesystem::path>& cache_folder);
    // Reads every archive; archives and entries that do not read are passed over.
    static WeaponAssets scan(const IsoImage& iso, std::uint64_t image_size);

    // A skin entry (kind 3) read against the skeleton tables at hand: its
    // skeleton must be among them.
    static FormatResult<CharacterSkin> skin_skeletons(Bytes entry, const std::map<std::uint8_t, Skeleton>& skeletons);

    // The cache file's text, and back. Invalid text (see the .cpp) is none.
    std::string cache_text() const;
    static std::optional<WeaponAssets> parse_cache(std::string_view text);

    // The mesh map ids that the selected weapons need and the level lacks.
    std::vector<std::uint32_t> resolve_models(const Level& level, const WeaponTable& weapons,
                                              const WeaponSelection& selection,
                                              std::span<const std::uint32_t> ammo) const;
    // Fetches what the selected weapons need and the level lacks from the
    // archives this index names. Fails only on a read error or an archive or
    // skeleton the skin pass cannot read; what was merged before stays merged.
    std::expected<MergeCounts, MergeFailure> merge(Level& level, WeaponMergeTables& tables, const ArchiveReader& read,
                                                   const WeaponTable& weapons, const WeaponSelection& selection,
                                                   bool all_weapons, std::span<const std::uint32_t> ammo) const;

private:
    std::expected<void, ReadError> merge_into(MergeCounts& counts, Level& level, WeaponMergeTables& tables,
                                              const ArchiveReader& read, const WeaponTable& weapons,
                                              const WeaponSelection& selection, bool all_weapons,
                                              std::span<const std::uint32_t> ammo) const;
};

// The disc's archive layout in 12 lower-case hex digits: SHA-1 over the list
// in executable order, each entry as its name, offset and size.
std::string weapon_cache_key(const FileList& list);
// "gw-weapon-index-<size, at least 8 hex digits>-<key>.txt"
std::string weapon_cache_name(std::uint64_t image_size, std::string_view key);

}  // namespace gw
