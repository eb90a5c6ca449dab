// The bodies of the other multiplayer slots: which slots have one, the
// standing animation picked by speed, the dying bodies' frames and turn, the
// height rule, the aim and the debug line.
#include "scene/mp_body.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "scene/pose_step.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "scene/scene_test_values.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::scene {
namespace {

namespace kit = test::kit;

// The animation tables hold only the low 16 bits of these ids, so 0x06000021 is stored as 0x0021
// and a lookup has to put the upper part back. DEATH stands in no table; a dying body has to find
// it by itself.
constexpr std::uint32_t RUN = 0x06000021, WALK = 0x06000022, STAND = 0x06000023, DEATH = 0x06000151;
// No script is registered under this id, so a lookup of it fails wherever a test puts it.
constexpr std::uint32_t MISSING = 0x06000029;
// The standing height. In the height rule it is added after the body's own eye height is taken
// off, so a body whose height equals it stays at its position apart from the fixed drop and the
// lift.
constexpr float EYE = 1.0347183f;
constexpr float ROOT_HEIGHT = 0.5f;  // every script's: a lift of 0.48

kit::ChannelRule body_rule(std::uint32_t number) {
    return [number](std::uint32_t c, std::uint32_t f) {
        if (c == 1) return ROOT_HEIGHT;
        if (c == 0 || c == 2) return 0.0625f * static_cast<float>(f);
        return 0.02f * static_cast<float>(c % 5) + 0.004f * static_cast<float>(f * number);
    };
}

// Holds one character and a level state whose four scripts pose it. The constructor copies the
// kit's scripts, sequences and skeleton into the scene, and bones() samples the kit's own copies,
// so a test may erase or redirect the level's data without changing its expected values.
class MpBody : public ::testing::Test {
protected:
    kit::SkeletonDesc body = kit::character_skeleton(6);
    kit::AnimKit anim;
    Scene scene;
    SkinnedModel character;

    MpBody() {
        kit::SkinDesc skin = kit::chain_skin(SKIN, body);
        // The single attach point has kind 7, which attachment byte 4 reaches as 4 + 3 and byte 6
        // as 6 + 1. The aim test depends on both.
        skin.attach_points = {
            {.rotation = {0.0f, 0.6f, 0.0f, 0.8f}, .kind = 7, .bone = 4, .offset = {0.1f, 0.0f, 0.2f}}};
        anim.skeleton(body).skin(skin);
        const std::uint32_t scripts[] = {RUN, WALK, STAND, DEATH};
        // Ties each script to its own sequence: RUN gets 1, WALK 2, STAND 3 and DEATH 4. The same
        // number goes into the channel rule.
        std::uint16_t number = 1;
        for (const std::uint32_t id : scripts) {
            anim.sequence({.number = number,
                           .frame_count = FRAMES,
                           .skeleton = body.id,
                           .channels = kit::channel_count(body),
                           .rule = body_rule(number)});
            anim.script({.id = id, .length = FRAMES, .steps = {kit::sequence_step(1, FRAMES, number)}});
            ++number;
        }
        const Skeleton& skeleton = anim.skeletons().at(body.id);
        character.skin = anim.skins().at(SKIN);
        character.bones = skeleton.points;
        // The first word is the low half and the second the high half. The second is widened
        // before the shift, because shifting a 32-bit value by 32 is undefined.
        character.skeleton_word = std::uint64_t{skeleton.word1} | std::uint64_t{skeleton.word2} << 32;
        character.skeleton_word2 = skeleton.word3;
        character.skeleton_id = skeleton.id;
        character.skeleton_bones = skeleton.bone_count;

        sim::Sim& s = scene.sim.emplace();
        s.assets.scripts = anim.scripts();
        s.assets.seqs = anim.sequences();
        // State row 0 answers the three speed keys with rows 0 to 2. Row 1
        // starts with a script the level lacks and a column that falls back
        // to it; its third column is the walk.
        DroneAnimTables tables;
        tables.states.resize(1);
        // Key 30 leads to the run row, 55 to the walk row and 36 to the stand row, so the script a
        // body shows tells which key its speed chose.
        tables.states[0].transitions = {
            {.event = 30, .anim_set = 0}, {.event = 55, .anim_set = 1}, {.event = 36, .anim_set = 2}};
        tables.tables.resize(3);
        tables.tables[0][0] = RUN & 0xFFFF;
        tables.tables[1][0] = MISSING & 0xFFFF;
        tables.tables[1][2] = WALK & 0xFFFF;
        tables.tables[2][0] = STAND & 0xFFFF;
        s.assets.anim_tables = tables;
        s.drones.frame_counter = 2;
    }

