/*
 * Turns the menu state into the words on its rows and writes the two-colour title lines. A row's
 * label is found in two stages: `menu_row_label` first tries the plain id of `menu_row_label_id`,
 * and a page that yields none there falls to a second switch, which builds the text from profile
 * names, option tables, literals or the bot setup. Ids become words through the optional text
 * table, and the lookup chosen decides what a missing text looks like. Nothing is kept between
 * calls, so a label follows the state and table passed in.
 */
#include "ui/row_labels.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"
#include "ui/mp_contents.hpp"
#include "ui/page_rows.hpp"

namespace gw::ui {

// The ids do not run on evenly (row 7 is 0x3000009, row 11 is 0x3000011), so a name has to be
// looked up by position and cannot be computed from the first id.
const std::array<std::uint32_t, 12> MISSION_LIST_NAMES{0x3000001, 0x3000002, 0x3000003, 0x3000004,
                                                       0x3000005, 0x3000006, 0x3000007, 0x3000009,
                                                       0x300000C, 0x300000E, 0x3000034, 0x3000011};

namespace {

constexpr float TITLE_X = 28.0f;
// Serves both the drawing and the placing of a title's second part; were the two to differ, the
// parts would overlap or stand apart.
constexpr float TITLE_SCALE = 1.05f;
constexpr float LINE_STEP = 16.0f;

void write(render::DrawList2d& list, const HudFont& font, std::string_view text, float x, float y,
           render::Rgba colour) {
    // Written as a negated comparison so that a NaN alpha also draws nothing.
    if (!(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, text, x, y, false, colour,
                      std::nullopt, TITLE_SCALE);
}

// Entry k = min(i, n - 1) of a page's short list.
template <typename T, std::size_t N>
const T& clamped(const std::array<T, N>& list, std::uint64_t i) {
    // The minimum is taken in 64 bits before the narrowing, so a huge row number cannot wrap into
    // a valid one. With the three entries of MAIN, row 7 reads entry 2, id 331. An empty list
    // would wrap `N - 1`, so N must be at least 1.
    return list[static_cast<std::size_t>(std::min<std::uint64_t>(i, N - 1))];
}

std::string listed_name(const std::vector<std::string>& names, std::uint64_t i) {
    // Names start at row 2. The subtraction is unsigned, so rows 0 and 1 wrap to huge numbers and
    // fail the same test that stops rows past the end.
    return i - 2 < names.size() ? names[static_cast<std::size_t>(i - 2)] : std::string();
}

std::uint32_t character_name(std::uint64_t skin) {
    // MAX_SKIN is itself a valid index, so the character list must hold at least MAX_SKIN + 1
    // entries.
    return CHARACTERS[static_cast<std::size_t>(std::min<std::uint64_t>(skin, MAX_SKIN))].name_id;
}

// Row i's label id in a section's option rows; none past them.
std::optional<std::uint32_t> option_label(OptionSection section, std::uint64_t i) {
    const std::span<const OptionRow> rows = option_rows(section);
    if (i >= rows.size()) return std::nullopt;
    return rows[static_cast<std::size_t>(i)].label_id;
}

constexpr std::uint32_t LOCKED_SCENARIO = 0x10000AB;

}  // namespace

// Three answers must be kept apart. Short lists repeat their last id, the longer tables give 0
// past their end, and no value at all sends `menu_row_label` to its second switch. An id of 0
// still counts as an id there: it is looked up, and shows as "<0x0>" when the table has no such
// text.
std::optional<std::uint32_t> menu_row_label_id(const MenuState& state, std::uint64_t i) {
    static constexpr std::array<std::uint32_t, 3> MAIN{40, 329, 331}, DIFFICULTY{333, 334, 335}, PAUSE{362, 363, 364};
    static constexpr std::array<std::uint32_t, 4> DOSSIER{640, 641, 642, 412};
    static constexpr std::array<std::uint32_t, 7> CN_MENU{0x10002D4, 499, 638, 890, 409, 699, 500};
    static constexpr std::array<std::uint32_t, 5> PLAYER_MODS{430, 589, 428, 590, 485};
    static constexpr std::array<std::uint32_t, 5> ENVIRO_MODS{431, 427, 426, 808, 1465};
    static constexpr std::array<std::uint32_t, 8> BOT_SETUP{661, 583, 562, 582, 350, 454, 570, 585};
    switch (state.page) {
        case Page::Start: return 0x10001EB;
        case Page::Main: return clamped(MAIN, i);
        case Page::Difficulty: return clamped(DIFFICULTY, i);
        case Page::MissionSelect:
        case Page::Records:
        case Page::Rewards: return i < MISSION_LIST_NAMES.size() ? MISSION_LIST_NAMES[i] : 0;
        case Page::Dossier: return clamped(DOSSIER, i);
        case Page::Gadgets: return i < GADGETS.size() ? GADGETS[i].name : 0;
        // Row 0 is a heading of its own, so row i shows weapon i - 1 and the last valid row equals
        // the table's size, hence the `<=`.
        case Page::Weapons: return i == 0 ? OWN_WEAPON_LIST_NAME : i <= WEAPONS.size() ? WEAPONS[i - 1].name : 0;
        case Page::Pause: return clamped(PAUSE, i);
        case Page::CnMenu: return clamped(CN_MENU, i);
        case Page::MpJoin: {
            if (i >= state.local_players.size()) return 488;
            const LocalPlayer& p = state.local_players[i];
            if (p.join_state == 1) return 891;
            if (p.join_state == JOINED_STATE) return p.connected != 0 ? 924 : 489;
            return 488;
        }
        case Page::MpScenario: {
            // Clamped first because k serves as both the shift count and the index; a row past the
            // end takes the last scenario's name and lock.
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(i, SCENARIOS.size() - 1));
            const bool open = ((OPEN_SCENARIOS >> k) & 1u) != 0 || state.all_unlocked != 0;
            return open ? SCENARIOS[k].name_id : LOCKED_SCENARIO;
        }
        case Page::MpMap: return i < MAPS.size() ? MAPS[i].name_id : 0;
        case Page::MpOptions: return i < OPTION_GROUPS.size() ? OPTION_GROUPS[i].name_id : 0;
        case Page::MpRules: return i == 0 ? 342 : state.mp_setup.scenario == 0x10 ? 979 : 588;
        case Page::MpPlayerMods: return clamped(PLAYER_MODS, i);
        case Page::MpEnviroMods: return clamped(ENVIRO_MODS, i);
        case Page::MpBotChoose: return i <= MAX_SKIN ? character_name(i) : 0;
        case Page::MpBotSetup: return clamped(BOT_SETUP, i);
        default: return std::nullopt;
    }
}

std::string angle_bracket_id(std::uint32_t id) {
    // By hand rather than through a format string: the list pages label
    // dozens of rows this way every frame.
    std::array<char, 14> out{'<', '0', 'x'};
    // Digits start after "<0x" and the limit leaves one byte for the closing bracket. For
    // 0x10002D4 the seven digits fill places 3 to 9, the bracket goes to 10, and the string is 11
    // characters long.
    const auto [end, error] = std::to_chars(out.data() + 3, out.data() + out.size() - 1, id, 16);
    (void)error;  // eight digits always fit
    *end = '>';
    return std::string(out.data(), end + 1);
}

// A text that is present but empty comes back empty; only an absent one shows its id.
std::string menu_label_text(const TextTable* texts, std::uint32_t id) {
    if (texts != nullptr)
        if (const std::optional<std::string_view> text = texts->get(id)) return std::string(*text);
    return angle_bracket_id(id);
}

std::string menu_page_text(const TextTable* texts, std::uint32_t id) {
    if (texts != nullptr)
        if (const std::optional<std::string_view> text = texts->get(id)) return std::string(*text);
    return {};
}

std::string menu_page_text_or(const TextTable* texts, std::uint32_t id, std::string_view fallback) {
    if (texts != nullptr)
        if (const std::optional<std::string_view> text = texts->get(id); text && !text->empty())
            return std::string(*text);
    return std::string(fallback);
}

std::string menu_row_label(const MenuState& state, const TextTable* texts, std::uint64_t i) {
    if (const std::optional<std::uint32_t> id = menu_row_label_id(state, i)) return menu_label_text(texts, *id);
    switch (state.page) {
        case Page::Codename:
        case Page::CnSelect:
            if (i == 0) return menu_label_text(texts, 0x29B);
            if (i == 1) return menu_label_text(texts, state.page == Page::Codename ? 0x10002FF : 0x211);
            return listed_name(state.profile_names, i);
        case Page::Options: {
            static constexpr std::array<std::string_view, 3> OPTIONS{"Screen adjust", "Controls", "Back"};
            return std::string(clamped(OPTIONS, i));
        }
        case Page::Results: {
            static constexpr std::array<std::string_view, 3> FAILED{"Restart level", "Restart mission", "Quit to menu"};
            return state.results_failed != 0 ? std::string(clamped(FAILED, i)) : std::string();
        }
        case Page::CnControls:
        case Page::CnAdvanced:
        case Page::CnMp:
        case Page::CnAv: {
            // The last branch stands for CnAv without a test, so a page added to these cases needs
            // its own test or it reads the Av rows.
            const OptionSection section = state.page == Page::CnControls   ? OptionSection::Cn
                                          : state.page == Page::CnAdvanced ? OptionSection::Adv
                                          : state.page == Page::CnMp       ? OptionSection::Mp
                                                                           : OptionSection::Av;
            const std::optional<std::uint32_t> label = option_label(section, i);
            return label ? menu_label_text(texts, *label) : std::string();
        }
        // The row number is not passed on: every row of this page gets the same text.
        case Page::MpSetup: return mp_setup_value_text(state, texts);
        case Page::MpBots: {
            if (i == 0) return menu_label_text(texts, BOT_ROWS[0].name_id);
            // Row 0 has returned above, so k runs from 1 to 4 and `k - 1` cannot wrap. Row 3 reads
            // the third bot, and row 9 the fourth.
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(i, 4));
            const std::uint32_t state_text = state.mp_setup.bots[k - 1].enabled != 0 ? 385 : 386;
            // "{} : {} {}" of the bot's name, the bot word and its state.
            std::string label = menu_label_text(texts, BOT_ROWS[k].name_id);
            label += " : ";
            label += menu_label_text(texts, 661);
            label += ' ';
            label += menu_label_text(texts, state_text);
            return label;
        }
        case Page::MpMode: {
            static constexpr std::array<std::string_view, 3> MODES{"Local", "Host Online", "Join Online"};
            return std::string(clamped(MODES, i));
        }
        case Page::MpHost: return i == 0 ? "Port" : "Start Listening";
        default: return {};
    }
}

