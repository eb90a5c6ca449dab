#include "scene/pose_jobs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "game/ai/body/posed_skeleton.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::scene {
namespace {

using test::PoseKit;

constexpr std::uint8_t BONES = 6;
// A script of the 6-bone body whose root height is NaN.
constexpr std::uint32_t NAN_SEQUENCE = 0x300;
constexpr std::uint32_t NAN_SCRIPT = 0x06000000 | NAN_SEQUENCE;

bool same_bits(const std::vector<Mat4>& a, const std::vector<Mat4>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Mat4)) == 0);
}
bool same_bits(const CharPose& a, const CharPose& b) {
    if (a.skin.has_value() != b.skin.has_value()) return false;
    if (a.skin && !same_bits(*a.skin, *b.skin)) return false;
    return same_bits(a.bones, b.bones) && std::memcmp(&a.root, &b.root, sizeof(Mat4)) == 0;
}

// A scene with a simulation whose guards the pose kit's bodies can pose, and
// characters wearing those bodies' skins.
struct GuardScene {
    PoseKit kit;
    Scene scene;

    GuardScene() {
        test::kit::SkeletonDesc body{.id = BONES, .bones = BONES};
        for (std::uint8_t b = 0; b < BONES; ++b) body.translated.push_back(b);
        kit.anim.sequence({.number = NAN_SEQUENCE,
                           .frame_count = PoseKit::FRAMES,
                           .skeleton = BONES,
                           .channels = test::kit::channel_count(body),
                           .rule = test::upright_rule(std::numeric_limits<float>::quiet_NaN())});
        kit.anim.script({.id = NAN_SCRIPT,
                         .length = PoseKit::FRAMES,
                         .steps = {test::kit::sequence_step(1, PoseKit::FRAMES, NAN_SEQUENCE)}});
        sim::Sim& s = scene.sim.emplace();
        s.assets.scripts = kit.anim.scripts();
        s.assets.seqs = kit.anim.sequences();
        s.assets.skins = kit.anim.skins();
        s.assets.skeletons = kit.anim.skeletons();
        s.assets.collision_bones = kit.collision;
    }
    sim::Sim& sim() { return *scene.sim; }

    // A posable 6-bone guard in play, standing on its script's root height
    // (one of the kit's, or NaN); returns its index.
    std::uint64_t add_guard(float root_height = 0.9f, float frame = 2.0f, Vec3 pos = {1.5f, 2.0f, -3.0f}) {
        const std::uint32_t script = std::isnan(root_height) ? NAN_SCRIPT : PoseKit::script_id(BONES, root_height);
        sim().drones.guards.push_back(kit.guard(PoseKit::skin_id(BONES), script, frame, pos));
        return sim().drones.guards.size() - 1;
    }
    // A character wearing the 6-bone skin, bound to `guard`; returns its index.
    std::uint64_t add_character(std::optional<std::uint64_t> guard) {
        SkinnedModel m;
        m.skin = kit.anim.skins().at(PoseKit::skin_id(BONES));
        scene.skinned_models.push_back(m);
        sim().character_guards.push_back(guard);
        return scene.skinned_models.size() - 1;
    }
    FrameSwitches frame(bool palette = false, std::uint64_t browse = 0) const {
        FrameSwitches f;
        f.scene = &scene;
        f.palette = palette;
        f.browse = browse;
        return f;
    }
    // The guard's pose made afresh, without any cache.
    CharPose fresh_pose(std::uint64_t character) const {
        const anim::PoseAssets assets = scene.sim->assets.view();
        const std::uint64_t g = *scene.sim->character_guards[character];
        return pose_guard(scene.sim->drones.guards[g], assets, scene.skinned_models[character], nullptr);
    }
    std::size_t cached_samples() const {
        std::size_t n = 0;
        for (std::size_t k = 0; k < POSE_CACHE_COUNT; ++k) n += scene.pose_caches.slot(k).cache.size();
        return n;
    }
};

// Runs one job on the calling thread's slot and returns what its cell holds.
JobResult run_job(const GuardScene& s, PoseJob job, bool no_memo, bool want_skin_out, std::uint64_t slot = 0) {
    const anim::PoseAssets assets = s.scene.sim->assets.view();
    const std::vector<PoseJob> jobs = {job};
    std::vector<ResultCell> cells(1);
    const JobContext context{jobs, &s.scene, &assets, no_memo, want_skin_out, cells};
    pose_guard_job(context, 0, slot);
    EXPECT_TRUE(cells[0].has_value());
    return cells[0].take();
}

