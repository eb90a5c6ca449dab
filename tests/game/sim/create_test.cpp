/*
 * Builds a small level in memory, runs Sim::create on it and checks what the new simulation holds,
 * or that none is made and how far the work got. Fixture owns the level, cel graph and tables;
 * inputs() and copies() hand them over partly as pointers, so a test changes the fixture first,
 * creates second and keeps the fixture alive meanwhile. The remaining tests call the helpers for
 * match options, cel numbers, cel rooms and player cels directly on hand-made data, where each
 * expected value can be worked out from the input.
 */
#include "game/sim/create.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/body/posed_skeleton.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/sim/placement_links.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/ai/guard_params.hpp"
#include "support/game/kit/exe_kit.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t ROOM_CEL = 0x40000 | 0xC023;  // a room that takes part in point location

// Keeps the stage labels in the order they arrive, so a failed creation can be placed by the last
// label it reached.
class RecordingMarks : public StageMarks {
public:
    std::vector<std::string> labels;
    // The label is copied into a string, because a view does not keep its characters alive.
    void mark(std::string_view label) override { labels.emplace_back(label); }
};

// A floor room with two guards, two gun turrets and a destructible, one cel
// over all of it, and the tables a simulation needs.
struct Fixture {
    test::kit::LevelKit kit;
    test::kit::ExeKit exe;
    SceneBuildTables tables;
    world::CelGraph graph;
    // Filled at the end of the constructor. Tests may replace or damage it afterwards, since
    // inputs() only points to it.
    Level level;
    world::AnimationTable anim_ids;

    Fixture() {
        // The floor starts at -20 and has 8 squares of 5 each way, so it ends at 20, the same span
        // as the cel box below.
        const EntityRef floor = kit.model({.name = "floor", .collision = test::floor_grid({-20, 0, -20}, 8, 8, 5)});
        kit.place_instance(kit.primary(), floor, 0x8001, test::scale_translate(1, {0, 0, 0}));
        // Each guard gets its own parameter list, because the list is moved away. The two passes
        // are the two guards that StartsFromTheValuesOfAFreshLevel counts.
        for (const float x : {-4.0f, 4.0f}) {
            std::vector<PlacementParam> p = test::group_params(0);
            p.push_back({0, 0x05000036});
            kit.guard({x, 0, 6}, 0.5f, std::move(p));
        }
        // The two placements of kind 0x34 become the gun cases and the one of kind 0xE1 the prop,
        // which MatchOptionsDecideTheTurretsAndDestructibles counts as 2 and 1.
        kit.place({.kind_word = 0x34, .position = {1, 0, 1}, .entity_index = 0});
        kit.place({.kind_word = 0x34, .position = {2, 0, 1}, .entity_index = 0});
        kit.place({.kind_word = 0xE1, .position = {3, 0, 1}, .entity_index = 0});
        // Taken after the last placement so that the level contains all of them.
        level = kit.level();

        graph.cells.push_back(
            {.centre = {}, .radius = 30, .box_min = {-20, -5, -20}, .box_max = {20, 10, 20}, .flags = ROOM_CEL});
        // One list of attached cells per cell, so its size has to match the cell list even when
        // the lists are empty.
        graph.attached_cells.resize(1);

        tables.level_id = 0x07000009;
        tables.seed = 0x2468ACE1;
        tables.tuning.DroneCaptain_Mod_Health = 1.5f;
        tables.tuning.DroneCaptain_Mod_BulletDamage = 1.25f;
        tables.tuning.DroneCaptain_Mod_BulletAccuracy = 3.0f;
        tables.weapons = exe.weapon_table();
        tables.guard_bits = exe.drone_types();
        // The pair must be present for a simulation to be made at all; one test clears it to show
        // this.
        tables.guard_lists = GuardLists{{{}}, {{}}};
        // The markers 0x55 here and 0x77 in the extra table have no role beyond being found again
        // at the same index in the finished simulation.
        tables.mp_anim_block.emplace();
        (*tables.mp_anim_block)[5] = 0x55;
        tables.extra_table[259] = 0x77;
        // One script here and one animation id below, so the size checks on the simulation's
        // assets compare 1 with 1 rather than two empty tables.
        tables.anim_scripts[0x060005E5] = {};
        anim_ids[0x04000010] = {};
    }