std::string option_value_text(std::span<const OptionRow> rows, std::uint64_t i, const MenuState& state,
                              const TextTable* texts) {
    if (i >= rows.size()) return {};
    const OptionRow& row = rows[static_cast<std::size_t>(i)];
    // Must come before the fallback below, which takes the first value and needs one to exist.
    if (row.values.empty()) return {};
    const std::int32_t v = state.options.get_or(row.option_id, 0);
    const auto found = std::ranges::find(row.values, v, &OptionValue::value);
    const OptionValue& value = found != row.values.end() ? *found : row.values.front();
    // Goes through `menu_page_text`, so a missing text leaves the value blank where a label would
    // show its id.
    return value.text_id != 0 ? menu_page_text(texts, value.text_id) : std::string(value.name);
}

std::vector<std::string> fit_lines(std::string_view text, const HudFont& font, float width) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t cut = text.find('\n');
        // Without a line feed `cut` is npos and the piece is all that remains. A text ending in a
        // line feed gives one more, empty piece: "ab\n" makes "ab" and "".
        const std::string_view piece = text.substr(0, cut);
        if (font.layout(piece, 0.0f, 0.0f).width <= width) {
            lines.emplace_back(piece);
        } else {
            // The longest run of whole leading characters that fits.
            std::size_t fits = 0;
            for (std::size_t at = 0; at < piece.size();) {
                // Steps by whole UTF-8 characters so that none is split; the minimum of 1 keeps
                // the loop moving even if a decode reports no length.
                at += std::max<std::size_t>(utf8_decode(piece, at).length, 1);
                if (font.layout(piece.substr(0, at), 0.0f, 0.0f).width <= width) fits = at;
            }
            lines.emplace_back(piece.substr(0, fits));
            // Whatever follows the cut piece is dropped, later lines included.
            break;
        }
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    return lines;
}

