// The shot's 2-D list: appending lists, and the levels drawn without the
// screen overlay and HUD items.
#include "app/shot_hud.hpp"

#include <gtest/gtest.h>

namespace gw::app {
namespace {

// Builds small lists by hand for checking how lists are joined and what the shot starts from. Each
// vertex carries its own index in x, so a test can tell after an append which list a vertex came
// from and whether the order held. The batches are taken as given and not checked against the
// vertex count.
render::DrawList2d list_of(std::size_t vertices, std::vector<std::pair<std::uint32_t, std::uint32_t>> batches) {
    render::DrawList2d list;
    for (std::size_t i = 0; i < vertices; ++i) {
        render::HudVertex v{};
        v.x = static_cast<float>(list.vertices.size());
        list.vertices.push_back(v);
    }
    for (const auto& [first, count] : batches)
        list.batches.push_back({7, first, 1, count});
    return list;
}

TEST(ShotHud, AppendsAListWithItsBatchesMovedPastTheVerticesBefore) {
    const struct {
        std::size_t before;
        std::uint32_t first, count;
        // The batch's own first plus the vertices already there: 12 + 6 = 18 in the last case.
        std::uint32_t moved_first;
    } cases[] = {{0, 0, 6, 0}, {6, 0, 6, 6}, {6, 3, 3, 9}, {12, 6, 6, 18}};
    for (const auto& c : cases) {
        // With no vertices before, this batch is empty (0, 0), yet it still counts as one of the
        // two expected below.
        render::DrawList2d list = list_of(c.before, {{0, static_cast<std::uint32_t>(c.before)}});
        append_draw_list(list, list_of(12, {{c.first, c.count}}));
        ASSERT_EQ(list.vertices.size(), c.before + 12);
        ASSERT_EQ(list.batches.size(), 2u);
        EXPECT_EQ(list.batches[0].first, 0u);
        EXPECT_EQ(list.batches[1].first, c.moved_first);
        EXPECT_EQ(list.batches[1].count, c.count);
        EXPECT_EQ(list.batches[1].texture, 7u);
        // The appended vertices follow in their order.
        EXPECT_EQ(list.vertices[c.before].x, 0.0f);
        // The twelve appended vertices keep their x of 0 to 11; only the batches are shifted.
        EXPECT_EQ(list.vertices.back().x, 11.0f);
    }
}

TEST(ShotHud, KnowsTheLevelsWithoutOverlaysWhateverTheirSecondByte) {
    const struct {
        std::uint32_t level;
        bool without;
    } cases[] = {{0x07000048, true},  {0x07FF0048, true},  {0x07130048, true}, {0x07000049, false},
                 {0x08000048, false}, {0x07004800, false}, {0, false}};
    // The top byte and the low bytes both decide: 0x08000048 fails on the first, and 0x07004800
    // has its 0x48 one byte too high.
    for (const auto& c : cases)
        EXPECT_EQ(shot_level_without_overlays(c.level), c.without) << std::hex << c.level;
}

TEST(ShotHud, StartsFromThePreparedListAndIsEmptyWithoutOne) {
    const scene::Scene scene;
    const render::DrawList2d page = list_of(6, {{0, 6}});
    for (const bool suppress : {false, true}) {
        // The scene is empty, so the six vertices can only be the page's, and suppressing must not
        // remove them.
        EXPECT_EQ(shot_hud(0x07000001, page)(scene, 1.5f, suppress).vertices.size(), 6u);
        EXPECT_TRUE(shot_hud(0x07000001, std::nullopt)(scene, 1.5f, suppress).vertices.empty());
    }
}

}  // namespace
}  // namespace gw::app
