// What the scene build hands simulation creation: its products by reference,
// the copies it made of the executable's tables, and the two load-timeline
// marks creation records on the way.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "game/sim/links.hpp"
#include "game/sim/sim.hpp"
#include "game/objects/props.hpp"
#include "game/player/player_state.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::sim {

// The load timeline as creation sees it: each mark measures since the
// previous one (the first since the build's last entry) and leaves the
// build's own clock running. The game reads no clock; the scene does.
class StageMarks {
public:
    virtual ~StageMarks() = default;
    virtual void mark(std::string_view label) = 0;
};

// What creation keeps of one scene character.
struct CharacterSource {
    std::optional<CharacterScript> script;
    std::uint32_t skeleton = 0;
};

struct PlayerStartPoint {
    Vec3 position;
    float heading = 0;
};

struct SimInputs {
    std::vector<world::CelZone> cels;  // the scene's second copy
    const Level* level = nullptr;
    world::CelGraph* cel_graph = nullptr;
    StageMarks* marks = nullptr;
    world::AnimationTable anim_ids;
    const std::map<std::uint8_t, Skeleton>* skeletons = nullptr;
    std::uint32_t difficulty = 1;
    std::vector<std::optional<std::uint64_t>> character_states;  // per skinned model, its placement
    std::vector<CharacterSource> characters;                     // per skinned model
    const AnimIndex* anim_index = nullptr;
    std::optional<PlayerStartPoint> player_start;
    const SceneBuildTables* tables = nullptr;
    const mp::MatchStart* match_settings = nullptr;
    std::vector<ParkedSkin> parked_skins;
    std::vector<BodySource> body_sources;
};

// Copies of the tables made by the scene build before creation: the guard
// bits (descriptors, masks and the type table) and the weapon table.
struct TableCopies {
    std::optional<DroneTypes> guard_bits;
    std::optional<WeaponTable> weapons;
    const SceneBuildTables* tables = nullptr;
};

// The steps of creation that stand on their own.

// The cel of each static object of the world that stands for one of the
// primary part's cel placements: the running number of that placement among
// the cel placements (kind bit 15) of every part, in part then placement
// order. Entries follow the world's own object numbering (the cel placements
// that resolve to a model with collision that reaches the static mesh); an
// object whose model has flag 0x10 is no dynamic collider and stays absent.
std::vector<world::CellMapping> collider_cel_numbers(const Level& level, std::size_t primary);

// The room of each of those objects: a number naming a room cel (kind
// 0xC023 or 0xC047) is its own room; any other is filed under the last cel
// whose contained list holds it; absent when none does or the number lies
// outside the graph.
std::vector<world::CellMapping> collider_rooms(const world::CelGraph& graph,
                                               std::span<const world::CellMapping> numbers);

// The match's options on the level objects: the gun turrets' weapon set
// indices (or no turrets) and the destructibles kept or dropped.
void apply_match_options(objects::Props& props, const mp::MatchStart& settings);

// The player's cel boxes and their 16-byte records, one per scene cel zone:
// the box with the zone's area byte; the record holds the zone's two
// colours, sound, channel, area, sound flag and top, packed little-endian.
void fill_player_cels(player::PlayerState& player, std::span<const world::CelZone> zones);
// The 16-byte record of one zone, as `fill_player_cels` packs it.
player::CelRecord cel_record_of(const world::CelZone& zone);

// One entry per level part, by index: the part's kind byte.
std::map<std::uint64_t, std::uint8_t> extend_sim_map(const Level& level);

}  // namespace gw::sim
