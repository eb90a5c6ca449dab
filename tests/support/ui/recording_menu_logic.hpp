// A front end's page logic that records every call the game window makes,
// with its arguments, in one list, and answers what the test scripted.
//
//   auto logic = std::make_unique<test::RecordingMenuLogic>();
//   logic->on_input = [](ui::MenuState& m, ui::MenuInput) { m.difficulty_set = 1; return true; };
//   test::RecordingMenuLogic* seen = logic.get();
//   app.menu_logic = std::move(logic);
//   app.menu_input(ui::MenuInput::Confirm);
//   EXPECT_EQ(seen->calls, (std::vector<std::string>{"input 2"}));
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

    // Scripted answers; each default changes nothing.
    std::function<bool(ui::MenuState&, ui::MenuInput)> on_input;
    // The setup page's rows and selected row that draw_mp_setup_rows hands out.
    std::vector<ui::MpSetupRow> mp_rows;
    std::size_t mp_row = 0;
    // What the text-entry calls answer (handled or not).
    bool type_handled = false;
    bool backspace_handled = false;
    bool key_handled = false;

    bool menu_input(ui::MenuState& menu, ui::MenuInput input) override {
        note(fmt::format("input {}", static_cast<int>(input)));
        return on_input ? on_input(menu, input) : false;
    }
    bool menu_window_event(ui::MenuState&, float x, float y) override {
        note(fmt::format("window event {} {}", x, y));
        return false;
    }
    bool menu_pointer_move(ui::MenuState&, float x, float y) override {
        note(fmt::format("pointer move {} {}", x, y));
        return false;
    }
    void menu_tick(ui::MenuState&) override { note("tick"); }
    void menu_page_enter(ui::MenuState&) override { note("page enter"); }
    bool menu_type_char(ui::MenuState&, char32_t c) override {
        note(fmt::format("type {}", static_cast<std::uint32_t>(c)));
        return type_handled;
    }
    bool menu_backspace(ui::MenuState&) override {
        note("backspace");
        return backspace_handled;
    }
    bool menu_skip_movie(ui::MenuState& menu) override {
        note("skip movie");
        return least_.menu_skip_movie(menu);
    }
    bool menu_restore_page(ui::MenuState&) override {
        note("restore page");
        return false;
    }
    bool menu_join_commit(ui::MenuState&) override {
        note("join commit");
        return false;
    }
    void menu_paste_text(ui::MenuState&, std::string_view text) override { note(fmt::format("paste {}", text)); }
    bool menu_handle_key(ui::MenuState&, std::uint32_t code) override {
        note(fmt::format("key {}", code));
        return key_handled;
    }
    bool menu_pause_open(ui::MenuState& menu) override {
        note("pause open");
        return least_.menu_pause_open(menu);
    }
    void menu_bonus_page(ui::MenuState&, const script::Profile& profile,
                         const std::optional<ui::MissionSummary>& record) override {
        note(fmt::format("bonus page {} {}", profile.name, record ? record->text : std::string("none")));
    }
    void menu_follow_request(ui::MenuState& menu) override {
        note("follow request");
        least_.menu_follow_request(menu);
    }
    // Run by menu_page_setup after it is noted.
    std::function<void(ui::MenuState&)> on_page_setup;
    void menu_page_setup(ui::MenuState& menu) override {
        note("page setup");
        if (on_page_setup) on_page_setup(menu);
    }
    // What menu_profile_page answers.
    bool profile_page_answer = false;
    bool menu_profile_page(ui::MenuState&, const script::Profile& profile, std::uint32_t level_id,
                           std::uint32_t page_value, std::uint32_t profile_value,
                           const std::optional<ui::MissionSummary>& record) override {
        note(fmt::format("profile page {} {:08x} {} {} {}", profile.name, level_id, page_value, profile_value,
                         record ? record->text : "-"));
        return profile_page_answer;
    }
    std::pair<std::vector<ui::MpSetupRow>, std::size_t> draw_mp_setup_rows(const ui::MenuState&) override {
        note("mp setup rows");
        return {mp_rows, mp_row};
    }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
    ui::LeastMenuLogic least_;
};

}  // namespace gw::test
