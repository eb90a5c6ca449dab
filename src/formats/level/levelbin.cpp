/*
 * Splits an archive into located entries and gathers the skeletons, skins, scripts and guard
 * states that a level needs. BinArchive::parse walks the directory once, turning stored sizes into
 * running absolute offsets; the collectors then pick entries by kind and read them through
 * entry_bytes. An entry holds a range and no data, so callers pass the same archive buffer again.
 * Bone counts have to be gathered before collect_skins, which takes them as input. A skeleton or
 * skin that does not parse fails its whole collection, while such a script is skipped.
 */
#include "formats/level/levelbin.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fmt/core.h>

#include "core/text.hpp"
#include "formats/level/name_ids.hpp"
#include "formats/model/skeleton.hpp"

namespace gw {
namespace {
// The smallest directory record: size, kind and the name's terminator.
constexpr std::uint64_t MIN_RECORD = 6;
}  // namespace

FormatResult<BinArchive> BinArchive::parse(Bytes archive) {
    const std::uint64_t len = archive.size();
    if (len < HEADER_SIZE) return std::unexpected(FormatError::out_of_bounds(".bin header", 0, HEADER_SIZE, len));
    BinArchive out;
    out.dir_size = le32(archive.data());
    const std::uint32_t count = le32(archive.data() + 4);
    if (count == 0) return out;
    // The header test above keeps this subtraction from wrapping. An archive with no entries has
    // already returned, with its `dir_size` unchecked.
    if (out.dir_size > len - HEADER_SIZE)
        return std::unexpected(FormatError::out_of_bounds(".bin directory", HEADER_SIZE, out.dir_size, len));
    // Each record takes at least MIN_RECORD bytes, so a 20-byte directory has room for three and a
    // count of 4 is refused.
    if (out.dir_size / MIN_RECORD < count)
        return std::unexpected(
            FormatError::invalid(fmt::format("{} entries cannot fit a {:#x}-byte directory", count, out.dir_size)));

    // `count` is bounded by the directory length here, so this cannot be a huge reservation.
    out.entries.reserve(count);
    const Bytes dir = archive.subspan(HEADER_SIZE, out.dir_size);
    // `p` walks the directory records and `d` the data. Records store no offset of their own, so
    // each entry's place depends on the sizes of all entries before it.
    std::uint64_t p = 0;
    std::uint64_t d = HEADER_SIZE + out.dir_size;  // 64 bits: the sum of 32-bit sizes cannot wrap
    for (std::uint32_t i = 0; i < count; ++i) {
        GW_TRY(const auto size, read_u32_le(dir, p));
        GW_TRY(const auto kind, read_u8(dir, p + 4));
        // The kind byte just read lies inside the directory, so this points at most to `dir_end`.
        // It equals `dir_end` when the directory stops right after the kind, and then there is
        // nothing to search.
        const std::uint8_t* name_start = dir.data() + p + 5;
        const std::uint8_t* dir_end = dir.data() + dir.size();
        const auto* zero = static_cast<const std::uint8_t*>(
            name_start < dir_end ? std::memchr(name_start, 0, static_cast<std::size_t>(dir_end - name_start))
                                 : nullptr);
        if (!zero) return std::unexpected(FormatError::invalid(fmt::format("entry {}: unterminated name", i)));
        const auto n = static_cast<std::uint64_t>(zero - name_start);
        std::string name = utf8_lossy(Bytes(name_start, n));
        // Offsets are 32-bit: an archive larger than 4 GiB cannot place data beyond that.
        if (d + size > len || d + size > std::numeric_limits<std::uint32_t>::max())
            return std::unexpected(FormatError::invalid(
                fmt::format("entry {} ({}) {:#x}+{:#x} beyond the {:#x}-byte archive", i, name, d, size, len)));
        out.entries.push_back(BinEntry{std::move(name), static_cast<std::uint32_t>(d), size, kind});
        d += size;
        // `n` counts the raw name bytes; the converted `name` may differ in length. A 2-byte name
        // makes a record of 8 bytes.
        p += n + MIN_RECORD;
    }
    return out;
}

Bytes BinArchive::entry_bytes(Bytes archive, const BinEntry& entry) {
    if (!detail::fits(entry.offset, entry.size, archive.size()))
        throw std::out_of_range("BinArchive::entry_bytes: entry outside its archive");
    return archive.subspan(entry.offset, entry.size);
}

// The result points into `entries`, so a change to that vector can leave it dangling.
const BinEntry* BinArchive::first_of_kind(std::uint8_t kind) const {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const BinEntry& e) { return e.kind == kind; });
    return it == entries.end() ? nullptr : &*it;
}