void draw_two_part_title(render::DrawList2d& list, const HudFont& font, std::string_view first,
                         std::string_view second, render::Rgba first_colour, render::Rgba second_colour, float& y) {
    std::string whole(first);
    whole += ' ';
    whole += second;
    // Both parts are wrapped as one text, so the break may fall inside either. The width is
    // measured at scale 1: 415.23813 × 1.05 is about 436 units as drawn.
    const std::vector<std::string> lines = wrap_text_lines(whole, font, TWO_PART_TITLE_WIDTH);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const float line_y = (y + 6.0f) * 448.0f / 480.0f;
        // Fails when `first` is itself broken across lines; the whole title is then written in the
        // second colour.
        if (i == 0 && line.starts_with(first)) {
            write(list, font, first, TITLE_X, line_y, first_colour);
            const float label = font.layout(std::string(first) + ' ', 0.0f, 0.0f).width;
            std::string_view rest = line.substr(first.size());
            if (rest.starts_with(' ')) rest.remove_prefix(1);  // the space is in the label's width
            // The label was measured at scale 1 and must be scaled here: a width of 100 puts the
            // rest at 28 + 105 = 133.
            write(list, font, rest, TITLE_X + TITLE_SCALE * label, line_y, second_colour);
        } else {
            write(list, font, line, TITLE_X, line_y, second_colour);
        }
        // Advances in layout space, before the conversion to 448 lines, so the caller can go on
        // from it: two lines from 100 leave 132.
        y += LINE_STEP;
    }
}

}  // namespace gw::ui