    // The level, graph and tables are passed by address and must outlive the creation. Each call
    // returns a new value, so a test can alter one field, such as difficulty or the start point,
    // without touching the fixture.
    SimInputs inputs(StageMarks* marks = nullptr) {
        SimInputs in;
        in.level = &level;
        in.cel_graph = &graph;
        in.marks = marks;
        in.anim_ids = anim_ids;
        in.tables = &tables;
        // The first character has no script and the second has one, together with skeleton 5, so
        // both outcomes can be checked from a single level.
        in.characters = {{std::nullopt, 3}, {CharacterScript{0x06000001, 2}, 5}};
        in.body_sources = {{0, 0}, {1, 7}};
        // The area number 4 comes back as the zone of the player's only cel box.
        in.cels = {{.box_min = {-1, -1, -1}, .box_max = {1, 1, 1}, .area = 4}};
        return in;
    }
    // Holds the address of the fixture's tables, so the result is good only while the fixture
    // lives.
    TableCopies copies() const { return {tables.guard_bits, tables.weapons, &tables}; }
    std::optional<Sim> create(StageMarks* marks = nullptr) { return Sim::create(inputs(marks), copies()); }
};

TEST(SimCreate, MakesNoSimulationWithoutAPrimaryPartOrThePairOfGuardLists) {
    {
        Fixture f;
        test::kit::LevelKit bare;
        bare.part(2, "props");
        // Only the level is exchanged. The bare one has a part 2 and no primary part, and creation
        // gives up before the first mark.
        f.level = bare.level();
        RecordingMarks marks;
        EXPECT_FALSE(f.create(&marks).has_value());
        EXPECT_TRUE(marks.labels.empty());
    }
    {
        // The world and the navigation are built, then dropped.
        Fixture f;
        // The missing pair is noticed only after the collision world is complete, so the first
        // label is recorded and the second is not.
        f.tables.guard_lists.reset();
        RecordingMarks marks;
        EXPECT_FALSE(f.create(&marks).has_value());
        EXPECT_EQ(marks.labels, std::vector<std::string>{"b9a collision world + scope"});
    }
}

TEST(SimCreate, MakesNoSimulationFromALevelTheWorldCannotBeBuiltFrom) {
    Fixture f;
    // 77 is 0x4D, the model number named in the expected message.
    f.level.entity_index[77] = EntityRef{9, 0};  // only a level made in memory can name a missing part
    RecordingMarks marks;
    // Capturing has to begin before the creation and is ended by the call that fetches the text.
    testing::internal::CaptureStderr();
    const std::optional<Sim> sim = f.create(&marks);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sim: no simulation: the collision world did not build: model 0x0000004d: part 9 is not in the level\n");
    EXPECT_FALSE(sim.has_value());
    // The first label is set only once the world has been built, so a failed build leaves the list
    // empty.
    EXPECT_TRUE(marks.labels.empty());
}

TEST(SimCreate, MarksBothStagesInOrder) {
    Fixture f;
    RecordingMarks marks;
    ASSERT_TRUE(f.create(&marks).has_value());
    EXPECT_EQ(marks.labels,
              (std::vector<std::string>{"b9a collision world + scope", "b9b nav/cover/volumes/drone creates"}));
}

