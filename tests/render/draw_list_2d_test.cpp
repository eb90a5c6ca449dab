// Appending one 2-D list to another.
#include "render/draw_list_2d.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace gw::render {
namespace {

DrawList2d list_of(std::size_t vertices, std::vector<std::pair<std::uint32_t, std::uint32_t>> batches) {
    DrawList2d list;
    for (std::size_t i = 0; i < vertices; ++i) {
        HudVertex v{};
        v.x = static_cast<float>(list.vertices.size());
        list.vertices.push_back(v);
    }
    for (const auto& [first, count] : batches)
        list.batches.push_back({7, first, 1, count});
    return list;
}

TEST(DrawList2d, AppendsAListWithItsBatchesMovedPastTheVerticesBefore) {
    const struct {
        std::size_t before;
        std::uint32_t first, count;
        std::uint32_t moved_first;
    } cases[] = {{0, 0, 6, 0}, {6, 0, 6, 6}, {6, 3, 3, 9}, {12, 6, 6, 18}};
    for (const auto& c : cases) {
        DrawList2d list = list_of(c.before, {{0, static_cast<std::uint32_t>(c.before)}});
        list.append(list_of(12, {{c.first, c.count}}));
        ASSERT_EQ(list.vertices.size(), c.before + 12);
        ASSERT_EQ(list.batches.size(), 2u);
        EXPECT_EQ(list.batches[0].first, 0u);
        EXPECT_EQ(list.batches[1].first, c.moved_first);
        EXPECT_EQ(list.batches[1].count, c.count);
        EXPECT_EQ(list.batches[1].texture, 7u);
        // The appended vertices follow in their order.
        EXPECT_EQ(list.vertices[c.before].x, 0.0f);
        EXPECT_EQ(list.vertices.back().x, 11.0f);
    }
}

}  // namespace
}  // namespace gw::render
