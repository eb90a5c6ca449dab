// The name a lobby or local player slot shows.
#include <gtest/gtest.h>

#include <string>

#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace player_label_test {

TEST(MenuPlayerLabel, BlankOrTheWordPlayerShowsTheSlotNumber) {
    struct Row {
        const char* name;
        std::uint64_t slot;
        const char* label;
    };
    for (const Row& r : {Row{"", 0, "Player 1"}, Row{"   ", 2, "Player 3"},
                         Row{"\u3000\t", 15, "Player 16"},  // Unicode white space is blank too
                         Row{"player", 2, "Player 3"}, Row{" player ", 2, "Player 3"},
                         Row{"Player", 2, "Player"},  // only the lower-case word
                         Row{" Kade ", 2, " Kade "},  // a name is kept as given
                         Row{"players", 1, "players"}}) {
        EXPECT_EQ(menu_player_label(r.name, r.slot), r.label) << '"' << r.name << '"';
    }
}

}  // namespace player_label_test
}  // namespace gw::ui