TEST(SimCreate, StartsFromTheValuesOfAFreshLevel) {
    Fixture f;
    const std::optional<Sim> sim = f.create();
    ASSERT_TRUE(sim.has_value());
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        EXPECT_FALSE(sim->slots[s].body.has_value()) << s;
        EXPECT_EQ(sim->slot_health[s], 100.0f) << s;
        EXPECT_EQ(sim->slot_dead[s], 0u) << s;
        EXPECT_EQ(sim->slot_values[s], 0.0f) << s;
        EXPECT_EQ(sim->slot_weapons[s], 2u) << s;
    }
    // The fixture's inputs name no match settings, so the simulation has no match.
    EXPECT_FALSE(sim->mp.has_value());
    EXPECT_FALSE(sim->player_body.has_value());
    EXPECT_FALSE(sim->drones.lock_available);
    EXPECT_EQ(sim->player.weapon, player::WeaponState::start(2, 7, 41));
    EXPECT_EQ(sim->drones.guards.size(), 2u);
    EXPECT_EQ(sim->drones.level_id, 0x07000009u);
    ASSERT_NE(sim->world, nullptr);

    EXPECT_EQ(sim->guard_lists, f.tables.guard_lists);
    EXPECT_TRUE(sim->weapons.has_value());
    EXPECT_EQ(sim->mp_anim_present, 1u);
    EXPECT_EQ(sim->mp_anim_block[5], 0x55);
    EXPECT_EQ(sim->extra_table[259], 0x77);

    // One entry per scene character; the guard of a body no placement stands behind is none.
    ASSERT_EQ(sim->character_entries.size(), 2u);
    // The second character has an entry too, filled with all-ones values, so the list still
    // matches the scene's characters index by index.
    EXPECT_EQ(sim->character_entries[1].word, 0xFFFF);
    EXPECT_EQ(sim->character_entries[1].byte, 0xFF);
    EXPECT_FALSE(sim->character_scripts[0].has_value());
    EXPECT_EQ(sim->character_scripts[1]->script, 0x06000001u);
    EXPECT_TRUE(sim->character_skeletons[1].present);
    EXPECT_EQ(sim->character_skeletons[1].skeleton, 5u);
    ASSERT_EQ(sim->character_guards.size(), 2u);
    EXPECT_FALSE(sim->character_guards[0].has_value());

    // The player's cels come from the scene's cel zones.
    ASSERT_EQ(sim->player.cel_boxes.size(), 1u);
    // The zone number is the area given in inputs(), not the index of the box.
    EXPECT_EQ(sim->player.cel_boxes[0].zone, 4);
    EXPECT_EQ(sim->player.cel_records.size(), 1u);

    EXPECT_EQ(sim->assets.scripts.size(), f.tables.anim_scripts.size());
    EXPECT_EQ(sim->assets.seqs.size(), f.anim_ids.size());
}

TEST(SimCreate, KeepsTheDifficultyWithinOneToFour) {
    // Values outside the range are pulled to the nearest end instead of being refused: 0 becomes 1
    // and 9 becomes 4.
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {{0, 1}, {1, 1}, {4, 4}, {9, 4}};
    for (const auto& [given, kept] : rows) {
        Fixture f;
        SimInputs in = f.inputs();
        in.difficulty = given;
        const std::optional<Sim> sim = Sim::create(std::move(in), f.copies());
        ASSERT_TRUE(sim.has_value());
        EXPECT_EQ(sim->drones.difficulty, kept) << given;
    }
}

TEST(SimCreate, SpawnsThePlayerAtItsStartOrAtTheOrigin) {
    // The height is left out of the row because it does not come back unchanged: the start has y =
    // 0 and the body ends at about 1.1 above the floor.
    struct Row {
        std::optional<PlayerStartPoint> start;
        float x, z, heading;
    };
    const Row rows[] = {{PlayerStartPoint{{3, 0, -4}, 1.5f}, 3, -4, 1.5f}, {std::nullopt, 0, 0, 0}};
    for (const Row& row : rows) {
        Fixture f;
        SimInputs in = f.inputs();
        in.player_start = row.start;
        const std::optional<Sim> sim = Sim::create(std::move(in), f.copies());
        ASSERT_TRUE(sim.has_value());
        ASSERT_TRUE(sim->local_slot.body.has_value());
        const world::Body& body = *sim->local_slot.body;
        // Comparing bit patterns demands the exact float and would also tell 0 from -0. Only the
        // height is allowed a tolerance.
        EXPECT_EQ(float_bits(body.position.x), float_bits(row.x));
        EXPECT_EQ(float_bits(body.position.z), float_bits(row.z));
        EXPECT_EQ(float_bits(body.heading), float_bits(row.heading));
        EXPECT_NEAR(body.position.y, 1.1f, 1e-5f);  // standing on the floor
    }
}

