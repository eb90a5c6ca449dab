// The developer panel's query pairs: splitting at "&" and the first "=",
// and the two blank encodings that are the only decoding.
#include "app/dev/panel_query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::app {
namespace panel_query_test {

TEST(PanelQuery, Pairs) {
    struct Row {
        std::string query;
        std::vector<PanelPair> want;
    };
    const Row rows[] = {
        {"k=v", {{"k", "v"}}},
        {"a=x+y&b=p%20q", {{"a", "x y"}, {"b", "p q"}}},
        {"a+b=c", {{"a+b", "c"}}},              // keys are not decoded
        {"a&&b", {{"a", ""}, {"", ""}, {"b", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"", {{"", ""}}},
        {"x&", {{"x", ""}, {"", ""}}},
        {"v=%2B%41%2", {{"v", "%2B%41%2"}}},    // no other escape
        {"v=%20%20+%2", {{"v", "   %2"}}},
        {"v=%%2020", {{"v", "% 20"}}},           // left to right, no overlap
        {"v=%+20", {{"v", "% 20"}}},             // "+" first: "% 20" holds no "%20"
        {"v=%2+0", {{"v", "%2 0"}}},
    };
    for (const Row& r : rows) EXPECT_EQ(parse_panel_query(r.query), r.want) << r.query;
}

TEST(PanelQuery, FirstValueOfAKey) {
    const std::vector<PanelPair> pairs = parse_panel_query("x=1&do=god&do=ammo");
    EXPECT_EQ(panel_value(pairs, "do"), "god");
    EXPECT_EQ(panel_value(pairs, "y"), std::nullopt);
    EXPECT_EQ(parse_panel_query("a&b&c").capacity(), 4u);
}

}  // namespace panel_query_test
}  // namespace gw::app
