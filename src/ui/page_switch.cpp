/*
 * Moves the menu between pages and keeps the cursor, sound mask, music flags and the flow's screen
 * id in step with them. Some paths switch the page directly; others only set the screen id, and
 * menu_follow_request makes the switch from it later. Music and level loads are queued in the
 * state here, with `music_started` guarding against a second start. A finished mission passes from
 * menu_mission_end to the results, and closing the profile box there leads on to the next page.
 * The remaining functions fill in what the debrief, stats, bonus and multiplayer pages show.
 */
#include "ui/page_switch.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/mission/bonus_page.hpp"

namespace gw::ui {
namespace {

// A story movie may be skipped once it has run this long.
constexpr std::uint32_t STORY_SKIP_TICKS = 180;

// The levels shown behind a finished mission's results, by the mission's
// level (with its variant byte cleared) less the first mission level.
constexpr std::uint32_t FIRST_MISSION_LEVEL = 0x07000004;
// Indexed by the level less 0x07000004, so the 24 entries reach up to 0x0700001B. Levels not named
// here show the front end's level; seven get their own id with 0x00300000 set, and 0x07000016 gets
// 0x07300017, not its own.
constexpr std::array<std::uint32_t, 24> RESULTS_BACKDROP = [] {
    std::array<std::uint32_t, 24> t{};
    t.fill(FRONT_END_LEVEL);
    for (std::uint32_t level : {0x07000004u, 0x07000008u, 0x0700000Bu, 0x0700000Du, 0x0700000Fu, 0x07000013u,
                                0x0700001Bu})
        t[level - FIRST_MISSION_LEVEL] = level | 0x00300000u;
    t[0x07000016 - FIRST_MISSION_LEVEL] = 0x07300017;
    return t;
}();
constexpr std::uint32_t RESULTS_FADE_TICKS = 60;
constexpr std::uint8_t FADE_WAIT_STATE = 8;

// For 0x07300008 the mask gives 0x07000008, index 4, and the result is 0x07300008. A level below
// the first wraps round in the unsigned subtraction to a huge index, so the single range test
// catches both ends.
std::uint32_t results_backdrop(std::uint32_t played) {
    const std::uint32_t i = (played & ~0x00FF0000u) - FIRST_MISSION_LEVEL;
    return i < RESULTS_BACKDROP.size() ? RESULTS_BACKDROP[i] : FRONT_END_LEVEL;
}

// The scenario words in the order of the scenario list's rows.
constexpr std::array<std::uint32_t, 13> SCENARIO_WORDS{
    0,          1,          0x20000002, 0x20000004, 0x60000008, 0x10,      0x20000040,
    0x20000080, 0x20000100, 0x20000200, 0x400,      0x40000800, 0x60001000,
};
// The maps of the map list's rows 1..7; row 0 is every other map.
constexpr std::array<std::uint32_t, 7> MAP_ROWS{0x07000027, 0x07000029, 0x07000026, 0x07000023,
                                                0x07000028, 0x07000025, 0x0700004B};

constexpr std::uint32_t DEBRIEF_SCREEN = 0x40000033;
constexpr std::uint32_t BONUS_SCREEN = 0x40000038;
constexpr std::uint32_t MISSION_SELECT_SCREEN = 0x4000001C;
constexpr std::uint8_t BOX_CLOSED_STATE = 0xFF;
// A local player who took part in the match.
// Tier kinds whose rewards open multiplayer options, and the bits a mask can hold.
constexpr std::uint32_t MP_REWARD_KIND_A = 2;
constexpr std::uint32_t MP_REWARD_KIND_B = 3;
constexpr std::uint32_t MASK_BITS = 63;

}  // namespace

// Shares its order with bonus_table: position i is the same mission in both, so a row has to be
// added or moved in both at once. Bits are not unique to a mission: 0 stands on three and 9 on
// two, which is why those rewards are counted and not just tested.
const std::array<MissionTiers, 12> mission_tiers{{
    {0x09000001, {{{30, 0}, {43, 1}, {24, 4}, {52, 1}}}},
    {0x07000005, {{{26, 0}, {38, 1}, {0, 4}, {45, 1}}}},
    {0x09000005, {{{27, 0}, {56, 2}, {3, 4}, {53, 1}}}},
    {0x09000006, {{{28, 0}, {42, 1}, {6, 4}, {48, 1}}}},
    {0x07000001, {{{29, 0}, {57, 2}, {9, 4}, {46, 1}}}},
    {0x07000009, {{{35, 0}, {58, 2}, {0, 4}, {50, 1}}}},
    {0x0700000C, {{{31, 0}, {40, 1}, {12, 4}, {47, 1}}}},
    {0x07000011, {{{32, 0}, {59, 2}, {0, 4}, {54, 1}}}},
    {0x09000002, {{{33, 0}, {41, 1}, {15, 4}, {49, 1}}}},
    {0x09000003, {{{34, 0}, {60, 2}, {18, 4}, {39, 1}}}},
    {0x07000014, {{{36, 0}, {62, 3}, {21, 4}, {51, 1}}}},
    {0x0700001B, {{{37, 0}, {61, 2}, {9, 4}, {55, 1}}}},
}};

// Entry [i][t - 1] is the text and picture of tier t for the mission at position i of
// mission_tiers; the level is not repeated here.
const std::array<std::array<BonusEntry, 4>, 12> bonus_table{{
    {{{726, 0x300012C}, {748, 0x3000111}, {0x10001F9, 0x3000102}, {754, 0x3000118}}},
    {{{722, 0x3000134}, {745, 0x3000116}, {933, 0x30000F3}, {753, 0x3000108}}},
    {{{723, 0x3000131}, {734, 0x30000A1}, {735, 0x30000E2}, {0x10001FC, 0x3000196}}},
    {{{724, 0x3000133}, {746, 0x300011A}, {934, 0x30000DF}, {750, 0x3000113}}},
    {{{725, 0x300012F}, {736, 0x30000A4}, {935, 0x30000FA}, {749, 0x300011D}}},
    {{{731, 0x300012E}, {737, 0x30000A3}, {933, 0x30000F3}, {752, 0x300010B}}},
    {{{727, 0x3000130}, {931, 0x300011C}, {936, 0x30000E0}, {744, 0x3000110}}},
    {{{728, 0x300012A}, {739, 0x300009D}, {933, 0x30000F3}, {930, 0x3000148}}},
    {{{729, 0x3000198}, {932, 0x3000114}, {937, 0x30000E1}, {751, 0x300010F}}},
    {{{730, 0x3000132}, {741, 0x300009E}, {938, 0x30000E6}, {929, 0x300010A}}},
    {{{732, 0x300012D}, {742, 0x30000C4}, {939, 0x30000C4}, {747, 0x3000117}}},
    {{{0x10001FF, 0x300012B}, {743, 0x30000A0}, {935, 0x30000FA}, {0x10001FB, 0x3000194}}},
}};

// The whole word has to match, high bits included. An unknown word gives nothing, leaving each
// caller to choose between keeping its cursor and using row 0.
std::optional<std::uint64_t> scenario_row(std::uint32_t scenario) {
    for (std::size_t i = 0; i < SCENARIO_WORDS.size(); ++i)
        if (SCENARIO_WORDS[i] == scenario) return i;
    return std::nullopt;
}

// The third entry, 0x07000026, is row 3. A map that is not listed gives 0, the row for every other
// map, so there is no failure to handle.
std::uint64_t map_row(std::uint32_t map) {
    for (std::size_t i = 0; i < MAP_ROWS.size(); ++i)
        if (MAP_ROWS[i] == map) return i + 1;
    return 0;
}

// Does the upkeep shared by page switches, then what the page itself needs. It leaves the flow's
// screen id and the history alone, and sets the cursor for the name pages only, so callers that
// need those changed do it themselves.
void MenuState::go_to(Page to) {
    MenuState& state = *this;
    state.page = to;
    state.page_changed = 1;
    state.sound_mask = page_sound_mask(to);
    state.hover.reset();
    // These pages get the shared upkeep above but no music and no set-up of their own.
    if (to == Page::Pause || to == Page::CnControls || to == Page::GwBonus) return;
    // Returns before the switch, so a case below has effect only for a page that does not start
    // the music.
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
                    // The names begin at row 2, after two other rows: the third name is row 4.
                    // Without a match the cursor stays at 0.
                    state.cursor = 2 + i;
                    break;
                }
            }
            break;
        }
        case Page::MpScenario:
            // Rebuilt on each entry, so rewards earned since the last visit count.
            mp_unlock_mask(state);
            // A scenario that has no row leaves the cursor where it was.
            if (const std::optional<std::uint64_t> row = scenario_row(state.mp_setup.scenario))
                state.scenario_cursor = *row;
            break;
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
        // Just the flag is cleared, so the next menu_page_enter starts the front-end music again.
        case Page::Credits:
            // The credits play their own music.
            state.music_started = 0;
            break;
        default:
            break;
    }
}

