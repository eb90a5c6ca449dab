/*
 * Builds small levels with the character kit, runs the scene builder over them and checks which
 * runs of reserved instance slots, and which copies of geometry, come out. The condition tests
 * change one input at a time, such as a table, a placement or the level id, and compare the text
 * form from slot_runs with an expected list, so order, start slot and count are checked together.
 * Two tests look underneath that text: one walks the indices, vertices and extras of a finished
 * scene, the other compares build_pool with repeated add_mesh calls. The switched geometry test
 * reads draw records instead of instances, and the id lists are also tested by calling their
 * functions directly. Each test makes its own level and tables, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/console_math.hpp"
#include "scene/batch_map.hpp"
#include "scene/build_pools.hpp"
#include "scene/character_level_models.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::scene {
namespace {

using test::CharacterLevel;
using test::WeaponRecordBuilder;

constexpr std::uint32_t SHOT = 0x02000500;

// A model whose strips fall into two batches: the second packet changes the
// blend, so its strip gets a key of its own. Its flags keep it out of the
// batches of the kit's plain models.
EntityRef add_two_batch_model(CharacterLevel& k, std::uint32_t id) {
    const EntityRef ref = k.add_model(id, false, {1.0f, 2.0f, 3.0f}, {}, 0x4000);
    // gfx refers to the model inside the level, so the box and packet added below change the
    // stored model itself and not a copy.
    Ps2Gfx& gfx = k.level.parts[ref.part].entities[ref.entity].graphics;
    gfx.boxes.emplace_back();
    GfxPacket second = test::packet({test::zigzag_strip(5, -4.0f, 0.5f, 1.0f)}, {RegWrite{0x08, 0x42, 0}});
    // A packet names its box by position in gfx.boxes. The box has to be appended first, so that
    // size() - 1 is the new one; taken before the append, the packet would share the box of the
    // packet already there.
    second.box = gfx.boxes.size() - 1;
    gfx.packets.push_back(std::move(second));
    return ref;
}

// The slot records of the scene as runs of consecutive slots:
// "<field> <model> <first>+<count>"; other records are "other".
std::vector<std::string> slot_runs(const Scene& scene) {
    // The next slot that extends a run is first + count, so a run needs no separate end value.
    struct Run {
        std::string field;
        std::uint32_t model;
        std::uint64_t first, count;
    };
    std::vector<Run> runs;
    for (const SceneInstance& i : scene.instances) {
        // Records without a slot keep model 0 and slot 0. Two of them in a row do not merge,
        // because after the first the run expects slot 1, so each one gives its own "other" in the
        // result.
        std::string field = "other";
        std::uint32_t model = 0;
        std::uint64_t slot = 0;
        if (i.projectile_slot) {
            field = "proj", model = i.projectile_slot->model_id, slot = i.projectile_slot->slot;
        } else if (i.particle_slot) {
            field = "part", model = i.particle_slot->model_id, slot = i.particle_slot->slot;
        } else if (i.pool_slot) {
            field = fmt::format("pool{}", i.pool_slot->pool_kind), model = i.pool_slot->model_id,
            slot = i.pool_slot->slot;
        }
        // Slots 0, 1, 2 of one model fold into "0+3". A gap, a repeated slot, or a change of model
        // or field starts a new run, so a faulty order shows up as extra strings and is not
        // hidden.
        if (!runs.empty() && runs.back().field == field && runs.back().model == model &&
            runs.back().first + runs.back().count == slot) {
            ++runs.back().count;
            continue;
        }
        runs.push_back({field, model, slot, 1});
    }
    std::vector<std::string> out;
    // Ids are printed as eight lower-case hex digits with leading zeros, which is the form the
    // expected strings below have to use.
    for (const Run& r : runs)
        out.push_back(r.field == "other" ? r.field
                                         : fmt::format("{} {:08x} {}+{}", r.field, r.model, r.first, r.count));
    return out;
}

// Each slot of a real pool owns a copy of the model's geometry: in every
// batch the copies follow each other, equal vertex for vertex and index for
// index (relative to their first vertex), their extras differing only in the
// instance, which is the slot's own record.
TEST(BuildPools, SlotsOwnTheirCopiesOfTheModel) {
    CharacterLevel k;
    add_two_batch_model(k, SHOT);
    k.add_model(0x02000133, false);  // pair objects of b5b come first, so the pool's base is not 0
    sim::SceneBuildTables tables = test::character_tables();
    // The pool comes from this weapon record: word_5c names the model, and index 3 lies within the
    // range 1 to 114 that is searched for projectile models.
    test::set_weapon(*tables.weapons, 3, WeaponRecordBuilder{}.word_5c(SHOT));
    const Scene scene = test::build_character_scene(k, &tables);

    constexpr std::uint64_t N = 576;
    // base becomes the number of records in front of the pool. The slots are expected to be the
    // tail of the list, so slot s has the instance number base + s in all the checks below.
    std::uint64_t base = 0;
    while (base < scene.instances.size() && !scene.instances[base].projectile_slot) ++base;
    ASSERT_EQ(scene.instances.size(), base + N);
    // With a base of 0 an instance number and a slot number would be equal, and a mix-up of the
    // two would go unseen.
    ASSERT_GT(base, 0u);
    for (std::uint64_t s = 0; s < N; ++s) {
        const SceneInstance& r = scene.instances[base + s];
        ASSERT_TRUE(r.projectile_slot);
        EXPECT_EQ(r.projectile_slot->slot, s);
        EXPECT_EQ(r.projectile_slot->model_id, SHOT);
        EXPECT_EQ(r.transform, IDENTITY);
    }

    std::size_t pool_draws = 0;
    for (const DrawRecord& d : scene.draws) {
        // A pool's draw holds the same number of indices for each of the 576 slots, so a count
        // that does not divide evenly cannot belong to it. Other draws of group 4 may still divide
        // evenly and are sorted out by their owner below.
        if (d.group != 4 || d.index_count % N != 0) continue;
        const std::uint32_t per_slot = d.index_count / static_cast<std::uint32_t>(N);
        // The first index of a strip need not be its lowest vertex, so the start of slot 0's copy
        // is the minimum over all of that slot's indices.
        std::uint32_t first_vertex = scene.indices[d.first_index];
        for (std::uint32_t i = 0; i < per_slot; ++i)
            first_vertex = std::min(first_vertex, scene.indices[d.first_index + i]);
        // Extras exist only for the vertices after the static ones, hence the subtraction: with
        // 100 static vertices, vertex 130 has extra 30. A draw whose first vertex is not owned by
        // slot 0 of the pool is some other geometry.
        if (scene.vertex_extras[first_vertex - scene.static_vertex_count].instance != base) continue;
        ++pool_draws;
        std::uint32_t vertex_count = 0;
        // The size of one copy is the highest index minus the lowest plus 1. It is also the
        // distance between copies: with 9 vertices, slot 2 starts 18 after first_vertex.
        for (std::uint32_t i = 0; i < per_slot; ++i)
            vertex_count = std::max(vertex_count, scene.indices[d.first_index + i] - first_vertex + 1);
        for (std::uint64_t s = 1; s < N; ++s) {
            const std::uint32_t at = first_vertex + static_cast<std::uint32_t>(s) * vertex_count;
            for (std::uint32_t i = 0; i < per_slot; ++i)
                ASSERT_EQ(scene.indices[d.first_index + s * per_slot + i] - at,
                          scene.indices[d.first_index + i] - first_vertex)
                    << "slot " << s << " index " << i;
            for (std::uint32_t v = 0; v < vertex_count; ++v) {
                ASSERT_EQ(scene.vertices[at + v], scene.vertices[first_vertex + v]) << "slot " << s;
                // The extra of slot 0 serves as the pattern. Only the instance is replaced before
                // the comparison, so a difference in any other compared field fails the test.
                VertexExtra expected = scene.vertex_extras[first_vertex + v - scene.static_vertex_count];
                expected.instance = static_cast<std::uint32_t>(base + s);
                ASSERT_EQ(scene.vertex_extras[at + v - scene.static_vertex_count], expected) << "slot " << s;
            }
        }
    }
    // The model has two batches, so two draws must have passed the filters. Without this count the
    // loop could skip every draw and the test would still succeed.
    EXPECT_EQ(pool_draws, 2u);
    EXPECT_TRUE(test::palette_reference_faults(scene).empty());
}

// The pool against the model cut once per slot: the batches come out the
// same, into batches that already hold vertices and after records that
// already exist.
TEST(BuildPools, PoolEqualsOneCutPerSlot) {
    CharacterLevel k;
    const EntityRef model = add_two_batch_model(k, SHOT);
    const MeshRef mesh{{}, model.part, model.entity, IDENTITY};
    constexpr std::uint32_t BEFORE = 3;
    constexpr std::uint64_t N = 5;
    // Both maps start with the same model under owner 99, so the batches are not empty and new
    // indices have to be shifted past the vertices already there. 99 lies outside the owners 3 to
    // 7 that the five slots get.
    const auto prefilled = [&] {
        BatchMap map;
        AddMeshOptions other;
        other.owner = SkinOwner{0, 99};
        map.add_mesh(k.level.parts, mesh, 4, other);
        return map;
    };

    BatchMap pooled = prefilled();
    std::vector<SceneInstance> instances(BEFORE);
    // The callback makes the record of each slot, and build_pool appends these records to
    // instances. Three records exist already, so slot 0 becomes instance 3 and that number has to
    // be the owner of its copy.
    build_pool(
        k.level.parts, mesh, N, [](std::uint64_t s) { return pool_slot(s, 2, SHOT); }, {}, pooled, instances);

    BatchMap cut = prefilled();
    for (std::uint32_t s = 0; s < N; ++s) {
        AddMeshOptions options;
        // This is the owner the pool must work out by itself: the records already there plus the
        // slot, so 3 to 7.
        options.owner = SkinOwner{0, BEFORE + s};
        cut.add_mesh(k.level.parts, mesh, 4, options);
    }

    // The loop below moves both iterators but tests only the pooled one for its end, so unequal
    // sizes have to stop the test here.
    ASSERT_EQ(pooled.batches().size(), cut.batches().size());
    for (auto p = pooled.batches().begin(), c = cut.batches().begin(); p != pooled.batches().end(); ++p, ++c) {
        EXPECT_EQ(p->first, c->first);
        EXPECT_EQ(p->second.vertices, c->second.vertices);
        EXPECT_EQ(p->second.indices, c->second.indices);
        EXPECT_EQ(p->second.skin, c->second.skin);
        EXPECT_EQ(p->second.centre, c->second.centre);
        EXPECT_EQ(p->second.radius, c->second.radius);
        EXPECT_EQ(p->second.cel, c->second.cel);
        EXPECT_EQ(p->second.anchor_zone, c->second.anchor_zone);
    }
    // The pool must append behind the three existing records, so its slot s is found at 3 + s.
    ASSERT_EQ(instances.size(), BEFORE + N);
    for (std::uint64_t s = 0; s < N; ++s) EXPECT_EQ(instances[BEFORE + s].pool_slot->slot, s);
}

TEST(BuildPools, ProjectilePoolsByCondition) {
    // A and B are named by weapons in range, MISSING by a weapon although the level does not hold
    // it, and LATE, which the level does hold, only by weapons 0 and 115 just outside the range.
    constexpr std::uint32_t A = 0x02000501, B = 0x02000502, MISSING = 0x02000503, LATE = 0x02000504;
    const std::vector<std::uint32_t> models{A, B, LATE, 0x02000481, 0x02000918};
    const auto weapons = [&] {
        // 116 records make index 115 valid, so the test can show that the search stops at 114 and
        // not at the end of the table.
        WeaponTable w = test::weapon_table(116);
        test::set_weapon(w, 0, WeaponRecordBuilder{}.word_5c(LATE));
        test::set_weapon(w, 2, WeaponRecordBuilder{}.word_5c(B));
        test::set_weapon(w, 3, WeaponRecordBuilder{}.word_5c(MISSING));
        test::set_weapon(w, 4, WeaponRecordBuilder{}.word_5c(A));
        test::set_weapon(w, 5, WeaponRecordBuilder{}.word_5c(B));
        test::set_weapon(w, 6, WeaponRecordBuilder{}.word_5c(0xFFFFFFFF));
        test::set_weapon(w, 115, WeaponRecordBuilder{}.word_5c(LATE));
        return w;
    }();
    // The second family numbers its slots from 32768, well above the 0 to 575 of the first. 0x918
    // comes before 0x481 here although the level lists them the other way round, so the order is
    // the builder's own.
    const std::vector<std::string> second{"proj 02000918 32768+128", "proj 02000481 32768+128"};
    struct Case {
        const char* name;
        bool tables;
        std::optional<WeaponTable> weapons;
        std::vector<std::string> runs;
    };
    // B comes first because weapon 2 names it before weapon 4 names A. Weapon 5 names B again
    // without a second pool, and weapon 3 (not in the level) and weapon 6 (0xFFFFFFFF) add
    // nothing.
    std::vector<std::string> all{"proj 02000502 0+576", "proj 02000501 0+576"};
    all.insert(all.end(), second.begin(), second.end());
    const std::vector<Case> cases = {
        {"weapons 1 to 114 in first-sight order, then the second family", true, weapons, all},
        {"no weapon table: the second family only", true, std::nullopt, second},
        {"no tables: no pools at all", false, weapons, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharacterLevel k = with_models(models);
        sim::SceneBuildTables tables = test::character_tables();
        tables.weapons = c.weapons;
        const Scene scene = test::build_character_scene(k, c.tables ? &tables : nullptr);
        // Any record that is no slot would appear as "other", so equality also shows that the
        // scene holds no further instances.
        EXPECT_EQ(slot_runs(scene), c.runs);
        EXPECT_TRUE(test::palette_reference_faults(scene).empty());
    }
}

TEST(BuildPools, ProjectileModelsNeedTheMeshIndex) {
    WeaponTable w = test::weapon_table();
    test::set_weapon(w, 1, WeaponRecordBuilder{}.word_5c(SHOT));
    EXPECT_EQ(projectile_models(&w, with_models({SHOT}).level), std::vector<std::uint32_t>{SHOT});
    // The weapon still names the model, but an empty level holds no such id, so it drops out. A
    // null table gives an empty list as well.
    EXPECT_TRUE(projectile_models(&w, CharacterLevel{}.level).empty());
    EXPECT_TRUE(projectile_models(nullptr, with_models({SHOT}).level).empty());
}

// The entity records of kind 0x2A: channel in tag 0, initial state in the
// low byte of tag 1; kind 0xD4 has its channel in tag 4 and starts off.
TEST(BuildPools, SwitchedGeometryByChannel) {
    struct Record {
        std::uint32_t kind;
        std::uint32_t channel;
        // This is the whole word of tag 1, not just a flag: 0x100 has a low byte of 0 and so
        // counts as off.
        std::uint32_t state;
        bool flag_bit1;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<std::string> draws;  // "group channel state indices", state 2 unswitched
    };
    // A model of the kit gives six indices. "1 5 0 6" is therefore one model in group 1 on channel
    // 5 with state 0, and a count of 12 means that two unswitched models were merged into one
    // draw.
    const std::vector<Case> cases = {
        {"a channel with one record on switches both",
         {{0x2A, 5, 1, false}, {0x2A, 5, 0, false}},
         {"1 5 0 6", "1 5 1 6"}},
        {"a channel all off switches none", {{0x2A, 5, 0, false}}, {"1 0 2 6"}},
        {"the state byte is the low byte of tag 1", {{0x2A, 5, 0x100, false}}, {"1 0 2 6"}},
        {"channel 32 and up never switch", {{0x2A, 32, 1, false}, {0x2A, 40, 1, false}}, {"1 0 2 12"}},
        {"a kind-0xD4 record on a switched channel",
         {{0x2A, 7, 1, false}, {0xD4, 7, 0, false}},
         {"1 7 0 6", "1 7 1 6"}},
        {"flag bit 1 draws in group 0", {{0x2A, 3, 1, true}, {0x2A, 4, 0, false}}, {"0 3 1 6", "1 0 2 6"}},
    };
    // The expected draws are the same with and without tables, since switching depends on the
    // placements and the models alone.
    for (const bool with_tables : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{}, tables {}", c.name, with_tables));
            CharacterLevel k;
            std::uint32_t id = 0x02000600;
            for (const Record& r : c.records) {
                k.add_model(id, false, {}, {}, r.flag_bit1 ? 2u : 0u);
                const std::vector<PlacementParam> tags = r.kind == 0x2A
                                                             ? std::vector<PlacementParam>{{0, r.channel}, {1, r.state}}
                                                             : std::vector<PlacementParam>{{4, r.channel}};
                // The low four bits of the id serve as x, so models 0x600 and 0x601 stand at 0 and
                // 1. The last argument ties the placement to the model just added.
                k.place(r.kind, {static_cast<float>(id & 0xF), 0, 0}, tags, static_cast<std::int32_t>(id));
                ++id;
            }
            const sim::SceneBuildTables tables = test::character_tables();
            const Scene scene = test::build_character_scene(k, with_tables ? &tables : nullptr);
            std::vector<std::string> draws;
            // Only groups 0 and 1 are compared, which are the groups the expected strings name;
            // draws of higher groups do not matter here.
            for (const DrawRecord& d : scene.draws)
                if (d.group < 2)
                    draws.push_back(
                        fmt::format("{} {} {} {}", d.group, d.switch_channel, d.switch_state, d.index_count));
            EXPECT_EQ(draws, c.draws);
        }
}

TEST(BuildPools, EffectPoolIdsSortedWithoutZerosOrRepeats) {
    // The two effects overlap on purpose: both have the same effect_kind, and sprite 0x710 sits in
    // emitter 0 of one and emitter 1 of the other, so repeats must be removed across effects and
    // emitters.
    EffectInfo a;
    a.effect_kind = 0x02000700;
    a.emitters[0].sprite = 0x02000710;
    a.emitters[1].sprite = 0;
    a.emitters[2].sprite = 0x02000001;
    a.debris_model = 0x02000720;
    EffectInfo b;
    b.effect_kind = 0x02000700;
    b.emitters[1].sprite = 0x02000710;
    b.debris_model = 0x02000002;
    // These ids, and the particle ids after them, are in the result even when the effects and the
    // listed ids are all zero.
    const std::vector<std::uint32_t> fixed_kind2{0x0200012A, 0x0200012B, 0x0200012C, 0x0200012D, 0x020001FE,
                                                 0x020001FF, 0x02000200, 0x02000220, 0x02000414, 0x02000415,
                                                 0x02000416, 0x0200041B, 0x02000664, 0x02000665, 0x02000666};
    const std::vector<std::uint32_t> fixed_particle{0x0200001F, 0x02000039, 0x0200021D, 0x0200026E, 0x020008BC};

    const EffectInfo zero;
    const EffectPoolIds empty = effect_pool_ids(std::vector<EffectInfo>{zero, zero}, std::vector<std::uint32_t>{0, 0});
    EXPECT_EQ(empty.particle, fixed_particle);
    EXPECT_TRUE(empty.kinds[0].empty());
    EXPECT_TRUE(empty.kinds[1].empty());
    EXPECT_EQ(empty.kinds[2], fixed_kind2);

    const EffectPoolIds ids = effect_pool_ids(std::vector<EffectInfo>{a, b},
                                              std::vector<std::uint32_t>{0x02000900, 0, 0x02000800, 0x02000900});
    // The effects' ids are sorted in among the fixed ones, not appended: 0x001 goes to the front
    // and 0x710 falls between 0x26E and 0x8BC.
    EXPECT_EQ(ids.particle, (std::vector<std::uint32_t>{0x02000001, 0x0200001F, 0x02000039, 0x0200021D, 0x0200026E,
                                                        0x02000710, 0x020008BC}));
    EXPECT_EQ(ids.kinds[0], std::vector<std::uint32_t>{0x02000700});
    EXPECT_EQ(ids.kinds[1], (std::vector<std::uint32_t>{0x02000800, 0x02000900}));
    // The debris models 0x002 and 0x720 lie below and above the whole fixed list, so the expected
    // list is simply one id, the fixed ids, and one id.
    std::vector<std::uint32_t> kind2{0x02000002};
    kind2.insert(kind2.end(), fixed_kind2.begin(), fixed_kind2.end());
    kind2.push_back(0x02000720);
    EXPECT_EQ(ids.kinds[2], kind2);
}

TEST(BuildPools, ImpactPoolsInOrderForTheModelsTheLevelHolds) {
    constexpr std::uint32_t KIND = 0x02000700, SPRITE = 0x02000710, LISTED = 0x02000800;
    EffectInfo e;
    e.effect_kind = KIND;
    e.emitters[1].sprite = SPRITE;
    e.debris_model = SPRITE;  // both a particle and a kind-2 model: both pools
    // Of the fixed ids the level holds only 0x039 for particles and 0x12B and 0x664 for kind 2.
    // The other fixed ids must not get a pool.
    const CharacterLevel k = with_models({KIND, SPRITE, LISTED, 0x0200012B, 0x02000039, 0x02000664});
    sim::SceneBuildTables tables = test::character_tables();
    tables.weapons.reset();
    EXPECT_EQ(slot_runs(test::build_character_scene(k, &tables)), std::vector<std::string>{})
        << "no effect table, no pools";

    tables.effects = std::vector<EffectInfo>{e};
    // 0x999 is listed but not in the level, so it leaves no run.
    tables.effect_model_ids = {LISTED, 0x02000999};
    const Scene scene = test::build_character_scene(k, &tables);
    // Particles come first, then kinds 0, 1 and 2, with ascending ids inside each. 0x710 appears
    // twice because the two roles each reserve slots of their own.
    const std::vector<std::string> runs{
        "part 02000039 0+64",   "part 02000710 0+64",   "pool0 02000700 0+200", "pool1 02000800 0+128",
        "pool2 0200012b 0+128", "pool2 02000664 0+128", "pool2 02000710 0+128",
    };
    EXPECT_EQ(slot_runs(scene), runs);
    EXPECT_TRUE(test::palette_reference_faults(scene).empty());
}

TEST(BuildPools, OccluderScanAndDigitPoolsByCondition) {
    constexpr std::uint32_t DIGIT0 = 0x02000791, DIGIT9 = 0x0200079A;
    // Of the ten ids from DIGIT0 to DIGIT9 only the two ends are present, so both limits of the
    // range are tested and the eight ids between them must be passed over.
    const std::vector<std::uint32_t> models{0x02000273, 0x02000832, 0x02000290, 0x02000039, 0x020002CA, DIGIT0, DIGIT9};
    // The defaults describe the level in which every pool exists. Each case then sets only what it
    // takes away or changes.
    struct Case {
        const char* name;
        bool tables = true;
        std::uint32_t level_id = 0x0700000A;
        // The outer list has one entry for each 0xDF placement, the inner list holds that
        // placement's tags in order.
        std::vector<std::vector<PlacementParam>> scan_tags{{{0, 0x101}}};
        std::size_t markers = 3;
        bool primary = true;
        std::vector<std::string> runs;
    };
    // A digit model gets a single slot in each of two pools, number 0 in kind 4 and number 1 in
    // kind 5, so it gives two runs and not "0+2".
    const std::vector<std::string> digits{"pool4 02000791 0+1", "pool5 02000791 1+1", "pool4 0200079a 0+1",
                                          "pool5 0200079a 1+1"};
    // Kind 9 stands between the scan pools and the digits, so it has to be put in before the
    // digits are appended.
    const auto with = [&](std::vector<std::string> head, bool markers) {
        if (markers) head.push_back("pool9 020002ca 0+96");
        head.insert(head.end(), digits.begin(), digits.end());
        return head;
    };
    const std::vector<std::string> small{"pool3 02000273 0+4", "pool6 02000832 0+16"};
    std::vector<std::string> scanned = small;
    scanned.push_back("pool7 02000290 0+128");
    // Kind 8 needs both a scan placement and level 0x0700000A. Without the placement, kinds 7 and
    // 8 are both missing.
    std::vector<std::string> scanned_level = scanned;
    scanned_level.push_back("pool8 02000039 0+128");

    std::vector<Case> cases(8);
    cases[0] = {.name = "every pool", .runs = with(scanned_level, true)};
    cases[1] = {.name = "another level: no kind 8", .level_id = 0x0700000C, .runs = with(scanned, true)};
    cases[2] = {.name = "no scan placement", .scan_tags = {}, .runs = with(small, true)};
    // The first tag 0 has the value 2 and decides, so the 1 behind it is ignored. In the next case
    // 0x201 does count, as 0x101 does in the default: both have a low byte of 1.
    cases[3] = {.name = "only the first tag 0 counts", .scan_tags = {{{0, 2}, {0, 1}}}, .runs = with(small, true)};
    cases[4] = {.name = "a later scan placement counts",
                .scan_tags = {{{0, 2}}, {{1, 1}, {0, 0x201}}},
                .runs = with(scanned_level, true)};
    cases[5] = {.name = "no kind-0x2B placement", .markers = 0, .runs = with(scanned_level, false)};
    cases[6] = {.name = "no primary part: no kind 9", .primary = false, .runs = with(scanned_level, false)};
    cases[7] = {.name = "no tables", .tables = false, .runs = {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterLevel k = with_models(models);
        for (const std::vector<PlacementParam>& tags : c.scan_tags) k.place(0xDF, {}, tags);
        for (std::size_t i = 0; i < c.markers; ++i) k.place(0x2B, {static_cast<float>(i), 0, 0});
        if (!c.primary) k.level.parts[0].kind = 0;
        const sim::SceneBuildTables tables = test::character_tables(c.level_id);
        const Scene scene = test::build_character_scene(k, c.tables ? &tables : nullptr);
        EXPECT_EQ(slot_runs(scene), c.runs);
        EXPECT_TRUE(test::palette_reference_faults(scene).empty());
        for (const SceneInstance& i : scene.instances) EXPECT_EQ(i.transform, IDENTITY);
    }
}

}  // namespace
}  // namespace gw::scene
