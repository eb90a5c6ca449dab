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

namespace gw::scene {
namespace {

Texture texture(std::uint16_t w, std::uint16_t h, std::uint8_t frames, std::vector<std::uint8_t> pixels) {
    Texture t;
    t.width = w;
    t.height = h;
    t.frames = frames;
    t.pixels = std::move(pixels);
    t.index = 7;
    // 16 colours; the alpha on the console's scale, 128 opaque.
    for (std::uint8_t i = 0; i < 16; ++i) t.palette.push_back({i, static_cast<std::uint8_t>(i * 2), 200, 128});
    t.palette[1][3] = 64;
    t.palette[2][3] = 0;
    t.palette[3][3] = 127;
    return t;
}

TEST(DecodeTexture, FramesComeOutAsRgbaThroughTheScaledPalette) {
    const DecodedTexture d = decode_texture(3, texture(2, 1, 2, {1, 2, 3, 0}));
    EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{1, 2, 200, 128, 2, 4, 200, 0}));
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0], (std::vector<std::uint8_t>{3, 6, 200, 253, 0, 0, 200, 255}));
    EXPECT_EQ(d.archive, 3u);
    EXPECT_EQ(d.index, 7u);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 1u);
}

// A record whose data or palette falls short decodes without reading past
// either: the missing texels are transparent black, the sizes stay.
TEST(DecodeTexture, TexelsPastTheDataOrThePaletteAreTransparentBlack) {
    // Two frames of 2 x 2, data for one and a half; index 0x20 in a 16-colour palette.
    const DecodedTexture d = decode_texture(0, texture(2, 2, 2, {0x20, 4, 4, 4, 5, 5}));
    EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 8, 200, 255, 4, 8, 200, 255, 4, 8, 200, 255}));
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0], (std::vector<std::uint8_t>{5, 10, 200, 255, 5, 10, 200, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DecodeTexture, FrameCountAndRateRules) {
    struct Row {
        std::uint8_t frames, rate;
        std::size_t extra_frames;
        std::uint32_t ticks;
    };
    for (const Row& r :
         {Row{0, 0, 0, 1}, Row{1, 1, 0, 60}, Row{3, 7, 2, 8}, Row{2, 59, 1, 1}, Row{2, 60, 1, 1}, Row{2, 255, 1, 1}}) {
        Texture t = texture(1, 1, r.frames, {0, 0, 0});
        t.rate = r.rate;
        const DecodedTexture d = decode_texture(0, t);
        EXPECT_EQ(d.pixels.size(), 4u);
        EXPECT_EQ(d.frames.size(), r.extra_frames) << int{r.frames};
        EXPECT_EQ(d.ticks_per_frame, r.ticks) << int{r.rate};
    }
}

}  // namespace
}  // namespace gw::scene
