/*
 * Holds the fixed table of front-end pages and the state changes that pages ask for: flow states
 * pushed and popped, levels requested, sounds queued. Page lookups all read one table indexed by
 * page number, so screen ids, row counts and cue masks stay in step. GameFlow keeps its states on
 * a stack whose last entry is current, and the functions here that push or pop also set
 * `requested`. MenuState::reset builds a fresh front end from the defaults below and runs the
 * page's entry work last. The closing functions work out row counts and the opening mission from
 * the current state without changing it.
 */
#include "ui/menu_state.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "ui/page_switch.hpp"

namespace gw::ui {
namespace {

// What is fixed per page: its screen id, its rows (pages whose count is
// computed hold 0 here), its cue mask, whether entering it starts the music,
// and its name.
struct PageInfo {
    std::uint32_t screen;
    std::uint64_t rows;
    // Bits 1, 2, 4 and 8 let cue kinds 0, 1, 2 and 8 through, so 11 (1 + 2 + 8) passes kinds 0, 1
    // and 8 and holds back kind 2.
    std::uint8_t mask;
    bool music;
    std::string_view name;
};

// The entries must stand in the order of the Page enum, because a page's number is its index here;
// a new page needs its enum value, its row and PAGE_COUNT changed together.
constexpr std::array<PageInfo, PAGE_COUNT> PAGES{{
    {0x40000009, 1, 1, true, "Start"},
    {0x40000002, 3, 1, true, "Main"},
    {0x40000025, 0, 11, false, "Codename"},
    {0x40000023, 3, 9, false, "Difficulty"},
    {0x4000001C, 12, 11, true, "MissionSelect"},
    {0x4000002B, 4, 9, false, "Dossier"},
    {0x4000003A, 12, 8, false, "Records"},
    {0x4000003B, 12, 8, false, "Rewards"},
    {0x4000003C, 14, 8, false, "Gadgets"},
    {0x4000003D, 27, 8, false, "Weapons"},
    {0x40000068, 3, 9, false, "Options"},
    {0x4000004B, 3, 11, false, "Pause"},
    {0x40000036, 0, 7, true, "Results"},
    {0x40000037, 0, 8, false, "Stats"},
    {0x4000001B, 0, 9, false, "CnSelect"},
    {0x4000001D, 7, 9, false, "CnMenu"},
    {0x40000022, 2, 13, false, "CnControls"},
    {0x40000020, 1, 9, false, "CnName"},
    {0x4000002D, 8, 9, false, "CnAdvanced"},
    {0x4000002E, 3, 9, false, "CnMp"},
    {0x40000031, 10, 9, false, "CnAv"},
    {0x40000047, 0, 9, false, "ScreenAdjust"},
    {0x40000019, 4, 9, false, "MpJoin"},
    {0x4000001A, 13, 9, false, "MpScenario"},
    {0x40000013, 8, 9, false, "MpMap"},
    {0x40000051, 1, 9, false, "MpSetup"},
    {0x40000012, 5, 9, false, "MpOptions"},
    {0x40000014, 2, 9, false, "MpRules"},
    {0x40000017, 5, 9, false, "MpPlayerMods"},
    {0x40000028, 5, 9, false, "MpEnviroMods"},
    {0x40000027, 5, 9, false, "MpBots"},
    {0x4000003F, 29, 9, false, "MpBotChoose"},
    {0x4000002C, 8, 9, false, "MpBotSetup"},
    {0x40000049, 1, 9, false, "MpConfirm"},
    {0x40000033, 1, 3, true, "MpDebriefing"},
    {0x50000001, 3, 9, false, "MpMode"},
    {0x50000002, 2, 9, false, "MpHost"},
    {0x50000003, 1, 9, false, "MpNetJoin"},
    {0x50000004, 1, 9, false, "MpLobby"},
    {0x50000005, 0, 9, false, "MpOnlineLobby"},
    {0x40000030, 0, 9, false, "Credits"},
    {0x40000032, 0, 9, false, "Intro"},
    {0x4000004A, 0, 9, false, "ParisEnum"},
    {0x40000043, 0, 9, false, "EstHero"},
    {0x40000038, 0, 7, false, "GwBonus"},
    {0x40000053, 0, 9, false, "WinGame"},
    {0x4000004C, 0, 9, false, "CheatMedal"},
}};

// A page number past the table is clamped to the last row, so a stray value reads CheatMedal's
// entry instead of memory beyond the array.
const PageInfo& info(Page page) { return PAGES[std::min<std::size_t>(static_cast<std::size_t>(page), PAGE_COUNT - 1)]; }

// The level ids of the driving missions.
bool driving_level(std::uint32_t level) {
    // 0x09000004 lies inside the span but is not a driving level, hence the two separate tests
    // after the range.
    return (level >= 0x09000001 && level <= 0x09000003) || level == 0x09000005 || level == 0x09000006;
}

// The story movies the start-up lists, until the mission list replaces them.
constexpr std::array<std::uint32_t, 2> STORY_MOVIES{0x07370048, 0x07380048};
constexpr std::uint32_t DEFAULT_PORT = 27420;
constexpr std::uint32_t CREDITS_NEXT_SCREEN = 0x40000031;
constexpr std::uint32_t CREDITS_RETURN_VALUE = 100;

// The local match a fresh front end sets up, and the lobby it would host.
constexpr std::uint32_t DEFAULT_SCENARIO = 1;
constexpr std::int32_t DEFAULT_DURATION = 10;
constexpr std::int32_t DEFAULT_LIMIT = 10;
constexpr std::uint32_t DEFAULT_RADAR = 1;
constexpr std::array<std::uint32_t, 2> DEFAULT_PLAYER_MODS{0, 1};
constexpr std::array<std::uint32_t, 5> DEFAULT_ENVIRO{2, 0, 0, 0, 0};
constexpr std::string_view HOST_NAME = "Player 1";

// The two zeros are the same for every preset; only the parameters, the skin and its flag differ
// between bots.
constexpr LobbyBot bot(std::array<std::int32_t, 7> params, std::uint32_t skin, std::uint8_t skin_flag) {
    return {params, skin, 0, skin_flag, 0};
}

constexpr BotTable PRESET_BOTS{{
    bot({8, 2, 100, 1, 100, 100, 0}, 6, 1),
    bot({3, 3, 125, 1, 125, 75, 0}, 7, 1),
    bot({5, 2, 100, 1, 100, 100, 5}, 8, 1),
    bot({3, 3, 150, 1, 125, 75, 0}, 9, 1),
    bot({3, 2, 100, 1, 100, 100, 0}, 10, 1),
    bot({3, 3, 200, 2, 150, 50, 8}, 11, 1),
    bot({1, 4, 150, 2, 150, 50, 0}, 12, 0),
    bot({5, 2, 100, 1, 100, 100, 6}, 13, 1),
    bot({1, 4, 150, 2, 150, 50, 0}, 14, 0),
    bot({5, 3, 100, 1, 100, 100, 6}, 15, 1),
    bot({3, 4, 250, 1, 100, 50, 7}, 16, 1),
    bot({1, 4, 150, 1, 150, 100, 8}, 17, 1),
    bot({5, 2, 100, 1, 100, 100, 1}, 18, 0),
    bot({5, 2, 100, 1, 100, 100, 3}, 19, 0),
    bot({3, 3, 200, 2, 200, 50, 4}, 20, 0),
}};

}  // namespace

const BotTable& preset_bots() { return PRESET_BOTS; }


std::uint32_t page_screen(Page page) { return info(page).screen; }

// Searches the table from the front, so screen ids have to stay unique for a page to survive the
// trip to its id and back.
std::optional<Page> screen_page(std::uint32_t screen_id) {
    for (std::size_t i = 0; i < PAGES.size(); ++i)
        if (PAGES[i].screen == screen_id) return static_cast<Page>(i);
    return std::nullopt;
}

std::string_view page_name(Page page) { return info(page).name; }
std::uint8_t page_sound_mask(Page page) { return info(page).mask; }
bool page_starts_music(Page page) { return info(page).music; }

std::uint8_t flow_requested(std::uint8_t state) {
    switch (state) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 9:
            return 1;
        default:
            return 0;
    }
}

