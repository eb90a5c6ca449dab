// How the front end's page changes outside the pages' own actions: the one
// page switch, the music started on entering a page, following the game's
// screen id, the pause page and the movies' return.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "formats/text/text_table.hpp"
#include "game/mission/profile.hpp"
#include "game/mp/match_start.hpp"
#include "game/mp/mp_state.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// Starts the front-end music unless the page-entry start has run already.
void menu_page_enter(MenuState& state);
// Stops the front-end music; the next page entry starts it again.
void menu_music_end(MenuState& state);
// Follows `flow.screen_id` to its page; false when it names none or the current one.
bool menu_follow_request(MenuState& state);
// Opens the pause page over a level; false on the front end or on the pause page.
bool menu_pause_open(MenuState& state);
// Ends the attract movie, or skips a story movie that may be skipped.
bool menu_restore_page(MenuState& state);

// A single-player mission ended: a failed one shows its results at once, a
// finished one asks for the level behind the results and waits for it.
void menu_mission_end(MenuState& state, bool failed, const std::array<std::uint32_t, 9>& result);
// Sets the folder whose profiles are listed and lists them (none without a folder).
void menu_set_settings_folder(MenuState& state, std::optional<SettingsFolder> folder);

// Ends a profile operation and, on a finished mission's results, moves on:
// the save question first, then the bonus page, the win page or the mission list.
void profile_box_close(MenuState& state);
// A multiplayer match ended: its debriefing replaces the old one and the
// page follows through the screen id.
void menu_debrief_enter(MenuState& state, const mp::MpState& match);
void menu_debrief_enter(MenuState& state, mp::Debrief debrief);
// Fills the bonus and Stats pages' contents when they show, from the App's
// copy of the profile; `texts` gives the Stats lines their labels.
void menu_bonus_page(MenuState& state, const script::Profile& profile, const TextTable* texts);
// Takes the finished match's settings into the local setup, so that the
// setup pages show them.
void menu_apply_match(MenuState& state, const mp::MatchStart& match);
// Recomputes `mp_setup.unlock_mask` from the loaded profile's rewards.
void mp_unlock_mask(MenuState& state);
// The scenario list's row of a scenario word; none for a word not listed.
std::optional<std::uint64_t> scenario_row(std::uint32_t scenario);
// The map list's row of a map id (0 for one not listed).
std::uint64_t map_row(std::uint32_t map);

// Per mission in mission order, its level and, per tier 1..4, the reward bit
// the tier gives and the tier's kind.
struct MissionTier {
    std::uint32_t bit = 0;
    std::uint32_t kind = 0;
};
struct MissionTiers {
    std::uint32_t level = 0;
    std::array<MissionTier, 4> tiers{};
};
extern const std::array<MissionTiers, 12> mission_tiers;
// Per mission in mission order and tier 1..4, the reward's text and picture.
struct BonusEntry {
    std::uint32_t text = 0;
    std::uint32_t picture = 0;
};
extern const std::array<std::array<BonusEntry, 4>, 12> bonus_table;

}  // namespace gw::ui