TEST(PoseJobFilter, WithThePaletteFlagClearEveryCharacterWithAGuardIsAJob) {
    GuardScene s;
    const std::uint64_t g0 = s.add_guard(), g1 = s.add_guard();
    s.sim().drones.guards[g1].in_play = 0;  // not shown: a job all the same
    s.add_character(g1);
    s.add_character(std::nullopt);
    s.add_character(g0);
    s.add_character(g1);
    for (const std::uint64_t browse : {0x0ull, 0x100ull, 0x7ull}) {
        SCOPED_TRACE(browse);
        const std::vector<PoseJob> expected = {{0, g1}, {2, g0}, {3, g1}};
        EXPECT_EQ(collect_pose_jobs(s.frame(false, browse)), expected);
        EXPECT_EQ(pose_job_filter(s.frame(false, browse), 1), std::nullopt);
    }
}

TEST(PoseJobFilter, WhileBrowsingAGuardThatIsNoActorIsAJob) {
    GuardScene s;
    const std::uint64_t g = s.add_guard();
    s.add_character(g);
    // Not an actor: its guard is posed whatever the browse value.
    EXPECT_EQ(pose_job_filter(s.frame(true, 0x100), 0), (PoseJob{0, g}));
}

TEST(PoseJobFilter, NoSimulationMeansNoJob) {
    GuardScene s;
    s.add_character(s.add_guard());
    s.scene.sim.reset();
    EXPECT_EQ(pose_job_filter(s.frame(), 0), std::nullopt);
    EXPECT_TRUE(collect_pose_jobs(s.frame()).empty());
}

// These cases ask the visibility queries.
TEST(PoseJobFilter, WithThePaletteFlagSetHiddenCharactersAndAbsentActorsAreNoJobs) {
    GuardScene s;
    const std::uint64_t shown = s.add_guard(), hidden = s.add_guard();
    s.sim().drones.guards[hidden].in_play = 0;
    s.add_character(shown);
    s.add_character(hidden);
    EXPECT_EQ(collect_pose_jobs(s.frame(true, 0)), (std::vector<PoseJob>{{0, shown}}));

    // An actor with the browse switch's higher bits set: a job only while the
    // cut-scene has an active entry for it.
    const std::uint64_t actor = s.add_character(shown);
    SkinnedModel& m = s.scene.skinned_models[actor];
    m.script = ActorBinding{0x07000010, 0x1203};
    EXPECT_EQ(pose_job_filter(s.frame(true, 0x100), actor), std::nullopt);
    s.sim().cutscene_actors.push_back(
        {.active = 1, .character_id = m.character_id(), .script_id = 1, .actor_key = 0x07000010, .actor_sub_key = 3});
    EXPECT_EQ(pose_job_filter(s.frame(true, 0x100), actor), (PoseJob{actor, shown}));
}

TEST(PoseJobFilterDeathTest, ACharacterPastTheGuardTableStopsTheProcess) {
    GuardScene s;
    s.add_character(s.add_guard());
    s.scene.skinned_models.push_back(s.scene.skinned_models[0]);  // no table entry
    EXPECT_DEATH((void)collect_pose_jobs(s.frame()), "character-to-guard table");
}

TEST(ResultCell, TheFirstValueSetWins) {
    ResultCell cell;
    EXPECT_FALSE(cell.has_value());
    JobResult first;
    first.pose.root[3][0] = 1.0f;
    JobResult second;
    second.pose.root[3][0] = 2.0f;
    second.world_skin = std::vector<Mat4>(2);
    cell.set(first);
    cell.set(second);
    ASSERT_TRUE(cell.has_value());
    const JobResult got = cell.take();
    EXPECT_EQ(got.pose.root[3][0], 1.0f);
    EXPECT_FALSE(got.world_skin.has_value());
}

// Threads racing to set one cell leave exactly one of their values whole.
TEST(ResultCell, ConcurrentSetsLeaveOneWholeValue) {
    for (int round = 0; round < 20; ++round) {
        ResultCell cell;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&cell, t] {
                JobResult r;
                r.pose.bones.assign(64, Mat4{});
                for (Mat4& m : r.pose.bones) m[0][0] = static_cast<float>(t);
                cell.set(std::move(r));
            });
        for (std::thread& t : threads) t.join();
        ASSERT_TRUE(cell.has_value());
        const JobResult got = cell.take();
        ASSERT_EQ(got.pose.bones.size(), 64u);
        for (const Mat4& m : got.pose.bones) EXPECT_EQ(m[0][0], got.pose.bones[0][0][0]);
    }
}

