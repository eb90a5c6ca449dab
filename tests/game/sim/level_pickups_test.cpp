/*
 * Builds a two-part level in memory and checks how its placements and cut-scene scripts turn into
 * pick-up records. The fixture supplies models, a weapon table and scripts; the sphere table and
 * the model id map are built from the level once its models are in. Single placements go through
 * pickup_from_placement and script streams through collect_placed_pickups, and
 * collect_level_pickups joins both into one list. The level id, the optional weapon choice and the
 * mission bit are plain arguments, so a test can vary one of them over the same level. The last
 * test covers where the mission bit comes from.
 */
#include "game/sim/level_pickups.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/exe/weapon_records.hpp"
#include "support/script/script_asm.hpp"

namespace gw::sim {
namespace {

using ModelRef = std::pair<std::uint64_t, std::uint64_t>;

constexpr std::uint32_t CRATE = 0x02000010;  // primary part, model 0
constexpr std::uint32_t BOX = 0x02000020;    // part 0, model 0
constexpr std::uint32_t NO_MODEL = 0x02000BAD;
constexpr std::uint32_t PLAIN_LEVEL = 0x07000005;
constexpr std::uint32_t FOUR_OF_44_LEVEL = 0x07000008;
// The kind word that marks a pick-up, shared by level placements and script actor events; the
// tests use 0xF1 and 0x0F as words that must be passed over.
constexpr std::uint8_t PLACE = 0xF0;
constexpr Vec3 CRATE_CENTRE{0.0f, 0.25f, 0.5f};
constexpr float CRATE_RADIUS = 0.75f;
// Stands in for a match's weapon choice, indexed by kind minus 7: kind 7 gives weapon 2 and kind 9
// gives weapon 55.
constexpr ai::ItemKindWeapons CHOICE{2, 17, 55, 36, 66};

// Weapon n's own model in the level.
constexpr std::uint32_t weapon_model(std::uint16_t n) { return 0x02000100u + n; }

// Each weapon of the two sets gets a clip size equal to its own number and an effect model derived
// from it, so a test can work out the expected rounds and model from the weapon alone.
WeaponTable weapons() {
    test::WeaponTableBuilder b(100);
    for (const ai::ItemKindWeapons& set : {ai::ITEM_KIND_WEAPONS, CHOICE})
        for (const std::uint16_t w : set) b.weapon(w).slot(w).clip_size(w).effect(weapon_model(w));
    // Weapon 22 lies outside the number-equals-clip pattern: its clip of 12 can't be mistaken for
    // its item number when an amount falls back to the clip.
    b.weapon(22).slot(22).clip_size(12);
    return b.build();
}

// Two parts, the second the primary one: the crate, the weapons' models and
// a part-0 box that only scripts name.
struct PickupLevel {
    Level level;
    WeaponTable table = weapons();

