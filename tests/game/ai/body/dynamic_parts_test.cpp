// A skin's parts where its script puts them: the whole frame the script's
// sequence is sampled at, which entries become parts, the diagnostic line of
// every kind of miss and its switch read at each miss; the player services'
// default answering from the refs' pose assets.
#include "game/ai/body/dynamic_parts.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/model/character.hpp"
#include "game/ai/tick_refs.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::ai {
namespace {

namespace kit = test::kit;

constexpr std::uint32_t SKIN = 0x05000001;          // 6 bones, three parts
constexpr std::uint32_t BARE_SKIN = 0x05000002;     // no entry hangs a part on a posed bone
constexpr std::uint32_t LOST_SKIN = 0x05000003;     // names skeleton 7, which the level lacks
constexpr std::uint32_t WALK = 0x06000001;          // sequence 3 over frames 1-12
constexpr std::uint32_t LATE = 0x06000002;          // sequence 3 from frame 5
constexpr std::uint32_t SILENT = 0x06000003;        // a sound, no sequence
constexpr std::uint32_t MISSING_SEQ = 0x06000004;   // sequence 9, which the level lacks
constexpr std::uint32_t OTHER_SKEL = 0x06000005;    // sequence 4, made for the 3-bone skeleton
constexpr std::uint32_t DYNAMIC_PART_A = 0x02000010, DYNAMIC_PART_B = 0x02000012;

struct Assets {
    kit::AnimKit kit;
    CollisionBones collision;
    anim::PoseAssets pose;

    static kit::AnimKit make() {
        const kit::SkeletonDesc body = kit::character_skeleton(6);
        const kit::SkeletonDesc small = kit::character_skeleton(3);
        kit::SkinDesc dressed = kit::chain_skin(SKIN, body);
        // A part on bone 2, an entry without a part, one on a bone past the
        // six posed ones, and one on the root.
        dressed.part_bones = {{2, DYNAMIC_PART_A}, {1, std::nullopt}, {6, 0x02000011}, {0, DYNAMIC_PART_B}};
        kit::SkinDesc bare = kit::chain_skin(BARE_SKIN, body);
        bare.part_bones = {{1, std::nullopt}, {9, 0x02000013}};
        kit::SkinDesc lost = kit::chain_skin(LOST_SKIN, body);
        lost.skeleton = 7;
        kit::AnimKit k;
        k.skeleton(body).skeleton(small).skin(dressed).skin(bare).skin(lost);
        k.sequence({.number = 3, .frame_count = 12, .skeleton = 6, .channels = kit::channel_count(body)});
        k.sequence({.number = 4, .frame_count = 12, .skeleton = 3, .channels = kit::channel_count(small)});
        k.script({.id = WALK, .length = 12, .steps = {kit::sequence_step(1, 12, 3)}});
        k.script({.id = LATE, .length = 20, .steps = {kit::sequence_step(5, 20, 3)}});
        k.script({.id = SILENT, .length = 20, .steps = {kit::sound_event(4, 17)}});
        k.script({.id = MISSING_SEQ, .length = 20, .steps = {kit::sequence_step(1, 20, 9)}});
        k.script({.id = OTHER_SKEL, .length = 20, .steps = {kit::sequence_step(1, 20, 4)}});
        return k;
    }
    Assets()
        : kit(make()), pose{kit.scripts(), kit.sequences(), kit.skins(), kit.skeletons(), collision} {}

    // The skin's bones at a whole frame of sequence 3, posed by the readers' own routines.
    std::vector<Mat4> bones_at(std::uint32_t frame) const {
        const auto channels = sample_bone_poses(kit.skeletons().at(6), kit.sequences().at(0x04000003),
                                                kit.skins().at(SKIN), frame);
        return *pose_matrices(*channels, kit.skins().at(SKIN));
    }
};

// Sets a variable for one scope and removes it afterwards.
struct ScopedVariable {
    const char* name;
    ScopedVariable(const char* n, const char* value) : name(n) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name); }
};

