/*
 * Turns multiplayer menu state into what the pages show: rows of text, text ids, portrait ids and
 * player names. The functions only read the state and return fresh values, so a page must call
 * them again after a change. Ids become words through the text table, though some results carry
 * the ids themselves for the caller to look up. The two drawing functions at the end append to a
 * draw list instead of returning anything.
 */
#include "ui/mp_contents.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/option_settings.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {

// Indexed by skin number, so the order of the entries is the mapping itself; sorting them would
// give players the wrong portraits.
const std::array<std::uint32_t, 29> PORTRAITS{
    0x03000154, 0x03000159, 0x03000165, 0x0300015E, 0x0300016B, 0x03000158, 0x03000167, 0x03000153,
    0x0300016A, 0x03000157, 0x0300019E, 0x03000162, 0x03000155, 0x0300015A, 0x03000195, 0x0300015C,
    0x0300019F, 0x03000166, 0x03000164, 0x03000156, 0x03000168, 0x03000169, 0x03000160, 0x0300015B,
    0x0300015D, 0x03000152, 0x03000163, 0x03000161, 0x03000197,
};

// A skin past the table gives 0 instead of reading beyond it: skin 0 gives 0x03000154, skin 29
// gives 0.
std::uint32_t portrait_of(std::uint32_t skin) { return skin < PORTRAITS.size() ? PORTRAITS[skin] : 0; }

namespace {

constexpr std::uint32_t TEAM_ONE_NAME = 455, TEAM_TWO_NAME = 456;
constexpr std::uint32_t MAP_LABEL = 980, SCENARIO_LABEL = 981, WEAPON_SET_LABEL = 589, DURATION_LABEL = 982,
                        FRIENDLY_FIRE_LABEL = 986;
// The limit's label: kills in the deaths scenario, else score; and the
// label of an unlimited limit in the two scenarios that count neither.
constexpr std::uint32_t DEATHS_SCENARIO = 0x10;
constexpr std::uint32_t KILLS_LIMIT_LABEL = 983, SCORE_LIMIT_LABEL = 984, OPEN_LIMIT_LABEL = 0x010001DE;
constexpr std::array<std::uint32_t, 2> OPEN_LIMIT_SCENARIOS{0x40000800, 0x60001000};
constexpr std::uint32_t FREE_FOR_ALL_LABEL = 661;
// Shown by option_desc_id in place of an entry's own description while that entry is locked.
constexpr std::uint32_t LOCKED_SCENARIO_TEXT = 0x010000AB, LOCKED_MAP_OPTION_TEXT = 0x010000AE,
                        LOCKED_CHARACTER_TEXT = 0x010000AD;
// The MpSetup rows' values after player 1's handicap.
constexpr std::array<std::int32_t, 3> LATER_ROW_VALUES{3, 2, 0};
constexpr std::size_t DEBRIEF_ROWS = 4;

std::uint32_t limit_label(std::uint32_t scenario) {
    return scenario == DEATHS_SCENARIO ? KILLS_LIMIT_LABEL : SCORE_LIMIT_LABEL;
}

// A count as the pages show it: the no-limit text for `none`, else decimal.
std::string setting_text(const TextTable* texts, std::int32_t value, bool none) {
    return none ? menu_label_text(texts, NO_LIMIT_TEXT) : fmt::format("{}", value);
}

std::string handicap_choice(std::uint64_t index) {
    const auto& choices = option_choices::HANDICAP;
    // An index past the end shows the last choice. The clamp is done in 64 bits before the cast,
    // so a large value cannot be cut down to a valid-looking index.
    return std::string(choices[static_cast<std::size_t>(std::min<std::uint64_t>(index, choices.size() - 1))].name);
}

std::string character_text(const TextTable* texts, std::uint64_t skin) {
    // Clamped like the handicap, so CHARACTERS needs an entry for every skin up to and including
    // MAX_SKIN.
    return menu_label_text(texts, CHARACTERS[static_cast<std::size_t>(std::min<std::uint64_t>(skin, MAX_SKIN))].name_id);
}

bool scenario_open(const MenuState& state, std::size_t k) {
    // Bit k of the mask opens scenario k, so k must stay below the mask's width; the unlock flag
    // opens them all.
    return ((OPEN_SCENARIOS >> k) & 1u) != 0 || state.all_unlocked != 0;
}

}  // namespace