    PickupLevel() {
        level.parts.resize(2);
        // Kind 1 flags the primary part, whose placements are walked; the level list test clears
        // it to reach the fallback to part 0.
        level.parts[1].kind = 1;
        add(0, BOX, {1, 1, 1}, 0.5f);
        // The crate has to be the first model added to part 1, because tests expect it at
        // reference {1, 0} and reach it through a placement's default model index.
        add(1, CRATE, CRATE_CENTRE, CRATE_RADIUS);
        for (const ai::ItemKindWeapons& set : {ai::ITEM_KIND_WEAPONS, CHOICE})
            for (const std::uint16_t w : set) add(1, weapon_model(w), {0, 0.1f, 0}, 0.3f);
    }
    void add(std::size_t part, std::uint32_t id, Vec3 centre, float radius) {
        LevelEntity m;
        m.id = static_cast<std::int32_t>(id);
        m.bounds_centre = centre;
        m.bounds_radius = radius;
        // The reference takes the list's size before the push, which is the index the new model is
        // about to get; after the push it would point one past it.
        level.entity_index.emplace(m.id, EntityRef{part, level.parts[part].entities.size()});
        level.parts[part].entities.push_back(m);
    }
    // Builds a new table on each call, so a test can erase a model from its copy while the level's
    // own index still finds that model.
    ai::PickupModels spheres() const { return pickup_spheres(anim::build_model_id_map(level)); }
    // A script of streams, each (placement index, code); its placement records
    // stand at (10k, 1, 2) for record k.
    void script(std::uint32_t key, std::vector<std::pair<std::uint16_t, test::ScriptAsm>> streams,
                std::size_t points = 2) {
        NisScript s;
        s.id = key;
        for (std::size_t k = 0; k < points; ++k) {
            NisKey p;
            p.values[0] = 10.0f * static_cast<float>(k);
            p.values[1] = 1.0f;
            p.values[2] = 2.0f;
            s.keys.push_back(p);
        }
        for (auto& [point, code] : streams) s.streams.push_back({code.bytes(), point, 0});
        // Assigning by key replaces a script stored earlier under the same key, so one test needs
        // a distinct key per script.
        level.cutscene_scripts[key] = std::move(s);
    }
};

// Tags are (number, value) pairs. A model id of -1 means the placement names its model by
// entity_index within its own part, not by id.
Placement placement(std::vector<PlacementParam> tags, std::int32_t model = static_cast<std::int32_t>(CRATE),
                    Vec3 at = {1, 2, 3}) {
    Placement p;
    p.params = std::move(tags);
    p.entity_id = model;
    p.kind_word = PLACE;
    p.position = at;
    return p;
}

// A stream with a single place event. The operands are read by position like tags 0 upwards: kind,
// item, amount, so {1, 5, 2} is kind 1, item 5, two rounds.
test::ScriptAsm place(std::uint32_t model, std::vector<std::uint32_t> operands) {
    test::ScriptAsm a;
    a.actor(model, PLACE, std::move(operands));
    return a;
}

TEST(LevelPickups, PlacementTagsFillTheRecord) {
    const PickupLevel k;
    const ai::PickupModels spheres = k.spheres();
    // Only the first pair of a tag counts; the low 16 bits of tags 0 to 5.
    const Placement p = placement(
        {{0, 0x10001}, {1, 22}, {1, 99}, {2, 5}, {2, 8}, {3, 0x70009}, {4, 0x50}, {5, 2}, {6, 0xDEADBEEF}, {6, 1}});
    const std::optional<ai::Pickup> r = pickup_from_placement(k.level, 1, p, {}, k.table, PLAIN_LEVEL, spheres, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->weapon, 22);
    EXPECT_EQ(r->rounds, 5);
    EXPECT_EQ(r->take_channel, 9);
    EXPECT_EQ(r->own_sound_on, 1u);
    EXPECT_EQ(r->own_sound, 0x50u);
    EXPECT_EQ(r->respawn_units, 2);
    // Tag 6 keeps all 32 bits, while 0x10001 in tag 0 was cut to 1 and 0x70009 in tag 3 to 9.
    EXPECT_EQ(r->placement_value, 0xDEADBEEFu);
    EXPECT_EQ(r->model_id, CRATE);
    EXPECT_EQ(r->model_ref, (ModelRef{1, 0}));
    EXPECT_EQ(r->hold_offset, CRATE_CENTRE) << "the model's own bounding sphere";
    EXPECT_EQ(r->hold_radius, CRATE_RADIUS);
    EXPECT_EQ(r->position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(r->life_left, 0);
    EXPECT_EQ(r->spinning, 0);
    EXPECT_EQ(r->placed, 0) << "only script pick-ups are marked placed";

    // Without tag 6 the placement value is 0; kind 0 without an amount takes the weapon's clip.
    const auto bare = pickup_from_placement(k.level, 1, placement({{1, 22}}), {}, k.table, PLAIN_LEVEL, spheres, false);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->placement_value, 0u);
    EXPECT_EQ(bare->rounds, 12);
}

// The amount 9 becomes 4 only when level and item both match; the other two rows change one of
// them each. Both routes, placement and script, have to agree.
TEST(LevelPickups, ItemFortyFourComesFourAtATimeOnOneLevel) {
    const PickupLevel k;
    const ai::PickupModels spheres = k.spheres();
    struct Row {
        std::uint32_t level;
        std::uint32_t item;
        std::int16_t rounds;
    };
    for (const Row row : {Row{FOUR_OF_44_LEVEL, 44, 4}, Row{PLAIN_LEVEL, 44, 9}, Row{FOUR_OF_44_LEVEL, 43, 9}}) {
        SCOPED_TRACE(testing::Message() << std::hex << row.level << " item " << std::dec << row.item);
        const auto r = pickup_from_placement(k.level, 1, placement({{0, 1}, {1, row.item}, {2, 9}}), {}, k.table,
                                             row.level, spheres, false);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rounds, row.rounds);

        PickupLevel s;
        s.script(0x10, {{0, place(CRATE, {1, row.item, 9})}});
        const PlacedPickups placed = collect_placed_pickups(s.level, s.table, s.spheres(), row.level, false);
        ASSERT_EQ(placed.pickups.size(), 1u);
        EXPECT_EQ(placed.pickups[0].rounds, row.rounds);
    }
}

TEST(LevelPickups, WeaponPlacementsBecomeTheChosenWeapon) {
    PickupLevel k;
    k.add(1, 0x02000777, {}, 1.0f);  // a weapon placement's own model, left out of the sphere table below
    ai::PickupModels spheres = k.spheres();
    // The model stays in the level's index but loses its sphere, which separates a missing model
    // from a missing sphere.
    spheres.erase(0x02000777);
    const auto own = static_cast<std::int32_t>(0x02000777);
    for (std::uint16_t kind = 7; kind <= 11; ++kind)
        for (const std::optional<ai::ItemKindWeapons>& choice :
             {std::optional<ai::ItemKindWeapons>{}, std::optional{CHOICE}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (choice ? " with a choice" : ""));
            // For kind 9 with the choice this is CHOICE[2], weapon 55: its model is 0x02000137 and
            // its rounds are 110, two clips of 55.
            const std::uint16_t expected = choice.value_or(ai::ITEM_KIND_WEAPONS)[kind - 7];
            const auto r = pickup_from_placement(k.level, 1, placement({{0, kind}, {1, 3}, {6, 77}}, own), choice,
                                                 k.table, PLAIN_LEVEL, spheres, false);
            ASSERT_TRUE(r) << "a weapon needs no known model of its own";
            EXPECT_EQ(r->weapon, expected) << "the placement's item 3 does not count";
            EXPECT_EQ(r->model_id, weapon_model(expected));
            EXPECT_EQ(r->rounds, 2 * expected);
            // The model shown is the weapon's, so the reference to the placement's own model isn't
            // kept.
            EXPECT_EQ(r->model_ref, std::nullopt);
            EXPECT_EQ(r->placement_value, 77u);
            EXPECT_EQ(r->spinning, choice ? 1 : 0);
        }
}

TEST(LevelPickups, PlacementsThatGiveNothing) {
    PickupLevel k;
    k.add(1, 0x02000777, {}, 1.0f);
    ai::PickupModels spheres = k.spheres();
    spheres.erase(0x02000777);
    const auto unknown = static_cast<std::int32_t>(0x02000777);
    struct Row {
        const char* what;
        Placement placement;
    };
    Placement past_models = placement({{0, 9}, {1, 3}}, -1);
    // With id -1 the index decides, and 40 is beyond the crate, the weapon models and the one
    // added above.
    past_models.entity_index = 40;
    const Row rows[] = {
        {"kind 7 with item 0xFFFF is no weapon", placement({{0, 7}, {1, 0xFFFF}})},
        {"a weapon whose model reference is missing", placement({{0, 9}, {1, 3}}, static_cast<std::int32_t>(NO_MODEL))},
        {"a weapon whose model index lies past its part's models", past_models},
        {"a plain item whose model is not in the sphere table", placement({{0, 1}, {1, 3}}, unknown)},
        {"a bonus without the mission bit", placement({{0, 6}, {1, 3}})},
    };
    // A weapon placement ignores its item number and needs no sphere for its model, yet it's still
    // declined for item 0xFFFF or for a model reference that doesn't resolve.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(pickup_from_placement(k.level, 1, row.placement, {}, k.table, PLAIN_LEVEL, spheres, false));
    }
    const auto bonus =
        pickup_from_placement(k.level, 1, placement({{0, 6}, {1, 3}}), {}, k.table, PLAIN_LEVEL, spheres, true);
    ASSERT_TRUE(bonus) << "a bonus with the mission bit";
    EXPECT_EQ(bonus->spinning, 1);
    // The own-model form names a model of the placement's own part.
    const auto own = pickup_from_placement(k.level, 1, placement({{0, 1}, {1, 3}}, -1), CHOICE, k.table, PLAIN_LEVEL,
                                           spheres, false);
    ASSERT_TRUE(own);
    // The id -1 resolves to part 1, passed as an argument, and index 0, which is the crate.
    EXPECT_EQ(own->model_ref, (ModelRef{1, 0}));
    EXPECT_EQ(own->spinning, 1) << "with a choice every placed pick-up spins";
}

