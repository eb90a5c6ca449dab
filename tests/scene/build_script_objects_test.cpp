/*
 * Assembles small cutscene scripts, builds a scene from a level that holds them and checks the
 * instances and characters the scripts bring in. script() stores the code in the level,
 * build_checked_scene() runs the builder, and copies() reduces the result to the script-bound
 * records, which are compared in scene order with lists from numbered(). The tests cover how many
 * copies a model gets, which actors are passed over, which model sets are filled, and when a
 * character is given a weapon by the stream after its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"
#include "support/script/script_asm.hpp"

namespace gw::scene {
namespace {

using test::CharacterLevel;
using test::ScriptAsm;

constexpr std::uint32_t BASE = 0x06000052, BASE_2 = 0x06000027, S = 0x06000300, COUNTED_SCRIPT = 0x06000301;
constexpr std::uint32_t M = 0x02000700, M2 = 0x02000701;

// Streams are appended in the order given, and their position is the stream number the tests
// expect in the records. A second call with the same id would add to the script, not replace it.
void script(CharacterLevel& k, std::uint32_t id, const std::vector<ScriptAsm>& streams) {
    NisScript& s = k.level.cutscene_scripts[id];
    s.id = id;
    for (const ScriptAsm& code : streams) s.streams.push_back(NisStream{code.bytes(), 0, 0});
}

struct Copy {
    std::uint32_t script;
    std::uint32_t model;
    std::uint8_t stream;
    std::uint8_t copy;
    bool operator==(const Copy&) const = default;
};

// Keeps the order of the instances, so comparing the result also checks the order in which scripts
// and streams were visited.
std::vector<Copy> copies(const Scene& scene) {
    std::vector<Copy> out;
    for (const SceneInstance& i : scene.instances)
        if (i.script_bound == 1) out.push_back({i.script_id, i.script_model, i.stream, i.copy});
    return out;
}

// Copy numbers start at 0 for each combination of script, model and stream.
std::vector<Copy> numbered(std::uint32_t s, std::uint32_t m, std::uint8_t stream, int n) {
    std::vector<Copy> out;
    for (int k = 0; k < n; ++k) out.push_back({s, m, stream, static_cast<std::uint8_t>(k)});
    return out;
}

Scene build_checked_scene(const CharacterLevel& k) {
    const sim::SceneBuildTables tables = test::character_tables();
    Scene scene = test::build_character_scene(k, &tables);
    EXPECT_TRUE(test::palette_reference_faults(scene).empty());
    return scene;
}

// A reference weighs 4 copies: two give 8, while ten would give 40 and are held to 16.
TEST(BuildScriptObjects, CopiesByWeight) {
    struct Case {
        const char* name;
        int references;  // streams of the base script naming S
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"a base script's own models", 0, 4},
                                           {"two references weigh 8", 2, 8},
                                           {"ten references weigh 40, at most 16 copies", 10, 16}}) {
        SCOPED_TRACE(c.name);
        CharacterLevel k;
        k.add_model(M);
        std::vector<ScriptAsm> base(1);
        base[0].actor(M, 0);
        // Each reference gets a stream of its own behind stream 0, which holds only the base
        // script's actor.
        for (int r = 0; r < c.references; ++r) base.emplace_back().nested(S);
        script(k, BASE, base);
        std::vector<ScriptAsm> own(1);
        own[0].actor(M, 0);
        script(k, S, own);
        const std::vector<Copy> got = copies(build_checked_scene(k));
        // The base script is visited first; S, found through it, right after.
        std::vector<Copy> want = numbered(BASE, M, 0, 4);
        // Without a reference S is never reached, so it gives no copies although the level
        // contains it.
        const std::vector<Copy> nested = numbered(S, M, 0, c.references == 0 ? 0 : c.expected);
        want.insert(want.end(), nested.begin(), nested.end());
        EXPECT_EQ(got, want);
    }
}

TEST(BuildScriptObjects, EachModelOncePerStreamAndSkippedKinds) {
    CharacterLevel k;
    k.add_model(M);
    k.add_model(M2);
    std::vector<ScriptAsm> streams(2);
    streams[0].actor(M, 0).actor(M, 1).actor(M2, 242).op(0xFF).actor(M2, 0);  // twice, a skipped kind, after the end
    streams[1].actor(M, 0);
    script(k, BASE, streams);
    const Scene scene = build_checked_scene(k);
    // Stream 0 names M twice but gives one set of 4 copies; stream 1 gives its own set, numbered
    // from 0 again. M2 must not appear, as it is named only with the skipped kind 242 and behind
    // the 0xFF that ends the stream.
    std::vector<Copy> want = numbered(BASE, M, 0, 4);
    const std::vector<Copy> second = numbered(BASE, M, 1, 4);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(copies(scene), want);
    EXPECT_FALSE(scene.sequence_models_flag_a.contains(M2));
}

TEST(BuildScriptObjects, ModelSetsAndPlacementOnlyModels) {
    CharacterLevel k;
    k.add_model(M, true, {}, "a", 0x8 | 0x10);      // set a; bit 4 is skipped only for placement-only scripts
    k.add_model(M2, true, {}, "b", 0x40000);       // set b
    const EntityRef blended = k.add_model(0x02000702, true);
    k.level.parts[blended.part].entities[blended.entity].graphics.packets[0].batches[0].prim = 0x46;  // set c
    std::vector<ScriptAsm> base(1);
    base[0].actor(M, 0).actor(M2, 0).actor(0x02000702, 0);
    script(k, BASE_2, base);
    std::vector<ScriptAsm> counted(1);
    counted[0].actor(M, 0);
    script(k, COUNTED_SCRIPT, counted);
    // No base script names COUNTED_SCRIPT; it is reached only through tag 0 of this placement. Its
    // model M carries the 0x10 flag, so it must give no copies there, while the base script still
    // gets its copies of M.
    k.place(56, {}, {{0, COUNTED_SCRIPT}});
    const Scene scene = build_checked_scene(k);
    EXPECT_EQ(scene.sequence_models_flag_a, (std::set<std::uint32_t>{M}));
    EXPECT_EQ(scene.sequence_models_flag_b, (std::set<std::uint32_t>{M2}));
    EXPECT_EQ(scene.sequence_models_flag_c, (std::set<std::uint32_t>{0x02000702}));
    for (const Copy& c : copies(scene)) EXPECT_NE(c.script, COUNTED_SCRIPT);
    // Three models with 4 copies each, all from the base script.
    EXPECT_EQ(copies(scene).size(), 12u);
}

TEST(BuildScriptObjects, CharactersAreBoundToTheirScriptAndArmedByTheNextStream) {
    constexpr std::uint32_t SKIN = 0x05000001, PART = 0x02000101, BONE_MODEL = 0x02000102, GUN = 0x02000200;
    // Arming needs both a following stream and a hand point, so each of the last two cases takes
    // away exactly one of them.
    struct Case {
        const char* name;
        bool next_stream;
        bool hand_point;
        bool armed;
    };
    for (const Case& c : std::vector<Case>{{"armed", true, true, true},
                                           {"no stream after it", false, true, false},
                                           {"no hand point", true, false, false}}) {
        SCOPED_TRACE(c.name);
        CharacterLevel k;
        k.add_skeleton(6, 8);
        k.add_model(PART, true, {}, "body");
        k.add_model(BONE_MODEL);
        k.add_model(GUN);
        k.add_skin(SKIN, 6, {PART});
        k.add_part_bone(SKIN, 2, BONE_MODEL);
        // This point has the same number as the hand point but bone -1. Alone it is not enough to
        // hold a weapon, which is what the last case shows.
        k.add_attach_point(SKIN, 1, -1);
        if (c.hand_point) k.add_attach_point(SKIN, 1, 5, {0, 0, 0, 1}, {0.5f, 0, 0});
        sim::SceneBuildTables tables = test::character_tables();
        test::set_weapon(*tables.weapons, 9, test::WeaponRecordBuilder{}.effect(GUN).attachment(1).u32(0x4C, PART));
        std::vector<ScriptAsm> streams(c.next_stream ? 2 : 1);
        streams[0].anim(SKIN, 0, 0).anim(SKIN, 0, 0);  // the same skin twice in a stream: one character
        // The commands that arm the character stand in stream 1, while the character itself
        // appears in stream 0.
        if (c.next_stream) streams[1].command(3, {4}).command(11, {0x0309}).command(11, {0x0301});
        script(k, BASE, streams);
        const Scene scene = test::build_character_scene(k, &tables);
        EXPECT_TRUE(test::palette_reference_faults(scene).empty());
        ASSERT_EQ(scene.skinned_models.size(), 1u);
        const SkinnedModel& m = scene.skinned_models[0];
        ASSERT_TRUE(m.script.has_value());
        EXPECT_EQ(*m.script, (ActorBinding{BASE, 0}));
        EXPECT_EQ(m.name, (std::vector<std::uint8_t>{'b', 'o', 'd', 'y'}));
        // The model fixed to bone 2 is always there and comes first. The weapon adds a second
        // record, so instances[1] may be read only in the armed case.
        ASSERT_EQ(scene.instances.size(), c.armed ? 2u : 1u);
        EXPECT_EQ(scene.instances[0].bone, 2);
        if (c.armed) {
            EXPECT_EQ(scene.instances[1].bone, 5);
            EXPECT_EQ(scene.instances[1].owner, 0u);
            EXPECT_EQ(scene.instances[1].flash, 0);
            // The hand point's offset of 0.5 along x arrives in row 3 of the matrix, which holds
            // the translation.
            EXPECT_EQ(scene.instances[1].transform[3][0], 0.5f);
        }
    }
}

}  // namespace
}  // namespace gw::scene