TEST(SetDynamicParts, HangsPresentPartsOnPosedBonesAtTheScriptsWholeFrame) {
    const Assets a;
    struct Row {
        const char* name;
        std::uint32_t script;
        float time;
        std::uint32_t frame;
    };
    const Row rows[] = {
        {"a fraction is dropped, not rounded", WALK, 7.9f, 7},
        {"a whole frame", WALK, 7.0f, 7},
        {"before the first frame", WALK, 0.5f, 1},
        {"not a number", WALK, std::numeric_limits<float>::quiet_NaN(), 1},
        {"counted from the step's start", LATE, 9.5f, 5},
        {"far past the end holds the last frame", WALK, 1e30f, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Mat4> bones = a.bones_at(row.frame);
        EXPECT_EQ(set_dynamic_parts(a.pose, SKIN, row.script, row.time),
                  (std::vector<DynamicPart>{{DYNAMIC_PART_A, bones[2]}, {DYNAMIC_PART_B, bones[0]}}));
    }
    // The root stays where the sequence puts it (channels 0-2 at frame 7: c / 4 + 7 / 8).
    const std::vector<DynamicPart> parts = set_dynamic_parts(a.pose, SKIN, WALK, 7.9f);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].matrix[3], (std::array<float, 4>{0.875f, 1.125f, 1.375f, 1.0f}));
    EXPECT_NE(a.bones_at(7), a.bones_at(8));
}

TEST(SetDynamicParts, EachMissPrintsWhichLinkIsMissingWhileTheSwitchIsSet) {
    const Assets a;
    const ScopedVariable debug("GW_PARTS_DEBUG", "");
    struct Row {
        const char* name;
        std::uint32_t skin;
        std::uint32_t script;
        float time;
        const char* line;
    };
    const Row rows[] = {
        {"no such skin", 0x05000099, WALK, 2.0f,
         "[parts] miss skin 05000099 script 06000001 frame 2: skin_skel None script_in true seqs 2 q Some(04000003) "
         "seq_in true seq_skel Some(6) fits None\n"},
        {"no such skeleton", LOST_SKIN, WALK, 2.5f,
         "[parts] miss skin 05000003 script 06000001 frame 2.5: skin_skel Some(7) script_in true seqs 2 q "
         "Some(04000003) seq_in true seq_skel Some(6) fits None\n"},
        {"no such script", SKIN, 0x0600ABCD, 7.9f,
         "[parts] miss skin 05000001 script 0600ABCD frame 7.9: skin_skel Some(6) script_in false seqs 2 q None "
         "seq_in false seq_skel None fits None\n"},
        {"no sequence step", SKIN, SILENT, 1.0f,
         "[parts] miss skin 05000001 script 06000003 frame 1: skin_skel Some(6) script_in true seqs 2 q None "
         "seq_in false seq_skel None fits None\n"},
        {"no such sequence", SKIN, MISSING_SEQ, 3.0f,
         "[parts] miss skin 05000001 script 06000004 frame 3: skin_skel Some(6) script_in true seqs 2 q "
         "Some(04000009) seq_in false seq_skel None fits None\n"},
        {"made for another skeleton", SKIN, OTHER_SKEL, 3.0f,
         "[parts] miss skin 05000001 script 06000005 frame 3: skin_skel Some(6) script_in true seqs 2 q "
         "Some(04000004) seq_in true seq_skel Some(3) fits Some(false)\n"},
        {"healthy, but no part on a posed bone", BARE_SKIN, WALK, 0.25f,
         "[parts] miss skin 05000002 script 06000001 frame 0.25: skin_skel Some(6) script_in true seqs 2 q "
         "Some(04000003) seq_in true seq_skel Some(6) fits Some(true)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(set_dynamic_parts(a.pose, row.skin, row.script, row.time).empty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line);
    }
    // A hit says nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_dynamic_parts(a.pose, SKIN, WALK, 3.0f).size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SetDynamicParts, TheSwitchIsLookedUpAgainAtEveryMiss) {
    const Assets a;
    const std::string line =
        "[parts] miss skin 05000001 script 06000003 frame 4: skin_skel Some(6) script_in true seqs 2 q None "
        "seq_in false seq_skel None fits None\n";
    const auto miss = [&] {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(set_dynamic_parts(a.pose, SKIN, SILENT, 4.0f).empty());
        return testing::internal::GetCapturedStderr();
    };
    ::unsetenv("GW_PARTS_DEBUG");
    EXPECT_EQ(miss(), "");
    {
        const ScopedVariable debug("GW_PARTS_DEBUG", "0");  // any value counts
        EXPECT_EQ(miss(), line);
    }
    EXPECT_EQ(miss(), "");
}

TEST(PlayerServices, TheDefaultPartsComeFromTheRefsPoseAssets) {
    const Assets a;
    TickRefs refs;
    EXPECT_TRUE(PlayerServices::neutral().set_dynamic_parts(refs, SKIN, WALK, 3.0f).empty());
    refs.pose_assets = &a.pose;
    EXPECT_EQ(PlayerServices::neutral().set_dynamic_parts(refs, SKIN, WALK, 3.0f),
              set_dynamic_parts(a.pose, SKIN, WALK, 3.0f));
}

}  // namespace
}  // namespace gw::ai
