// Small record operations shared by the level loader and the per-frame
// update: the player state carried into a level, the match's bot characters
// and slot models, a placement's tag words, look-ups by 32-bit id, the skin
// carrier choice, a few cursor steps and the held weapon's zoom.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "formats/level/records.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/level_carry.hpp"

namespace gw::app {

// ---- The mission progress list ----------------------------------------------

// One level of the mission table, in the order of play: its mission (the
// level id of the mission's first level), its stage within the mission, and
// the start flag of each of its objectives.
struct ProgressEntry {
    std::uint32_t level = 0;
    std::uint32_t mission = 0;
    std::uint32_t tier = 0;
    std::vector<std::uint8_t> item_defaults;
};

// The mission table's levels in table order.
std::span<const ProgressEntry> mission_progress_list();
// Where `level_id` stands in the list; none when it is not there.
std::optional<std::size_t> progress_position(std::uint32_t level_id);

// The level id a name starts with: exactly eight hexadecimal characters, a
// leading "+" skipped and counted among them.
std::optional<std::uint32_t> level_id_of_name(std::string_view name);

// ---- The carried player state -------------------------------------------------

// A flag per item of every entry of the progress list, then the mission and
// tier, then four words kept as they are (the third a level id).
struct CarriedIds {
    std::vector<std::uint32_t> flags;
    std::uint32_t mission = 0;
    std::uint32_t tier = 0;
    std::array<std::uint32_t, 4> words{};
    bool operator==(const CarriedIds&) const = default;
};

// What the loaded level gives a carried state.
struct CarryLevelView {
    std::uint32_t level_id = 0;
    std::optional<CarriedIds> carried_ids;
    std::span<const std::uint8_t> mission_state;  // the level's mission record
};

// The state carried into the next level: the carry record (its `level_block`
// is the mission record), the id list with its mission words and the mission
// flag.
struct CarriedState {
    objects::LevelCarry carry;
    std::optional<CarriedIds> ids;
    std::uint8_t mission_flag = 0;

    // A restart from the stored state (health raised to 50), or from the
    // current player's state with its lists zeroed; the id list is the loaded
    // level's with the flags of its mission's remaining stages reset.
    static CarriedState from_stored(const std::optional<CarriedState>& stored, const CarriedState& current,
                                    const CarryLevelView& level,
                                    std::span<const ProgressEntry> progress = mission_progress_list());
    // A copy of the id list with its mission words.
    std::optional<CarriedIds> clone_progress() const;
};

// ---- Multiplayer slots ------------------------------------------------------

// The model of each multiplayer character number.
inline constexpr std::array<std::uint32_t, 29> CHARACTER_MODEL_IDS{
    0x05000089, 0x050000A5, 0x0500008E, 0x05000092, 0x05000095, 0x05000096, 0x05000097, 0x05000098,
    0x0500009A, 0x050000C6, 0x0500009E, 0x050000A0, 0x050000A4, 0x0500008B, 0x050000BB, 0x0500001C,
    0x0500001D, 0x0500001F, 0x05000056, 0x05000060, 0x05000063, 0x05000086, 0x05000081, 0x05000082,
    0x05000084, 0x0500006B, 0x05000085, 0x0500007B, 0x050000B9};

// The bot slots after the humans get their bots' characters (6, 7, 8, 9 in
// turn for a bot without an entry).
mp::MatchStart assign_bot_characters(mp::MatchStart setup);
// The model of each of the 16 slots; 0 past the humans and bots, and all 0
// without a match.
std::array<std::uint32_t, 16> mp_slot_models(const std::optional<mp::MatchStart>& setup);

// ---- Look-ups -----------------------------------------------------------------

// Word k is the value of the first pair with tag k, 0 when none.
std::array<std::uint32_t, 7> placement_tag_words(std::span<const PlacementParam> params);

// What the scene draws a mesh record with.
struct MeshModelRef {
    const LevelEntity* entity = nullptr;
    std::size_t part = 0;
    std::size_t mesh = 0;
    std::int32_t id = -1;
    std::uint32_t flags = 0;
    std::array<std::uint32_t, 2> zero{};
};
// An index outside the lists is a programming error (std::out_of_range).
MeshModelRef mesh_model_ref(std::span<const LevelPart> parts, std::size_t part, std::size_t mesh);

// The next acceptable carrier from `cursor` on, which moves past it:
// "07000048.bin" at once, else a name that starts with a level id of the
// progress list, standing below `limit` when one is given.
std::optional<std::string_view> next_skin_carrier(std::span<const std::string> names, std::size_t& cursor,
                                                  std::optional<std::size_t> limit);

// The keys of an id-keyed map.
template <class Map>
std::set<std::uint32_t> collect_key_set(const Map& map) {
    std::set<std::uint32_t> keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

// The entry of an id-keyed map, or null.
template <class Map, class Key>
const typename Map::mapped_type* id_map_get(const Map& map, Key id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

// A walk over every entity of the level's parts.
struct ObjectCursor {
    std::size_t part = 0;
    std::size_t entity = 0;
};
struct ObjectRecord {
    EntityRef where;
    std::uint64_t index = 0;  // the running index of the match
};
// The next entity whose id is `key`, with the running index, which counts up.
std::optional<ObjectRecord> next_object_record(std::span<const LevelPart> parts, ObjectCursor& cursor,
                                               std::int32_t key, std::uint64_t& running);

// A walk over every texture of the level's parts.
struct TextureCursor {
    std::size_t part = 0;
    std::size_t texture = 0;
};
// The next texture with more than one frame.
const Texture* next_multi_frame_item(std::span<const LevelPart> parts, TextureCursor& cursor);

// Unsigned decimal with an optional "+"; none for an empty text, a lone sign,
// any other character or an overflow.
std::optional<std::uint64_t> parse_u64_owned(std::string text);

// Whether the held weapon zooms, and its zoom factor.
struct WeaponZoom {
    bool zooms = false;
    float factor = 1.0f;
    bool operator==(const WeaponZoom&) const = default;
};
WeaponZoom weapon_zoom(bool flag, const WeaponTable& weapons, std::size_t held);

}  // namespace gw::app
