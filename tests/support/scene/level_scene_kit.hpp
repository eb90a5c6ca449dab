// A whole level for the scene build and simulation creation tests and
// benchmarks, with the executable's tables and the animation banks that go
// with it:
//
//  - part 0 "props" (kind 0): a crate object cel inside the first room (so
//    the primary part's cels do not start at 0) and a static crate (kind 0x19);
//  - part 1 "main" (kind 1, primary): `rooms` room cels (kind word 0xC023) in a
//    row along x, each 20 wide, with floors and walls; a portal record between
//    each pair of neighbours with a door (kind 0xDB) standing in it; collider
//    object cels (kind word 0x8018; every fourth has flag 0x10); guards (kind
//    0x0F, with skin ids); three gun turrets (0x34); two destructibles (0xE1);
//    the three named textures 0x3000045 (two frames), 0x3000042 and 0x300017C.
//
// Every cel placement stands at the origin with its model's box in level
// coordinates, so a cel's box and its placed box agree. The cel graph and
// zones that the scene build would make of these records are built here by
// hand (`cel_graph()`, `zones()`), for handing to `Sim::create`.
//
//   test::LevelSceneKit k;
//   world::CelGraph graph = k.cel_graph();
//   test::RecordingMarks marks;
//   const sim::SceneBuildTables tables = k.tables();
//   std::optional<sim::Sim> s = sim::Sim::create(k.sim_inputs(graph, tables, marks), k.table_copies(tables));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/create.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "support/game/kit/level_kit.hpp"

namespace gw::test {

namespace level_scene {
inline constexpr std::uint32_t ROOM_KIND = 0xC023, OBJECT_CEL_KIND = 0x8018, DOOR_KIND = 0xDB, STATIC_KIND = 0x19;
inline constexpr std::uint32_t GUARD_KIND = 0x0F, TURRET_KIND = 0x34, DESTRUCTIBLE_KIND = 0xE1;
inline constexpr std::uint32_t SPECIAL_TEXTURE = 0x3000045, LOCK_TEXTURE_A = 0x3000042, LOCK_TEXTURE_B = 0x300017C;
inline constexpr std::int32_t DOOR_MODEL = 0x50, TURRET_MODEL = 0x51, DESTRUCTIBLE_MODEL = 0x52, STATIC_CRATE = 0x53;
inline constexpr float ROOM_WIDTH = 20, ROOM_HEIGHT = 4, ROOM_HALF_DEPTH = 10;
inline constexpr std::size_t PROPS = 0, MAIN = 1;
inline constexpr std::uint32_t LEVEL_ID = 0x07000005;
inline constexpr std::uint8_t SKELETON = 6;
// The special animations the banks and scripts hold: the first script names
// sequence 0x31, the second an unknown sequence and then 0x32 (the known one
// counts), the third is flagged and names 0x31 (skipped).
inline constexpr std::uint32_t SCRIPT_FIRST = 0x060005E5, SCRIPT_SECOND = 0x060000B4, SCRIPT_FLAGGED = 0x06000095;
}  // namespace level_scene

struct LevelSceneOptions {
    std::size_t rooms = 2;  // at least 1
    std::size_t guards = 6;
    std::size_t colliders = 6;  // object cels with collision, dealt over the rooms in turn
    std::size_t turrets = 3;
    std::size_t destructibles = 2;
    // A mesh named "Player1" placed where `sim_inputs` starts the player.
    bool player_start = false;
    // Doors beside the portals: the first door's centre 0.3 off its portal's
    // plane, the second's on its portal's diagonal away from the quad's
    // centre (the later doors stay in their portals' centres).
    bool doors_beside_portals = false;
    // For the benchmarks: `placements` placements in all (rooms, doors and the
    // listed kinds first, colliders filling the rest) and one room per 50.
    static LevelSceneOptions scaled(std::size_t placements, std::size_t guards);
};

// Switches of the tables builder: each drops one member, so a test can reach
// the loads without a simulation.
struct TablesOptions {
    bool guard_bits = true;
    bool weapons = true;
    bool guard_lists = true;
    std::uint32_t seed = 0x2468ACE1;
    std::uint32_t level_id = level_scene::LEVEL_ID;
};

// The build's clock in tests: every reading is `step_ns` past the one before.
class SteppingClock final : public scene::BuildClock {
public:
    explicit SteppingClock(std::int64_t step_ns = 1'000'000, std::int64_t start_ns = 0)
        : step_(step_ns), next_(start_ns) {}
    std::int64_t now_ns() override {
        const std::int64_t t = next_;
        next_ += step_;
        return t;
    }

private:
    std::int64_t step_;
    std::int64_t next_;
};

// Creation's two marks, kept by label in order.
class RecordingMarks final : public sim::StageMarks {
public:
    void mark(std::string_view label) override { labels.emplace_back(label); }
    std::vector<std::string> labels;
};

class LevelSceneKit {
public:
    explicit LevelSceneKit(LevelSceneOptions options = {});

