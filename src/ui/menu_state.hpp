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
#include <string_view>
#include <vector>

#include "core/folder.hpp"
#include "game/mission/bonus_page.hpp"
#include "game/mission/profile.hpp"
#include "game/mp/mp_hud.hpp"
#include "game/mp/match_start.hpp"
#include "net/local_address.hpp"
#include "net/mp_net.hpp"
#include "ui/lobby_state.hpp"
#include "ui/match_start.hpp"
#include "ui/mp_setup.hpp"
#include "ui/online_flow.hpp"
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
inline constexpr std::size_t PAGE_COUNT = 47;

// The game's screen id of each page, and back; ids outside the table (the
// start-up id among them) are no page.
std::uint32_t page_screen(Page page);
std::optional<Page> screen_page(std::uint32_t screen_id);
// The page's name, as the reports and the menu drawing print it.
std::string_view page_name(Page page);
// The cue mask a page switch sets, and whether entering the page starts the front-end music.
std::uint8_t page_sound_mask(Page page);
bool page_starts_music(Page page);

// The id the start-up begins with; no page has it.
inline constexpr std::uint32_t START_SCREEN = 0x40000034;
// The arena a lobby opens on when the setup names none.
inline constexpr std::uint32_t DEFAULT_LOBBY_MAP = 0x07000024;
// The front-end music's two sounds, and the choice that selects the second.
inline constexpr std::uint32_t FRONT_END_SOUND = 471;
inline constexpr std::uint32_t FRONT_END_SOUND_ALT = 1136;
inline constexpr std::uint32_t FRONT_END_SOUND_ALT_CHOICE = 56;
// A cue kind that no page's mask holds back.
inline constexpr std::uint8_t UNMASKED_CUE = 255;
// `pending_page` when no switch waits.
inline constexpr std::uint8_t NO_PENDING_PAGE = 0xFF;

// One sound the front end asks for.
struct SoundCue {
    std::uint32_t id = 0;
    std::uint8_t kind = 0;
    bool operator==(const SoundCue&) const = default;
};

// One request to the application's music: code 0 stops the front-end music,
// code 1 starts sound `value`, code 5 is a confirmed restart or quit box.
struct MusicRequest {
    std::uint32_t code = 0;
    std::uint32_t value = 0;
    std::uint32_t value2 = 0;
    bool operator==(const MusicRequest&) const = default;
};

// One subtitle of the movie being played: from frame `mark`, text `text_id`, for `span` frames.
struct SubtitleCue {
    std::uint32_t mark = 0;
    std::uint32_t text_id = 0;
    std::uint32_t span = 0;
    bool operator==(const SubtitleCue&) const = default;
};

// A page to go back to, with its cursor.
struct HistoryEntry {
    Page page = Page::Start;
    std::uint64_t cursor = 0;
    bool operator==(const HistoryEntry&) const = default;
};

struct FadeHold {
    std::uint8_t on = 0;
    std::uint32_t count = 0;
    bool operator==(const FadeHold&) const = default;
};

// The folder whose profiles the front end lists.
struct SettingsFolder {
    std::string path;
    std::uint8_t flag = 0;
    bool operator==(const SettingsFolder&) const = default;
};

// What travels with a game level while the front end is dropped: where the
// profiles are, which one is loaded, and the progress, each copied whole.
struct ProfileSnapshot {
    std::optional<SettingsFolder> settings_folder;
    std::shared_ptr<Folder> profile_folder;
    std::optional<std::string> loaded_name;
    std::optional<script::Profile> profile;
    std::optional<script::Progress> guest_progress;
};

// A movie's subtitle track as its cut-scene script gives it: the cues in
// script order and the script's length in frames (read by ui/menu_texts).
struct SubtitleTrack {
    std::vector<SubtitleCue> cues;
    std::uint32_t length = 0;
    bool operator==(const SubtitleTrack&) const = default;
};

// The screen ids the flow sets by name: the results after a mission and the
// page after the last one.
inline constexpr std::uint32_t RESULTS_SCREEN = 0x40000036;
inline constexpr std::uint32_t WIN_GAME_SCREEN = 0x40000053;

// Whether a state of the game's flow asks for the level to be worked on.
std::uint8_t flow_requested(std::uint8_t state);