// The bottom state is kept, so popping a stack of one only recomputes `requested`. Popping {1, 6}
// uncovers state 1, which sets `requested` to 1 again.
void GameFlow::pop() {
    if (states.size() > 1) states.pop_back();
    requested = flow_requested(top());
}

// When the movie state is the only entry, the result is still true although the pop leaves it in
// place.
bool GameFlow::skip_movie() {
    if (top() != MOVIE_STATE) return false;
    pop();
    return true;
}

// States 7, 11 and 13 are never pushed themselves: they become 8, 12 and 14, with `value` stored
// as the length. For every other state `value` is ignored.
void GameFlow::push_flow(std::uint8_t state, std::uint32_t value) {
    switch (state) {
        case 7:
        case 13:
            // A second fade while one runs is dropped whole.
            if (fade_pending != 0) return;
            fade_length = value;
            fade_pending = 1;
            requested = 0;
            states.push_back(state == 7 ? 8 : 14);
            return;
        case 11:
            wait2 = value;
            requested = 0;
            states.push_back(12);
            return;
        default:
            requested = flow_requested(state);
            states.push_back(state);
            return;
    }
}

// The retry flag is stored before the state is tested, so it changes even when the request is then
// ignored because the top is not 2, 7, 8, 13 or 14.
void GameFlow::request_level(std::uint32_t id, std::uint8_t retry_flag, bool keep_id) {
    retry = retry_flag;
    const std::uint8_t state = top();
    if (state != 2 && state != 7 && state != 8 && state != 13 && state != 14) return;
    // Driving levels go to state 9 with their id untouched and leave `intro_variant` as it was.
    if (driving_level(id)) {
        requested = 1;
        states.push_back(9);
        level = id;
        return;
    }
    // Only ids whose third-highest-order digits pair (bits 16 to 23) is zero are remapped:
    // 0x07000005 becomes 0x07100005 and 0x0700001B becomes 0x07100018, while 0x07000024 matches
    // neither case and stays. `keep_id` skips this step.
    if (!keep_id && (id & 0x00FF0000u) == 0) {
        if ((id >= 0x07000001 && id <= 0x07000016) || id == 0x0700004A)
            id += 0x00100000;
        else if (id == 0x0700001B)
            id = 0x07100018;
    }
    level = id;
    // Taken from the id after remapping: 0x07100005 shifted right by 20 gives 0x71, so
    // `intro_variant` is 1, whereas 0x07000024 gives 0x70 and 0.
    const std::uint32_t variant = (id >> 20) & 0xFF;
    intro_variant = variant == 0x71 || variant == 0x73 ? 1 : 0;
    requested = 1;
    states.push_back(3);
}