TEST(LevelPickups, ScriptsPlaceTheFirstEventOfEachStream) {
    PickupLevel k;
    test::ScriptAsm two;
    // The first actor has another kind word and is skipped, the second is taken, and the third
    // shows that a stream yields one pick-up at most.
    two.actor(BOX, 0x0F).actor(BOX, PLACE, {1, 5, 2}).actor(CRATE, PLACE, {1, 6, 3});
    test::ScriptAsm after_end;
    after_end.op(0xFF).actor(CRATE, PLACE, {1, 5, 2});
    // Key 0x30 is stored before 0x10 so that the order of the result can't come from the order of
    // insertion.
    k.script(0x30, {{0, place(CRATE, {0, 22})}});
    k.script(0x10, {{1, two},                                 // stream 0: the second actor, the first place event
                    {7, place(CRATE, {1, 5, 2})},             // 1: a placement index past the list
                    {0, place(NO_MODEL, {1, 5, 2})},          // 2: a model the id table lacks
                    {0, after_end},                           // 3: the end comes first
                    {0, place(CRATE, {6, 5, 2})},             // 4: a bonus, without the bit
                    {0, place(CRATE, {1, 0xFFFF, 2})},        // 5: no item
                    {0, place(CRATE, {0x10003, 0x20004})}});  // 6: fewer operands
    const PlacedPickups placed = collect_placed_pickups(k.level, k.table, k.spheres(), PLAIN_LEVEL, false);
    // Each source is script key, stream number, index in the pick-up list. Streams that give
    // nothing still count in the numbering, so stream 6 of script 0x10 is pick-up 2.
    const std::vector<PickupSource> sources{{0x10, 0, 0}, {0x10, 1, 1}, {0x10, 6, 2}, {0x30, 0, 3}};
    EXPECT_EQ(placed.sources, sources) << "ascending keys, streams in order";
    ASSERT_EQ(placed.pickups.size(), 4u);

    const ai::Pickup& first = placed.pickups[0];
    EXPECT_EQ(first.weapon, 5);
    EXPECT_EQ(first.rounds, 2);
    EXPECT_EQ(first.model_id, BOX);
    EXPECT_EQ(first.model_ref, (ModelRef{0, 0}));
    // Stream 0 names placement record 1, which the fixture puts at (10, 1, 2).
    EXPECT_EQ(first.position(), (Vec3{10, 1, 2}));
    EXPECT_EQ(first.hold_offset, (Vec3{1, 1, 1}));
    EXPECT_EQ(first.placed, 1);
    // A placement index of 7 with two records doesn't drop the pick-up; it lands at the origin.
    EXPECT_EQ(placed.pickups[1].position(), (Vec3{0, 0, 0}));
    const ai::Pickup& short_list = placed.pickups[2];
    EXPECT_EQ(short_list.kind, 3);
    EXPECT_EQ(short_list.weapon, 4);
    // The missing amount stays 0 here because the kind is 3; the fall back to the clip shown below
    // is for kind 0.
    EXPECT_EQ(short_list.rounds, 0);
    EXPECT_EQ(short_list.take_channel, 0);
    EXPECT_EQ(short_list.own_sound_on, 1u) << "an absent value 4 reads 0, which names a sound";
    EXPECT_EQ(placed.pickups[3].rounds, 12) << "kind 0 without an amount takes the clip";

    const PlacedPickups with_bonus = collect_placed_pickups(k.level, k.table, k.spheres(), PLAIN_LEVEL, true);
    ASSERT_EQ(with_bonus.pickups.size(), 5u);
    // The bonus in stream 4 now takes index 2 and pushes stream 6 to index 3, so indices depend on
    // the mission bit.
    EXPECT_EQ(with_bonus.sources[2], (PickupSource{0x10, 4, 2}));
    EXPECT_EQ(with_bonus.pickups[2].kind, ai::PICKUP_BONUS);
}

