/*
 * Chooses the script id a placed character starts with, from its placement's tags and the level. A
 * script named by tag 1 is normally taken as it stands. Otherwise tags 0 and 9 and the level id
 * give a kind, which picks a row of drone_anim_rows, and a variant, which picks the entry in it.
 */
#include "scene/character_anims.hpp"

#include <algorithm>

#include "formats/exe/exe_tables.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t SCRIPT_BASE = 0x06000000;
constexpr std::uint32_t SCRIPT_LAST = 0x06FFFFFF;
// Two scripts a placement may name that stand for the class's entry 15
// rather than for themselves.
constexpr std::uint32_t ROW_ENTRY_SCRIPT_A = 0x06000892, ROW_ENTRY_SCRIPT_B = 0x0600089C;
constexpr std::uint16_t ROW_ENTRY_FOR_THOSE = 15;
// The guard animation rows of the classes whose column follows the weapon,
// and of every other class.
constexpr std::uint16_t KIND_ROW_11 = 11, KIND_ROW_24 = 24;
constexpr std::size_t ROW_KIND_11 = 421, ROW_KIND_24 = 130, ROW_OTHER = 282;

}  // namespace

std::optional<std::uint32_t> first_tag(std::span<const PlacementParam> tags, std::uint32_t tag) {
    const auto found = std::ranges::find(tags, tag, &PlacementParam::tag);
    return found != tags.end() ? std::optional<std::uint32_t>(found->value) : std::nullopt;
}

std::optional<std::uint32_t> start_anim_id(const sim::SceneBuildTables& tables, std::span<const PlacementParam> tags,
                                           std::uint32_t level_id) {
    const std::optional<std::uint32_t> named = first_tag(tags, 1);
    const bool row_entry_script = named == ROW_ENTRY_SCRIPT_A || named == ROW_ENTRY_SCRIPT_B;
    // Starting at base + 1 leaves out the bare base, whose low part is zero, the value that marks
    // an empty entry below.
    if (named && *named >= SCRIPT_BASE + 1 && *named <= SCRIPT_LAST && !row_entry_script) return *named;

    const ModelKind kind = model_kind(first_tag(tags, 0).value_or(0), first_tag(tags, 9).value_or(0), level_id);
    const std::uint16_t entry = row_entry_script ? ROW_ENTRY_FOR_THOSE : kind.variant;
    const std::size_t row = kind.kind == KIND_ROW_11 ? ROW_KIND_11 : kind.kind == KIND_ROW_24 ? ROW_KIND_24 : ROW_OTHER;
    if (tables.drone_anim_rows.size() <= row) return std::nullopt;
    const std::array<std::uint16_t, 27>& entries = tables.drone_anim_rows[row];
    // An entry of 0x0123 gives 0x06000123. A variant of 27 or more, or an empty entry, falls back
    // to entry 0; if that is empty too, there is no script.
    if (entry < entries.size() && entries[entry] != 0) return SCRIPT_BASE + entries[entry];
    if (entries[0] != 0) return SCRIPT_BASE + entries[0];
    return std::nullopt;
}

}  // namespace gw::scene
