#include "scene/scene.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace gw::scene {
namespace {

// The scene is returned by value from its build; its locked caches must not
// move with it, or a worker holding one would lock a stale mutex.
TEST(SceneRecord, MovingTheSceneKeepsItsPoseCachesInPlace) {
    Scene a;
    PoseCache* first = &a.pose_caches.slot(0);
    PoseCache* last = &a.pose_caches.slot(POSE_CACHE_COUNT - 1);
    Scene b = std::move(a);
    EXPECT_EQ(&b.pose_caches.slot(0), first);
    EXPECT_EQ(&b.pose_caches.slot(POSE_CACHE_COUNT - 1), last);
    EXPECT_EQ(b.pose_caches.slot(3).cache.size(), 0u);
}

TEST(SceneRecordDeathTest, ACacheSlotPastTheEightStopsTheProcess) {
    const Scene s;
    EXPECT_DEATH((void)s.pose_caches.slot(POSE_CACHE_COUNT), "pose caches");
}

// A character's actor fields come from its script binding.
TEST(SceneRecord, ActorFieldsFollowTheScriptBinding) {
    SkinnedModel m;
    EXPECT_EQ(m.actor_flag(), 0u);
    m.script = ActorBinding{0x07000010, 0x1203};
    m.skeleton_id = 0x0142;
    m.skin.id = 0x05000020;
    EXPECT_EQ(m.actor_flag(), 1u);
    EXPECT_EQ(m.actor_key(), 0x07000010u);
    EXPECT_EQ(m.actor_sub_key(), 0x03);
    EXPECT_EQ(m.model_key(), 0x42);
    EXPECT_EQ(m.character_id(), 0x05000020u);
}

}  // namespace
}  // namespace gw::scene