TEST(LevelPickups, TheLevelListPutsPlacementsBeforeScripts) {
    PickupLevel k;
    std::vector<Placement>& main = k.level.parts[1].placements;
    main.push_back(placement({{0, 1}, {1, 3}}));
    Placement other_kind = placement({{0, 1}, {1, 3}});
    // A placement with another kind word is passed over, although its tags alone would make a
    // valid pick-up.
    other_kind.kind_word = 0xF1;
    main.push_back(other_kind);
    main.push_back(placement({{0, 1}, {1, 0xFFFF}}));  // declined
    main.push_back(placement({{0, 9}, {1, 3}}));
    k.level.parts[0].placements.push_back(placement({{0, 1}, {1, 3}}));  // not the primary part
    k.script(0x20, {{0, place(CRATE, {1, 8})}, {0, place(CRATE, {1, 0xFFFF})}, {1, place(BOX, {2, 9})}});

    const anim::ModelIdMap id_map = anim::build_model_id_map(k.level);
    const LevelPickups all = collect_level_pickups(k.level, CHOICE, k.table, id_map, PLAIN_LEVEL, false);
    ASSERT_EQ(all.pickups.size(), 4u);
    EXPECT_EQ(all.pickups[0].weapon, 3);
    EXPECT_EQ(all.pickups[1].weapon, CHOICE[2]);
    EXPECT_EQ(all.pickups[2].weapon, 8);
    EXPECT_EQ(all.pickups[3].weapon, 9);
    EXPECT_EQ(all.pickups[2].spinning, 0) << "the match's choice does not reach script pick-ups";
    // Maps (script key, stream) to the index in the joined list. Two placements come first, so the
    // scripts start at 2; the declined stream 1 has no entry.
    const PickupPositions positions{{{0x20, 0}, 2}, {{0x20, 2}, 3}};
    EXPECT_EQ(all.positions, positions);

    // Without a flagged part, part 0 is walked.
    k.level.parts[1].kind = 0;
    const LevelPickups first_part = collect_level_pickups(k.level, {}, k.table, id_map, PLAIN_LEVEL, false);
    // Part 0 has one placement, followed by the same two script pick-ups, so the first script
    // index moves from 2 to 1.
    ASSERT_EQ(first_part.pickups.size(), 3u);
    EXPECT_EQ(first_part.positions.at({0x20, 0}), 1u);
}

