// The world access over the level's own tables: what each operation answers
// with and without its table, that the tick uses it unless its caller hands
// its own, and that level scripts hear the animation, sphere and sound tables
// through a real tick.
#include "game/tick/level_world.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "formats/model/character.hpp"
#include "game/tick/tick.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/script/script_asm.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t ANIM = 0x06000A0;

// Animation ANIM, 10 frames: sounds 301 and 302 at frames 2 and 5, the
// action codes 5 (frame 3) and 6 (frame 4, no foot code), and a kind-2 event.
world::SequenceTables anim_tables() {
    world::SequenceTables t;
    SequenceTable& a = t[ANIM];
    a.value = 10;
    a.records = {{{2, 301}, 1}, {{3, 5}, 4}, {{4, 6}, 4}, {{5, 302}, 1}, {{5, 303}, 2}};
    return t;
}

TEST(LevelWorldAccess, AnswersFromTheLevelTables) {
    const world::SequenceTables anims = anim_tables();
    const std::map<std::uint32_t, SphereRow> spheres{{0x500, {{0.5f, 1.0f, -2.0f}, 0.25f}}};
    std::vector<SoundRow> sounds(4);
    sounds[2].flags0 = 1;
    sounds[3].flags0 = 2;  // another bit
    TickRefs refs;
    refs.anim_records = &anims;
    refs.spheres = &spheres;
    refs.sounds = &sounds;
    LevelWorldAccess w(refs);

    EXPECT_EQ(w.anim_frames(ANIM), std::optional<std::uint16_t>{10});
    EXPECT_EQ(w.anim_frames(ANIM + 1), std::nullopt);
    EXPECT_EQ(w.anim_cue_sounds(ANIM, 0, 10), (std::vector<std::uint32_t>{301, 302}));
    EXPECT_EQ(w.anim_cue_sounds(ANIM, 2, 4), std::vector<std::uint32_t>{});  // frame `from` is out
    const std::vector<SoundSpan> spans = w.anim_sound_spans(ANIM, 1, 51);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].a, 301u);
    EXPECT_EQ(spans[0].b, 1u);  // its frame less `from`
    EXPECT_EQ(spans[1].a, 302u);
    EXPECT_EQ(spans[1].b, 4u);
    EXPECT_EQ(w.anim_foot_codes(ANIM, 0, 10), std::optional(std::vector<std::uint8_t>{5}));
    EXPECT_EQ(w.anim_foot_codes(ANIM, 5, 10), std::optional(std::vector<std::uint8_t>{}));
    EXPECT_EQ(w.anim_foot_codes(ANIM + 1, 0, 10), std::nullopt);
    EXPECT_TRUE(w.anim_cue_sounds(ANIM + 1, 0, 10).empty());

    const std::optional<ObjectSphere> s = w.object_sphere(0x500);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->x, 0.5f);
    EXPECT_EQ(s->y, 1.0f);
    EXPECT_EQ(s->z, -2.0f);
    EXPECT_EQ(s->radius, 0.25f);
    EXPECT_FALSE(w.object_sphere(0x501));

    // The sound flag reads the low 20 bits of the id; past the table it is false.
    EXPECT_TRUE(w.sound_flag(2));
    EXPECT_TRUE(w.sound_flag(0x0B00002));
    EXPECT_FALSE(w.sound_flag(1));
    EXPECT_FALSE(w.sound_flag(3));
    EXPECT_FALSE(w.sound_flag(4));

    // Without tables: nothing known, and every sound counts.
    LevelWorldAccess none{TickRefs{}};
    EXPECT_EQ(none.anim_frames(ANIM), std::nullopt);
    EXPECT_TRUE(none.anim_cue_sounds(ANIM, 0, 10).empty());
    EXPECT_TRUE(none.anim_sound_spans(ANIM, 0, 10).empty());
    EXPECT_EQ(none.anim_foot_codes(ANIM, 0, 10), std::nullopt);
    EXPECT_FALSE(none.object_sphere(0x500));
    EXPECT_TRUE(none.sound_flag(4));
}

TEST(LevelWorldAccess, TheTickKeepsACallersOwnWorldAccess) {
    struct Own final : WorldAccess {};
    Own own;
    TickRefs given;
    EXPECT_NE(LevelRefs(given).refs().world_access, &WorldAccess::neutral());
    given.world_access = &own;
    EXPECT_EQ(LevelRefs(given).refs().world_access, &own);
}