// Starts the front-end music once: while `music_started` is set, further calls do nothing, so it
// can be called on each page entry. To restart the music, clear the flag first.
void menu_page_enter(MenuState& state) {
    if (state.music_started != 0) return;
    state.music_stops.push_back(FRONT_END_SOUND);
    state.music_stops.push_back(FRONT_END_SOUND_ALT);
    // Reached with the flag set when `music_started` alone was cleared, as for the credits. The
    // requests are then stop, stop, start; the start has to come last, or the stops queued here
    // would end the new track.
    if (state.front_end_music != 0) {
        state.front_end_music = 0;
        state.music_requests.push_back({MUSIC_STOP});
    }
    state.sound_cues.push_back({FRONT_END_SOUND, UNMASKED_CUE});
    state.sound_cues.push_back({FRONT_END_SOUND_ALT, UNMASKED_CUE});
    state.music_started = 1;
    state.front_end_music = 1;
    state.music_requests.push_back({MUSIC_STOP});
    state.music_requests.push_back({MUSIC_START, front_end_sound(state.music_choice)});
}

// The stopping half of menu_page_enter without its guard, so the stops are queued even if no music
// was started. Clearing the flag lets the next page entry start it again.
void menu_music_end(MenuState& state) {
    state.music_stops.push_back(FRONT_END_SOUND);
    state.music_stops.push_back(FRONT_END_SOUND_ALT);
    if (state.front_end_music != 0) {
        state.front_end_music = 0;
        state.music_requests.push_back({MUSIC_STOP});
    }
    state.music_started = 0;
}