// The stack of the game's flow states that the front end, the level loader
// and the movie player share, with the values its states run on.
struct GameFlow {
    std::vector<std::uint8_t> states;  // the last entry is the current state
    std::optional<SubtitleTrack> subtitles;  // the current movie's, once read
    struct Pending {
        std::uint32_t set = 0;
        std::uint32_t level = 0;
        bool operator==(const Pending&) const = default;
    } pending;
    std::uint32_t subtitle_on = 0;
    std::uint32_t subtitle_text = 0;
    std::uint32_t subtitle_left = 0;
    std::uint32_t level = 0;
    std::uint32_t movie_level = 0;
    std::uint32_t current_level = 0;
    std::uint32_t screen_id = 0;
    std::uint32_t load_ready = 0;
    std::uint32_t ticks = 0;
    std::uint32_t fade_length = 0;
    std::uint32_t wait2 = 0;
    std::uint32_t movie_left = 0;
    std::uint32_t movie_frame = 0;
    std::uint32_t movie_age = 0;
    std::uint8_t requested = 0;
    std::uint8_t retry = 0;
    std::uint8_t fade_pending = 0;
    std::uint8_t fade_out = 0;
    std::uint8_t movie_hold = 0;
    std::uint8_t intro_variant = 0;

    // The current state; an empty stack reads as state 0.
    std::uint8_t top() const { return states.empty() ? 0 : states.back(); }
    // Drops the current state, never the first one, and recomputes `requested`.
    void pop();
    // Pushes a state, or for the requested fade, wait and fade-out (7, 11,
    // 13) the state that runs them down with `value` ticks.
    void push_flow(std::uint8_t state, std::uint32_t value);
    // Asks for a level to be loaded (or driven) when the flow waits for one.
    void request_level(std::uint32_t level, std::uint8_t retry, bool keep_id);
    // Pops the movie state when it is on top (one state always stays);
    // whether the top was the movie state.
    bool skip_movie();
    // One tick of the timed states (built with the menu tick).
    void tick();
    // The level hand-over of state 3: a movie level's end, a movie level's
    // start or an ordinary level installed. Whether the rest of the front
    // end runs this tick.
    bool load_step();
    bool operator==(const GameFlow&) const = default;
};

// The eight inputs of the front end.
enum class MenuAction : std::uint8_t { Up = 0, Down = 1, Accept = 2, Back = 3, ButtonY = 4, Left = 5, Right = 6, ButtonX = 7 };

// The state of the stack that means a movie plays over the front end.
inline constexpr std::uint8_t MOVIE_STATE = 6;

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

// The application's own music request codes besides 0 (stop the front-end
// music), 1 (start it) and 5 (a pause box was confirmed): the credits track
// starts (`value` the track, `value2` its volume), the credits are left, and
// the track saved on entering the credits comes back (`value`).
inline constexpr std::uint32_t MUSIC_STOP = 0;
inline constexpr std::uint32_t MUSIC_START = 1;
inline constexpr std::uint32_t MUSIC_CREDITS = 2;
inline constexpr std::uint32_t MUSIC_LEAVE_CREDITS = 3;
inline constexpr std::uint32_t MUSIC_RESTORE = 4;
inline constexpr std::uint32_t MUSIC_BOX_CONFIRMED = 5;
inline constexpr std::uint32_t CREDITS_TRACK = 39;

// The front-end music's sound for a music choice.
constexpr std::uint32_t front_end_sound(std::uint32_t music_choice) {
    return music_choice == FRONT_END_SOUND_ALT_CHOICE ? FRONT_END_SOUND_ALT : FRONT_END_SOUND;
}

// The bots every fresh front end offers, none of them playing.
const BotTable& preset_bots();

