// The shot's 2-D list: the levels drawn without the screen overlay and HUD
// items.
#include "app/draw/shot_hud.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gw::app
