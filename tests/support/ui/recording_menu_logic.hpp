// A front end's page logic that records every call the game window makes,
// with its arguments, in one list, and answers what the test scripted.
//
//   auto logic = std::make_unique<test::RecordingMenuLogic>();
//   test::RecordingMenuLogic* seen = logic.get();
//   app.menu_logic = std::move(logic);
//   app.menu_pointer_move(...);
//   EXPECT_EQ(seen->calls, (std::vector<std::string>{"pointer move 1 2"}));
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
    // What the text-entry calls answer (handled or not).
    bool type_handled = false;
    bool backspace_handled = false;

    bool menu_window_event(ui::MenuState&, float x, float y) override {
        note(fmt::format("window event {} {}", x, y));
        return false;
    }
    bool menu_pointer_move(ui::MenuState&, float x, float y) override {
        note(fmt::format("pointer move {} {}", x, y));
        return false;
    }
    bool menu_type_char(ui::MenuState&, char32_t c) override {
        note(fmt::format("type {}", static_cast<std::uint32_t>(c)));
        return type_handled;
    }
    bool menu_backspace(ui::MenuState&) override {
        note("backspace");
        return backspace_handled;
    }
    bool menu_join_commit(ui::MenuState&) override {
        note("join commit");
        return false;
    }
    void menu_paste_text(ui::MenuState&, std::string_view text) override { note(fmt::format("paste {}", text)); }
    std::pair<std::vector<ui::MpSetupRow>, std::size_t> draw_mp_setup_rows(const ui::MenuState&) override {
        note("mp setup rows");
        if (on_rows) on_rows();
        return {mp_rows, mp_row};
    }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace gw::test
