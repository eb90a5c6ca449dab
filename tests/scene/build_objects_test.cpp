/*
 * Builds scenes from levels of described placements and checks which model lands in which palette
 * row, which light anchor a row keeps and what the per-kind lists hold. Each model's vertices
 * carry its number in their x position, so the rows can be read back from the finished scene
 * without knowing how it was built. The expected rows come from a second, simpler walk over the
 * same descriptions, and the rows the palette assigns to world objects are checked against those
 * drawn. Smaller tests cover anchor points, static fixtures, a level with no primary part and
 * pick-up items.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/path_objects.hpp"
#include "scene/build_pickups.hpp"
#include "scene/object_rows.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/hide_variable.hpp"

namespace gw::scene {
namespace {

using test::HideVariable;

// First half of a row key. The three sections count their rows apart, matching object_a, object_b
// and object_c of a vertex extra.
constexpr std::size_t FIXTURES = 0, OBJECTS = 1, ITEMS = 2;
// Model flag bit that lets a row keep an anchor; without it the row's flag reads 2.
constexpr std::uint32_t LIT = 0x800;
constexpr std::uint8_t FIXED = 0, MOVING = 1;  // the model keeps a light anchor
// Models drawn for each object of kind 0x34, in row order: entry j goes to the object's row 1 + j,
// after its own model in row 0.
constexpr std::array<std::uint32_t, 7> PARTS_34{0x2000B05, 0x2000A3B, 0x2000B06, 0x2000B08,
                                                0x2000B07, 0x2000565, 0x2000B50};
constexpr std::uint32_t SPARE_A = 0x02000F00, SPARE_B = 0x02000F01;
// Models are told apart by where their vertices lie: model m sits at x = 10 m.
constexpr std::uint64_t PART_34_MARK = 500, SPARE_A_MARK = 600, SPARE_B_MARK = 601;

// One placement of the test level and what its model is like.
struct Obj {
    std::uint32_t kind_word = 0;
    std::uint32_t flags = LIT;  // the model's flag word
    bool model = true;          // false: the placement names an id the level lacks
    bool geometry = true;
    bool hidden = false;  // the model's name holds the hidden pattern
    std::vector<PlacementParam> tags{};
    bool companion = false;  // the companion table names a second model
    bool path = false;       // a key count and a path of one key

    // Replaces the whole flag word, so with_flags(0x08) also drops LIT. Like the other modifiers
    // it returns a changed copy, which lets calls be chained on a temporary.
    Obj with_flags(std::uint32_t f) const {
        return change([&](Obj& o) { o.flags = f; });
    }
    Obj without_model() const {
        return change([](Obj& o) { o.model = false; });
    }
    Obj without_geometry() const {
        return change([](Obj& o) { o.geometry = false; });
    }
    Obj hidden_by_name() const {
        return change([](Obj& o) { o.hidden = true; });
    }
    Obj with_tags(std::vector<PlacementParam> t) const {
        return change([&](Obj& o) { o.tags = t; });
    }
    Obj with_companion() const {
        return change([](Obj& o) { o.companion = true; });
    }
    Obj with_path() const {
        return change([](Obj& o) { o.path = true; });
    }

private:
    template <class F>
    Obj change(F f) const {
        Obj o = *this;
        f(o);
        return o;
    }
};
Obj obj(std::uint32_t kind_word) {
    Obj o;
    o.kind_word = kind_word;
    return o;
}

using Rows = std::map<std::pair<std::size_t, std::uint64_t>, std::set<std::uint64_t>>;
using Anchors = std::map<std::pair<std::size_t, std::uint64_t>, std::uint8_t>;

// Object n draws model 2n, its companion 2n + 1.
test::CharacterLevel objects_level(const std::vector<Obj>& objs) {
    // Entity order is fixed: the seven parts take indices 0 to 6, the spares 7 and 8, then object
    // n takes 9 + 2n and its companion 10 + 2n. Marks of objects must stay below PART_34_MARK, so
    // a level can hold at most 250 objects.
    test::CharacterLevel k;
    LevelPart& part = k.level.parts[0];
    // Block 1, of 28 zero bytes, is the one-key path that with_path placements point to.
    part.raw_blocks.assign(2, std::vector<std::uint8_t>(28, 0));
    part.raw_blocks[0].resize(27);  // too short for a key
    for (std::size_t j = 0; j < PARTS_34.size(); ++j)
        k.add_model(PARTS_34[j], false, {10.0f * static_cast<float>(PART_34_MARK + j), 0, 0}, "part", LIT);
    k.add_model(SPARE_A, false, {10.0f * static_cast<float>(SPARE_A_MARK), 0, 0}, "spare", LIT);
    k.add_model(SPARE_B, false, {10.0f * static_cast<float>(SPARE_B_MARK), 0, 0}, "spare", LIT);
    for (std::size_t n = 0; n < objs.size(); ++n) {
        const Obj& o = objs[n];
        const auto id = static_cast<std::uint32_t>(0x02000100 + n);
        const std::string name = o.hidden ? "obj HIDDEN" : "obj";
        const EntityRef own = k.add_model(id, false, {20.0f * static_cast<float>(n), 0, 0}, name, o.flags);
        if (!o.geometry) part.entities[own.entity].graphics.packets.clear();
        // Added for every object, linked or not, so that indices and marks stay regular; what
        // makes it a companion is the entry in entity_refs below.
        const EntityRef second = k.add_model(0x02000800 + static_cast<std::uint32_t>(n), false,
                                             {20.0f * static_cast<float>(n) + 10.0f, 0, 0}, "companion", o.flags);
        if (o.companion) {
            if (part.entity_refs.size() <= own.entity) part.entity_refs.resize(own.entity + 1, -1);
            part.entity_refs[own.entity] = static_cast<std::int32_t>(second.entity);
        }
        // The x position is the object's index, so a position found in a scene list tells which
        // placement it came from. 0x02000EEE is an id that no model here has.
        const std::size_t at = k.place(o.kind_word, {static_cast<float>(n), 1.0f, 2.0f}, o.tags,
                                       o.model ? static_cast<std::int32_t>(id) : 0x02000EEE, {0.1f, 0.2f, 0.3f});
        Placement& p = part.placements[at];
        if (o.path) {
            p.key_path_word = 1;
            p.key_path_index = 1;
        }
    }
    return k;
}

// Undoes the x = 10 m layout: 350 gives 35, the companion of object 17. The cast drops any
// fraction.
std::uint64_t mark_of(const VertexExtra& e) { return static_cast<std::uint64_t>(e.model_position.x / 10.0f); }

// Reads the rows back from the finished vertices. A set swallows the repeats from a model's
// several vertices, yet still shows two models sharing one row.
Rows drawn_rows(const Scene& scene) {
    Rows rows;
    for (const VertexExtra& e : scene.vertex_extras) {
        if (e.object_a_present != 0) rows[{FIXTURES, e.object_a}].insert(mark_of(e));
        if (e.object_b_present != 0) rows[{OBJECTS, e.object_b}].insert(mark_of(e));
        if (e.object_c_present != 0) rows[{ITEMS, e.object_c}].insert(mark_of(e));
    }
    return rows;
}

// The mask keeps the low byte and bits 13 and 15, so 0x20DE doesn't match 0xDE, while byte_kind
// ignores the high bits and takes 0x8020 as 0x20.
bool masked(const Obj& o, std::uint8_t kind) { return (o.kind_word & 0xA0FF) == kind; }
bool byte_kind(const Obj& o, std::uint8_t kind) { return (o.kind_word & 0xFF) == kind; }
// The first entry with the tag wins: {1, 9}, {0, 4}, {0, 3} gives 4 for tag 0. An empty result
// means the tag is absent, which differs from a value of 0.
std::optional<std::uint32_t> first_tag(const Obj& o, std::uint32_t tag) {
    for (const PlacementParam& p : o.tags)
        if (p.tag == tag) return p.value;
    return std::nullopt;
}

// The reference walk: slot by slot, section by section, every placement of a
// kind taking its slots whether or not anything is drawn in them.
struct Expected {
    Rows rows;
    Anchors anchors;
};
// Fixture rows are walked first, then r restarts for object rows. When flagged_only is false, the
// kinds from 0x2E on still take their rows but draw nothing, so row numbers are the same in both
// modes.
Expected reference_walk(const std::vector<Obj>& objs, bool flagged_only) {
    Expected x;
    std::uint64_t r = 0;
    // Records the model in its row, and an anchor when the kind has one and the model is lit. The
    // first lit model keeps the row's anchor; an empty flag means the kind draws without ever
    // leaving an anchor.
    const auto put = [&](std::size_t section, std::uint64_t row, std::uint64_t mark, std::optional<std::uint8_t> flag,
                         std::uint32_t model_flags) {
        x.rows[{section, row}].insert(mark);
        if (flag && (model_flags & LIT) != 0 && !x.anchors.contains({section, row})) x.anchors[{section, row}] = *flag;
    };
    const auto each = [&](auto take, auto slots) {
        for (std::size_t n = 0; n < objs.size(); ++n)
            if (take(objs[n])) slots(objs[n], 2 * n);
    };
    const auto is_light = [](const Obj& o) { return masked(o, 0xDE); };
    // A searchlight takes its row even when its model is missing. With three in the mixed level
    // these are rows 0 to 2.
    each(is_light, [&](const Obj& o, std::uint64_t m) {
        if (o.model) put(FIXTURES, r, m, FIXED, o.flags);
        ++r;
    });
    // Here r moves only when something is drawn, so the companions are packed: searchlights 0 and
    // 2 have one, giving rows 3 and 4.
    each(is_light, [&](const Obj& o, std::uint64_t m) {
        if (o.model && o.companion) put(FIXTURES, r++, m + 1, FIXED, o.flags);
    });
    // Packed too. Searchlight 1 has type 4 but no model and is left out, so searchlight 2 gets row
    // 5.
    each(is_light, [&](const Obj& o, std::uint64_t m) {
        if (o.model && first_tag(o, 0) == 4u) put(FIXTURES, r++, m, FIXED, o.flags);
    });
    // A fixture gets a row with bit 3 set and bit 4 clear, unless hidden; the others take no row
    // at all.
    each([](const Obj& o) { return masked(o, 0xFC); },
         [&](const Obj& o, std::uint64_t m) {
             if (o.model && (o.flags & 0x10) == 0 && !o.hidden && (o.flags & 0x08) != 0)
                 put(FIXTURES, r++, m, std::nullopt, o.flags);
         });

    r = 0;
    // For kinds of one row per object: r advances whether or not the model is drawn, so a hidden
    // or missing model leaves a gap.
    const auto one = [&](auto take, bool drawn_if, auto drawn, std::optional<std::uint8_t> flag) {
        each(take, [&](const Obj& o, std::uint64_t m) {
            if (drawn_if && drawn(o)) put(OBJECTS, r, m, flag, o.flags);
            ++r;
        });
    };
    one([](const Obj& o) { return masked(o, 0xDB); }, true, [](const Obj& o) { return o.model && !o.hidden; }, FIXED);
    // A mover without a path takes no row at all, unlike a hidden door, which keeps its row empty.
    one([](const Obj& o) { return byte_kind(o, 0xE2) && o.path; }, true, [](const Obj& o) { return o.model; }, MOVING);
    one([](const Obj& o) { return byte_kind(o, 0x20); }, true,
        [](const Obj& o) { return (o.kind_word & 0x8000) == 0 && o.model && !o.hidden; }, FIXED);
    each([](const Obj& o) { return byte_kind(o, 0x2E); },
         [&](const Obj& o, std::uint64_t m) {
             if (flagged_only && o.model && o.companion) {
                 put(OBJECTS, r, m, std::nullopt, o.flags);
                 put(OBJECTS, r + 1, m + 1, std::nullopt, o.flags);
             }
             r += 2;
         });
    // Eight rows: the object's own model, then the seven parts. The parts are drawn even when the
    // object's own model has no geometry.
    each([](const Obj& o) { return byte_kind(o, 0x34); },
         [&](const Obj& o, std::uint64_t m) {
             if (flagged_only) {
                 if (o.model && o.geometry) put(OBJECTS, r, m, MOVING, o.flags);
                 for (std::uint64_t j = 0; j < PARTS_34.size(); ++j)
                     put(OBJECTS, r + 1 + j, PART_34_MARK + j, MOVING, LIT);
             }
             r += 8;
         });
    // Three rows: own model, the model of tag 7, the model of tag 0. A tag naming some other id,
    // such as 0x02000EEF, leaves its row empty, and a missing own model doesn't stop the tagged
    // ones.
    each([](const Obj& o) { return masked(o, 0x28); },
         [&](const Obj& o, std::uint64_t m) {
             if (flagged_only) {
                 if (o.model && o.geometry) put(OBJECTS, r, m, FIXED, o.flags);
                 const auto tagged = [&](std::uint32_t tag, std::uint64_t slot) {
                     const std::optional<std::uint32_t> id = first_tag(o, tag);
                     if (id == SPARE_A) put(OBJECTS, r + slot, SPARE_A_MARK, FIXED, LIT);
                     if (id == SPARE_B) put(OBJECTS, r + slot, SPARE_B_MARK, FIXED, LIT);
                 };
                 tagged(7, 1);
                 tagged(0, 2);
             }
             r += 3;
         });
    // skip holds the flag bits that keep a model from being drawn: 0x410 means bit 4 or bit 10,
    // and 0 lets every flag word through.
    const auto plain = [&](const Obj& o, std::uint32_t skip) {
        return o.model && o.geometry && (o.flags & skip) == 0 && !o.hidden;
    };
    one([](const Obj& o) { return byte_kind(o, 0x3B); }, flagged_only, [&](const Obj& o) { return plain(o, 0x410); },
        FIXED);
    one([](const Obj& o) { return byte_kind(o, 0x71); }, flagged_only, [&](const Obj& o) { return plain(o, 0x410); },
        MOVING);
    one([](const Obj& o) { return byte_kind(o, 0xD8); }, flagged_only, [&](const Obj& o) { return plain(o, 0); },
        std::nullopt);
    one([](const Obj& o) { return byte_kind(o, 0xFE); }, flagged_only, [&](const Obj& o) { return plain(o, 0x400); },
        std::nullopt);
    return x;
}

// Every row's anchor flag, 2 where the list stops short or holds none.
void expect_anchors(const std::vector<RowLight>& lights, const Anchors& expected, std::size_t section) {
    // The walk runs to the longer of the list and the last expected row, so a list that ends too
    // early fails as well as one with anchors too many.
    std::uint64_t end = lights.size();
    for (const auto& [key, flag] : expected)
        if (key.first == section) end = std::max(end, key.second + 1);
    for (std::uint64_t r = 0; r < end; ++r) {
        const auto found = expected.find({section, r});
        const std::uint8_t want = found == expected.end() ? 2 : found->second;
        EXPECT_EQ(r < lights.size() ? lights[r].flag : 2, want) << "section " << section << " row " << r;
        if (r < lights.size() && lights[r].flag != 2) {
            EXPECT_EQ(lights[r].colour, (Vec3{254.0f / 255.0f, 254.0f / 255.0f, 254.0f / 255.0f}))
                << "no cel holds the point";
        }
    }
}

// A level of every kind, with the reasons to skip mixed in between.
std::vector<Obj> mixed_objects() {
    // An entry's place here is its placement index and its x position. The tests repeat those
    // numbers, such as 17 for the first 0x2E and 32 for the last 0xFE, so inserting or moving an
    // entry means changing them too.
    return {
        obj(0xDE).with_companion(),                                      // searchlight 0
        obj(0xDE).without_model().with_tags({{0, 4}}),                   // 1: no model
        obj(0xDE | 0x2000),                                              // not a searchlight (bit 13)
        obj(0xDE).with_tags({{1, 9}, {0, 4}, {0, 3}}).with_companion(),  // 2: type 4 by its first tag 0
        obj(0xFC).with_flags(LIT | 0x08 | 0x04),                         // rowed fixture, lit flag
        obj(0xFC).with_flags(LIT),                                       // static fixture
        obj(0xFC).with_flags(0x08 | 0x10),                               // not drawn
        obj(0xFC).with_flags(0x08).hidden_by_name(),
        obj(0xFC).with_flags(0x08),                            // rowed fixture
        obj(0xDB).with_flags(LIT | 0x40000).hidden_by_name(),  // door 0: marked, hidden
        obj(0xDB).with_flags(LIT | 0x40000),                   // door 1: marked
        obj(0xE2).with_path(),                                 // mover 0
        obj(0xE2),                                             // no key count
        obj(0xE2).with_path(),                                 // mover 1
        obj(0x20 | 0x8000),                                    // breakable 0 drawn elsewhere
        obj(0x20).hidden_by_name(),                            // 1 hidden
        obj(0x20),                                             // 2
        obj(0x2E).with_companion(),
        obj(0x2E),  // no companion: neither row
        obj(0x34).without_geometry(),
        obj(0x34),
        obj(0x28).with_tags({{7, SPARE_A}, {0, SPARE_B}}),
        obj(0x28).without_model().with_tags({{7, 0}, {0, 0x02000EEF}}),
        obj(0x28 | 0x8000).with_tags({{0, SPARE_A}}),  // bit 15 set: not an object of kind 0x28
        obj(0x3B).with_flags(LIT | 0x400),
        obj(0x3B),
        obj(0x71).with_flags(LIT | 0x10),
        obj(0x71),
        obj(0xD8).hidden_by_name(),
        obj(0xD8),
        obj(0xFE).with_flags(LIT | 0x400),
        obj(0xFE).without_geometry(),
        obj(0xFE),
        obj(0xDB),  // door 2, after the others in the list: the doors still come first
    };
}

TEST(BuildObjects, RowsAndAnchorsFollowAReferenceWalk) {
    // Has to be in place before the scenes are built, since the walk counts on names holding
    // HIDDEN being skipped.
    const HideVariable hide("HIDDEN");
    const std::vector<Obj> objs = mixed_objects();
    const test::CharacterLevel k = objects_level(objs);
    const sim::SceneBuildTables tables = test::character_tables();
    for (const bool flagged_only : {true, false}) {
        SCOPED_TRACE(flagged_only ? "flagged only" : "every placement");
        const Scene scene = test::build_character_scene(k, &tables, nullptr, flagged_only);
        const Expected x = reference_walk(objs, flagged_only);
        EXPECT_EQ(drawn_rows(scene), x.rows);
        expect_anchors(scene.fixture_lights, x.anchors, FIXTURES);
        expect_anchors(scene.object_lights, x.anchors, OBJECTS);
        EXPECT_TRUE(test::palette_reference_faults(scene).empty());

        // The per-kind lists fill whether or not the objects are drawn.
        EXPECT_EQ(scene.companion_owners, (std::vector<std::uint16_t>{0, 2}));
        // Owners are counted among the searchlights, not the placements: placement 3 is
        // searchlight 2.
        EXPECT_EQ(scene.type4_owners, (std::vector<std::uint16_t>{2}));
        EXPECT_EQ(scene.fixture_row_base, 6);
        ASSERT_EQ(scene.fc_positions.size(), 2u);
        EXPECT_EQ(scene.fc_positions[0], (Vec3{4.0f, 1.0f, 2.0f}));
        // One flag per rowed fixture: placement 4 has model flag 0x04 and placement 8 hasn't.
        EXPECT_EQ(scene.fc_flags, (std::vector<std::uint8_t>{1, 0}));
        // These are placement indices. The hidden door at 9 counts; the one at 33 lacks 0x40000.
        EXPECT_EQ(scene.marked_doors, (std::set<std::uint64_t>{9, 10}));
        EXPECT_EQ(scene.transforms_2e.size(), 2u);
        EXPECT_EQ(scene.transforms_2e[0], rotation_from_angles({0.1f, 0.2f, 0.3f}, {17.0f, 1.0f, 2.0f}));
        EXPECT_EQ(scene.count_34, 2u);
        EXPECT_EQ(scene.transforms_3b.size(), 2u);
        ASSERT_EQ(scene.poses_71.size(), 2u);
        EXPECT_EQ(scene.poses_71[1].position, (Vec3{27.0f, 1.0f, 2.0f}));
        EXPECT_EQ(scene.placements_d8, (std::vector<std::uint16_t>{28, 29}));
        ASSERT_EQ(scene.records_fe.size(), 3u);
        EXPECT_EQ(scene.records_fe[2].first, 32u);
    }
}

// The world-object range a placement belongs to, as the build counts them,
// with its rows per object.
std::optional<std::pair<WorldRange, std::uint64_t>> world_range_of(const Obj& o) {
    // The kinds are matched as in the reference walk, so an object that takes no row there takes
    // no slot here either. The second number is how many rows each object of the range takes.
    if (masked(o, 0xDB)) return std::pair{WorldRange::Doors, 1};
    if (byte_kind(o, 0xE2) && o.path) return std::pair{WorldRange::PathMovers, 1};
    if (byte_kind(o, 0x20)) return std::pair{WorldRange::Breakables, 1};
    if (byte_kind(o, 0x2E)) return std::pair{WorldRange::Locks, 2};
    if (byte_kind(o, 0x34)) return std::pair{WorldRange::Props, 8};
    if (masked(o, 0x28)) return std::pair{WorldRange::Cameras, 3};
    if (byte_kind(o, 0x3B)) return std::pair{WorldRange::Bound, 1};
    if (byte_kind(o, 0x71)) return std::pair{WorldRange::Placed, 1};
    if (byte_kind(o, 0xD8)) return std::pair{WorldRange::Rigid, 1};
    if (byte_kind(o, 0xFE)) return std::pair{WorldRange::Lifted, 1};
    return std::nullopt;
}

// The rows the palette gives the world objects must be the rows the build
// drew them at: every drawn model's row names its own placement's range,
// place in the range and part, and the ranges run back to back as the
// placements fill them.
TEST(BuildObjects, ThePalettesWorldObjectRowsAreTheRowsTheBuildDrew) {
    const HideVariable hide("HIDDEN");
    const std::vector<Obj> objs = mixed_objects();
    const test::CharacterLevel k = objects_level(objs);
    const sim::SceneBuildTables tables = test::character_tables();

    // Slot by slot from the placements alone.
    std::vector<WorldObjectSlot> expected;
    std::map<std::size_t, WorldObjectSlot> first_slot;  // placement -> its part 0
    // The loop relies on the WorldRange values following the row order from 0 up to Lifted.
    for (std::size_t range = 0; range <= static_cast<std::size_t>(WorldRange::Lifted); ++range) {
        std::uint64_t ordinal = 0;
        for (std::size_t n = 0; n < objs.size(); ++n) {
            const auto in = world_range_of(objs[n]);
            if (!in || static_cast<std::size_t>(in->first) != range) continue;
            first_slot[n] = {in->first, ordinal, 0};
            for (std::uint64_t part = 0; part < in->second; ++part) expected.push_back({in->first, ordinal, part});
            ++ordinal;
        }
    }

    for (const bool flagged_only : {true, false}) {
        SCOPED_TRACE(flagged_only ? "flagged only" : "every placement");
        Scene scene = test::build_character_scene(k, &tables, nullptr, flagged_only);
        // The level-object lists that count the simulation's ranges, built
        // from the same placements as the simulation builds them.
        sim::Sim& s = scene.sim.emplace();
        const LevelPart& part = k.level.parts[0];
        s.drones.doors = objects::Doors::build(part.placements, part.raw_blocks, k.level, 0);
        s.drones.path_movers = objects::build_path_movers(part.placements, part.raw_blocks, k.level, 0);
        s.drones.breakables = objects::Breakables::build(k.level);
        s.drones.path_rotators = objects::build_path_rotators(part.placements, part.raw_blocks);
        s.drones.locks = objects::build_locks(part.placements, 2, k.level, 0);
        EXPECT_EQ(s.drones.locks.locks.size(), scene.transforms_2e.size());
        for (std::uint64_t r = 0; r < expected.size(); ++r) EXPECT_EQ(world_object_slot(scene, r), expected[r]) << r;
        // The mixed level fills rows 0 to 42; row 43 is past the end and has no slot.
        EXPECT_EQ(world_object_slot(scene, expected.size()), std::nullopt);

        std::size_t checked = 0;
        for (const auto& [key, marks] : drawn_rows(scene)) {
            if (key.first != OBJECTS) continue;
            const std::optional<WorldObjectSlot> slot = world_object_slot(scene, key.second);
            ASSERT_TRUE(slot.has_value()) << "row " << key.second;
            for (const std::uint64_t mark : marks) {
                SCOPED_TRACE(mark);
                // The highest marks are tested first: 600 and 601 are the spares, drawn through a
                // tag in the second or third row of a kind 0x28 object.
                if (mark >= PART_34_MARK + PARTS_34.size()) {
                    EXPECT_EQ(slot->range, WorldRange::Cameras);
                    EXPECT_NE(slot->part, 0u);
                } else if (mark >= PART_34_MARK) {
                    EXPECT_EQ(slot->range, WorldRange::Props);
                    EXPECT_EQ(slot->part, mark - PART_34_MARK + 1);
                } else {
                    // Marks below 500 hold both the placement and the part: 35 is placement 17,
                    // part 1.
                    WorldObjectSlot own = first_slot.at(mark / 2);
                    own.part = mark % 2;  // a companion model takes the second row
                    EXPECT_EQ(*slot, own);
                }
                ++checked;
            }
        }
        // Keeps the loop from passing with few or no rows to look at. With flagged_only false, two
        // doors, two movers and one breakable are drawn, which is exactly 5.
        EXPECT_GE(checked, flagged_only ? 20u : 5u);
    }
}

TEST(BuildObjects, AnAnchorCarriesTheModelsReferencePoint) {
    test::CharacterLevel k = objects_level({obj(0xDB), obj(0xDB).with_flags(0)});
    // Entity 9, the first door's own model: seven parts and two spares come before it.
    k.level.parts[0].entities[PARTS_34.size() + 2].bounds_centre = {0.5f, 1.5f, -2.0f};
    const sim::SceneBuildTables tables = test::character_tables();
    const Scene scene = test::build_character_scene(k, &tables);
    ASSERT_EQ(scene.object_lights.size(), 2u);
    EXPECT_EQ(scene.object_lights[0].point, (Vec3{0.5f, 1.5f, -2.0f}));
    EXPECT_EQ(scene.object_lights[0].flag, 0);
    EXPECT_EQ(scene.object_lights[1].flag, 2) << "a model without the anchor bit";
}

TEST(BuildObjects, FixturesStartAtRowZeroWithoutSearchlights) {
    const std::vector<Obj> objs = {obj(0xFC).with_flags(0x08), obj(0xFC).with_flags(0x0C)};
    const test::CharacterLevel k = objects_level(objs);
    const sim::SceneBuildTables tables = test::character_tables();
    const Scene scene = test::build_character_scene(k, &tables);
    EXPECT_EQ(scene.fixture_row_base, 0);
    EXPECT_EQ(drawn_rows(scene), (Rows{{{FIXTURES, 0}, {0}}, {{FIXTURES, 1}, {2}}}));
    EXPECT_TRUE(scene.fixture_lights.empty()) << "fixtures keep no anchors";
}

TEST(BuildObjects, UnrowedFixturesAndKindE8AreStaticGeometry) {
    const HideVariable hide("HIDDEN");
    const test::CharacterLevel k =
        objects_level({obj(0xFC).with_flags(0), obj(0xE8), obj(0xE8).hidden_by_name(), obj(0xFC).with_flags(0x10)});
    const sim::SceneBuildTables tables = test::character_tables();
    const Scene scene = test::build_character_scene(k, &tables, nullptr, true);
    // The first two objects are drawn; the hidden one and the fixture with bit 4 add nothing.
    EXPECT_EQ(scene.vertices.size(), 8u) << "two models of four vertices";
    for (const DrawRecord& d : scene.draws) EXPECT_EQ(d.group, 2u);
    EXPECT_TRUE(scene.vertex_extras.empty());
}

TEST(BuildObjects, NothingWithoutAPrimaryPart) {
    test::CharacterLevel k = objects_level(mixed_objects());
    // The placements and models all stay in the part; changing its kind alone has to empty the
    // lists checked below.
    k.level.parts[0].kind = 0;
    const sim::SceneBuildTables tables = test::character_tables();
    const Scene scene = test::build_character_scene(k, &tables, nullptr, true);
    EXPECT_TRUE(drawn_rows(scene).empty());
    EXPECT_TRUE(scene.fixture_lights.empty());
    EXPECT_TRUE(scene.object_lights.empty());
    EXPECT_TRUE(scene.transforms_2e.empty());
    EXPECT_EQ(scene.count_34, 0u);
    EXPECT_EQ(scene.fixture_row_base, 0);
}

TEST(BuildObjects, PickUpItemsTakeTheirPlaceInTheListAsRow) {
    // Items by their own model, and a weapon by the weapon's model found by id.
    test::CharacterLevel k;
    k.add_model(0x02000F20, false, {10.0f * 7, 0, 0}, "item");
    k.add_model(0x02000F30, false, {10.0f * 9, 0, 0}, "gun");
    k.place(0xF0, {0, 0.5f, 0}, {{0, 1}, {1, 18}}, 0x02000F20);
    // Names the item model like its neighbours, but tag 0 = 9 and tag 1 = 3 make it a weapon, here
    // weapon 30, whose record gives 0x02000F30.
    k.place(0xF0, {1, 0.5f, 0}, {{0, 9}, {1, 3}}, 0x02000F20);
    k.place(0xF0, {2, 0.5f, 0}, {{0, 1}, {1, 18}}, 0x02000F20);
    sim::SceneBuildTables tables = test::character_tables();
    test::set_weapon(*tables.weapons, 30, test::WeaponRecordBuilder().slot(30).clip_size(30).effect(0x02000F30));
    const Scene scene = test::build_character_scene(k, &tables);
    const std::vector<ai::Pickup> items = pickup_phase(k.level, &tables, nullptr).pickups;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].model_ref);
    EXPECT_FALSE(items[1].model_ref) << "a weapon is drawn by the model its id names";
    // Row 1 showing mark 9 and not 7 proves that the placement's own model isn't used there. Rows
    // follow the list, so items 0 and 2 get a row each though they share a model.
    EXPECT_EQ(drawn_rows(scene), (Rows{{{ITEMS, 0}, {7}}, {{ITEMS, 1}, {9}}, {{ITEMS, 2}, {7}}}));
    EXPECT_TRUE(test::palette_reference_faults(scene).empty());
}

}  // namespace
}  // namespace gw::scene