HostOptionsBox lobby_page_rows(const net::LobbySetup* host_options, const TextTable* texts) {
    HostOptionsBox box;
    // Without host options the six rows still appear, in the same order as below, with an empty
    // map name and zero counts.
    if (host_options == nullptr) {
        box.rows = {{
            {MAP_LABEL, ""},
            {SCENARIO_LABEL, menu_label_text(texts, SCENARIOS[0].name_id)},
            {WEAPON_SET_LABEL, menu_label_text(texts, weapon_set_name(0))},
            {SCORE_LIMIT_LABEL, "0"},
            {DURATION_LABEL, "0"},
            {FRIENDLY_FIRE_LABEL, menu_label_text(texts, OFF_TEXT)},
        }};
        return box;
    }
    const net::LobbySetup& o = *host_options;
    const std::optional<std::size_t> map = map_position(o.map);
    const std::optional<std::size_t> scenario = scenario_index(o.scenario);
    // Both counts are read as signed, because their no-limit values are negative.
    const auto limit = static_cast<std::int32_t>(o.frag_limit);
    const auto duration = static_cast<std::int32_t>(o.duration);
    // A map or scenario that is not in the tables shows its id instead of a name. Any negative
    // limit reads as no limit, but a duration does so only at -1. The limit row's label follows
    // the scenario: 0x10 gives 983, others 984.
    box.rows = {{
        {MAP_LABEL, map ? menu_label_text(texts, MAPS[*map].name_id) : angle_bracket_id(o.map)},
        {SCENARIO_LABEL, scenario ? menu_label_text(texts, SCENARIOS[*scenario].name_id) : angle_bracket_id(o.scenario)},
        {WEAPON_SET_LABEL, menu_label_text(texts, weapon_set_name(o.weapon_set))},
        {limit_label(o.scenario), setting_text(texts, limit, limit < 0)},
        {DURATION_LABEL, setting_text(texts, duration, duration == -1)},
        {FRIENDLY_FIRE_LABEL, menu_label_text(texts, o.friendly_fire != 0 ? ON_TEXT : OFF_TEXT)},
    }};
    return box;
}

std::array<SetupPlayerRow, 4> mp_setup_page_rows(const MenuState& state, const TextTable* texts) {
    std::array<SetupPlayerRow, 4> rows{};
    const MpSetup& setup = state.mp_setup;
    for (std::size_t p = 0; p < rows.size(); ++p) {
        const LocalPlayer& player = state.local_players[p];
        // A player who has not joined leaves a blank row in place, so row p always belongs to
        // player p.
        if (player.joined == 0) continue;
        SetupPlayerRow& row = rows[p];
        row.joined = 1;
        row.joined_flag = 1;
        // Player 1 shows the real handicap; players 2 to 4 take the fixed values 3, 2 and 0. The p
        // - 1 index needs LATER_ROW_VALUES to be one shorter than the rows.
        row.value = p == 0 ? state.handicap : LATER_ROW_VALUES[p - 1];
        // The team test comes first, so in a team scenario even player 1's row shows a team while
        // the handicap is being chosen.
        if (team_scenario(setup.scenario)) {
            row.text = menu_label_text(texts, player.team == 1 ? TEAM_TWO_NAME : TEAM_ONE_NAME);
            row.kind = CHOOSE_TEAM;
            row.label_id = 892;
        } else if (p == 0 && setup.page_mode == CHOOSE_HANDICAP) {
            // The text follows the choice being made in page_value, while row.value keeps the
            // handicap stored in the state.
            row.text = handicap_choice(setup.page_value);
            row.kind = CHOOSE_HANDICAP;
            row.label_id = 893;
        } else {
            row.text = character_text(texts, player.skin);
            row.kind = CHOOSE_SKIN;
            row.label_id = 893;
        }
    }
    return rows;
}

