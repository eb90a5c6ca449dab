// The shot's 2-D list: the levels drawn without the screen overlay and HUD
// items, and the order of the prepared list, the cut-scene fade and the
// scripts' overlay.
#include "app/draw/shot_hud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "support/render/draw_list_kit.hpp"

namespace gw::app {
namespace {

render::DrawFrame2d list_of(std::size_t vertices) {
    render::DrawFrame2d list;
    list.vertices.resize(vertices);
    list.batches.push_back({7, 0, render::BlendMode2d::Additive, static_cast<std::uint32_t>(vertices)});
    return list;
}

TEST(ShotHud, KnowsTheLevelsWithoutOverlaysWhateverTheirSecondByte) {
    const struct {
        std::uint32_t level;
        bool without;
    } cases[] = {{0x07000048, true},  {0x07FF0048, true},  {0x07130048, true}, {0x07000049, false},
                 {0x08000048, false}, {0x07004800, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(shot_level_without_overlays(c.level), c.without) << std::hex << c.level;
}

TEST(ShotHud, StartsFromThePreparedListAndIsEmptyWithoutOne) {
    const scene::Scene scene;
    const render::DrawFrame2d page = list_of(6);
    for (const bool suppress : {false, true}) {
        EXPECT_EQ(shot_hud(0x07000001, page)(scene, 1.5f, suppress).vertices.size(), 6u);
        EXPECT_TRUE(shot_hud(0x07000001, std::nullopt)(scene, 1.5f, suppress).vertices.empty());
    }
}

TEST(ShotHud, JoinsTheFadeThenTheScriptOverlayAfterThePreparedList) {
    scene::Scene scene;
    scene.named_textures.push_back({0x3000002, {}});
    scene.named_textures.back().second.width = 8;
    scene.named_textures.back().second.height = 8;
    ai::Drones& d = scene.sim.emplace().drones;
    d.level_id = 0x07000001;
    d.fade = ai::FrameFade{15, 60};
    d.letterbox = 1;
    const render::DrawFrame2d page = list_of(6);
    const std::vector<test::DecodedItem> items =
        test::decode_frame(shot_hud_draw_list(scene, d.level_id, 4.0f / 3.0f, page, false));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].key, 7u);  // the page
    EXPECT_EQ(items[1].colour, (render::Rgba{0, 0, 0, std::floor(255.0f * 0.25f) / 128.0f}));  // the frame fade
    EXPECT_NEAR(items[1].height, 448, 1e-3);
    EXPECT_NEAR(items[2].y, 0, 1e-3);  // then the bars
    EXPECT_NEAR(items[3].y, 384, 1e-3);
    // Suppressed, or a level drawn without overlays: the page alone.
    EXPECT_EQ(shot_hud_draw_list(scene, d.level_id, 4.0f / 3.0f, page, true).vertices.size(), 6u);
    EXPECT_EQ(shot_hud_draw_list(scene, 0x07000048, 4.0f / 3.0f, page, false).vertices.size(), 6u);
}

}  // namespace
}  // namespace gw::app