// Switches to the page named by the flow's screen id. It returns false when the id has no page or
// that page is already shown, so repeated calls do not reset the cursor. On a switch the history
// is dropped and input is released, which ends the block set by menu_mission_end.
bool menu_follow_request(MenuState& state) {
    const std::optional<Page> page = screen_page(state.flow.screen_id);
    if (!page || *page == state.page) return false;
    state.history.clear();
    state.go_to(*page);
    state.input_blocked = 0;
    // Has to follow go_to, which may put the cursor on the current profile's name; here the cursor
    // starts at 0 except on mission select.
    state.cursor = *page == Page::MissionSelect ? mission_cursor(state) : 0;
    return true;
}

// Opens the pause page with its tabs, scroll and boxes reset. It refuses when already paused,
// which would otherwise throw away the player's place, and when there is no level or just the
// front end's.
bool menu_pause_open(MenuState& state) {
    if (state.page == Page::Pause) return false;
    const std::uint32_t level = state.flow.current_level;
    if (level == 0 || level == FRONT_END_LEVEL) return false;
    state.page = Page::Pause;
    state.page_changed = 1;
    state.sound_mask = page_sound_mask(Page::Pause);
    state.hover.reset();
    // The flags are cleared without queuing any stop, so the next menu_page_enter starts the
    // front-end music from the beginning.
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

// Ends a running movie and tells whether there was one to end. The first case goes back to the
// saved page; the second ends a story movie and leaves the page as it is.
bool menu_restore_page(MenuState& state) {
    if (state.movie_page2 != 0) {
        state.movie_page2 = 0;
        state.attract_movie = 0;
        state.page = state.saved_page;
        state.idle_ticks = 0;
        // Without this, menu_page_enter would return at once whenever the flag was still set.
        state.music_started = 0;
        menu_page_enter(state);
        return true;
    }
    // At 179 ticks the call still returns false; from 180 on, a skippable story movie ends.
    if (state.movie_page != 0 && state.story_movie != 0 && state.story_skippable != 0 &&
        state.story_ticks >= STORY_SKIP_TICKS) {
        state.story_movie = 0;
        state.story_timer = 0;
        return true;
    }
    return false;
}

// A failed mission shows the results page at once. A finished one sets only the screen id and
// queues the level behind the results. The played level is stored first because the bonus and
// results steps need it after the flow has moved on.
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
        // Keeps the player from acting on the old page during the load; menu_follow_request lifts
        // it.
        state.input_blocked = 1;
        const std::uint32_t level = results_backdrop(state.flow.current_level);
        state.load_pending = 1;
        state.load_level = level;
        state.flow.request_level(level, 0, false);
        // A fade that is already pending keeps its own length, and no second wait state is pushed.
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

// The names are cleared before anything can fail, so a missing folder or a failed listing leaves
// an empty list and not the previous folder's names. Both folders must be set, though the names
// are read from the profile folder.
void menu_set_settings_folder(MenuState& state, std::optional<SettingsFolder> folder) {
    state.settings_folder = std::move(folder);
    state.profile_names.clear();
    if (!state.settings_folder || !state.profile_folder) return;
    // The listing leaves out names a folder could not hold safely.
    if (auto names = script::Profile::list(*state.profile_folder)) state.profile_names = std::move(*names);
}

// Returns copies, so the menu keeps its own profile and folders; import_profile is the
// counterpart.
ProfileSnapshot MenuState::export_profile() const {
    return {settings_folder, profile_folder, loaded_name, profile, guest_progress};
}

void MenuState::import_profile(ProfileSnapshot snapshot) {
    profile_folder = std::move(snapshot.profile_folder);
    // Comes after the profile folder is set, because this call lists the names found there; the
    // other way round it would list the old folder or none.
    menu_set_settings_folder(*this, std::move(snapshot.settings_folder));
    loaded_name = std::move(snapshot.loaded_name);
    profile = std::move(snapshot.profile);
    guest_progress = std::move(snapshot.guest_progress);
}

// Resets the box and its operation, then, on the results page of a finished mission, takes one
// step onward: the save box, the bonus page, the win-game page or mission select, in that order of
// preference. Elsewhere, and after a failed mission, closing changes nothing more.
void profile_box_close(MenuState& state) {
    // A closed box is no longer on screen and no operation runs.
    state.profile_box.state = BOX_CLOSED_STATE;
    state.profile_box.buttons = 0;
    state.profile_box.shown = 0;
    state.profile_box.idle = 1;
    state.profile_box.kind = 0;
    state.profile_box.done_count = 0;
    state.profile_op.new_name.reset();
    state.profile_op.names.clear();
    state.profile_op.delete_name.reset();
    state.profile_prompt = 0;
    if (state.page != Page::Results || state.results_failed != 0) return;
    // The page stays on the results here; the next page is chosen by a later close, once
    // `results_save_done` is set.
    if (state.results_save_done == 0) {
        state.results_save_box = 1;
    } else if (state.to_bonus != 0) {
        state.page = Page::GwBonus;
        state.flow.screen_id = BONUS_SCREEN;
        state.cursor = 0;
    } else if (state.to_win_game != 0) {
        state.win_game_pending = 1;
        state.page = Page::WinGame;
        state.flow.screen_id = WIN_GAME_SCREEN;
    } else {
        state.cursor = mission_cursor(state);
        state.page = Page::MissionSelect;
        state.page_changed = 1;
        state.sound_mask = page_sound_mask(Page::MissionSelect);
        state.hover.reset();
        menu_page_enter(state);
        // The screen id moves with the page because menu_follow_request switches to whichever page
        // the id names.
        state.flow.screen_id = MISSION_SELECT_SCREEN;
    }
}

void menu_debrief_enter(MenuState& state, const mp::MpState& match) { menu_debrief_enter(state, match.build_debrief()); }

// Stores the debrief and sets the screen id; `page` itself is left for menu_follow_request to
// change.
void menu_debrief_enter(MenuState& state, mp::Debrief debrief) {
    state.debrief = std::move(debrief);
    state.flow.screen_id = DEBRIEF_SCREEN;
    state.page_changed = 0;
    state.cursor = 0;
}

// Fills whichever of the two pages is showing. The stats lines are rebuilt on each call, but the
// bonus page is built once and kept: while `state.bonus` is set, further calls return early, so it
// must be reset before another mission's bonus can show.
void menu_bonus_page(MenuState& state, const script::Profile& profile, const TextTable* texts) {
    if (state.page == Page::Stats) {
        // The lines score the run into a copy: the page is rebuilt every
        // frame, and showing it must not change the App's profile.
        script::Progress scored = profile.progress;
        // The mission bits are read from the profile and not from the scored copy. If no lines
        // come back, the list is empty.
        state.stats_lines =
            script::bonus_page_lines(scored, state.bonus_level, 6, profile.progress.mission_bits, texts)
                .value_or(std::vector<script::BonusLine>{});
        return;
    }
    if (state.page != Page::GwBonus || state.bonus) return;
    const auto found = std::ranges::find(mission_tiers, state.bonus_level, &MissionTiers::level);
    const bool known = found != mission_tiers.end();
    // Usable as an index only when `known`; for an unlisted level it is 12, one past the end. Such
    // a level keeps default texts and pictures, while its earned flags are still asked for.
    const auto mission = static_cast<std::size_t>(found - mission_tiers.begin());
    BonusState bonus;
    for (std::uint32_t t = 1; t <= 4; ++t) {
        BonusTier& entry = bonus.entries[t - 1];
        if (known) {
            entry.reward_text = bonus_table[mission][t - 1].text;
            entry.reward_picture = bonus_table[mission][t - 1].picture;
        }
        entry.earned = profile.progress.has(state.bonus_level, t, 0) ? 1 : 0;
    }
    // With tiers 1, 2 and 4 earned, the list is 1, 4, 2. The large picture depends on tier 1
    // alone, and neither is filled in unless `to_bonus` is set.
    if (state.to_bonus != 0) {
        // The earned rewards are listed first tier first, then from the top tier down.
        for (std::size_t t : {0u, 3u, 2u, 1u})
            if (bonus.entries[t].earned != 0) bonus.text_ids.push_back(bonus.entries[t].reward_text);
        if (bonus.entries[0].earned != 0) {
            bonus.has_picture = 1;
            bonus.picture = bonus.entries[0].reward_picture;
        }
    }
    bonus.mission_id = state.bonus_level;
    bonus.active = state.to_bonus;
    state.bonus = std::move(bonus);
}

// Copies a started match back into the menu's setup, so the multiplayer pages show the match's own
// settings. Scenario and map cursors are derived again from the match; an unlisted scenario puts
// its cursor on row 0.
void menu_apply_match(MenuState& state, const mp::MatchStart& match) {
    MpSetup& setup = state.mp_setup;
    setup.map = match.arena;
    setup.scenario = match.scenario;
    state.scenario_cursor = scenario_row(match.scenario).value_or(0);
    state.map_cursor = map_row(match.arena);
    setup.limit = match.score_limit;
    // A duration of -1 is passed on unchanged and must not be divided, since -1 / 60 is 0. Other
    // values lose their remainder: 600 becomes 10 and 90 becomes 1.
    setup.duration = match.duration == -1 ? -1 : match.duration / 60;
    setup.weapon_set = match.weapon_set;
    setup.radar = match.player_overlay;
    setup.friendly_fire = match.friendly_fire;
    setup.player_mods = {match.triple_damage, match.locational_damage};
    for (std::uint32_t k = 0; k < state.local_players.size(); ++k) {
        LocalPlayer& player = state.local_players[k];
        // Humans fill the first slots, so local player k reads slot k. Name, team and skin are
        // copied even for a player who took no part; the joined fields tell them apart.
        const MatchSlot& slot = match.slots[k];
        player.name = slot.name;
        player.team = slot.team;
        player.skin = slot.character;
        const bool took_part = match.humans > k;
        player.joined = took_part ? 1 : 0;
        player.connected = took_part ? 1 : 0;
        player.join_state = took_part ? JOINED_STATE : 0;
    }
    for (std::uint32_t j = 0; j < setup.bots.size(); ++j) {
        LobbyBot& bot = setup.bots[j];
        bot.enabled = match.bots > j ? 1 : 0;
        // Bots follow the humans: with two humans, bot 1 is in slot 3. The sum is made in 64 bits
        // so that it cannot wrap, and a slot past the end leaves the bot's skin as it was.
        const std::uint64_t slot = std::uint64_t{match.humans} + j;
        if (bot.enabled != 0 && slot < match.slots.size()) bot.skin = match.slots[slot].character;
    }
}

// Collects the earned rewards that open multiplayer options, each at its own bit position: an
// earned reward 56, of kind 2, sets bit 56. Only a loaded profile counts; without one the mask is
// 0, whatever the guest has earned.
void mp_unlock_mask(MenuState& state) {
    std::uint64_t mask = 0;
    if (state.profile) {
        std::uint64_t rewards = 0;
        // The words are merged, so a reward counts if its bit is set in at least one of them.
        for (std::uint64_t w : state.profile->progress.words) rewards |= w;
        for (const MissionTiers& mission : mission_tiers)
            for (const MissionTier& tier : mission.tiers) {
                if (tier.kind != MP_REWARD_KIND_A && tier.kind != MP_REWARD_KIND_B) continue;
                // The shift binds tighter than the `&`, so this tests the single bit. The range
                // test comes first, keeping the shift within the 64-bit word.
                if (tier.bit < MASK_BITS && (rewards >> tier.bit & 1) != 0) mask |= std::uint64_t{1} << tier.bit;
            }
    }
    state.mp_setup.unlock_mask = mask;
}

}  // namespace gw::ui