std::string mp_setup_value_text(const MenuState& state, const TextTable* texts) {
    const MpSetup& setup = state.mp_setup;
    // page_mode decides what page_value means: an index into the handicaps, a team or, in any
    // other mode, a skin.
    if (setup.page_mode == CHOOSE_HANDICAP) return handicap_choice(setup.page_value);
    if (setup.page_mode == CHOOSE_TEAM)
        return menu_label_text(texts, setup.page_value == 0 ? TEAM_ONE_NAME : TEAM_TWO_NAME);
    return character_text(texts, setup.page_value);
}

std::uint32_t option_desc_id(const MenuState& state, std::uint64_t row) {
    const bool all = state.all_unlocked != 0;
    switch (state.page) {
        case Page::MpScenario: {
            // A row past the end shows the last scenario's description, unlike the other pages,
            // which answer 0.
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(row, SCENARIOS.size() - 1));
            return scenario_open(state, k) ? SCENARIOS[k].description_id : LOCKED_SCENARIO_TEXT;
        }
        case Page::MpMap: return row < MAPS.size() ? MAPS[row].description_id : 0;
        case Page::MpOptions:
            if (row >= OPTION_GROUPS.size()) return 0;
            // Row 1 is locked on this one map unless everything is unlocked; the other option rows
            // keep their descriptions.
            if (row == 1 && state.mp_setup.map == NO_BOTS_MAP && !all) return LOCKED_MAP_OPTION_TEXT;
            return OPTION_GROUPS[row].description_id;
        case Page::MpBotChoose:
            // This bound must come before the table is read, since the unlock flag lets any row
            // through the next test.
            if (row > MAX_SKIN) return 0;
            return row < FREE_SKINS || all ? CHARACTERS[row].description_id : LOCKED_CHARACTER_TEXT;
        default: return 0;
    }
}

MpConfirmSummary mp_confirm_page_rows(const MenuState& state, const TextTable* texts) {
    const MpSetup& setup = state.mp_setup;
    const bool teams = team_scenario(setup.scenario);
    MpConfirmSummary s;
    for (std::size_t p = 0; p < state.local_players.size(); ++p) {
        const LocalPlayer& player = state.local_players[p];
        if (player.joined == 0) continue;
        // The fallback name uses the player's position, not a count of those joined: unnamed
        // players in places 0 and 2 become "Player 1" and "Player 3". Only player 1 carries a
        // handicap. Without teams every player gets side value 1.
        s.players.push_back({player.name.empty() ? fmt::format("Player {}", p + 1) : player.name,
                             p == 0 ? state.handicap : 0, portrait_of(player.skin),
                             static_cast<std::uint8_t>(player.team == 1 || !teams ? 1 : 0)});
    }
    for (const LobbyBot& bot : setup.bots) {
        if (bot.enabled == 0) continue;
        // Without teams all enabled bots go to side a. With teams, skin_flag 1 means side a and 0
        // side b; a bot with any other value is listed on neither.
        if (!teams || bot.skin_flag == 1) s.side_a_bots.push_back(portrait_of(bot.skin));
        else if (bot.skin_flag == 0) s.side_b_bots.push_back(portrait_of(bot.skin));
    }
    const bool open_limit = setup.limit == -1;
    // The open label needs both an unlimited limit and one of the two listed scenarios: 0x40000800
    // with limit -1 uses 0x010001DE, with limit 10 it uses the score label.
    const bool open_label = open_limit && std::ranges::find(OPEN_LIMIT_SCENARIOS, setup.scenario) !=
                                              OPEN_LIMIT_SCENARIOS.end();
    const std::uint32_t second_label = open_label ? OPEN_LIMIT_LABEL : limit_label(setup.scenario);
    s.first_line = fmt::format("{}: {}", menu_label_text(texts, DURATION_LABEL),
                               setting_text(texts, setup.duration, setup.duration == -1));
    s.second_line =
        fmt::format("{}: {}", menu_label_text(texts, second_label), setting_text(texts, setup.limit, open_limit));
    s.friendly_fire_line = fmt::format("{}: {}", menu_label_text(texts, FRIENDLY_FIRE_LABEL),
                                       menu_label_text(texts, setup.friendly_fire != 0 ? ON_TEXT : OFF_TEXT));
    const std::optional<std::size_t> map = map_position(setup.map);
    const std::optional<std::size_t> scenario = scenario_index(setup.scenario);
    // An unknown map or scenario gives id 0 here, not the bracketed id that the lobby page shows.
    s.map_name_id = map ? MAPS[*map].name_id : 0;
    s.scenario_name_id = scenario ? SCENARIOS[*scenario].name_id : 0;
    s.weapon_set_name_id = weapon_set_name(setup.weapon_set);
    // This id does not switch to the open label; only second_line does.
    s.limit_label_id = limit_label(setup.scenario);
    s.duration_label_id = DURATION_LABEL;
    s.friendly_fire_label_id = FRIENDLY_FIRE_LABEL;
    s.team_game = teams ? 1 : 0;
    // Team value 1 bears TEAM_TWO_NAME on the setup page too, and players and bots with that value
    // form side a.
    s.team_label_id = teams ? TEAM_TWO_NAME : FREE_FOR_ALL_LABEL;
    for (const LobbyBot& bot : setup.bots) {
        if (bot.enabled == 0) continue;
        // The tests must match those that fill the bot lists above, or counts and portraits would
        // disagree. Joined players are not counted.
        if (!teams || bot.skin_flag == 1) ++s.team_a_count;
        else if (bot.skin_flag == 0) ++s.team_b_count;
    }
    return s;
}