TEST(LevelWorldAccess, PosesSkinsByScriptForBonesAndPartsAndKeepsIdLists) {
    namespace kit = test::kit;
    constexpr std::uint32_t SKIN = 0x05000001, BARE = 0x05000002, WALK = 0x06000001, SILENT = 0x06000002;
    const kit::SkeletonDesc body = kit::character_skeleton(6);
    kit::SkinDesc dressed = kit::chain_skin(SKIN, body);
    dressed.part_bones = {{1, std::nullopt}, {2, 0x02000010}, {0, 0x02000012}};
    kit::AnimKit k;
    k.skeleton(body).skin(dressed).skin(kit::chain_skin(BARE, body));
    k.sequence({.number = 3, .frame_count = 12, .skeleton = 6, .channels = kit::channel_count(body)});
    k.script({.id = WALK, .length = 12, .steps = {kit::sequence_step(1, 12, 3)}});
    k.script({.id = SILENT, .length = 12, .steps = {kit::sound_event(4, 17)}});
    const CollisionBones collision;
    const anim::PoseAssets assets{k.scripts(), k.sequences(), k.skins(), k.skeletons(), collision};
    const std::map<std::uint32_t, std::vector<std::uint32_t>> lists{{0x44, {7, 8, 9}}};
    TickRefs refs;
    refs.pose_assets = &assets;
    refs.id_lists = &lists;
    LevelWorldAccess w(refs);

    const auto channels = sample_bone_poses(k.skeletons().at(6), k.sequences().at(0x04000003), k.skins().at(SKIN), 4);
    const std::vector<Mat4> at4 = *pose_matrices(*channels, k.skins().at(SKIN));
    EXPECT_EQ(w.anim_matrix(SKIN, WALK, 4.0f), at4[0]);
    EXPECT_EQ(w.bone_matrix(SKIN, WALK, 4.0f, 5), at4[5]);
    EXPECT_EQ(w.bone_matrix(SKIN, WALK, 4.0f, 6), std::nullopt);  // past the bones
    EXPECT_EQ(w.bone_matrix(SKIN, SILENT, 4.0f, 0), std::nullopt);
    EXPECT_EQ(w.anim_matrix(0x05000099, WALK, 4.0f), std::nullopt);
    // The first part of the list: the one on bone 2, at the whole frame.
    EXPECT_EQ(w.anim_parent_matrix(SKIN, WALK, 4.5f), at4[2]);
    EXPECT_EQ(w.anim_parent_matrix(BARE, WALK, 4.5f), std::nullopt);

    const auto list = w.id_list(0x44);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::vector<std::uint32_t>(list->begin(), list->end()), (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(w.id_list(0x45), std::nullopt);

    // Without the level's assets and lists nothing is known.
    LevelWorldAccess none{TickRefs{}};
    EXPECT_EQ(none.anim_matrix(SKIN, WALK, 4.0f), std::nullopt);
    EXPECT_EQ(none.bone_matrix(SKIN, WALK, 4.0f, 1), std::nullopt);
    EXPECT_EQ(none.anim_parent_matrix(SKIN, WALK, 4.0f), std::nullopt);
    EXPECT_EQ(none.id_list(0x44), std::nullopt);
}

// A self-starting script object on a flat level whose script plays `code`
// on its one stream from the first tick.
struct ScriptedLevel {
    static constexpr std::uint32_t SCRIPT = 0x6000A10;
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    Drones d;

    explicit ScriptedLevel(const test::ScriptAsm& code) {
        test::ScriptFile f;
        f.length = 100;
        f.streams.push_back({1, 0, code.bytes()});
        d.nis_scripts.scripts.entries[SCRIPT] = std::make_shared<const NisScript>(f.parse(SCRIPT));
        script::ScriptObject o;
        o.placement = 700;
        o.script_ids = {SCRIPT, 0};
        o.modes = {8, 0};  // plays at once, looping
        d.scripted_objects.push_back(o);
    }
    void run(int ticks) {
        for (int t = 0; t < ticks; ++t) d.tick(level->refs, level->view, nullptr);
    }
};

TEST(LevelWorldInTheTick, AnAnimatedObjectPlaysItsAnimationsSoundsAndFootCodes) {
    ScriptedLevel s(test::ScriptAsm{}.anim(ANIM, 0x55, 0).wait(99));
    const world::SequenceTables anims = anim_tables();
    s.level->refs.anim_records = &anims;
    s.run(12);
    std::vector<std::uint32_t> played;
    for (const objects::SoundRequest& r : s.d.sound_events.requests) played.push_back(r.id);
    // The animation runs its 10 frames, so both cues fire once.
    EXPECT_EQ(played, (std::vector<std::uint32_t>{301, 302}));
    EXPECT_EQ(s.d.stride_foot, 1);  // foot code 5
    bool span = false;
    for (const objects::SoundCommand& c : s.d.sound_events.commands)
        span = span || (c.kind == objects::SoundCommand::Kind::Span && c.handle == 301);
    EXPECT_TRUE(span);
}

TEST(LevelWorldInTheTick, AScriptStopsItsSoundOnlyWhenTheSoundTableFlagsIt) {
    for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(flag);
        ScriptedLevel s(test::ScriptAsm{}.sound(0x42).stop_sounds().wait(99));
        std::vector<SoundRow> sounds(0x50);
        sounds[0x42].flags0 = flag;
        s.level->refs.sounds = &sounds;
        s.run(3);
        EXPECT_EQ(s.d.script_sounds.size(), flag == 1 ? 0u : 1u);
    }
}

}  // namespace
}  // namespace gw::ai