// How this machine was online in the match that just ended.
struct OnlineEntry {
    std::uint8_t is_host = 0;
    std::optional<std::string> text;
    bool operator==(const OnlineEntry&) const = default;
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

// One reward tier of the bonus page: its text, its picture and whether it was earned.
struct BonusTier {
    std::uint32_t reward_text = 0;
    std::uint32_t reward_picture = 0;
    std::uint8_t earned = 0;
    bool operator==(const BonusTier&) const = default;
};
// The bonus page after a mission: the earned rewards' texts, a picture, the four tiers.
struct BonusState {
    std::vector<std::uint32_t> text_ids;
    std::uint32_t has_picture = 0;
    std::uint32_t picture = 0;
    std::array<BonusTier, 4> entries{};
    std::uint32_t mission_id = 0;
    std::uint8_t active = 0;
    bool operator==(const BonusState&) const = default;
};

// The profile message box: its buttons as drawn, whether it is on screen,
// whether no operation runs, its kind (0 none, 1 question, 2 running, 3
// error), its question or step, and the steps done.
struct ProfileBox {
    std::uint32_t buttons = 0;
    std::uint8_t shown = 0;
    std::uint8_t idle = 1;
    std::uint8_t kind = 0;
    std::uint8_t state = 0;
    std::uint32_t done_count = 0;
    bool operator==(const ProfileBox&) const = default;
};
// The profile operation the box runs: the profile, a new one's name and the
// names it must differ from, a profile to delete and its row, where the tick
// goes afterwards, and the row of a failed load with where it came from.
struct ProfileOp {
    std::string name;
    std::optional<std::string> new_name;
    std::vector<std::string> names;
    std::optional<std::string> delete_name;
    std::uint64_t row = 0;
    struct Then {
        std::uint32_t set = 0;
        std::uint32_t screen = 0;
        bool operator==(const Then&) const = default;
    } then;
    std::uint64_t retry_row = 0;
    std::uint8_t retry_from = 0;
    bool operator==(const ProfileOp&) const = default;
};

// The message over the name page: shown, its kind and its text id.
struct NameMessage {
    std::uint32_t shown = 0;
    std::uint32_t kind = 0;
    std::uint32_t text = 0;
    bool operator==(const NameMessage&) const = default;
};

// One objective of the pause page's list: its words; `text` is the detail's
// text id, -1 for the general one.
struct PauseEntry {
    std::uint32_t first = 0;
    std::int32_t text = 0;
    std::uint32_t third = 0;
    bool operator==(const PauseEntry&) const = default;
};

// The little program that runs the ParisEnum page: an operation and a step
// counter per call level, the marker cleared when it has finished, its wait,
// the current level (above 3: not running), the phase the tick sees (0 or 4
// start it, 1 running, 7 finished) and the code of the page's text box
// (11 while it is shown).
struct ParisScript {
    std::array<std::uint8_t, 4> ops{};
    std::array<std::uint8_t, 4> steps{};
    std::uint32_t done_marker = 0;
    std::uint32_t delay = 1;
    std::uint32_t wait_left = 0;
    std::uint8_t depth = 0xFF;
    std::uint8_t phase = 0;
    std::uint8_t box_code = 0;
    std::uint8_t no_wait = 0;
    bool operator==(const ParisScript&) const = default;
};

// The credits roll beside its ticks (`credits_position`): the lines that
// have entered, the column the last one went to, and whether the roll is over.
struct CreditsRoll {
    std::uint32_t lines = 0;
    std::uint32_t column = 0;
    std::uint8_t done = 0;
    bool operator==(const CreditsRoll&) const = default;
};

// The front-end level, the one that shows the menus' backdrop.
inline constexpr std::uint32_t FRONT_END_LEVEL = 0x07000048;

// The host page's address line as the drawing keeps it between frames: the
// address query opens a socket, so it runs when the page is entered and
// then at most once a second while the page shows. `query` and `clock_ns`
// (a steady clock in nanoseconds) are the drawing's; tests count the queries.
struct HostAddressCache {
    using Query = std::optional<std::string> (*)();
    using Clock = std::int64_t (*)();
    static std::int64_t steady_clock_ns();
    Query query = &net::local_ipv4_address;
    Clock clock_ns = &steady_clock_ns;
    std::optional<std::string> address;
    std::int64_t asked_at_ns = 0;
    bool on_page = false;  // the last frame drawn showed the host page

    // The address for this frame, asking again on entering the page or once a second has passed.
    const std::optional<std::string>& current();
};

// The front end's state as the game window reads and writes it.
struct MenuState {
    // Navigation.
    Page page = Page::Start;
    Page saved_page = Page::Start;  // the page the attract movie returns to
    std::uint8_t page_changed = 0;
    std::optional<std::uint64_t> hover;  // the list row under the pointer
    std::uint8_t sound_mask = 0;         // the cue kinds the page lets through
    std::uint64_t cursor = 0;
    std::vector<HistoryEntry> history;
    std::uint8_t pending_page = NO_PENDING_PAGE;
    std::uint32_t pending_delay = 0;
    std::uint64_t pending_cursor = 0;
    std::int32_t fade = 0;  // -1 keeps the screen dark
    std::uint8_t no_fade_in = 0;
    FadeHold fade_hold;
    std::uint8_t input_blocked = 0;
    std::uint32_t idle_ticks = 0;
    std::uint8_t blink = 0;
    float cursor_anim = 0.0f;
    std::int16_t cursor_wobble = 0;
    float pulse_anim = 0.0f;
    float pulse_scale = 0.0f;