std::vector<DebriefRow> mp_debrief_rows(const MenuState& state) {
    std::vector<DebriefRow> rows;
    if (!state.debrief) return rows;
    const std::vector<mp::DebriefRow>& entries = state.debrief->rows;
    // At most four entries are shown, in the order the debrief holds them; fewer entries give
    // fewer rows.
    for (std::size_t i = 0; i < std::min(entries.size(), DEBRIEF_ROWS); ++i) {
        const mp::DebriefRow& e = entries[i];
        DebriefRow row;
        // An entry is named by a string or by a text id, and the row keeps whichever it was.
        if (const std::string* name = std::get_if<std::string>(&e.name)) row.name = *name;
        else row.name = std::get<std::uint32_t>(e.name);
        // Places beyond the table share its last text.
        row.place_text_id = PLACE_TEXTS[std::min<std::size_t>(e.place, PLACE_TEXTS.size() - 1)];
        row.portrait = portrait_of(e.character);
        row.whole_score = e.whole_score;
        row.kills = e.kills;
        row.deaths = e.deaths;
        row.value = e.value;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::pair<std::uint32_t, std::string> mp_debrief_title(const MenuState& state) {
    if (!state.debrief) return {NO_WINNER_TEXT, {}};
    const mp::Debrief::Winner& winner = state.debrief->winner;
    // The second part is filled only for a winner known by name. A winner given as a text id
    // supplies the whole title, and anything else reads as no winner.
    if (const std::string* name = std::get_if<std::string>(&winner)) return {WINNER_TEXT, *name};
    if (const std::uint32_t* id = std::get_if<std::uint32_t>(&winner)) return {*id, {}};
    return {NO_WINNER_TEXT, {}};
}

std::vector<std::string> numbered_names(std::span<const std::string> names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Only names that occur more than once get a number: "A", "B", "A" become "A 1", "B", "A
        // 2". The comparison is exact, so a difference in case keeps two names apart.
        if (std::ranges::count(names, name) < 2) {
            out.push_back(name);
            continue;
        }
        // Counting only the entries before i numbers equal names from 1 in list order.
        const auto before = std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), name);
        out.push_back(fmt::format("{} {}", name, before + 1));
    }
    return out;
}

