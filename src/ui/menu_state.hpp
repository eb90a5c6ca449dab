// The front end's state: the page shown, its state stack, the option values,
// and the requests it leaves for the game window to carry out (a level, a
// difficulty, changed settings, sounds, closing). The front end never changes
// the running game itself; the window takes each request out once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/mission/profile.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/sound_events.hpp"
#include "net/mp_net.hpp"
#include "ui/option_settings.hpp"

namespace gw::ui {

// The front end's pages by their numbers; every number not listed is `Start`.
enum class Page : std::uint8_t {
    Start = 0,
    Main = 1,
    Codename = 2,
    Difficulty = 3,
    MissionSelect = 4,
    Dossier = 5,
    Records = 6,
    Rewards = 7,
    Gadgets = 8,
    Weapons = 9,
    Options = 10,
    Pause = 11,
    Results = 12,
    Stats = 13,
    CnSelect = 14,
    CnMenu = 15,
    CnControls = 16,
    CnName = 17,
    CnAdvanced = 18,
    CnMp = 19,
    CnAv = 20,
    ScreenAdjust = 21,
    MpJoin = 22,
    MpScenario = 23,
    MpMap = 24,
    MpSetup = 25,
    MpOptions = 26,
    MpRules = 27,
    MpPlayerMods = 28,
    MpEnviroMods = 29,
    MpBots = 30,
    MpBotChoose = 31,
    MpBotSetup = 32,
    MpConfirm = 33,
    MpDebriefing = 34,
    MpMode = 35,
    MpHost = 36,
    MpNetJoin = 37,
    MpLobby = 38,
    MpOnlineLobby = 39,
    Credits = 40,
    Intro = 41,
    ParisEnum = 42,
    EstHero = 43,
    GwBonus = 44,
    WinGame = 45,
    CheatMedal = 46,
};

inline constexpr Page INTRO_PAGE = Page::Intro;

// The eight inputs of the front end.
enum class MenuInput : std::uint8_t { Up = 0, Down = 1, Confirm = 2, Back = 3, Side = 4, Left = 5, Right = 6, Extra = 7 };

// The state of the stack that means a movie plays over the front end.
inline constexpr std::uint8_t MOVIE_STATE = 6;

// One row of an online match's debriefing board.
struct DebriefRow {
    std::uint8_t slot = 0;
    std::string name;
    std::int32_t score = 0;
    bool operator==(const DebriefRow&) const = default;
};

// What a front end hands on when it is dropped, so that the next one keeps
// it: three outgoing texts, its queued events and the debriefing rows.
struct MenuEvents {
    std::array<std::optional<std::string>, 3> texts;
    std::vector<std::uint32_t> requests;
    std::vector<DebriefRow> debrief_rows;
    bool operator==(const MenuEvents&) const = default;
};

// A movie's subtitle track: its 12-byte entries and the track's length.
struct SubtitleTrack {
    std::vector<std::array<std::uint8_t, 12>> entries;
    std::uint64_t count = 0;
    std::uint32_t length = 0;
    bool operator==(const SubtitleTrack&) const = default;
};

// A mission's progress as the front end shows it on its Stats and bonus
// pages: a text and two lists of values.
struct MissionSummary {
    std::string text;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    bool operator==(const MissionSummary&) const = default;
};

// The Pause page's statistics: two counters, the percentage of the second
// in the first, the time counter in seconds and five further counters.
using PauseStats = std::array<std::uint32_t, 9>;

// One request of the front end's music queue.
enum class MusicRequestKind : std::uint32_t {
    StopMenu = 0,      // stop the menu tracks
    Play = 1,          // start a track
    Credits = 2,       // load and play the credits music
    LeaveCredits = 3,  // the credits are left
    Restore = 4,       // the track saved on entering the credits comes back
};
struct MusicRequest {
    MusicRequestKind kind = MusicRequestKind::StopMenu;
    float value = 0.0f;  // the track
    float aux = 0.0f;    // the volume of a credits request
    bool operator==(const MusicRequest&) const = default;
};

// The menu tracks (the second one with the track selector 56) and the credits track.
inline constexpr std::uint32_t MENU_TRACK = 471;
inline constexpr std::uint32_t MENU_TRACK_ALT = 1136;
inline constexpr std::uint8_t MENU_TRACK_ALT_SELECTOR = 56;
inline constexpr std::uint32_t CREDITS_TRACK = 39;

// The front end's music: the requests waiting for the window, whether the
// menu music plays, the track selector, the current track, the one saved on
// entering the credits and whether the credits are on.
struct FeMusic {
    std::vector<MusicRequest> queue;
    bool playing = false;
    std::uint8_t track_selector = 0;
    std::uint32_t current_track = 0;
    std::optional<std::uint32_t> saved_track;
    bool in_credits = false;
    // The menu track of this selector.
    std::uint32_t menu_track() const { return track_selector == MENU_TRACK_ALT_SELECTOR ? MENU_TRACK_ALT : MENU_TRACK; }
    // Stops whatever plays and starts the menu track, unless it plays already.
    void resume_menu_music() {
        if (playing) return;
        queue.push_back({MusicRequestKind::StopMenu});
        queue.push_back({MusicRequestKind::Play, static_cast<float>(menu_track())});
    }
    bool operator==(const FeMusic&) const = default;
};

// The lobby's match settings as its page shows them: 15 bot entries and 16
// player entries, used or not.
struct LobbyBot {
    bool enabled = false;
    std::uint32_t character = 0;
    std::int32_t skill = 0;
    std::uint8_t team = 0;
    std::int32_t fourth = 0;  // the entry's fourth setting
    std::int32_t health = 0;
    bool operator==(const LobbyBot&) const = default;
};
struct LobbyPlayer {
    bool present = false;
    std::string name;
    std::uint32_t character = 0;
    std::uint32_t team = 0;
    std::uint8_t ready = 0;
    bool operator==(const LobbyPlayer&) const = default;
};
struct LobbySetup {
    bool host = false;
    std::uint64_t own = 0;
    std::uint32_t scenario = 0;
    std::uint32_t map = 0;
    std::uint32_t weapon_set = 0;
    std::int32_t limit = 0;
    std::int32_t duration = 0;
    std::uint32_t friendly_fire = 0;
    std::array<std::uint32_t, 2> player_mod{};
    std::uint32_t radar = 0;
    std::array<std::uint32_t, 5> enviro_mod{};
    std::array<LobbyBot, 15> bots{};
    std::array<LobbyPlayer, 16> players{};
    std::uint64_t focus = 0;
    bool operator==(const LobbySetup&) const = default;
};

// Four values kept beside a copy of the player's profile: two words and two bytes.
struct ProfileValues {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint8_t third = 0;
    std::uint8_t fourth = 0;
    bool operator==(const ProfileValues&) const = default;
};

// A float and a byte kept with the player's settings; each level started
// gets them with the settings.
struct SettingsExtras {
    float value = 0.0f;
    std::uint8_t flag = 0;
    bool operator==(const SettingsExtras&) const = default;
};

// The front-end level, the one that shows the menus' backdrop.
inline constexpr std::uint32_t FRONT_END_LEVEL = 0x07000048;

// The front end's state as the game window reads and writes it.
struct MenuState {
    Page page = Page::Start;
    std::vector<std::uint8_t> state_stack;  // top = current state
    std::uint8_t state_flag = 0;
    OptionSettings options;
    std::uint8_t music_byte = 0;
    std::uint32_t menu_value = 0;
    std::array<std::int32_t, 2> volumes{};  // the two start volumes copied from their option rows
    std::array<std::int32_t, 2> screen_offset{};
    std::string default_codename = "New Codename";
    std::string default_profile = "Default";
    std::vector<std::string> session_strings;