// Each output is S · root with the console's round-toward-zero products and
// sums: the order matters and plain float arithmetic would differ.
TEST(WorldSkinMatrices, EachSkinMatrixTimesTheRootInTheConsolesArithmetic) {
    const Mat4 root = rotation_from_angles({0.0f, 0.7f, 0.0f}, {1.5f, 2.25f, -3.0f});
    std::vector<Mat4> skin = {rotation_from_angles({0.3f, 0.1f, -0.2f}, {0.1f, 0.2f, 0.3f}),
                              rotation_from_angles({-0.5f, 0.4f, 0.6f}, {-0.7f, 1.1f, 0.05f})};
    const std::vector<Mat4> out = world_skin_matrices(skin, root);
    ASSERT_EQ(out.size(), skin.size());
    bool differs_from_plain = false;
    for (std::size_t i = 0; i < skin.size(); ++i) {
        EXPECT_EQ(out[i], console_mat4_mul(skin[i], root));
        EXPECT_NE(out[i], console_mat4_mul(root, skin[i]));
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                const float plain =
                    ((skin[i][r][0] * root[0][c] + skin[i][r][1] * root[1][c]) + skin[i][r][2] * root[2][c]) +
                    skin[i][r][3] * root[3][c];
                differs_from_plain = differs_from_plain || plain != out[i][r][c];
            }
    }
    EXPECT_TRUE(differs_from_plain);
    EXPECT_TRUE(world_skin_matrices({}, root).empty());
}

// The model stands at the guard's y when the height is baked in, else at
// (y - 1) + the lift of its root height.
TEST(PoseGuardJob, PlacesTheModelByTheHeightRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float root_height;
        bool baked;
        float lift;  // none when baked
    };
    const Row rows[] = {
        {"baked", 0.9f, true, 0.0f},
        {"root height exactly 0", 0.0f, false, 1.0f},
        {"root height 0.1", 0.1f, false, 0.2f},
        {"root height NaN", nan, false, 0.2f},
        {"root height 1.5", 1.5f, false, 1.5f - 0.02f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardScene s;
        const Vec3 pos{1.5f, 2.0f, -3.0f};
        const std::uint64_t g = s.add_guard(row.root_height, 2.0f, pos);
        s.sim().drones.guards[g].height_baked = row.baked ? 1 : 0;
        s.add_character(g);
        const JobResult r = run_job(s, {0, g}, false, false);
        ASSERT_TRUE(r.pose.posed());
        const float y = row.baked ? pos.y : (pos.y - 1.0f) + row.lift;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.pose.root[3][1]), std::bit_cast<std::uint32_t>(y));
        EXPECT_EQ(r.pose.root, rotation_from_angles({0.0f, 0.7f, 0.0f}, {pos.x, y, pos.z}));
        // The bone matrices are the guard's drawn pose (head twist on), the
        // skin matrices those bones carried to the character's pivots.
        const std::optional<ai::PosedSkeleton> posed = ai::pose(s.sim().drones.guards[g], s.sim().assets.view());
        ASSERT_TRUE(posed);
        EXPECT_TRUE(same_bits(r.pose.bones, posed->bones));
        EXPECT_TRUE(same_bits(*r.pose.skin, sample_channels_into(posed->bones, s.scene.skinned_models[0])));
        EXPECT_FALSE(r.world_skin.has_value());
    }
}

TEST(PoseGuardJob, AGuardWithoutABodyLeavesNoPoseAndNoSkin) {
    GuardScene s;
    const std::uint64_t g = s.add_guard();
    s.sim().drones.guards[g].character_id = 0x05000FFF;  // no such skin
    s.add_character(g);
    for (const bool no_memo : {false, true}) {
        const JobResult r = run_job(s, {0, g}, no_memo, true);
        EXPECT_FALSE(r.pose.posed());
        EXPECT_FALSE(r.world_skin.has_value());
    }
}

