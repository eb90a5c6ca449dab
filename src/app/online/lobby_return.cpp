// The one way out of an online match that cannot go on: the session left,
// the match's online state cleared, and the front end back on the online
// page the player came from with the reason as its notice.
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/entry/settings_file.hpp"
#include "core/diag.hpp"
#include "ui/online_flow.hpp"

namespace gw::app {
namespace {

// The backdrop level fades in over this many ticks after a match is left.
constexpr std::uint8_t FADE_STATE = 7;
constexpr std::uint32_t LOBBY_FADE_TICKS = 84;
constexpr std::uint8_t LOAD_WAIT_STATE = 2;

// A fresh menu state built straight into the App's slot by the slot's
// emplace: the state is large, and a move of it cost as much as the rest of
// the return together.
struct FreshMenu {
    bool all_unlocked = false;
    operator ui::MenuState() const { return ui::MenuState::reset(all_unlocked); }
};

std::optional<ui::OnlineEntry> online_entry_of(std::optional<RejoinTarget> target) {
    if (!target) return std::nullopt;
    return ui::OnlineEntry{static_cast<std::uint8_t>(target->hosting ? 1 : 0), std::move(target->text)};
}

}  // namespace

void App::return_to_lobby(std::string_view message) {
    // The line is built on the stack: the return's one allocation less.
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "[net] {}\n", message);
    diag_text({line.data(), line.size()});
    if (match_session) {
        // The access lasts for the leave alone; the handle goes after it.
        match_session->borrow_mut()->leave();
        match_session.reset();
    }
    debrief_wait.reset();
    // The front end's session is dropped without a leave of its own.
    lobby_session.reset();
    close_menu_for_match = false;
    start_match_clock = false;
    pending_match_start.reset();
    late_join.reset();
    join_arm.reset();
    handover_record.reset();
    late_join_swap.reset();
    resyncing = false;
    // The match's desync check ends with it: nothing is examined, filed or
    // told for it later. The next match's start clears the rest.
    desync.pending_tick.reset();
    desync.unrepaired_since.reset();
    desync.result.reset();
    desync.told.reset();
    const std::optional<ui::OnlineEntry> entry = online_entry_of(std::exchange(rejoin_target, std::nullopt));

    const bool level_in_play = scene && level_id != ui::FRONT_END_LEVEL && level_id != 0;
    if (level_in_play) {
        // What crosses a level: the old state's music selection and profile,
        // else the music the App kept while the level ran.
        std::pair<std::uint32_t, std::uint8_t> music = menu_music;
        if (front_end) {
            profile_snapshot = front_end->export_profile();
            music = {front_end->music_choice, front_end->music_toggle};
        }
        front_end.emplace(FreshMenu{ALL_UNLOCKED.load()});
        front_end->music_choice = music.first;
        front_end->music_toggle = music.second;
    } else if (!front_end) {
        front_end.emplace(FreshMenu{ALL_UNLOCKED.load()});
    }
    // Without a level in play the old state stays as it is, in its place.
    ui::MenuState& menu = *front_end;

    LoadedSettings settings = load_settings(config_folder);
    if (settings.note) diag_text(fmt::format("[settings] {}\n", *settings.note));
    ui::take_option_settings(menu, std::move(settings.options));
    menu.screen_offset = screen_offset;
    if (profile_snapshot) menu.import_profile(*profile_snapshot);
    ui::menu_lobby_event(menu, entry, message);

    if (level_in_play) {
        menu.flow.states = {LOAD_WAIT_STATE};
        menu.flow.current_level = ui::FRONT_END_LEVEL;
        menu.load_pending = 1;
        menu.load_level = ui::FRONT_END_LEVEL;
        menu.flow.request_level(ui::FRONT_END_LEVEL, 0, false);
        menu.flow.push_flow(FADE_STATE, LOBBY_FADE_TICKS);
        menu.flow.screen_id = ui::page_screen(menu.page);
    }
    ensure_mpnet();
    if (scene) set_mouse_captured(false);
}

}  // namespace gw::app