    // Requests for the game window, each taken out once.
    std::optional<std::uint32_t> start_request;     // a level to start
    std::optional<std::uint32_t> new_game_request;  // a new game's level
    std::optional<mp::MatchStart> new_game_setup;   // the match settings of the new game
    bool keep_player = false;                       // the new game carries the player over
    bool start_hold = false;                        // level starts wait while set
    double loading_screen_value = 0.0;              // handed to the next load
    bool settings_dirty = false;
    std::optional<std::uint32_t> difficulty_request;
    std::optional<std::uint32_t> level_request;
    bool carry_allowed = false;
    bool carry_request = false;
    std::optional<mp::MatchStart> mp_setup_out;
    bool close_request = false;
    std::vector<objects::SoundCommand> sound_items;
    std::vector<std::uint32_t> sound_ids;

    // The online pages' network interface, and the events waiting to be drained.
    std::unique_ptr<net::MpNet> mpnet;  // none until the online pages create one
    std::optional<MenuEvents> event_source;
    // Whether the online match has started (the online pages' entries are below).
    bool match_started = false;
    // A network or report notice shown over the page.
    std::optional<std::string> notice;

    // The level the front end was opened over, and its mission's index.
    std::uint32_t level_id = 0;
    std::uint32_t mission_index = 0;