std::vector<std::pair<std::uint64_t, std::string>> mp_display_names(
    std::span<const std::pair<std::uint64_t, std::string>> players) {
    std::vector<std::string> names;
    names.reserve(players.size());
    for (const auto& p : players) names.push_back(p.second);
    std::vector<std::string> shown = numbered_names(names);
    std::vector<std::pair<std::uint64_t, std::string>> out;
    out.reserve(players.size());
    // numbered_names returns one name per input in the same order, which is what lets shown[i] be
    // paired with the key of players[i].
    for (std::size_t i = 0; i < players.size(); ++i) out.emplace_back(players[i].first, std::move(shown[i]));
    return out;
}

std::vector<std::pair<std::uint64_t, std::string>> mp_name_tags(std::span<const std::uint64_t> slots,
                                                                const player::MatchNames& names,
                                                                const TextTable* texts) {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    out.reserve(slots.size());
    for (const std::uint64_t slot : slots) out.emplace_back(slot, player::hud_mp_name_tag(names, texts, slot));
    return out;
}

std::string menu_on_off_text(const TextTable* texts, bool on) { return menu_page_text(texts, on ? ON_TEXT : OFF_TEXT); }

std::string menu_text_by_id(const TextTable* texts, std::uint32_t id) { return menu_page_text(texts, id); }

std::string menu_value_name(const TextTable* texts, std::int32_t value,
                            std::span<const std::pair<std::int32_t, std::uint32_t>> names) {
    // The first pair with this value wins; a value without a pair is shown as a plain number.
    const auto found = std::ranges::find(names, value, &std::pair<std::int32_t, std::uint32_t>::first);
    return found != names.end() ? menu_page_text(texts, found->second) : fmt::format("{}", value);
}

std::string menu_text_with(const TextTable* texts, std::uint32_t id, std::string text) {
    return fmt::format("{} : {}", menu_page_text(texts, id), text);
}

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // The result holds at least one line: empty text gives one empty line, and "a\n" gives "a" and
    // an empty one. The lines are views into text, which must outlive them.
    for (std::size_t from = 0;;) {
        const std::size_t cut = text.find('\n', from);
        lines.push_back(text.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
        if (cut == std::string_view::npos) return lines;
        from = cut + 1;
    }
}

void menu_text_block(render::DrawList2d& list, const HudFont& font, float x, render::Rgba colour,
                     std::string_view text, float y) {
    const std::vector<std::string_view> lines = text_lines(text);
    const float n = static_cast<float>(lines.size());
    // One '~' anywhere in the text widens the spacing of all its lines, not just its own.
    const float spacing = text.find('~') != std::string_view::npos ? 29.0f : 19.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Centres the block on y - 8.5 however many lines it has: three lines at spacing 19 lie at
        // -19, 0 and +19 from there, a single line exactly on it.
        const float line_y = y - 8.5f + (static_cast<float>(i) - (n - 1.0f) / 2.0f) * spacing;
        menu_hint_line(list, font, lines[i], x + 126.5f - 270.0f, line_y, colour, std::nullopt, true);
    }
}

void menu_draw_label(render::DrawList2d& list, std::string_view text, const HudFont& font, float x, float y,
                     float alpha) {
    // Written as a negation so that a NaN alpha is turned away as well as zero and negative ones.
    if (!(alpha > 0.0f)) return;
    constexpr float SCALE = 1.3f;
    constexpr render::Rgba TEXT{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
    // The caller's alpha can fade the text but not exceed the colour's own: 0.5 stays 0.5, while
    // 1.0 becomes 0.9921875.
    const render::Rgba colour{TEXT.r, TEXT.g, TEXT.b, std::min(alpha, TEXT.a)};
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, text, x * LAYOUT_X,
                      y * LAYOUT_Y, true, colour, std::nullopt, SCALE);
}

}  // namespace gw::ui