MenuState MenuState::reset(bool all_unlocked) {
    MenuState state;
    // No page has START_SCREEN, so the lookup finds nothing and the fallback, Start, is used.
    state.page = screen_page(START_SCREEN).value_or(Page::Start);
    state.pending_page = NO_PENDING_PAGE;
    state.sound_mask = 9;
    state.page_changed = 1;
    state.blink = 1;
    state.results_failed = 1;
    // The stack starts with one state, which pop never removes, so top() keeps a real state to
    // return.
    state.flow.states = {1};
    state.flow.level = FRONT_END_LEVEL;
    state.flow.screen_id = START_SCREEN;
    state.unlocked[0] = 1;
    state.unlocked[1] = 1;
    state.all_unlocked = all_unlocked ? 1 : 0;
    state.options = OptionSettings::defaults();
    MpSetup& setup = state.mp_setup;
    setup.scenario = DEFAULT_SCENARIO;
    setup.duration = DEFAULT_DURATION;
    setup.limit = DEFAULT_LIMIT;
    setup.radar = DEFAULT_RADAR;
    setup.player_mods = DEFAULT_PLAYER_MODS;
    setup.enviro = DEFAULT_ENVIRO;
    setup.bots = PRESET_BOTS;
    state.port = DEFAULT_PORT;
    // The lobby is given the same defaults as `mp_setup` above; change both through the shared
    // constants so that they agree.
    state.lobby = LobbyState::create(DEFAULT_SCENARIO, DEFAULT_LOBBY_MAP, 0, DEFAULT_RADAR, 0, DEFAULT_LIMIT,
                                     DEFAULT_DURATION, DEFAULT_PLAYER_MODS, DEFAULT_ENVIRO, PRESET_BOTS,
                                     std::string(HOST_NAME), 0, 0);
    state.movie_list.assign(STORY_MOVIES.begin(), STORY_MOVIES.end());
    state.credits_next = CREDITS_NEXT_SCREEN;
    state.credits_return_value = CREDITS_RETURN_VALUE;
    state.net_error = NO_NET_ERROR;
    // Entry work runs on the finished state, so any new default belongs above this call.
    menu_page_enter(state);
    return state;
}

