// A front end's page logic that records every call the game window makes,
// with its arguments, in one list, and answers what the test scripted.
//
//   auto logic = std::make_unique<test::RecordingMenuLogic>();
//   test::RecordingMenuLogic* seen = logic.get();
//   app.menu_logic = std::move(logic);
//   ... run a menu script's row walk ...
//   EXPECT_EQ(seen->calls, (std::vector<std::string>{"mp setup rows"}));
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ui/menu_logic.hpp"

namespace gw::test {

class RecordingMenuLogic final : public ui::MenuLogic {
public:
    std::vector<std::string> calls;

    // The setup page's rows and selected row that draw_mp_setup_rows hands out.
    std::vector<ui::MpSetupRow> mp_rows;
    std::size_t mp_row = 0;
    // Run on each reading of the rows after it is noted.
    std::function<void()> on_rows;

    std::pair<std::vector<ui::MpSetupRow>, std::size_t> draw_mp_setup_rows(const ui::MenuState&) override {
        note("mp setup rows");
        if (on_rows) on_rows();
        return {mp_rows, mp_row};
    }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace gw::test