    // The game's flow.
    GameFlow flow;

    // Front-end sound and music; the application empties the three lists every frame.
    std::vector<SoundCue> sound_cues;
    std::vector<std::uint32_t> music_stops;
    std::vector<MusicRequest> music_requests;
    std::uint8_t front_end_music = 0;  // a start was asked for and no stop since
    std::uint8_t music_started = 0;    // the page-entry start has run
    std::uint32_t music_choice = 0;    // 56 picks the second front-end sound
    std::uint8_t music_toggle = 0;

    // Profiles and single-player progress.
    std::optional<SettingsFolder> settings_folder;
    // The profile files behind `settings_folder`, made by the application
    // from its path; the menu itself never opens a path.
    std::shared_ptr<Folder> profile_folder;
    std::vector<std::string> profile_names;
    std::string profile_name;
    std::optional<std::string> loaded_name;
    std::string code_edit;
    ProfileOp profile_op;
    ProfileBox profile_box;
    std::uint8_t profile_prompt = 0;
    std::optional<script::Profile> profile;
    std::optional<script::Progress> guest_progress;
    std::array<std::uint8_t, 12> unlocked{};
    std::uint8_t all_unlocked = 0;
    std::uint64_t mission = 0;
    std::uint64_t difficulty = 0;
    std::vector<std::uint32_t> cheat_medals;
    std::uint64_t cheat_medal_index = 0;
    std::uint8_t results_failed = 0;
    std::uint8_t results_save_box = 0;
    std::uint8_t results_save_done = 0;
    std::uint8_t to_bonus = 0;
    std::uint8_t to_win_game = 0;
    std::uint8_t win_game_pending = 0;
    std::array<std::uint32_t, 9> mission_result{};
    std::uint8_t movie_page = 0;   // a story page sequence runs
    std::uint8_t movie_page2 = 0;  // the attract movie runs
    std::vector<std::uint32_t> movie_list;
    std::uint64_t story_index = 0;
    std::uint32_t story_step = 0;
    std::uint32_t story_timer = 0;
    std::uint32_t attract_movie = 0;  // the attract movie playing (0: none)
    std::uint8_t attract_toggle = 0;
    std::uint32_t credits_next = 0;
    std::uint32_t credits_return_value = 0;
    std::uint8_t net_error = 0;

