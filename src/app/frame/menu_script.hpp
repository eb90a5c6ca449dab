// Menu inputs that do not come from the keyboard: the gamepad's newly pressed
// buttons, and GW_MENU_SCRIPT, a comma list of "delay:command" entries that
// walks the front end without hands. The script runs once per process: its
// index and clock outlive levels and front ends, and a changed value does not
// restart it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menu_state.hpp"

namespace gw::app {

struct App;
class ScriptClock;

// The entries the script's window has executed, for the whole process.
extern std::atomic<std::uint64_t> SCRIPT_INDEX;

// One timed entry: run once `at_ms` milliseconds have passed since the
// entry before it ran. The action is a view into the script's text.
struct MenuScriptEntry {
    std::uint64_t at_ms = 0;
    std::string_view action;
    bool operator==(const MenuScriptEntry&) const = default;
};

// A command with its repeat count split off ("down*3" → "down", 3).
struct ScriptCommand {
    std::string_view name;
    std::uint64_t count = 1;
    bool operator==(const ScriptCommand&) const = default;
};

// Decimal digits with an optional leading "+", within u64; anything else is none.
std::optional<std::uint64_t> parse_script_number(std::string_view text);

// The entries in order. A piece without a colon or with a bad time is left
// out; an empty action is kept (the runner passes over it). Both halves are
// trimmed of Unicode white space.
std::vector<MenuScriptEntry> parse_menu_script(std::string_view text);

// Cuts at the first "*"; an empty, lone-sign or bad count is 1.
ScriptCommand split_repeat_count(std::string_view command);

// The one menu input of a frame's new pad bits, by the buttons' priority.
std::optional<ui::MenuAction> pad_menu_input(std::uint16_t new_bits);

// The front end's page as the log prints it: "Some(n)", or "None" without a front end.
std::string script_page_text(const App& app);

// Runs the entries that are due from `index` on, in this frame; returns the
// log lines. Entries without an action take no turn: `index` counts the
// others.
std::string run_menu_script(App& app, std::span<const MenuScriptEntry> entries, std::atomic<std::uint64_t>& index,
                            ScriptClock& clock);

// The update's first two phases: the gamepad's input, then the script.
void pad_and_menu_script(App& app);

}  // namespace gw::app
