#include "ui/page_switch.hpp"

#include <utility>

namespace gw::ui {
namespace {

// A story movie may be skipped once it has run this long.
constexpr std::uint32_t STORY_SKIP_TICKS = 180;

// The levels shown behind a finished mission's results, by the mission's
// level (with its variant byte cleared) less the first mission level.
constexpr std::uint32_t FIRST_MISSION_LEVEL = 0x07000004;
constexpr std::array<std::uint32_t, 24> RESULTS_BACKDROP = [] {
    std::array<std::uint32_t, 24> t{};
    t.fill(FRONT_END_LEVEL);
    for (std::uint32_t level : {0x07000004u, 0x07000008u, 0x0700000Bu, 0x0700000Du, 0x0700000Fu, 0x07000013u,
                                0x0700001Bu})
        t[level - FIRST_MISSION_LEVEL] = level | 0x00300000u;
    t[0x07000016 - FIRST_MISSION_LEVEL] = 0x07300017;
    return t;
}();
constexpr std::uint32_t RESULTS_SCREEN = 0x40000036;
constexpr std::uint32_t RESULTS_FADE_TICKS = 60;
constexpr std::uint8_t FADE_WAIT_STATE = 8;

std::uint32_t results_backdrop(std::uint32_t played) {
    const std::uint32_t i = (played & ~0x00FF0000u) - FIRST_MISSION_LEVEL;
    return i < RESULTS_BACKDROP.size() ? RESULTS_BACKDROP[i] : FRONT_END_LEVEL;
}

}  // namespace

void MenuState::go_to(Page to) {
    MenuState& state = *this;
    state.page = to;
    state.page_changed = 1;
    state.sound_mask = page_sound_mask(to);
    state.hover.reset();
    if (to == Page::Pause || to == Page::CnControls || to == Page::GwBonus) return;
    if (page_starts_music(to)) {
        menu_page_enter(state);
        return;
    }
    switch (to) {
        case Page::Codename:
        case Page::CnSelect: {
            state.cursor = 0;
            if (state.profile_name.empty()) break;
            for (std::size_t i = 0; i < state.profile_names.size(); ++i) {
                if (state.profile_names[i] == state.profile_name) {
                    state.cursor = 2 + i;
                    break;
                }
            }
            break;
        }
        case Page::ScreenAdjust:
            state.adjust_held = {};
            state.adjust_hold = 0;
            break;
        case Page::ParisEnum:
            state.paris_shown = 0;
            state.paris_shown_ticks = 0;
            break;
        case Page::CheatMedal:
            state.cheat_medals.clear();
            state.cheat_medal_index = 0;
            break;
        case Page::Credits:
            // The credits play their own music.
            state.music_started = 0;
            break;
        default:
            break;
    }
}

void menu_page_enter(MenuState& state) {
    if (state.music_started != 0) return;
    state.music_stops.push_back(FRONT_END_SOUND);
    state.music_stops.push_back(FRONT_END_SOUND_ALT);
    if (state.front_end_music != 0) {
        state.front_end_music = 0;
        state.music_requests.push_back({0});
    }
    state.sound_cues.push_back({FRONT_END_SOUND, UNMASKED_CUE});
    state.sound_cues.push_back({FRONT_END_SOUND_ALT, UNMASKED_CUE});
    state.music_started = 1;
    state.front_end_music = 1;
    state.music_requests.push_back({0});
    state.music_requests.push_back(
        {1, state.music_choice == FRONT_END_SOUND_ALT_CHOICE ? FRONT_END_SOUND_ALT : FRONT_END_SOUND});
}

void menu_music_end(MenuState& state) {
    state.music_stops.push_back(FRONT_END_SOUND);
    state.music_stops.push_back(FRONT_END_SOUND_ALT);
    if (state.front_end_music != 0) {
        state.front_end_music = 0;
        state.music_requests.push_back({0});
    }
    state.music_started = 0;
}

bool menu_follow_request(MenuState& state) {
    const std::optional<Page> page = screen_page(state.flow.screen_id);
    if (!page || *page == state.page) return false;
    state.history.clear();
    state.go_to(*page);
    state.input_blocked = 0;
    state.cursor = *page == Page::MissionSelect ? mission_cursor(state) : 0;
    return true;
}

bool menu_pause_open(MenuState& state) {
    if (state.page == Page::Pause) return false;
    const std::uint32_t level = state.flow.current_level;
    if (level == 0 || level == FRONT_END_LEVEL) return false;
    state.page = Page::Pause;
    state.page_changed = 1;
    state.sound_mask = page_sound_mask(Page::Pause);
    state.hover.reset();
    state.music_started = 0;
    state.front_end_music = 0;
    state.cursor = 0;
    state.pause_tab = 0;
    state.pause_scroll = 0;
    state.quit_box = 0;
    state.restart_box = 0;
    state.box_choice = 1;
    state.pause_detail = 0;
    return true;
}

bool menu_restore_page(MenuState& state) {
    if (state.movie_page2 != 0) {
        state.movie_page2 = 0;
        state.attract_movie = 0;
        state.page = state.saved_page;
        state.idle_ticks = 0;
        state.music_started = 0;
        menu_page_enter(state);
        return true;
    }
    if (state.movie_page != 0 && state.story_movie != 0 && state.story_skippable != 0 &&
        state.story_ticks >= STORY_SKIP_TICKS) {
        state.story_movie = 0;
        state.story_timer = 0;
        return true;
    }
    return false;
}

void menu_mission_end(MenuState& state, bool failed, const std::array<std::uint32_t, 9>& result) {
    state.results_level_set = 1;
    state.results_level = state.flow.current_level;
    state.results_failed = failed ? 1 : 0;
    state.mission_result = result;
    if (failed) {
        state.page = Page::Results;
        state.page_changed = 1;
        state.sound_mask = page_sound_mask(Page::Results);
        state.hover.reset();
        menu_page_enter(state);
    } else {
        // The page stays until the level behind the results is loaded and its screen followed.
        state.flow.screen_id = RESULTS_SCREEN;
        state.input_blocked = 1;
        const std::uint32_t level = results_backdrop(state.flow.current_level);
        state.load_pending = 1;
        state.load_level = level;
        state.flow.request_level(level, 0, false);
        if (state.flow.fade_pending == 0) {
            state.flow.fade_length = RESULTS_FADE_TICKS;
            state.flow.fade_pending = 1;
            state.flow.requested = 0;
            state.flow.states.push_back(FADE_WAIT_STATE);
        }
        state.page_changed = 0;
    }
    state.cursor = 0;
}

void menu_set_settings_folder(MenuState& state, std::optional<SettingsFolder> folder) {
    state.settings_folder = std::move(folder);
    state.profile_names.clear();
    if (!state.settings_folder || !state.profile_folder) return;
    // The listing leaves out names a folder could not hold safely.
    if (auto names = script::Profile::list(*state.profile_folder)) state.profile_names = std::move(*names);
}

ProfileSnapshot MenuState::export_profile() const {
    return {settings_folder, profile_folder, loaded_name, profile, guest_progress};
}

void MenuState::import_profile(ProfileSnapshot snapshot) {
    profile_folder = std::move(snapshot.profile_folder);
    menu_set_settings_folder(*this, std::move(snapshot.settings_folder));
    loaded_name = std::move(snapshot.loaded_name);
    profile = std::move(snapshot.profile);
    guest_progress = std::move(snapshot.guest_progress);
}

}  // namespace gw::ui
