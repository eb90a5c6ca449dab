// The shot's 2-D list: the levels drawn without the screen overlay and HUD
// items, and the order of the prepared list, the cut-scene fade and the
// scripts' overlay.
#include "app/draw/shot_hud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/script/script_queries.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "support/render/draw_list_kit.hpp"
#include "ui/hud_frame.hpp"

namespace gw::app {
namespace shot_hud_test {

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

TEST(ShotHud, StartsFromThePreparedListElseTheHud) {
    // A scene without sprites: its HUD draws nothing.
    const scene::Scene bare;
    const render::DrawFrame2d page = list_of(6);
    for (const bool suppress : {false, true}) {
        EXPECT_EQ(shot_hud(0x07000001, page, nullptr)(bare, 1.5f, suppress).vertices.size(), 6u);
        EXPECT_TRUE(shot_hud(0x07000001, std::nullopt, nullptr)(bare, 1.5f, suppress).vertices.empty());
    }
    // With the crosshair's texture the HUD's crosshair is the base list,
    // unless a picture is drawn instead of the world.
    scene::Scene scene;
    scene.named_textures.push_back({ui::CROSSHAIR_SPRITE, {}});
    scene.named_textures.back().second.width = 64;
    scene.named_textures.back().second.height = 32;
    scene.sim.emplace().drones.level_id = 0x07000001;
    const std::vector<test::DecodedItem> hud =
        test::decode_frame(shot_hud(0x07000001, std::nullopt, nullptr)(scene, 4.0f / 3.0f, false));
    ASSERT_EQ(hud.size(), 1u);
    EXPECT_NEAR(hud[0].x + hud[0].width / 2, 256.0f, 1.0f);
    EXPECT_TRUE(shot_hud(0x07000001, std::nullopt, nullptr)(scene, 4.0f / 3.0f, true).vertices.empty());
    EXPECT_EQ(shot_hud(0x07000001, page, nullptr)(scene, 4.0f / 3.0f, false).vertices.size(), 6u);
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
        test::decode_frame(shot_hud_draw_list(scene, d.level_id, 4.0f / 3.0f, page, false, nullptr));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].key, 7u);  // the page
    EXPECT_EQ(items[1].colour, (render::Rgba{0, 0, 0, std::floor(255.0f * 0.25f) / 128.0f}));  // the frame fade
    EXPECT_NEAR(items[1].height, 448, 1e-3);
    EXPECT_NEAR(items[2].y, 0, 1e-3);  // then the bars
    EXPECT_NEAR(items[3].y, 384, 1e-3);
    // While the level's exit is pending: no frame fade, the scripts' overlay still.
    d.level_exit = 1;
    const std::vector<test::DecodedItem> leaving =
        test::decode_frame(shot_hud_draw_list(scene, d.level_id, 4.0f / 3.0f, page, false, nullptr));
    ASSERT_EQ(leaving.size(), 3u);
    EXPECT_NEAR(leaving[1].y, 0, 1e-3);
    EXPECT_NEAR(leaving[1].height, 64, 1e-3);
    d.level_exit = 0;
    // Suppressed, or a level drawn without overlays: the page alone.
    EXPECT_EQ(shot_hud_draw_list(scene, d.level_id, 4.0f / 3.0f, page, true, nullptr).vertices.size(), 6u);
    EXPECT_EQ(shot_hud_draw_list(scene, 0x07000048, 4.0f / 3.0f, page, false, nullptr).vertices.size(), 6u);
}

TEST(SceneHudItems, DrawTheCaptionsOverTheOverlayOnlyWhileACameraRuns) {
    scene::Scene scene;
    for (const render::HudSprite& t : {render::HudSprite{0x3000002, 8, 8}, test::kit_font_sheet(render::HUD_TEXT_SHEET)}) {
        scene.named_textures.push_back({t.id, {}});
        scene.named_textures.back().second.width = t.width;
        scene.named_textures.back().second.height = t.height;
    }
    scene.hud_sprites.emplace().fonts[0] = test::kit_font();
    sim::Sim& s = scene.sim.emplace();
    s.drones.letterbox = 1;
    player::HudText line;
    line.text = "Go";
    line.time_left = line.total = 60.0f;
    s.player.hud.text_lists[1].push_back(line);
    EXPECT_EQ(test::decode_frame(scene_hud_items(scene, 4.0f / 3.0f)).size(), 2u);  // the bars alone
    s.drones.script_scene.entities.push_back({script::CameraEntity{}});
    const std::vector<test::DecodedItem> items = test::decode_frame(scene_hud_items(scene, 4.0f / 3.0f));
    ASSERT_EQ(items.size(), 2u + 4u);  // the bars, then the shadow and the text
    constexpr std::uint64_t TEXT_SHEET_KEY = 2;  // the second sprite of the scene's table
    EXPECT_EQ(items[2].key, TEXT_SHEET_KEY);
    EXPECT_EQ(test::glyph_text(items, TEXT_SHEET_KEY, test::kit_font_sheet(render::HUD_TEXT_SHEET).width), "GoGo");
}

}  // namespace shot_hud_test
}  // namespace gw::app
