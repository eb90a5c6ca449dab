// Whole runs of the frame state over the scene kit's scene. The first must
// give the same bits whatever the pose workers' count and whether their
// sample caches are on: both switches are read once per process, so CTest
// runs this suite under each combination and every run meets the same frozen
// hash. The second varies the frame's switches over a scripted run that
// takes every posing path, and freezes its hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "scene/frame_state.hpp"
#include "scene/pose_pool.hpp"
#include "support/scene/scene_kit.hpp"

namespace gw::scene {
namespace {

using test::SceneKit;

// Frozen once the frame state is complete; 0: not frozen yet, and the test
// prints the value it computed.
constexpr std::uint64_t SWITCH_RUN_HASH = 0;
constexpr std::uint64_t SCRIPTED_RUN_HASH = 0;

void expect_frozen(std::uint64_t computed, std::uint64_t frozen, const char* name) {
    std::printf("%s = 0x%016llXu\n", name, static_cast<unsigned long long>(computed));
    if (frozen == 0) GTEST_SKIP() << name << " is not frozen yet; computed 0x" << std::hex << computed;
    EXPECT_EQ(computed, frozen) << name;
}

// 200 frames of the full scene with more guards, the skin palette asking.
std::uint64_t switch_run(SceneKit& k) {
    StateHash h;
    for (std::uint32_t f = 0; f < 200; ++f) {
        k.step(f);
        const FrameState s =
            frame_state_for(k.scene, 0, 0, SceneKit::frame_time(f), SceneKit::view(f), true, nullptr, nullptr);
        EXPECT_EQ(s.characters.size(), k.scene.skinned_models.size());
        EXPECT_EQ(s.hidden_flags.size(), k.scene.skinned_models.size());
        test::hash_frame_state(h, s);
    }
    return h.value();
}

TEST(FrameStateRun, TwoHundredFramesAreTheSameWhateverTheWorkersAndCaches) {
    const char* threads = std::getenv("GW_POSE_THREADS");
    std::printf("GW_POSE_THREADS %s, GW_NO_DRONE_MEMO %s, %llu pose workers\n", threads ? threads : "unset",
                std::getenv("GW_NO_DRONE_MEMO") ? "set" : "unset",
                static_cast<unsigned long long>(PosePool::workers()));
    SceneKit k({.guards = 24});
    const std::uint64_t first = switch_run(k);
    // Again from the start over the caches the first pass filled.
    EXPECT_EQ(switch_run(k), first);
    expect_frozen(first, SWITCH_RUN_HASH, "SWITCH_RUN_HASH");
}

// The frame's switches of the scripted run.
struct FrameCall {
    bool palette = true;
    std::uint64_t browse = 0;
    std::uint64_t browse_number = 0;
    bool skin_out = false;
};

FrameCall scripted_call(std::uint32_t f) {
    FrameCall c;
    c.palette = f % 30 != 29;                 // now and then the renderer's call: nothing hidden is left out
    if (f >= 60 && f < 66) c.browse = 1;      // browse mode: no guard jobs, tracks by the browse number
    if (f >= 66 && f < 70) c.browse = 0x100;  // a browse value whose low byte is 0: jobs, and the actor test
    c.browse_number = f;
    c.skin_out = f % 7 == 0;
    return c;
}

TEST(FrameStateRun, ScriptedRunOfEveryPathMatchesItsFrozenHash) {
    SceneKit k;
    const test::SceneLayout& at = k.layout;
    StateHash h;
    SkinOut skin_out;
    std::uint32_t player_body_posed = 0, unposable_posed = 0, glowing_posed = 0;
    for (std::uint32_t f = 0; f < 120; ++f) {
        SCOPED_TRACE(f);
        k.step(f);
        const FrameCall c = scripted_call(f);
        const ViewRecord view = SceneKit::view(f);
        const FrameState s = frame_state_for(k.scene, c.browse, c.browse_number, SceneKit::frame_time(f), view,
                                             c.palette, nullptr, c.skin_out ? &skin_out : nullptr);
        ASSERT_EQ(s.characters.size(), k.scene.skinned_models.size());
        ASSERT_EQ(s.hidden_flags.size(), k.scene.skinned_models.size());
        test::hash_frame_state(h, s);
        if (c.skin_out) test::hash_skin_out(h, skin_out);
        if (f % 40 == 39) {
            const std::vector<Vec3> points =
                frame_state_for_render(k.scene, c.browse, c.browse_number, SceneKit::frame_time(f), view);
            h.add(std::span<const Vec3>(points));
        }

        // What the hiding and posing rules fix whatever else happens.
        if ((c.browse & 0xFF) == 0) {
            // The local player's own match body is hidden; so is the held-back
            // character unless everything is shown.
            EXPECT_EQ(s.hidden_flags[at.slot_bodies[0]], 1);
            EXPECT_EQ(s.hidden_flags[*at.held_back], view.show_all == 0 ? 1 : 0);
        }
        player_body_posed += s.characters[*at.player_body].posed() ? 1 : 0;
        unposable_posed += s.characters[*at.unposable_guard].posed() ? 1 : 0;
        glowing_posed += s.characters[*at.glowing_guard].posed() ? 1 : 0;
    }
    EXPECT_EQ(player_body_posed, 0u);  // no mounted gun: the body is never drawn
    EXPECT_EQ(unposable_posed, 0u);
    EXPECT_GT(glowing_posed, 100u);
    expect_frozen(h.value(), SCRIPTED_RUN_HASH, "SCRIPTED_RUN_HASH");
}

}  // namespace
}  // namespace gw::scene