TEST(SimCreate, SeedsTheLevelGenerator) {
    // The fixture ends with each call while the simulation is returned, so the checks below read
    // only generator and guard values held in the Sim itself.
    const auto run = [](std::uint32_t seed) {
        Fixture f;
        f.tables.seed = seed;
        std::optional<Sim> sim = f.create();
        // EXPECT rather than ASSERT, because the lambda returns a value; the callers assert before
        // they look inside.
        EXPECT_TRUE(sim.has_value());
        return sim;
    };
    // Seed 0 stands for 0x12345678, and one seed always gives the same guards.
    const std::optional<Sim> zero = run(0), named = run(0x12345678), again = run(0x12345678);
    ASSERT_TRUE(zero && named && again);
    EXPECT_EQ(zero->drones.rng, named->drones.rng);
    // Without this the comparisons could pass on a generator that was seeded but never used.
    EXPECT_GT(named->drones.rng.draws, 0u);  // the guards drew from it
    EXPECT_EQ(named->drones.rng, again->drones.rng);
    // The sizes must agree before the loop indexes both lists with one counter.
    ASSERT_EQ(named->drones.guards.size(), again->drones.guards.size());
    for (std::size_t g = 0; g < named->drones.guards.size(); ++g) {
        EXPECT_EQ(float_bits(named->drones.guards[g].sight_range), float_bits(again->drones.guards[g].sight_range));
        EXPECT_EQ(float_bits(named->drones.guards[g].sight_range), float_bits(zero->drones.guards[g].sight_range));
    }

    // This seed leaves the second half at 0 for ever; peers and replays
    // derive the same generator, so it is kept as it is.
    std::optional<Sim> stuck = run(0x208A5DE8);
    ASSERT_TRUE(stuck.has_value());
    EXPECT_EQ(stuck->drones.rng.b, 0u);
    // The half is 0 once the draws of the creation are over, and must still be 0 after 100 more
    // steps.
    for (int i = 0; i < 100; ++i) stuck->drones.rng.step();
    EXPECT_EQ(stuck->drones.rng.b, 0u);
}

TEST(SimCreate, MatchOptionsDecideTheTurretsAndDestructibles) {
    // A null pointer means no match, and then the turrets and destructibles of the level stay as
    // placed.
    const auto run = [](const mp::MatchStart* settings) {
        Fixture f;
        SimInputs in = f.inputs();
        in.match_settings = settings;
        std::optional<Sim> sim = Sim::create(std::move(in), f.copies());
        EXPECT_TRUE(sim.has_value());
        return sim;
    };
    const std::optional<Sim> single = run(nullptr);
    ASSERT_EQ(single->drones.props.gun_cases.size(), 2u);
    EXPECT_EQ(single->drones.props.gun_cases[0].state[2], 11);  // the weapon byte at build
    EXPECT_EQ(single->drones.props.props.size(), 1u);

    // All other settings keep their defaults, so the two switches alone account for the empty
    // lists.
    mp::MatchStart off;
    off.gun_turrets = 0;
    off.destructibles = 0;
    const std::optional<Sim> none = run(&off);
    EXPECT_TRUE(none->drones.props.gun_cases.empty());
    EXPECT_TRUE(none->drones.props.props.empty());
}