TEST(PoseGuardJob, WorldSkinMatricesOnlyWhenAskedFor) {
    GuardScene s;
    const std::uint64_t g = s.add_guard();
    s.add_character(g);
    const JobResult without = run_job(s, {0, g}, false, false);
    EXPECT_FALSE(without.world_skin.has_value());
    const JobResult with = run_job(s, {0, g}, false, true);
    ASSERT_TRUE(with.world_skin.has_value());
    EXPECT_EQ(*with.world_skin, world_skin_matrices(*with.pose.skin, with.pose.root));
    EXPECT_TRUE(same_bits(with.pose, without.pose));
}

// The sample caches only spare work: a pose served from a slot's cache, or
// made without any cache, has the same bytes.
TEST(PoseGuardJob, CachedAndUncachedPosesAreTheSameBytes) {
    GuardScene s;
    for (const float frame : {0.0f, 3.0f, 7.5f}) {
        s.add_character(s.add_guard(0.9f, frame));
        s.add_character(s.add_guard(0.1f, frame, {-4.0f, 0.5f, 6.0f}));
    }
    for (std::uint64_t c = 0; c < s.scene.skinned_models.size(); ++c) {
        SCOPED_TRACE(c);
        const PoseJob job{c, *s.sim().character_guards[c]};
        const CharPose fresh = s.fresh_pose(c);
        ASSERT_TRUE(fresh.posed());
        EXPECT_TRUE(same_bits(run_job(s, job, true, false).pose, fresh));
        for (const std::uint64_t slot : {0u, 3u, 3u})  // the second time on slot 3 from its cache
            EXPECT_TRUE(same_bits(run_job(s, job, false, false, slot).pose, fresh));
    }
    EXPECT_GT(s.scene.pose_caches.slot(3).cache.size(), 0u);
}

TEST(PoseGuardJobDeathTest, IndicesOutsideTheirListsStopTheProcess) {
    GuardScene s;
    s.add_character(s.add_guard());
    EXPECT_DEATH((void)run_job(s, {0, 5}, false, false), "guard list");
    EXPECT_DEATH((void)run_job(s, {3, 0}, false, false), "character list");
    EXPECT_DEATH((void)run_job(s, {0, 0}, false, false, POSE_CACHE_COUNT), "pose caches");
}

TEST(PoseGuardsOnPool, NoJobsWithoutASimulationOrWhileBrowsing) {
    struct Row {
        const char* name;
        bool sim;
        std::uint64_t browse;
    };
    for (const Row& row : {Row{"no simulation", false, 0}, Row{"browse low byte set", true, 0x101}}) {
        SCOPED_TRACE(row.name);
        GuardScene s;
        s.add_character(s.add_guard());
        if (!row.sim) s.scene.sim.reset();
        SkinOut skin_out(1);
        skin_out[0] = std::vector<Mat4>(3);
        EXPECT_TRUE(pose_guards_on_pool(s.frame(true, row.browse), &skin_out).empty());
        EXPECT_EQ(skin_out.size(), 1u);
        EXPECT_EQ(skin_out[0]->size(), 3u);
        EXPECT_EQ(s.cached_samples(), 0u);
    }
}

