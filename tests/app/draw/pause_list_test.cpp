// The pause list's items: absent items skipped, order kept, and only kind 4
// marked done.
#include "app/draw/pause_list.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace gw::app {
namespace pause_list_test {

TEST(PauseList, ItemsSkipTheAbsentAndMarkKindFourDone) {
    const std::map<std::uint32_t, ProgressItem> record{
        {0, {2, 10, 11}}, {1, {3, 20, 21}}, {3, {4, 40, 41}}, {4, {5, 50, 51}}, {6, {4, 60, 61}}};
    std::vector<std::uint32_t> asked;
    const ProgressItemAt item_at = [&](std::uint32_t i) -> std::optional<ProgressItem> {
        asked.push_back(i);
        const auto it = record.find(i);
        return it == record.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(pause_list_items(item_at, 6), (std::vector<PauseListItem>{
                                                {10, 11, false}, {20, 21, false}, {40, 41, true}, {50, 51, false}}));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));  // the count bounds the walk
    EXPECT_EQ(pause_list_items(item_at, 0).capacity(), 0u);
    EXPECT_EQ(pause_list_items([](std::uint32_t) { return std::optional<ProgressItem>{}; }, 9).capacity(), 0u);
}

}  // namespace pause_list_test
}  // namespace gw::app
