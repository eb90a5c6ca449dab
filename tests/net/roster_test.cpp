// The roster hand-over: order kept, slots widened, every player present,
// names moved out of the consumed list.
#include "net/roster.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::net {
namespace roster_test {

TEST(Roster, EntriesKeepOrderWidenSlotsAndMarkPresent) {
    const std::string long_name(64, 'n');  // past any short-string buffer, so a move keeps the storage
    std::vector<SessionPlayer> roster{{long_name, 0}, {"", 255}, {"bo", 3}};
    const char* storage = roster[0].name.data();
    const std::vector<RosterEntry> got = roster_entries(std::move(roster));
    EXPECT_EQ(got, (std::vector<RosterEntry>{{long_name, 0, true}, {"", 255, true}, {"bo", 3, true}}));
    EXPECT_EQ(got[0].name.data(), storage);
    EXPECT_EQ(got.capacity(), 4u);
    EXPECT_TRUE(roster.empty());  // NOLINT(bugprone-use-after-move): the list is consumed
    EXPECT_EQ(roster.capacity(), 0u);
    EXPECT_EQ(roster_entries({}).capacity(), 0u);
}

}  // namespace roster_test
}  // namespace gw::net
