// What the multiplayer pages show, produced from the menu state: the host's
// match options box, the MpSetup page's rows and value, the description of
// the selected option row, the MpConfirm summary, the debriefing's rows and
// title, the names a match shows for its players, a set of small text
// producers, and two drawing aids (a centred block of lines and a
// right-aligned label).
//
// Unless a producer says otherwise a text id becomes the table's text, or
// the id in angle brackets when there is no table or no such text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "game/player/match_link.hpp"
#include "net/lobby.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The portrait sprite of each of the 29 characters.
extern const std::array<std::uint32_t, 29> PORTRAITS;
// A character's portrait; 0 for a number above the last character.
std::uint32_t portrait_of(std::uint32_t skin);

// The texts of ids 438 and 439 (off, on), 455 and 456 (the teams) and 970 (no limit).
inline constexpr std::uint32_t OFF_TEXT = 438, ON_TEXT = 439, NO_LIMIT_TEXT = 970;

// One line of the options box: its label's text id and its value.
struct HostOption {
    std::uint32_t label_id = 0;
    std::string value;
    bool operator==(const HostOption&) const = default;
};
// The host's match options as the online pages box them: map, scenario,
// weapon set, limit, duration and friendly fire, in that order.
struct HostOptionsBox {
    std::array<HostOption, 6> rows{};
    bool operator==(const HostOptionsBox&) const = default;
};
// The box of the options the host sent; without them (none yet), the box of
// a quick match on no map with nothing set.
HostOptionsBox lobby_page_rows(const net::LobbySetup* host_options, const TextTable* texts);

// One local player's row of the MpSetup page; a player who has not joined
// has the empty row.
struct SetupPlayerRow {
    std::string text;
    std::uint32_t joined = 0;
    std::int32_t value = 0;  // player 1's handicap; 3, 2 and 0 for the other rows
    std::uint32_t kind = 0;  // 2 team, 3 character, 4 handicap
    std::uint32_t label_id = 0;
    std::uint8_t joined_flag = 0;
    bool operator==(const SetupPlayerRow&) const = default;
};
std::array<SetupPlayerRow, 4> mp_setup_page_rows(const MenuState& state, const TextTable* texts);
// The value being chosen on the MpSetup page: a handicap, a team or a character.
std::string mp_setup_value_text(const MenuState& state, const TextTable* texts);
// The description text id of row `row` of MpScenario, MpMap, MpOptions and
// MpBotChoose (a locked entry's notice in place of a locked description); 0
// for other pages and rows.
std::uint32_t option_desc_id(const MenuState& state, std::uint64_t row);

struct ConfirmPlayer {
    std::string name;
    std::int32_t handicap = 0;
    std::uint32_t portrait = 0;
    std::uint8_t side = 0;  // 1: the first side (every player in a free-for-all)
    bool operator==(const ConfirmPlayer&) const = default;
};
// The MpConfirm page: the joined players, the bots' portraits by side, the
// duration, limit and friendly-fire lines ("label: value") and the ids the
// page labels with.
struct MpConfirmSummary {
    std::vector<ConfirmPlayer> players;
    std::vector<std::uint32_t> side_a_bots;
    std::vector<std::uint32_t> side_b_bots;
    std::string first_line;   // the duration
    std::string second_line;  // the limit
    std::string friendly_fire_line;
    std::uint32_t map_name_id = 0;
    std::uint32_t scenario_name_id = 0;
    std::uint32_t weapon_set_name_id = 0;
    std::uint32_t limit_label_id = 0;
    std::uint32_t duration_label_id = 0;
    std::uint32_t friendly_fire_label_id = 0;
    std::uint8_t team_game = 0;
    std::uint32_t team_label_id = 0;
    std::uint32_t team_a_count = 0;
    std::uint32_t team_b_count = 0;
    bool operator==(const MpConfirmSummary&) const = default;
};
MpConfirmSummary mp_confirm_page_rows(const MenuState& state, const TextTable* texts);

// One row of the debriefing page: a human's name or a bot's number, the
// place's text, the portrait and the entry's four statistics.
struct DebriefRow {
    std::variant<std::string, std::uint32_t> name;
    std::uint32_t place_text_id = 0;
    std::uint32_t portrait = 0;
    std::int32_t whole_score = 0;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t value = 0;
    bool operator==(const DebriefRow&) const = default;
};
// The place texts of the first four places (later places share the last),
// and the title ids of a named winner ("%s" stands for the name) and of no winner.
inline constexpr std::array<std::uint32_t, 4> PLACE_TEXTS{0x01000297, 0x01000298, 0x01000299, 0x0100029A};
inline constexpr std::uint32_t WINNER_TEXT = 0x0100029F, NO_WINNER_TEXT = 0x010002A0;
// The first four entries of the debriefing; none without one.
std::vector<DebriefRow> mp_debrief_rows(const MenuState& state);
// The debriefing's title: the winner's text id with the winner's name (a
// player) or an empty text (a team, or nobody).
std::pair<std::uint32_t, std::string> mp_debrief_title(const MenuState& state);

// Display names: a name held once is shown as it is; a name held two or more
// times gets a space and its number among them, from 1 in list order ("Al",
// "Al" and "Bo" show as "Al 1", "Al 2" and "Bo").
std::vector<std::string> numbered_names(std::span<const std::string> names);
// Each player's key with its display name by `numbered_names`.
std::vector<std::pair<std::uint64_t, std::string>> mp_display_names(
    std::span<const std::pair<std::uint64_t, std::string>> players);

// Each slot with its HUD name tag (`player::hud_mp_name_tag`), in order.
std::vector<std::pair<std::uint64_t, std::string>> mp_name_tags(std::span<const std::uint64_t> slots,
                                                                const player::MatchNames& names,
                                                                const TextTable* texts);

// The small producers. Here a missing text (or no table) gives an empty text.
std::string menu_on_off_text(const TextTable* texts, bool on);
std::string menu_text_by_id(const TextTable* texts, std::uint32_t id);
inline std::string menu_debrief_label(const TextTable* texts, std::uint32_t id) { return menu_text_by_id(texts, id); }
inline std::string menu_bot_text() { return "Bot"; }
inline std::string menu_this_pc_text() { return "this PC's IP"; }
// The text of the value's id in the list, or the value in decimal when it is not listed.
std::string menu_value_name(const TextTable* texts, std::int32_t value,
                            std::span<const std::pair<std::int32_t, std::uint32_t>> names);
// "<the id's text> : <text>".
std::string menu_text_with(const TextTable* texts, std::uint32_t id, std::string text);

// The text's pieces between its line feeds, empty ones kept (a text without
// one is a single line).
std::vector<std::string_view> text_lines(std::string_view text);
// The text's lines (cut at its line feeds), each drawn as a help line
// (`menu_hint_line`, shadow on) centred on x + 126.5 and stacked around
// y - 8.5: 29 apart when the text holds a button glyph ("~"), else 19. x and
// y are of the 640 × 480 space.
void menu_text_block(render::DrawList2d& list, const HudFont& font, float x, render::Rgba colour,
                     std::string_view text, float y);
// The text at scale 1.3 ending at x (640 × 480 space), in the menu's text
// colour with the alpha at most 0.9921875; nothing for an alpha not above 0.
void menu_draw_label(render::DrawList2d& list, std::string_view text, const HudFont& font, float x, float y,
                     float alpha);

}  // namespace gw::ui