    // The position kept across closing the front end.
    std::uint64_t remembered_position = 0;
    std::uint8_t remembered_byte = 0;
    // Edit and confirm sub-modes of the Pause page; all zero before Back resumes the game.
    std::uint8_t edit_mode = 0;
    std::uint8_t confirm_mode = 0;
    std::uint32_t hold_counter = 0;

    // The movie of state 6 and a briefing decoded ahead of it.
    std::uint32_t movie_id = 0;
    std::uint32_t briefing_id = 0;
    bool briefing_ahead = false;
    bool movie_tried = false;
    bool movie_playing = false;
    std::optional<SubtitleTrack> subtitles;
    std::uint32_t movie_timer = 0;
    std::uint32_t movie_ticks = 0;
    std::uint32_t movie_ticks_seen = 0;
    // Set by the page code while a movie page is up: the movie-page flag and
    // the second movie flag. And whether a movie picture lies behind the
    // page, which the page code draws differently over.
    std::uint8_t movie_page_flag = 0;
    std::uint8_t second_movie_flag = 0;
    bool picture_present = false;

    // The movies the window plays for the front end: the attract loop (asked
    // for, running and shown, its list and position), the intro with the
    // page that follows it, and the win page's movie.
    bool attract_request = false;
    bool attract_running = false;
    bool attract_shown = false;
    std::vector<std::uint32_t> attract_list;
    std::size_t attract_position = 0;
    bool intro_request = false;
    std::uint32_t intro_movie = 0;
    Page intro_next_page = Page::Main;
    bool win_movie_request = false;
    // The front end's own 60 Hz ticks (its tick raises them), and the count
    // the win page's movie was last advanced to.
    std::uint32_t fe_ticks = 0;
    std::uint32_t win_ticks_seen = 0;
    // The Results page shows a finished mission's results (its own backdrop).
    bool results_flag = false;
    // The page the credits go back to.
    Page credits_return_page = Page::Main;
    FeMusic music;
    // The profile slot the player's progress is saved into, and the copy of
    // the profile with its four values that the mission-end front end got.
    std::optional<script::Profile> profile_slot;
    std::optional<script::Profile> profile_copy;
    std::optional<ProfileValues> profile_values;
    SettingsExtras settings_extras;  // beside `options`, the settings block
    // The multiplayer lobby's settings while the online pages hold a lobby.
    std::optional<LobbySetup> lobby_setup;

    // The number-entry page's value (and whether a job on it runs) and the text-entry page's text.
    std::uint32_t number_entry = 0;
    bool number_job_running = false;
    std::string text_entry;

    // The online pages' entries: hosting and its port, the join text typed on
    // the join-by-code page and the one remembered from it, the port entry
    // (active while both its blocks are 0) and the code entry of the join page.
    bool hosting = false;
    std::uint32_t host_port = 0;
    std::string typed_join_text;
    std::string join_text;
    std::array<std::uint8_t, 2> port_entry_blocks{};
    std::uint8_t online_entry = 0;  // 1 while the join page takes the clipboard keys
    std::uint8_t name_edit = 0;     // bit 0: the codename is being typed
    // A page shown for a moment over the saved one, and the timed notice.
    bool temporary_page = false;
    std::uint8_t notice_mode = 0;
    std::array<bool, 2> notice_flags{};

    // A finished mission's nine statistics, and whether the front end opens on its results.
    std::array<std::uint32_t, 9> mission_stats{};
    bool show_results = false;
    // The credits roll's position.
    std::uint32_t credits_position = 0;

    // What decides the screen's cover: a story sequence or an attract movie
    // plays, the win page's movie is due, movies are held back, the page is
    // hidden, and the results page is shown over the running game.
    bool story_sequence = false;
    bool attract_movie = false;
    bool win_movie = false;
    bool movie_suppressed = false;
    bool menu_hidden = false;
    bool results_in_game = false;
    // Written by the frame: a movie shown without a request is on screen, the
    // surface's height, and the Pause page's network panel and statistics.
    bool movie_shown = false;
    float screen_height = 0.0f;
    std::vector<std::string> pause_panel;
    PauseStats pause_stats{};

    // A fresh front end; `all_unlocked` opens every level.
    static MenuState reset(bool all_unlocked);
    // The intro page with its start values.
    void enter_intro();

    // The current state (an empty stack counts as state 0).
    std::uint8_t top_state() const { return state_stack.empty() ? 0 : state_stack.back(); }
};

// The flag the menu code reads for a state that became current after a movie.
std::uint8_t state_flag_for(std::uint8_t state);

}  // namespace gw::ui
