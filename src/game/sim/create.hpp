// What the scene build hands simulation creation: its products by reference,
// the copies it made of the executable's tables, and the two load-timeline
// marks creation records on the way.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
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

}  // namespace gw::sim