void MenuState::enter_intro() { page = INTRO_PAGE; }

// A kind without a bit, such as UNMASKED_CUE, skips the mask test and is always queued. With
// Main's mask of 1, kind 0 is queued and kind 8 is dropped.
void MenuState::cue(std::uint8_t kind, std::uint32_t id) {
    std::uint8_t bit = 0;
    switch (kind) {
        case 0: bit = 0x01; break;
        case 1: bit = 0x02; break;
        case 2: bit = 0x04; break;
        case 8: bit = 0x08; break;
        default: break;
    }
    if (bit != 0 && (sound_mask & bit) == 0) return;
    // SoundCue holds the id first, the reverse of this function's parameter order.
    sound_cues.push_back({id, kind});
}

std::int64_t HostAddressCache::steady_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nothing here clears `on_page`; the caller has to do so when another page is drawn, or coming
// back within a second would reuse the old address.
const std::optional<std::string>& HostAddressCache::current() {
    constexpr std::int64_t SECOND_NS = 1'000'000'000;
    const std::int64_t now = clock_ns();
    if (!on_page || now - asked_at_ns >= SECOND_NS) {
        // An empty answer is kept like any other, so a failed query is also not repeated until a
        // second has passed.
        address = query();
        asked_at_ns = now;
    }
    on_page = true;
    return address;
}

// The profile pages have two rows beyond the names, so three profiles give five rows. Pages with 0
// in the table and no case here have no selectable rows.
std::uint64_t menu_row_count(const MenuState& state) {
    switch (state.page) {
        case Page::Codename:
        case Page::CnSelect:
            return state.profile_names.size() + 2;
        case Page::Results:
            return state.results_failed != 0 ? 2 : 1;
        case Page::MpOnlineLobby:
            return state.lobby.row_count();
        case Page::CheatMedal:
            return state.cheat_medals.size();
        default:
            return info(state.page).rows;
    }
}

// Tests run from the highest mission down and the first match wins. Driving missions are passed
// over by moving up to the next entry: with 9 as the highest unlocked the result is 10, and with 2
// or 3 it is 4.
std::uint64_t mission_cursor(const MenuState& state) {
    const auto& u = state.unlocked;
    if (state.all_unlocked != 0 || u[11] != 0) return 11;
    if (u[10] != 0 || u[9] != 0 || u[8] != 0) return 10;
    for (std::uint64_t m : {7u, 6u, 5u})
        if (u[m] != 0) return m;
    if (u[4] != 0 || u[3] != 0 || u[2] != 0) return 4;
    if (u[1] != 0) return 1;
    return u[0] != 0 ? 1 : 0;
}

}  // namespace gw::ui