    const Level& level() const { return level_; }
    std::vector<std::uint8_t> archive() const { return kit_.archive(); }
    const kit::LevelKit& level_kit() const { return kit_; }
    const LevelSceneOptions& options() const { return options_; }

    // The cel graph and zones the scene build makes of the level: one cel per
    // placement with kind bit 15 over all parts, the portals between the
    // rooms, zone cels, placement cels of the primary part, empty contained
    // lists and zero door links.
    world::CelGraph cel_graph() const;
    std::vector<world::CelZone> zones() const;

    // Positions in the primary part's placements.
    const std::vector<std::size_t>& room_placements() const { return rooms_; }
    const std::vector<std::size_t>& door_placements() const { return doors_; }
    const std::vector<std::size_t>& guard_placements() const { return guards_; }
    const std::vector<std::size_t>& turret_placements() const { return turrets_; }
    const std::vector<std::size_t>& destructible_placements() const { return destructibles_; }
    // Cel indices (over all parts) of the rooms and of the colliders.
    const std::vector<std::uint64_t>& room_cels() const { return room_cels_; }
    const std::vector<std::uint64_t>& collider_cels() const { return collider_cels_; }
    std::size_t placement_count() const;

    // The executable's tables: guard bits as the guard creation tests have
    // them, a weapon table, the pair of guard lists, seed, level id and the
    // animation scripts of the special animations.
    sim::SceneBuildTables tables(const TablesOptions& options = {}) const;
    const sim::AnimBanks& anim_banks() const { return banks_; }
    const std::map<std::uint8_t, Skeleton>& skeletons() const { return skeletons_; }

    // A match with gun turrets on, weapon set 12 (drawn per turret) and the
    // destructibles kept.
    static mp::MatchStart match(std::uint32_t weapon_set = 12, std::uint32_t gun_turrets = 1,
                                std::uint32_t destructibles = 1, std::uint32_t seed = 0x5EED1234);

    // Creation's inputs as the scene build hands them over, for `graph` (which
    // must outlive the call) and `tables`; the player starts in the first room.
    sim::SimInputs sim_inputs(world::CelGraph& graph, const sim::SceneBuildTables& tables, sim::StageMarks& marks,
                              const mp::MatchStart* match = nullptr, std::uint32_t difficulty = 2) const;
    static sim::TableCopies table_copies(const sim::SceneBuildTables& tables);

private:
    LevelSceneOptions options_;
    kit::LevelKit kit_;
    Level level_;
    std::vector<std::size_t> rooms_, doors_, guards_, turrets_, destructibles_;
    std::vector<std::uint64_t> room_cels_, collider_cels_;
    std::vector<std::size_t> room_models_;  // model index of each room in the primary part
    sim::AnimBanks banks_;
    std::map<std::uint8_t, Skeleton> skeletons_;
    world::SequenceTables scripts_;
    sim::AnimIndex anim_index_;
};

// Touches for an in-memory level where the archive builders write nothing:
// a skin whose body parts are the models of `part_ids` (none: an absent
// part), and a model with one packet holding one vertex, which is what
// makes a model drawable.
void add_skin(Level& level, std::uint32_t skin, std::vector<std::optional<std::uint32_t>> part_ids);
void give_geometry(Level& level, EntityRef model);

// The simulation's state that creation fills, fed into `h`: the generator,
// the guards, the level-object lists (gun turrets, destructibles, doors), the
// guard and character links, the special animations, navigation and the
// placement links, the slots and the copied tables.
void hash_sim(StateHash& h, const sim::Sim& sim);
// Every field of the graph: cels, portals with planes, contained lists, door
// links, zone and placement cels.
void hash_cel_graph(StateHash& h, const world::CelGraph& graph);
std::uint64_t sim_hash(const sim::Sim& sim);

// One hash over every member of the scene the build fills today (the
// timeline aside), its simulation through `hash_sim`.
std::uint64_t scene_hash(const scene::Scene& scene);
// Every field of the scene's vertex, index, extra and draw lists, the static
// vertex count and the marker points.
void hash_geometry(StateHash& h, const scene::Scene& scene);
// The names of the members (and simulation sections) whose hashes differ;
// empty when the scenes agree.
std::vector<std::string> scene_differences(const scene::Scene& a, const scene::Scene& b);

}  // namespace gw::test