const BinEntry* BinArchive::find_name(std::string_view name) const {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const BinEntry& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

FormatResult<std::map<std::uint8_t, std::uint8_t>> collect_skeleton_bone_counts(const BinArchive& dir, Bytes archive) {
    std::map<std::uint8_t, std::uint8_t> counts;
    for (const BinEntry& e : dir.entries) {
        if (e.kind != bin_kind::SKELETON) continue;
        GW_TRY(const Skeleton skeleton, Skeleton::parse(BinArchive::entry_bytes(archive, e)));
        counts[skeleton.id_byte()] = skeleton.bone_count;
    }
    return counts;
}

FormatResult<std::map<std::uint32_t, CharacterSkin>> collect_skins(
    const BinArchive& dir, Bytes archive, const std::map<std::uint8_t, std::uint8_t>& bone_counts) {
    std::map<std::uint32_t, CharacterSkin> skins;
    for (const BinEntry& e : dir.entries) {
        if (e.kind != bin_kind::SKIN) continue;
        GW_TRY(CharacterSkin skin, CharacterSkin::parse(BinArchive::entry_bytes(archive, e), bone_counts));
        // Copied out first, so that the key does not refer into the skin being moved.
        const std::uint32_t id = skin.id;
        skins.insert_or_assign(id, std::move(skin));
    }
    return skins;
}

std::map<std::uint32_t, NisScript> collect_cutscene_scripts(const BinArchive& dir, Bytes archive) {
    std::map<std::uint32_t, NisScript> scripts;
    for (const BinEntry& e : dir.entries) {
        if (e.kind != bin_kind::CUTSCENE_SCRIPT) continue;
        const std::optional<std::uint32_t> id = hex_id_from_name(e.name);
        if (!id) continue;
        auto script = NisScript::parse(*id, BinArchive::entry_bytes(archive, e));
        if (!script) continue;
        scripts.insert_or_assign(*id, std::move(*script));
    }
    return scripts;
}

// Works in three passes, so that group records and guards count wherever they stand in the list;
// only admission depends on placement order. With a limit of 2 and no hold, three guards of one
// group get statuses 1, 1 and 2.
std::vector<GuardGroupState> guard_group_states(std::span<const Placement> placements) {
    constexpr std::uint8_t GUARD = 0x0F;
    constexpr std::uint8_t GROUP = 0xF1;
    struct Group {
        std::uint32_t limit = 0, hold = 0;
    };
    // Keyed by `param(1)`, which guards match with their `param(4)`. Records whose `param(0)` is
    // below 2 are ignored, and the last record for a group wins.
    std::map<std::uint32_t, Group> groups;
    for (const Placement& p : placements)
        if (p.kind() == GROUP && p.param(0) >= 2) groups[p.param(1)] = Group{p.param(2), p.param(4)};

    // A limit of 0 means every guard of the group; counted once up front.
    std::map<std::uint32_t, std::uint32_t> members;
    for (const Placement& p : placements)
        if (p.kind() == GUARD) ++members[p.param(4)];

    std::map<std::uint32_t, std::uint32_t> admitted;
    std::vector<GuardGroupState> states;
    for (const Placement& p : placements) {
        if (p.kind() != GUARD) continue;
        const std::uint32_t g = p.param(4);
        const auto group = groups.find(g);
        // Group 0 means no group, even if a record carries that number.
        if (g == 0 || group == groups.end()) {
            states.push_back({0, 0});
            continue;
        }
        const std::uint32_t limit = group->second.limit != 0 ? group->second.limit : members[g];
        // A hold outranks the limit and applies to every guard of the group. The test looks at all
        // 32 bits but only the low 16 are stored: 0x10005 gives status 2 with value 5.
        if (group->second.hold != 0) {
            states.push_back({2, static_cast<std::uint16_t>(group->second.hold & 0xFFFF)});
        } else if (admitted[g] < limit) {
            ++admitted[g];
            states.push_back({1, 0});
        } else {
            states.push_back({2, 0});
        }
    }
    return states;
}

}  // namespace gw
