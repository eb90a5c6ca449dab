// The .bin archive: a 2048-byte header, a directory of named, typed entries,
// then the entries' bytes back to back. Entries are located, never copied.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"
#include "formats/level/nis.hpp"
#include "formats/level/records.hpp"
#include "formats/model/skin.hpp"

namespace gw {

// What an entry holds, by its kind byte. Kinds not named here are listed and
// passed over by every reader.
namespace bin_kind {
inline constexpr std::uint8_t SKIN = 3;
inline constexpr std::uint8_t ANIMATION = 4;
inline constexpr std::uint8_t SEQUENCE_TABLE = 5;
inline constexpr std::uint8_t SKELETON = 6;
inline constexpr std::uint8_t CUTSCENE_SCRIPT = 7;  // named by the script id in hexadecimal
inline constexpr std::uint8_t LEVEL_DATA_A = 12;    // read directly by the level loader
inline constexpr std::uint8_t LEVEL_DATA_B = 16;

// Kinds 0, 1, 2 and 11 hold a map block chain.
constexpr bool is_map_chain(std::uint8_t kind) { return kind <= 2 || kind == 11; }
}  // namespace bin_kind

struct BinEntry {
    std::string name;          // UTF-8, invalid sequences replaced by U+FFFD
    std::uint32_t offset = 0;  // absolute offset of the data in the archive
    std::uint32_t size = 0;
    std::uint8_t kind = 0;
};

class BinArchive {
public:
    static constexpr std::uint64_t HEADER_SIZE = 2048;

    std::vector<BinEntry> entries;  // directory order; data ranges follow each other without gaps
    std::uint32_t dir_size = 0;

    static FormatResult<BinArchive> parse(Bytes archive);

    // The entry's data inside the archive it was parsed from. A range outside
    // `archive` means the entry belongs to another buffer: a programming error
    // (throws std::out_of_range).
    static Bytes entry_bytes(Bytes archive, const BinEntry& entry);

    // Look-ups in directory order; null when nothing matches.
    const BinEntry* first_of_kind(std::uint8_t kind) const;
    // Exact byte comparison: no case folding, no path handling.
    const BinEntry* find_name(std::string_view name) const;
};

// The other entries of a level archive, each gathered into a map by id. Every
// entry of the kind is read in directory order; a later one with the same id
// replaces the earlier.

// Skeleton id byte -> bone count, what the skin reader needs.
FormatResult<std::map<std::uint8_t, std::uint8_t>> collect_skeleton_bone_counts(const BinArchive& dir, Bytes archive);
FormatResult<std::map<std::uint32_t, CharacterSkin>> collect_skins(
    const BinArchive& dir, Bytes archive, const std::map<std::uint8_t, std::uint8_t>& bone_counts);
// Scripts are named by their id (hex_id_from_name). An entry whose name is no
// id or whose script does not read is left out: one bad script must not cost
// the level.
std::map<std::uint32_t, NisScript> collect_cutscene_scripts(const BinArchive& dir, Bytes archive);

// Where a guard stands in its group: 0 outside every group; 1 within the
// group's limit; 2 beyond it, or held with `value`.
struct GuardGroupState {
    std::uint16_t status = 0;
    std::uint16_t value = 0;
    bool operator==(const GuardGroupState&) const = default;
};

// One state per guard placement (kind 0x0F) of `placements`, in placement order,
// from the group records (kind 0xF1) among them.
std::vector<GuardGroupState> guard_group_states(std::span<const Placement> placements);

}  // namespace gw