    // Mission ends and the story movies.
    std::uint32_t results_level_set = 0;
    std::uint32_t results_level = 0;
    std::uint8_t story_movie = 0;
    std::uint8_t story_skippable = 0;
    std::uint32_t story_ticks = 0;
    // Requests of the pages: a level to load and the difficulty it is played at.
    std::uint32_t load_pending = 0;
    std::uint32_t load_level = 0;
    std::uint8_t difficulty_set = 0;
    std::uint32_t difficulty_level = 0;
    // The multiplayer debriefing, and the bonus and Stats pages' contents
    // with the level they show.
    std::optional<mp::Debrief> debrief;
    std::optional<BonusState> bonus;
    std::vector<script::BonusLine> stats_lines;
    std::uint32_t bonus_level = 0;
    // The Paris page's notice, and the screen adjustment's held keys.
    std::uint8_t paris_shown = 0;
    ParisScript paris;
    CreditsRoll credits;
    // The Codename page's second row asked once; the next Accept goes on.
    std::uint8_t codename_confirm = 0;
    // A retry was asked for from the failed Results page; every input clears it first.
    std::uint8_t retry_requested = 0;
    std::uint32_t paris_shown_ticks = 0;
    std::array<std::uint16_t, 2> adjust_held{};
    std::uint8_t adjust_hold = 0;
    // The pause page: its tab and scroll, the detail view and the two boxes.
    std::uint64_t pause_tab = 0;
    std::uint64_t pause_scroll = 0;
    std::uint32_t pause_detail = 0;
    std::uint8_t restart_box = 0;
    std::uint8_t quit_box = 0;
    std::uint64_t box_choice = 0;  // 0 YES, 1 NO
    std::uint8_t close_pause = 0;  // the application leaves the pause page
    // The pause list as drawn: each entry's number of text lines and the first entry shown.
    std::array<std::uint8_t, 16> pause_list_lines{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::uint64_t pause_list_top = 0;

    // Options.
    OptionSettings options;
    std::array<std::int32_t, 2> screen_offset{};

    // The local match setup and the host's lobby.
    MpSetup mp_setup;
    std::array<LocalPlayer, 4> local_players{};
    std::uint64_t scenario_cursor = 0;
    std::uint64_t map_cursor = 0;
    std::uint64_t options_cursor = 0;
    std::uint64_t bots_cursor = 0;
    std::uint64_t bot_slot = 0;  // the bot being edited, 0..3
    std::uint64_t bot_choice_cursor = 0;
    Page confirm_return_page = Page::MpScenario;  // where Back on the confirm page goes
    LobbyState lobby;
    // Where a hosted match's seed comes from.
    WallClock wall_clock = &system_wall_clock_ns;
    // The match being started, kept for the application.
    std::optional<mp::MatchStart> match_start;

    // Requests for the game window, each taken out once.
    std::optional<std::uint32_t> start_request;     // a level to start
    std::optional<std::uint32_t> new_game_request;  // a new game's level
    std::optional<mp::MatchStart> new_game_setup;   // the match settings of the new game
    bool keep_player = false;                       // the new game carries the player over
    bool start_hold = false;                        // level starts wait while set
    double loading_screen_value = 0.0;              // handed to the next load
    bool options_dirty = false;
    bool carry_allowed = false;
    bool carry_request = false;

    // The online pages' network interface.
    std::unique_ptr<net::MpNet> mpnet;  // none until the online pages create one
    // Whether the online match has started (the online pages' entries are below).
    bool match_started = false;
    // A network or report notice shown over the page, and a notice by text id (0: none).
    std::optional<std::string> notice;
    std::uint32_t notice_code = 0;

    // A briefing decoded ahead of the movie of state 6 (the movie itself is
    // the flow's `movie_level`), whether that movie was tried, and the flow's
    // `movie_age` its player was last advanced to.
    std::uint32_t briefing_id = 0;
    bool briefing_ahead = false;
    bool movie_tried = false;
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
    // The profile slot the player's progress is saved into, and the copy of
    // the profile with its four values that the mission-end front end got.
    std::optional<script::Profile> profile_slot;
    std::optional<script::Profile> profile_copy;
    std::optional<ProfileValues> profile_values;
    SettingsExtras settings_extras;  // beside `options`, the settings block

    // The online pages' entries: hosting and the port typed on the host
    // page, the text typed on the join page and the one its confirm key took,
    // and how this machine was online in the match that just ended.
    std::uint8_t hosting = 0;
    // The client's connection: 0 none, 1 connecting, 2 refused, 3 timed
    // out, 4 in the host's lobby, 5 joining a match in progress.
    std::uint8_t net_state = 0;
    std::vector<GameListing> game_list;
    std::optional<NetRetry> net_retry;
    // Frames a join still waits for the host's answer.
    std::uint32_t join_timer = 0;
    // The lobby page last sent (on the host) or received (on a client); what
    // a client last reported of its own slot; the host's options as a client
    // holds them, and the options the host last sent.
    std::optional<net::LobbyState> lobby_message;
    // On the host, the lobby as it was when `lobby_message` was last
    // compared; while it is unchanged the message is not built again.
    std::optional<LobbyState> lobby_sent_from;
    std::optional<OwnSlotReport> own_sent;
    std::optional<MatchOptions> host_options;
    std::optional<MatchOptions> options_sent;
    std::uint32_t port = 0;
    std::string join_text;
    std::string join_target;
    OnlineEntry online_entry;
    std::string name_edit;       // the codename being typed
    std::uint8_t name_mode = 0;  // the name page takes typed letters and digits
    // A page shown for a moment over the saved one, and the timed notice.
    bool temporary_page = false;
    std::uint8_t notice_mode = 0;
    std::array<bool, 2> notice_flags{};

    // Whether the front end opens on a finished mission's results.
    bool show_results = false;
    // The credits roll's position.
    std::uint32_t credits_position = 0;

    // What decides the screen's cover: a story sequence or an attract movie
    // plays, the win page's movie is due, movies are held back, the page is
    // hidden, and the results page is shown over the running game.
    bool story_sequence = false;
    bool win_movie = false;
    bool movie_suppressed = false;
    bool menu_hidden = false;
    bool results_in_game = false;
    // Written by the frame: a movie shown without a request is on screen, the
    // surface's height, and the Pause page's network panel and statistics.
    bool movie_shown = false;
    // Written by the frame: a movie picture is drawn behind the page this frame.
    bool movie_behind = false;
    float view_height = 0.0f;
    std::vector<std::string> pause_panel;
    PauseStats pause_stats{};
    // Written by the drawing: the host page's address line.
    HostAddressCache host_address;

    // What the menu texts read beside the fields above: the text of the
    // Pause page's open hint (`pause_detail` is 1 while it is shown), and the
    // story page's memory-card step (its notice shows while the step is 11
    // and the byte after it is 0; `paris_shown_ticks` counts its ticks).
    std::uint32_t pause_detail_text = 0;
    std::uint8_t memory_card_step = 0;
    std::uint8_t memory_card_step_flag = 0;

    // A scored mission's results (written by `menu_mission_results`): the
    // text shown with the rating, the score and the threshold it is shown
    // against, the title, text and picture ids, the rating (1 to 4, 5 below
    // every threshold, 0 for none) and the mission's status byte (0 for a
    // level that is no mission).
    std::optional<std::string> rating_text;
    std::uint32_t rating_score = 0;
    std::uint32_t rating_threshold = 0;
    std::uint32_t rating_title = 0;
    std::uint32_t rating_text_id = 0;
    std::uint32_t rating_picture = 0;
    std::uint32_t rating = 0;
    std::uint8_t results_status = 0;

    // The name page: the selected key as a character code (48..57, 65..90,
    // or 1000 Delete, 1001 Space, 1002 Done), the screen Back returns to,
    // the code keyboard's key index and its two marks, the message over the
    // page (kind 6 a refused name with its text, kind 4 the overwrite
    // question), whether the next key empties the name first, and where the
    // page goes once a new name was accepted.
    std::uint32_t key_code = 0;
    std::uint32_t name_return_screen = 0;
    std::uint64_t code_key = 0;
    std::uint8_t code_done = 0;
    std::uint8_t code_mark = 0;
    NameMessage name_message;
    std::uint8_t name_message_ack = 0;
    ProfileOp::Then name_done;
    // The CnSelect row the delete question is about.
    std::uint64_t prompt_row = 0;
    // The option values as they were when an option page opened, for its undo.
    std::optional<OptionSettings> options_undo;
    std::array<std::int32_t, 2> screen_offset_undo{};
    // The offset when the screen adjustment opened, for its Back.
    std::array<std::int32_t, 2> screen_offset_entry{};
    // Copies of the handicap and player options that the multiplayer setup reads.
    std::int32_t handicap = 0;
    std::uint32_t mp_player_flag = 0;

    // The pause page's objectives (their detail texts) and what the end
    // pages hand on: the credits' return value, the cheat-medal page's two
    // results and whether the credits roll after the last mission.
    std::vector<PauseEntry> pause_list;
    std::uint32_t end_value = 0;
    std::uint32_t cheat_medal_choice = 0;
    std::uint8_t cheat_medal_result = 0;
    std::uint8_t credits_bonus = 0;

    // A fresh front end on the Start page with its music asked for;
    // `all_unlocked` (the process-wide switch) opens every mission.
    static MenuState reset(bool all_unlocked);
    // The intro page with its start values.
    void enter_intro();

    // Switches to `page`: its cue mask, no hover, and the page's entry work
    // (none on Pause, CnControls and GwBonus).
    void go_to(Page page);
    // The profile snapshot a game level keeps, and giving it back to a fresh state.
    ProfileSnapshot export_profile() const;
    void import_profile(ProfileSnapshot snapshot);
    // Queues a sound cue; kinds 0, 1, 2 and 8 only pass the page's mask bits 1, 2, 4 and 8.
    void cue(std::uint8_t kind, std::uint32_t id);
};

// The number of selectable rows of the current page.
std::uint64_t menu_row_count(const MenuState& state);
// The mission the list opens on: the highest one available, never a driving one.
std::uint64_t mission_cursor(const MenuState& state);

}  // namespace gw::ui