// The workers are woken ahead of a frame only when it can post a job: not
// without a simulation, nor when no character has a guard (guards alone, or
// characters alone, post none).
TEST(MayPostPoseJobs, OnlyWhenSomeCharacterHasAGuard) {
    struct Row {
        const char* name;
        bool sim;
        bool guard;
        std::vector<bool> guarded;  // per character
        bool expected;
    };
    const Row rows[] = {
        {"no simulation", false, true, {true}, false},
        {"nothing at all", true, false, {}, false},
        {"a guard, no character", true, true, {}, false},
        {"characters without guards", true, true, {false, false}, false},
        {"the last character guarded", true, true, {false, false, true}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardScene s;
        std::optional<std::uint64_t> guard;
        if (row.guard) guard = s.add_guard();
        for (const bool g : row.guarded) s.add_character(g ? guard : std::nullopt);
        if (!row.sim) s.scene.sim.reset();
        EXPECT_EQ(may_post_pose_jobs(s.scene), row.expected);
    }
}

TEST(PoseGuardsOnPool, NoJobLeavesNoSlots) {
    GuardScene s;
    s.add_guard();
    s.add_character(std::nullopt);
    s.add_character(std::nullopt);
    EXPECT_TRUE(pose_guards_on_pool(s.frame(), nullptr).empty());
}

// One slot per character; a job's pose, made with or without the caches
// (GW_NO_DRONE_MEMO, read once per process: CTest runs this suite with and
// without it), lands at its character, the others stay not posed.
TEST(PoseGuardsOnPool, EachJobsPoseLandsInItsCharactersSlot) {
    GuardScene s;
    const std::uint64_t g0 = s.add_guard(0.9f, 1.0f), g1 = s.add_guard(0.0f, 4.0f, {3.0f, 1.0f, 2.0f});
    const std::uint64_t bodiless = s.add_guard();
    s.sim().drones.guards[bodiless].character_id = 0x05000FFF;
    s.add_character(std::nullopt);
    s.add_character(g1);
    s.add_character(g0);
    s.add_character(bodiless);
    s.add_character(g1);  // two characters on one guard: two jobs
    const std::vector<GuardPoseSlot> slots = pose_guards_on_pool(s.frame(false, 0x200), nullptr);
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_FALSE(slots[0].has_value());
    for (const std::uint64_t c : {1u, 2u, 4u}) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(slots[c].has_value());
        EXPECT_TRUE(same_bits(*slots[c], s.fresh_pose(c)));
    }
    ASSERT_TRUE(slots[3].has_value());
    EXPECT_FALSE(slots[3]->posed());
    const bool memo_off = std::getenv("GW_NO_DRONE_MEMO") != nullptr;
    EXPECT_EQ(s.cached_samples() == 0, memo_off);
}

// Enough jobs for the pool's workers to take some: each on its own slot's
// cache, every pose still the bytes of the guard posed alone, frame after frame.
TEST(PoseGuardsOnPool, ManyGuardsGiveTheBytesOfEachPosedAlone) {
    GuardScene s;
    const float heights[] = {0.0f, 0.1f, 0.9f, 1.5f};
    for (std::uint32_t i = 0; i < 48; ++i) {
        const float f = static_cast<float>(i % 11);
        s.add_character(s.add_guard(heights[i % 4], f, {f, 0.5f * f, -f}));
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        for (objects::Drone& g : s.sim().drones.guards) g.anim_frame += 1.0f;
        SkinOut skin_out;
        const std::vector<GuardPoseSlot> slots = pose_guards_on_pool(s.frame(), &skin_out);
        ASSERT_EQ(slots.size(), 48u);
        for (std::uint64_t c = 0; c < slots.size(); ++c) {
            ASSERT_TRUE(slots[c].has_value());
            const CharPose fresh = s.fresh_pose(c);
            EXPECT_TRUE(same_bits(*slots[c], fresh)) << c;
            EXPECT_TRUE(same_bits(*skin_out[c], world_skin_matrices(*fresh.skin, fresh.root))) << c;
        }
    }
}

TEST(PoseGuardsOnPool, SkinOutIsExtendedAndOnlyPosedJobsReplaceTheirEntry) {
    GuardScene s;
    const std::uint64_t g = s.add_guard();
    const std::uint64_t bodiless = s.add_guard();
    s.sim().drones.guards[bodiless].character_id = 0x05000FFF;
    s.add_character(std::nullopt);
    s.add_character(bodiless);
    s.add_character(std::nullopt);
    s.add_character(g);

    SkinOut skin_out(2);
    skin_out[0] = std::vector<Mat4>(7);
    skin_out[1] = std::vector<Mat4>(5);
    const std::vector<GuardPoseSlot> slots = pose_guards_on_pool(s.frame(), &skin_out);
    ASSERT_EQ(skin_out.size(), 4u);
    EXPECT_EQ(skin_out[0]->size(), 7u);  // no job
    EXPECT_EQ(skin_out[1]->size(), 5u);  // a job without a pose
    EXPECT_FALSE(skin_out[2].has_value());
    ASSERT_TRUE(skin_out[3].has_value());
    EXPECT_EQ(*skin_out[3], world_skin_matrices(*slots[3]->skin, slots[3]->root));

    // A longer list is never shortened.
    SkinOut longer(6);
    longer[5] = std::vector<Mat4>(1);
    (void)pose_guards_on_pool(s.frame(), &longer);
    EXPECT_EQ(longer.size(), 6u);
    EXPECT_TRUE(longer[3].has_value());
    EXPECT_EQ(longer[5]->size(), 1u);
}

}  // namespace
}  // namespace gw::scene