TEST(LevelPickups, TheMissionBitFollowsTheMissionsFirstLevel) {
    struct Row {
        std::uint32_t level;
        std::optional<std::uint32_t> first;
    };
    for (const Row row : {Row{0x07000008, 0x07000005}, Row{0x07000001, 0x07000001}, Row{0x0700004A, 0x07000011},
                          Row{0x07000016, 0x07000014}, Row{0x0700001B, 0x0700001B}, Row{0x07000017, std::nullopt},
                          Row{0x09000001, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << std::hex << row.level);
        EXPECT_EQ(mission_first_level(row.level), row.first);
    }
    SceneBuildTables t;
    t.level_id = 0x07000008;
    // Every progress bit is set, so the result is true whichever bit the mission uses; this test
    // doesn't pin down which one that is.
    t.progress = ~std::uint64_t{0};
    EXPECT_TRUE(mission_bonus_bit(&t));
    t.progress = 0;
    EXPECT_FALSE(mission_bonus_bit(&t));
    // With all bits set again, the false below can only come from the level having no mission.
    t.progress = ~std::uint64_t{0};
    t.level_id = 0x07000017;
    EXPECT_FALSE(mission_bonus_bit(&t)) << "a level outside the missions";
    // Null tables are accepted and read as no bonus.
    EXPECT_FALSE(mission_bonus_bit(nullptr));
}

}  // namespace
}  // namespace gw::sim