    sim::Sim& level() { return *scene.sim; }
    // Starts a fresh match and drops any earlier one with its bots. It has to run before add_bot,
    // which reaches through the match without checking for it.
    mp::MpState& match(std::uint32_t humans) {
        mp::MpState& m = level().mp.emplace();
        m.setup.humans = humans;
        return m;
    }
    void occupy(std::uint64_t slot, Vec3 pos, float heading) {
        world::Body& b = level().slots[slot].body.emplace();
        b.position = pos;
        b.heading = heading;
    }
    // The reference points into the bot list, so it holds only until another bot is added.
    mp::MpBot& add_bot(std::uint64_t slot, std::uint8_t dead, Vec3 pos, float heading) {
        mp::MpBot bot;
        bot.slot = slot;
        bot.dead = dead;
        bot.position = pos;
        bot.yaw = heading;
        level().mp->bots.push_back(bot);
        return level().mp->bots.back();
    }
    // The bones a script poses the character to at a frame, root height taken out.
    std::vector<Mat4> bones(std::uint32_t script, float frame) const {
        // Samples the script directly, without the choice of script and frame that is under test.
        // value() throws for a script the kit lacks, so this serves only the four registered ids.
        anim::ChannelList c = anim::sample_script(anim.scripts(), anim.sequences(), model_skeleton(character),
                                                  character.skin, script, frame)
                                  .value();
        (void)take_root_height(c);
        // The root height had to come out before this, because a posed body carries it in its root
        // matrix as the lift. Left in the bones, it would be counted twice.
        return pose_from_channels(c, character).value();
    }
    static Mat4 root(float yaw, Vec3 at) { return rotation_from_angles({0.0f, yaw, 0.0f}, at); }
    static float lift() { return stand_lift(ROOT_HEIGHT); }
};

TEST_F(MpBody, OnlyOtherOccupiedSlotsAndLivingBotsUpToSlot15HaveABody) {
    struct Row {
        const char* name;
        std::uint32_t humans;  // 0: no match
        std::uint64_t local;
        std::uint64_t slot;
        bool occupied;
        std::optional<std::uint8_t> bot_dead;
    };
    // With 4 humans, slots 6 and 16 belong to bots; with 20, slot 16 is a human one. The rows thus
    // reach the limit of 15 from both sides.
    const Row rows[] = {
        {"the local slot", 4, 1, 1, true, std::nullopt},
        {"an unoccupied slot", 4, 1, 2, false, std::nullopt},
        {"a human slot above 15", 20, 1, 16, false, std::nullopt},
        {"a living bot above 15", 4, 1, 16, false, 0},
        {"a bot slot without its bot", 4, 1, 6, false, std::nullopt},
        {"a bot neither dying nor alive", 4, 1, 6, false, 2},
        {"without a match, slot 0 is the local one", 0, 0, 0, true, std::nullopt},
        {"without a match, no slot above 15", 0, 0, 16, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Match and slots are both cleared, as a body or bot left from the row before could answer
        // for this one. The match comes back before add_bot needs it: both rows with a bot have
        // humans set.
        level().mp.reset();
        level().slots = {};
        if (row.humans != 0) match(row.humans).local_slot = row.local;
        if (row.occupied) occupy(row.slot, {1.0f, 2.0f, 3.0f}, 0.3f);
        if (row.bot_dead) add_bot(row.slot, *row.bot_dead, {1.0f, 2.0f, 3.0f}, 0.3f);
        EXPECT_FALSE(pose_mp_body(scene, row.slot, character).posed());
    }
    level().mp.reset();
    // The counterpart to the rows above: the same character does get a pose here, so their
    // refusals don't come from a character that can't be posed.
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    EXPECT_TRUE(pose_mp_body(scene, 3, character).posed()) << "another occupied slot";
    scene.sim.reset();
    EXPECT_FALSE(pose_mp_body(scene, 3, character).posed()) << "no level state";
}

TEST_F(MpBody, AStandingBodyPicksItsAnimationBySpeed) {
    struct Row {
        float speed;
        std::uint32_t script;
    };
    // Both limits belong to the faster animation: 4.5 already runs while 4.49 walks, and 0.5
    // already walks while 0.49 stands.
    const Row rows[] = {{4.5f, RUN}, {9.0f, RUN}, {4.49f, WALK}, {0.5f, WALK}, {0.49f, STAND}, {0.0f, STAND}};
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        level().slot_speeds[3] = row.speed;
        // Frame counter 2 is the script's frame 3, plus 1.
        EXPECT_EQ(pose_mp_body(scene, 3, character).bones, bones(row.script, 4.0f));
    }
    // The stand row has no other column filled in, so there is nothing to fall back to and the
    // body gets no pose instead of a wrong one.
    level().assets.anim_tables->tables[2][0] = MISSING & 0xFFFF;
    level().slot_speeds[3] = 0.0f;
    EXPECT_FALSE(pose_mp_body(scene, 3, character).posed()) << "no standing animation";
}

TEST_F(MpBody, ALayerStackTakesThePlaceOfTheStandingAnimation) {
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    // DEATH is a script no speed would choose, so a match proves the layer was used. The layer's
    // time 6.0 is the frame itself; the frame counter plays no part.
    level().slot_body_anims[3].layers = {{.kind = anim::LAYER_IDLE, .anim = DEATH, .time = 6.0f}};
    EXPECT_EQ(pose_mp_body(scene, 3, character).bones, bones(DEATH, 6.0f));
}

TEST_F(MpBody, ADyingBodyShowsTheDeathScriptByItsTicks) {
    struct Row {
        const char* name;
        std::uint32_t mark;
        std::uint32_t frame_counter;
        float frame;
    };
    // The count starts at the mark less 180, or at 0 for a smaller mark, and the frame is the
    // ticks since then plus 1. Mark 1000 starts at 820, so tick 822 gives 3. Tick 500 gives 500 -
    // 820 + 1 = -319, which needs signed arithmetic. Mark 100 at tick 50 would give 51 and is held
    // at 8.
    const Row rows[] = {
        {"a mark below 180 counts from 0", 100, 3, 4.0f},
        {"never past the script's end", 100, 50, 8.0f},
        {"a mark above 180 counts from 180 before it", 1000, 822, 3.0f},
        {"before the count starts", 1000, 500, -319.0f},
    };
    match(2);
    // A dying bot is posed in slot 16, where the first test finds no body for a living one.
    add_bot(16, 1, {1.0f, 2.0f, 3.0f}, 0.4f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        level().mp->bots[0].respawn_tick = row.mark;
        level().drones.frame_counter = row.frame_counter;
        const CharPose got = pose_mp_body(scene, 16, character);
        ASSERT_TRUE(got.posed());
        EXPECT_EQ(got.bones, bones(DEATH, row.frame));
        // Turned by the bot's heading itself, 0.7 lower, stood by the root height.
        EXPECT_EQ(got.root, root(0.4f, {1.0f, ((2.0f - 0.7f) - 1.0f) + lift(), 3.0f}));
    }
    level().assets.scripts.erase(DEATH);
    EXPECT_FALSE(pose_mp_body(scene, 16, character).posed()) << "no death script";
}

TEST_F(MpBody, ADyingHumanCountsItsSlotsDeathTicks) {
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    // For a human the slot's own counter is the frame, with no 1 added and no use of the frame
    // counter. The root also shows that the 0.7 drop is for bots alone.
    level().slot_dead[3] = 5;
    const CharPose got = pose_mp_body(scene, 3, character);
    EXPECT_EQ(got.bones, bones(DEATH, 5.0f));
    EXPECT_EQ(got.root, root(0.3f, {1.0f, (2.0f - 1.0f) + lift(), 3.0f}));
}

TEST_F(MpBody, ALivingBodyIsTurnedAndStoodByItsHeightOffset) {
    struct Row {
        const char* name;
        std::uint32_t humans;  // 0: no match
        std::uint64_t slot;
        float bot_height;  // for a bot slot
        float yaw;
        float e;
    };
    // With 2 humans, slot 1 is a human's and slot 3 a bot's. A living bot is turned by a quarter
    // turn less its heading, unlike a dying one, which uses the heading as it is. A bot height of
    // 0 stands for none and gives the standing height.
    const Row rows[] = {
        {"a human without a match keeps the standing height", 0, 3, 0.0f, 0.3f, EYE},
        {"a human in a match has its eye height", 2, 1, 0.0f, 0.3f, 1.25f},
        {"a bot without a height", 2, 3, 0.0f, HALF_PI - 0.3f, EYE},
        {"a bot with its height", 2, 3, 1.5f, HALF_PI - 0.3f, 1.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        level().mp.reset();
        level().slots = {};
        Vec3 pos{1.0f, 5.0f, 2.0f};
        if (row.humans != 0) match(row.humans).local_slot = 0;
        const bool human = row.humans == 0 || row.slot < row.humans;
        if (human) {
            occupy(row.slot, pos, 0.3f);
            // Set for both human rows, so the row without a match shows that this height is
            // ignored there.
            level().slots[row.slot].body->eye_height = 1.25f;
        } else {
            // The bot starts 0.7 higher, so after its drop it stands where the humans do, at about
            // 5.
            add_bot(row.slot, 0, {1.0f, 5.7f, 2.0f}, 0.3f).body.eye_height = row.bot_height;
            pos.y = 5.7f - 0.7f;
        }
        const CharPose got = pose_mp_body(scene, row.slot, character);
        ASSERT_TRUE(got.posed());
        // The steps keep this order because the matrices are compared exactly and float sums
        // depend on it. For the human in a match this is 5 - 1.25 + 1.0347 - 1 + 0.48, about
        // 4.265.
        const float y = (((pos.y - row.e) + EYE) + -1.0f) + lift();
        EXPECT_EQ(got.root, root(row.yaw, {pos.x, y, pos.z}));
        EXPECT_EQ(*got.skin, sample_channels_into(got.bones, character));
    }
}

TEST_F(MpBody, TheUpperBodyAimsOnlyWithAWeaponHeldAlongTheBodyAndAHandToHoldIt) {
    struct Row {
        const char* name;
        std::uint8_t byte_84;
        std::uint8_t attachment;
        std::uint8_t no_aim;
        bool aimed;
    };
    // The point has kind 7. Byte 4 finds it as 4 + 3; byte 6 misses with 9 and then finds it as 6
    // + 1; byte 9 looks for 12 and 10 and finds neither.
    const Row rows[] = {
        {"aimed", 1, 4, 0, true},
        {"the hand of kind byte + 1", 1, 6, 0, true},
        {"a weapon not held along the body", 0, 4, 0, false},
        {"attachment byte 255", 1, 255, 0, false},
        {"no point of either kind", 1, 9, 0, false},
        {"the slot's no-aim flag", 1, 4, 1, false},
    };
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    level().slot_weapons[3] = 0;
    level().slot_last_weapons[3] = 5;  // the weapon the slot shows
    // The angles must not be zero, or an aimed body could look the same as a still one.
    level().slot_body_anims[3].look_angles = {0.6f, 0.3f};
    const std::vector<Mat4> still = bones(STAND, 4.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WeaponTable table;
        table.weapons.resize(6);
        table.weapons[5][0x84] = row.byte_84;
        table.weapons[5][0x80] = 1;  // the weapon has an effect
        table.weapons[5][0x50] = row.attachment;
        level().weapons = table;
        level().slot_body_anims[3].no_aim = row.no_aim;
        const CharPose got = pose_mp_body(scene, 3, character);
        ASSERT_TRUE(got.posed());
        EXPECT_EQ(got.bones != still, row.aimed);
    }
}

TEST(MpBodyWeapon, ABotsOwnWeaponComesFirstThenTheSlotsCurrentOrLastOne) {
    sim::Sim s;
    s.slot_weapons[1] = 9;
    s.slot_weapons[2] = 0;
    s.slot_last_weapons[2] = 11;
    EXPECT_EQ(slot_weapon(s, 1), 9);
    EXPECT_EQ(slot_weapon(s, 2), 11);
    // With neither a bot nor a slot entry to ask, slot 16 gets the fixed answer 2.
    EXPECT_EQ(slot_weapon(s, 16), 2);
    mp::MpBot bot;
    bot.slot = 1;
    bot.weapon = 30;
    // The bot names slot 1 and so replaces the 9 there, while slot 2 keeps its last weapon.
    s.mp.emplace().bots = {bot};
    EXPECT_EQ(slot_weapon(s, 1), 30);
    EXPECT_EQ(slot_weapon(s, 2), 11);
}

TEST(MpBodyHand, TheHandIsTheFirstPointOfKindBytePlus3OnABoneElseBytePlus1) {
    const Quat q{0.0f, 0.6f, 0.0f, 0.8f};
    const std::vector<AttachPoint> points = {
        {.kind = 5, .bone = 1},
        {.kind = 7, .bone = -1},
        {.rotation = q, .kind = 7, .bone = 3, .offset = {0.5f, 0.25f, 1.0f}},
    };
    struct Row {
        std::uint8_t byte;
        std::optional<std::int32_t> bone;
    };
    // Byte 4 looks for kind 7 and passes over the first such point, whose bone is -1. Byte 6 finds
    // no 9 and takes 7. Byte 2 finds kind 5 on bone 1. Bytes 9 and 8 match neither way, and 255
    // names no hand.
    const Row rows[] = {{4, 3}, {6, 3}, {2, 1}, {255, std::nullopt}, {9, std::nullopt}, {8, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        const auto got = attach_point_matrix(points, row.byte);
        ASSERT_EQ(got.has_value(), row.bone.has_value());
        if (got) {
            EXPECT_EQ(got->first, *row.bone);
        }
    }
    EXPECT_EQ(attach_point_matrix(points, 4)->second, quat_to_matrix(q, {0.5f, 0.25f, 1.0f}));
    EXPECT_FALSE(attach_point_matrix({}, 4).has_value());
}

TEST(MpBodyDebugText, TheLineListsTheLayersPhaseAndAim) {
    script::BodyAnimLayers body;
    // The four layers cover the ways a weight comes about: a manual blend as given, fade 1.5 of 6
    // as 0.25, no fade as 1.0, and a manual 3.0 cut down to 1.0.
    body.layers = {
        {.manual_blend = true, .blend = 0.25f, .kind = anim::LAYER_IDLE, .anim = 0x06000010, .time = 2.5f},
        {.kind = anim::LAYER_WALK,
         .anim = 1,
         .anim2 = 2,
         .move_weight = 0.5f,
         .time = 3.0f,
         .fade = 1.5f,
         .fade_max = 6.0f},
        {.kind = anim::LAYER_STRAFE, .anim = 7, .time = 0.00001f},
        {.manual_blend = true, .blend = 3.0f, .kind = anim::LAYER_ONE_SHOT, .anim = 9, .time = 2e16f},
    };
    body.look_angles = {0.1f, -3.5f};
    // The id prints in decimal, 0x06000010 as 100663312. Yaw and speed are rounded to two places,
    // so 4.499 reads 4.50, while positions, times and angles use the shortest form with exponents
    // for very small and very large values.
    EXPECT_EQ(mp_body_debug_line(3, {1.0f, 4.3f, -2.0f}, HALF_PI - 0.4f, 4.499f, &body),
              "[mpbody] slot 3 pos [1.0, 4.3, -2.0] yaw 1.17 speed 4.50 layers [(Idle(100663312), 2.5, 0.25), "
              "(Walk { walk: 1, run: 2, run_weight: 0.5 }, 3.0, 0.25), (Strafe(7), 1e-5, 1.0), (OneShot(9), 2e16, "
              "1.0)] phase 0.37 aim [0.1, -3.5]\n");
    // Without layers the last three parts read none. A small negative yaw keeps its sign after
    // rounding.
    EXPECT_EQ(mp_body_debug_line(17, {0.5f, 0.0f, 0.0f}, -0.004f, 0.0f, nullptr),
              "[mpbody] slot 17 pos [0.5, 0.0, 0.0] yaw -0.00 speed 0.00 layers none phase none aim none\n");
}

// Run by CTest with GW_MPBODY_DBG set and unset.
TEST_F(MpBody, DebugLinesComeEverySixtyFramesFromLivingBodiesWhenSwitchedOn) {
    const bool on = switch_present("GW_MPBODY_DBG");
    occupy(3, {1.0f, 2.0f, 3.0f}, 0.3f);
    occupy(4, {1.0f, 2.0f, 3.0f}, 0.3f);
    level().slot_dead[4] = 2;
    struct Row {
        std::uint32_t frame_counter;
        std::uint64_t slot;
        bool line;
    };
    // 120 and 0 are multiples of 60 and 121 is not. Slot 4 is dying, so it stays silent even at
    // 120 though it is posed.
    const Row rows[] = {{120, 3, true}, {121, 3, false}, {0, 3, true}, {120, 4, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame_counter);
        level().drones.frame_counter = row.frame_counter;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(pose_mp_body(scene, row.slot, character).posed());
        const std::string written = testing::internal::GetCapturedStderr();
        // Each row that wants a line is for slot 3, so its number and layers can stand here fixed.
        const std::string want =
            on && row.line ? mp_body_debug_line(3, {1.0f, 2.0f, 3.0f}, 0.3f, 0.0f, &level().slot_body_anims[3]) : "";
        EXPECT_EQ(written, want);
    }
}

}  // namespace
}  // namespace gw::scene