TEST(ApplyMatchOptions, GivesEachTurretAWeaponSet) {
    // One call with its expected result. The two switches act separately: turning the turrets off
    // leaves both props, and turning the destructibles off leaves all three turrets.
    struct Row {
        const char* name;
        std::uint32_t gun_turrets, weapon_set, seed, destructibles;
        std::vector<std::uint8_t> sets;  // empty: no turrets left
        std::size_t props;
    };
    // Sets 3 and 9 are given to every turret as they are. With 10 and 12 the sets can differ from
    // turret to turret, and all three values are pinned for a fixed match seed because peers must
    // arrive at the same ones.
    const Row rows[] = {
        {"a preset for every turret", 1, 3, 0xDEADBEEF, 1, {3, 3, 3}, 2},
        {"drawn from the match seed", 1, 10, 0xDEADBEEF, 1, {1, 2, 9}, 2},
        {"the first turret takes the first step", 1, 12, 0, 1, {9, 1, 1}, 2},
        {"turrets off", 0, 3, 0, 1, {}, 2},
        {"destructibles off", 1, 9, 0, 0, {9, 9, 9}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Props props;
        // The function needs only the sizes of the two lists, so blank entries do and no level is
        // built.
        props.gun_cases.resize(3);
        props.props.resize(2);
        mp::MatchStart m;
        m.gun_turrets = row.gun_turrets;
        m.weapon_set = row.weapon_set;
        m.match_seed = row.seed;
        m.destructibles = row.destructibles;
        apply_match_options(props, m);
        // Gathered in turret order, so the check covers which turret got which set. With the
        // turrets off the list stays empty, like the expected one.
        std::vector<std::uint8_t> sets;
        for (const objects::GunCase& g : props.gun_cases) sets.push_back(g.weapon_set);
        EXPECT_EQ(sets, row.sets);
        EXPECT_EQ(props.props.size(), row.props);
    }
}

TEST(ColliderCels, NumberTheCelPlacementsOfEveryPartInTheWorldsOrder) {
    test::kit::LevelKit kit;
    const std::size_t props = kit.part(2, "props");
    const std::size_t main = kit.primary();
    // Gives every model the same one-square collider, so the placements below differ only in flags
    // and kind.
    const auto solid = [](const char* name, std::uint32_t flags) {
        return test::kit::ModelDesc{.name = name, .flags = flags, .collision = test::floor_grid({0, 0, 0}, 1, 1, 1)};
    };
    const EntityRef other = kit.model(props, solid("other", 0));
    const EntityRef plain = kit.model(solid("plain", 0));
    const EntityRef no_collider = kit.model(solid("no collider", 0x10));
    const EntityRef bare = kit.model({.name = "bare"});
    const EntityRef moving = kit.model(solid("moving", world::OBJECT_NOT_STATIC));
    const Mat4 at = test::scale_translate(1, {0, 0, 0});
    kit.place_instance(props, other, 0x8001, at);       // number 0, another part
    kit.place_instance(main, plain, 0x8001, at);        // 1
    kit.place_instance(main, plain, 0x0019, at);        // not a cel placement
    kit.place_instance(main, no_collider, 0x8001, at);  // 2, filed under no cel
    kit.place_instance(main, bare, 0x8001, at);         // 3, no object of the world
    kit.place_instance(main, moving, 0x8001, at);       // 4, no static object
    kit.place_instance(main, plain, 0x8001, at);        // 5
    const Level level = kit.level();

    // Numbers are counted over all cel placements, but entries exist only for static objects of
    // the main part. Here number 0 belongs to another part, 3 has no collision and 4 is not
    // static, which leaves the placements numbered 1, 2 and 5.
    const std::vector<world::CellMapping> numbers = collider_cel_numbers(level, main);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_TRUE(numbers[0].present && numbers[0].cell == 1);
    // This object keeps an entry without a cell. Dropping it would shift the next one to index 1
    // and file that object under the wrong number.
    EXPECT_FALSE(numbers[1].present);
    EXPECT_TRUE(numbers[2].present && numbers[2].cell == 5);
    // Entry k stands for the world's static object k.
    const auto world = world::World::build(level, level.queries(true).instances, std::nullopt);
    ASSERT_TRUE(world.has_value());
    // If the models without collision or the moving ones were given entries, the two sizes would
    // differ and the shared index would no longer hold.
    EXPECT_EQ((*world)->object_marks.size(), numbers.size());
}

TEST(ColliderCels, FileEachObjectUnderTheLastRoomThatHoldsIt) {
    world::CelGraph graph;
    // Cells 0 and 2 act as rooms here, while 1, 3 and 4 can only belong to one through the
    // attached lists.
    for (const std::uint32_t kind : {0xC023u, 0x8018u, 0xC047u, 0x0001u, 0x8018u}) {
        world::CelGraphCell cell;
        cell.flags = kind;
        graph.cells.push_back(cell);
    }
    graph.attached_cells = {{1, 3}, {}, {1}, {}, {}};
    // The last entry names cell 1 but is marked absent, so it must stay without a room although
    // cell 1 has one. Number 9 lies beyond the five cells and must be rejected before any lookup.
    const world::CellMapping numbers[] = {{true, 0}, {true, 1}, {true, 3}, {true, 2}, {true, 4}, {true, 9}, {false, 1}};
    // Cell 1 is attached to rooms 0 and 2 and ends under 2, cell 3 only to room 0, and cell 4 to
    // none.
    const std::vector<world::CellMapping> rooms = collider_rooms(graph, numbers);
    const std::pair<bool, std::uint32_t> expected[] = {
        {true, 0},                          // a room is its own
        {true, 2},                          // listed by rooms 0 and 2: the last wins
        {true, 0},  {true, 2}, {false, 0},  // listed by none
        {false, 0},                         // outside the graph
        {false, 0},                         // no collider
    };
    ASSERT_EQ(rooms.size(), std::size(expected));
    for (std::size_t k = 0; k < rooms.size(); ++k) {
        EXPECT_EQ(rooms[k].present, expected[k].first) << k;
        // For an absent result the cell number carries no meaning, so it is not compared.
        if (expected[k].first) {
            EXPECT_EQ(rooms[k].cell, expected[k].second) << k;
        }
    }
}

TEST(FillPlayerCels, PacksEachZoneIntoItsBoxAndRecord) {
    world::CelZone z;
    z.box_min = {-1, -2, -3};
    z.box_max = {1, 2, 3};
    z.top = -500.0f;
    z.colour_a = {1, 2, 3};
    z.colour_b = {4, 5, 6};
    // A negative number shows the sign surviving the packing: -2 is stored in 16 bits as FE FF.
    z.sound = -2;
    z.channel = 7;
    z.area = 8;
    z.sound_flag = 9;
    player::PlayerState player;
    // Three old boxes are put in first, to show that the call replaces the list instead of adding
    // to it.
    player.cel_boxes.resize(3);
    fill_player_cels(player, std::span(&z, 1));
    ASSERT_EQ(player.cel_boxes.size(), 1u);
    EXPECT_EQ(float_bits(player.cel_boxes[0].max.z), float_bits(3.0f));
    EXPECT_EQ(player.cel_boxes[0].zone, 8);
    // Sixteen bytes: both colours, the sound low byte first, channel, area, sound flag, one zero,
    // then the top as a float. -500.0f is 0xC3FA0000, hence 00 00 FA C3.
    const player::CelRecord expected{1, 2, 3, 4, 5, 6, 0xFE, 0xFF, 7, 8, 9, 0, 0x00, 0x00, 0xFA, 0xC3};
    EXPECT_EQ(player.cel_records, std::vector<player::CelRecord>{expected});
}

TEST(SimCreate, SamplesTheSpecialAnimationsFromTheTablesScripts) {
    Fixture f;
    const std::optional<Sim> sim = f.create();
    ASSERT_TRUE(sim.has_value());
    // Only the ids and their order are compared with a direct call on the same tables; the sampled
    // tracks are left out.
    std::vector<std::uint32_t> got, wanted;
    for (const auto& [id, tracks] : sim->special_anims) got.push_back(id);
    for (const auto& [id, tracks] : special_animations(f.tables.anim_scripts, f.anim_ids)) wanted.push_back(id);
    EXPECT_EQ(got, wanted);
}

TEST(SimCreate, KeepsTheTablesCollisionBonesForTheGuardsHitVolumes) {
    // A guard of the posing kit's 60-bone body, posed with the collision
    // bones the simulation kept: the kit's human list gives it two volumes.
    const test::PoseKit pose;
    // This guard comes from the posing kit and not from the simulation, which contributes nothing
    // but the collision bones. The number of volumes therefore depends on what creation kept.
    const objects::Drone guard = pose.guard(test::PoseKit::skin_id(60), test::PoseKit::script_id(60, 0.9f), 3.0f);
    struct Row {
        const char* name;
        bool bones;
        std::size_t volumes;
    };
    const Row rows[] = {
        {"tables without collision bones leave the guards without hit volumes", false, 0},
        {"the tables' bones reach the guards", true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Set before the creation, because the tables are read there. Without it the fixture's
        // bone lists are empty.
        if (row.bones) f.tables.collision_bones = pose.collision;
        const std::optional<Sim> sim = f.create();
        ASSERT_TRUE(sim.has_value());
        EXPECT_EQ(sim->assets.collision_bones.human, f.tables.collision_bones.human);
        EXPECT_EQ(sim->assets.collision_bones.astronaut, f.tables.collision_bones.astronaut);
        // The scripts, sequences, skins and skeletons are the kit's own, so they suit the 60-bone
        // guard in both rows.
        const anim::PoseAssets assets{pose.anim.scripts(), pose.anim.sequences(), pose.anim.skins(),
                                      pose.anim.skeletons(), sim->assets.collision_bones};
        // With the kit's human list in place the guard has two volumes, and with the empty list
        // none.
        EXPECT_EQ(ai::hit_volumes(guard, assets).size(), row.volumes);
    }
}

}  // namespace
}  // namespace gw::sim
