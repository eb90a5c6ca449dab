/*
 * Feeds gamepad presses and a timed text script into the App as menu inputs, once per call. The
 * script is parsed anew each time into views on its text, so progress lives only in the count of
 * executed entries and the clock started by the last one. The runner steps over the entries
 * already counted, runs those that are due, and stops at the first that has to wait, so entries
 * never overtake one another. A command may close the front end, which is why the loops that touch
 * it look for it again at each step.
 */
#include "app/frame/menu_script.hpp"

#include <array>
#include <charconv>
#include <ranges>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/screenshots.hpp"
#include "app/frame/script_clock.hpp"
#include "app/reports/reports.hpp"
#include "core/diag.hpp"
#include "core/short_list.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_state.hpp"
#include "ui/row_labels.hpp"
#include "ui/pointer.hpp"

namespace gw::app {

std::atomic<std::uint64_t> SCRIPT_INDEX{0};

namespace {

// Bounds the walk within one command: a cursor that an input fails to move would otherwise keep
// the loop going forever.
constexpr int ROW_WALK_LIMIT = 80;

std::optional<ui::MenuAction> command_input(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, ui::MenuAction>, 8> NAMES{{
        {"up", ui::MenuAction::Up},
        {"down", ui::MenuAction::Down},
        {"confirm", ui::MenuAction::Accept},
        {"back", ui::MenuAction::Back},
        {"side", ui::MenuAction::ButtonY},
        {"left", ui::MenuAction::Left},
        {"right", ui::MenuAction::Right},
        {"extra", ui::MenuAction::ButtonX},
    }};
    for (const auto& [text, input] : NAMES)
        if (text == name) return input;
    return std::nullopt;
}

// Presses Up or Down one row at a time, reading the rows and cursor afresh because an input may
// change the list. From cursor 2 to a target at 5 it takes three Down inputs if each moves one
// row. The label is compared with the row's kind text, while the printed rows get their labels
// from row_labels.
void walk_to_row(App& app, std::string_view label) {
    for (int step = 0; step < ROW_WALK_LIMIT && app.front_end; ++step) {
        ui::LobbyState& lobby = app.front_end->lobby;
        const std::vector<ui::SetupRow> rows = lobby.rows();
        const std::uint64_t current = lobby.cursor;
        // The list's size stands for "no such row"; then nothing is pressed.
        std::size_t target = rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (ui::setup_row_kind_text(rows[i].kind, rows[i].number) == label) {
                target = i;
                break;
            }
        if (target == rows.size() || target == current) return;
        app.menu_input(current < target ? ui::MenuAction::Down : ui::MenuAction::Up);
    }
}

// Erases `count` characters of the page's entry field, as the erase key does;
// stops once the field is empty, so any count ends at once.
void backspace(App& app, std::uint64_t count) {
    bool erased = false;
    for (std::uint64_t i = 0; i < count && app.front_end; ++i) {
        ui::MenuState& m = *app.front_end;
        // The join page edits a text, whereas elsewhere the field is the port number, which counts
        // as empty at 0.
        const bool empty = m.page == ui::Page::MpNetJoin ? m.join_text.empty() : m.port == 0;
        if (empty || !ui::menu_erase_char(m)) break;
        erased = true;
    }
    // Called once after the loop and only if something was erased, not once per character.
    if (erased) app.apply_menu_actions();
}

// "[row] i text" for each row of the page the front end shows: the row
// labels with the game's texts when the disc's text table is loaded, else
// their ids in angle brackets; the online lobby's rows by their labels.
void print_rows(App& app, std::string& log) {
    ui::MenuState& m = *app.front_end;
    const TextTable* texts = app.text_table ? &*app.text_table : nullptr;
    if (m.page == ui::Page::MpOnlineLobby) {
        const std::vector<ui::SetupRow> rows = m.lobby.rows();
        const std::vector<std::string> labels = ui::LobbyState::row_labels(rows, texts);
        for (std::size_t i = 0; i < labels.size(); ++i) log += fmt::format("[row] {} {}\n", i, labels[i]);
        return;
    }
    const std::uint64_t count = ui::menu_row_count(m);
    for (std::uint64_t i = 0; i < count; ++i) log += fmt::format("[row] {} {}\n", i, ui::menu_row_label(m, texts, i));
}

// Carries out one command; log lines of its own go to `log`.
void execute(App& app, const ScriptCommand& cmd, std::string& log) {
    if (const auto input = command_input(cmd.name)) {
        // Each repeat is a complete input, carried out before the next; after the front end
        // closes, menu_input returns without doing anything.
        for (std::uint64_t i = 0; i < cmd.count; ++i) app.menu_input(*input);
    } else if (cmd.name == "shot") {
        log += fmt::format("[spot] {}\n", save_screenshot(app));
    } else if (cmd.name == "lobby") {
        if (app.front_end) log += fmt::format("[lobby] {}\n", match_summary_line(app.front_end->lobby));
    } else if (cmd.name == "rows") {
        if (app.front_end) print_rows(app, log);
    } else if (cmd.name == "bksp") {
        backspace(app, cmd.count);
    } else if (cmd.name.starts_with("row=")) {
        walk_to_row(app, cmd.name.substr(4));
    } else if (cmd.name.starts_with("type=")) {
        // The repeat count is not used here, and a star in the text has already been cut off
        // together with what follows it.
        const std::string_view text = cmd.name.substr(5);
        for (std::size_t at = 0; at < text.size() && app.front_end;) {
            const Utf8Char c = utf8_decode(text, at);
            if (ui::menu_type_char(*app.front_end, c.code)) app.apply_menu_actions();
            // Advances by the decoded length, so a character of several bytes is typed once.
            at += c.length;
        }
    }
}

}  // namespace

std::optional<std::uint64_t> parse_script_number(std::string_view text) {
    // from_chars accepts no leading plus. Only one is removed, so "++5" still fails, as does "-5".
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: overflow sets ec, while "12x" yields 12 without an error and shows
    // only in `end` stopping early.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<MenuScriptEntry> parse_menu_script(std::string_view text) {
    std::vector<MenuScriptEntry> entries;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        // Only the first colon divides a piece, so "500:type=a:b" gives the action "type=a:b".
        const auto colon = piece.find(':');
        if (colon != std::string_view::npos) {
            if (const auto at = parse_script_number(trim_white_space(piece.substr(0, colon))))
                short_list_push(entries, MenuScriptEntry{*at, trim_white_space(piece.substr(colon + 1))});
        }
        // Tested after the piece has been handled, so the last one, with no comma behind it, still
        // counts.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return entries;
}

ScriptCommand split_repeat_count(std::string_view command) {
    const auto star = command.find('*');
    if (star == std::string_view::npos) return {command, 1};
    // "down*0" is a valid count of 0: the input is not pressed, yet the runner still counts the
    // entry as executed.
    return {command.substr(0, star), parse_script_number(command.substr(star + 1)).value_or(1)};
}

// The table's order decides between buttons pressed together: 0x1040 holds both Up and Accept and
// gives Accept alone.
std::optional<ui::MenuAction> pad_menu_input(std::uint16_t new_bits) {
    static constexpr std::array<std::pair<std::uint16_t, ui::MenuAction>, 8> PRIORITY{{
        {0x0040, ui::MenuAction::Accept},
        {0x0080, ui::MenuAction::ButtonY},
        {0x0020, ui::MenuAction::ButtonX},
        {0x0010, ui::MenuAction::Back},
        {0x1000, ui::MenuAction::Up},
        {0x4000, ui::MenuAction::Down},
        {0x8000, ui::MenuAction::Left},
        {0x2000, ui::MenuAction::Right},
    }};
    for (const auto& [bit, input] : PRIORITY)
        if ((new_bits & bit) != 0) return input;
    return std::nullopt;
}

std::string script_page_text(const App& app) {
    if (!app.front_end) return "None";
    return fmt::format("Some({})", static_cast<unsigned>(app.front_end->page));
}

std::string run_menu_script(App& app, std::span<const MenuScriptEntry> entries, std::atomic<std::uint64_t>& index,
                            ScriptClock& clock) {
    std::string log;
    auto runnable = entries | std::views::filter([](const MenuScriptEntry& e) { return !e.action.empty(); });
    auto next = runnable.begin();
    // Executed entries are passed one by one over the filtered view, which has to use the same
    // filter as the count, or entries would repeat or be lost.
    for (std::uint64_t skip = index.load(); skip > 0 && next != runnable.end(); --skip) ++next;
    for (; next != runnable.end(); ++next) {
        const MenuScriptEntry& entry = *next;
        const Instant now = app.monotonic_clock();
        const std::int64_t elapsed = clock.elapsed_ms(now);
        // The sign is tested first, because a negative time cast to unsigned would be huge and
        // pass as due.
        if (elapsed < 0 || static_cast<std::uint64_t>(elapsed) < entry.at_ms) break;
        const bool loading = app.pending_load.has_value();
        // A page entry is a barrier: it holds the script until that page shows and no level load
        // is running or requested. "page=3" matches "Some(3)", and "page=None" matches a closed
        // front end. Other entries wait only for a running load.
        if (entry.action.starts_with("page=")) {
            std::string page = script_page_text(app);
            for (auto at = page.find("Some("); at != std::string::npos; at = page.find("Some("))
                page.erase(at, 5);
            std::erase(page, ')');
            if (page != entry.action.substr(5) || loading || app.pending_level) break;
        } else if (loading) {
            break;
        }
        // Counted before the command runs. The clock restarts from the time read above, so time
        // spent in the command counts towards the next delay, and an entry with delay 0 can follow
        // in the same call.
        index.fetch_add(1);
        clock.reset(now);
        const ScriptCommand cmd = split_repeat_count(entry.action);
        execute(app, cmd, log);
        log += fmt::format("[menu-script] +{} {} -> page {} net_tick {}\n", entry.at_ms, cmd.name,
                           script_page_text(app), app.clocks.net_tick);
    }
    return log;
}

void pad_and_menu_script(App& app) {
    if (app.gamepad) {
        // The new buttons are taken before the front end is looked at, so they are taken while no
        // menu is open too.
        const auto input = pad_menu_input(app.gamepad->take_new_buttons());
        if (input && app.front_end) app.menu_input(*input);
    }
    const std::optional<std::string>& value = menu_script_text();
    if (!value) return;
    // The entries point into the string behind `value`, which must stay unchanged until the run
    // ends.
    const std::vector<MenuScriptEntry> entries = parse_menu_script(*value);
    if (entries.empty()) return;
    const std::string log = run_menu_script(app, entries, SCRIPT_INDEX, script_clock());
    if (!log.empty()) diag_text(log);
}

}  // namespace gw::app
