/*
 * Draws the online lobby from the menu state. A copy of the lobby is first turned into the list of
 * rows worth showing, with their labels and the index of the selected one; the settings panel, the
 * roster and the pictures all read that one list, so they agree on what is in focus. A single
 * scale factor from the view height sets how many lines each panel holds and how large their text
 * is, and two window functions turn a focus and a panel size into the first line shown. Positions
 * stay in layout units until the text helpers convert them.
 */
#include "ui/page_online_lobby.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "core/text.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/mp_contents.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/pages_mp_match.hpp"
#include "ui/pages_options.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
// Apart from the helpers of the other page files, which a unity batch may join.
namespace online_lobby_page {
namespace {

using render::DrawList2d;
using render::Rgba;

// Height of one settings or roster line at scale 1, in layout units; the drawing and the line
// counts both use it, so a change moves them together.
constexpr float LINE = 17.0f;
// Whole parts of the window sizes are taken with this margin, so a scale
// that is a round figure on paper (0.8) gives the whole count it stands for.
constexpr double ROUNDING_MARGIN = 1e-4;
constexpr render::TexRect PICTURE_TEX{0.0f, 0.0f, 128.0f, 128.0f};

// Only text goes through these two conversions: the quads, scroll bars and pictures below are
// given layout positions as they are.
float lx(float x) { return x * LAYOUT_X; }
float ly(float y) { return y * LAYOUT_Y; }

void centred(DrawList2d& list, const HudFont& font, std::string_view text, float x, float y, Rgba colour,
             float scale) {
    draw_text_centred(list, font, -2, text, lx(x), ly(y), colour, true, scale);
}
void left(DrawList2d& list, const HudFont& font, std::string_view text, float x, float y, Rgba colour, float scale) {
    draw_text_trim_left(list, font, text, lx(x), ly(y), colour, scale);
}

// At scale 0.8 the float product 17 × 0.8 is slightly above 13.6, so 272 divided by it is
// 19.9999997 and a plain floor gives 19; the margin makes it 20. The value must not be negative
// and must fit 32 bits, since the conversion is undefined otherwise.
std::uint32_t whole_part(double value) { return static_cast<std::uint32_t>(std::floor(value + ROUNDING_MARGIN)); }

// The option a settings row's help text is chosen by, with the setup's value of it.
struct HelpKey {
    std::uint32_t option = 0;
    std::int32_t value = 0;
};
// Maps a row to the option its help is looked up under, with the value read from the lobby and not
// from the row's displayed text. Kinds without a case give nothing, and the help area then stays
// empty.
std::optional<HelpKey> help_key(const SetupRow& row, const LobbyState& lobby) {
    const auto of = [](std::uint32_t option, std::uint32_t value) {
        return HelpKey{option, static_cast<std::int32_t>(value)};
    };
    switch (row.kind) {
        case SetupRowKind::WeaponSet: return of(0x10000084, lobby.weapon_set);
        case SetupRowKind::FriendlyFire: return of(0x10000081, lobby.friendly_fire);
        case SetupRowKind::Radar: return of(0x1000008D, lobby.radar);
        case SetupRowKind::PlayerMod:
            return row.number == 0 ? of(0x10000080, lobby.player_mods[0]) : of(0x1000008C, lobby.player_mods[1]);
        case SetupRowKind::Enviro: {
            // Numbers above 4 read entry 4 of both tables, so row number 7 is treated as 4. The
            // comparison is made in 64 bits, before any narrowing.
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(row.number, 4));
            return of(ENVIRO_OPTION_IDS[k], lobby.enviro[k]);
        }
        default: return std::nullopt;
    }
}

// For these kinds the row's number is a player slot; focused_slot relies on that.
bool roster_row(SetupRowKind kind) { return kind == SetupRowKind::Player || kind == SetupRowKind::PlayerTeam; }

// `labels[i]` belongs to `rows[i]`, and `selected` is an index into these filtered rows, not into
// the lobby's full list.
struct Settings {
    std::vector<SetupRow> rows;
    std::vector<std::string> labels;
    std::optional<std::size_t> selected;
};

// The rows worth a line: the selected and the available ones, and those
// with a value to show.
Settings shown_settings(LobbyState lobby, const TextTable* text) {
    const std::vector<SetupRow> all = lobby.rows();
    const std::vector<std::string> labels = LobbyState::row_labels(all, text);
    Settings s;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const SetupRow& row = all[i];
        // A row goes only when all four are blank, so a selected row is always kept and the next
        // line can record its place.
        if (row.selected == 0 && row.available == 0 && row.value_id == 0 && row.value_text.empty()) continue;
        // Taken before the push, so it is the index the row is about to get: a selected row at 5
        // with two earlier rows dropped becomes 3. The first selected row wins.
        if (row.selected != 0 && !s.selected) s.selected = s.rows.size();
        s.rows.push_back(row);
        s.labels.push_back(labels[i]);
    }
    return s;
}

// Draws the window of rows and its scroll bar at scale `s`, then the help text of the selected row
// at a fixed size. Each lookup on the way to the help may come back empty, which ends the function
// with the rows already drawn.
void draw_settings(DrawList2d& list, const Settings& settings, const LobbyState& lobby, const HudFont& font,
                   const TextTable* text, const MenuColours& colours, float s) {
    const std::uint64_t n = lobby_settings_rows(s), r = settings.rows.size();
    // Without a selection the cursor counts as 0, which puts the window at the top.
    const std::uint64_t first = lobby_settings_first(settings.selected.value_or(0), n, r);
    for (std::uint64_t k = 0; k < n && first + k < r; ++k) {
        const SetupRow& row = settings.rows[first + k];
        // At scale 1 the rows stand at y 83, 100, 117 and so on.
        const float y = 72.0f + LINE * s * static_cast<float>(k) + 11.0f * s;
        // Selection is tested first, so a selected row is highlighted even when it cannot be
        // edited; the arrows around the value are what tell the two apart.
        const Rgba colour = row.selected != 0                          ? colours.highlight
                            : row.available != 0 && row.editable != 0 ? colours.text
                                                                       : colours.half;
        left(list, font, settings.labels[first + k], 66.0f, y, colour, 0.85f * s);
        std::string value = row.value_id != 0 ? menu_text_by_id(text, row.value_id) : utf8_lossy(row.value_text);
        if (row.selected != 0 && row.editable != 0) value = "< " + value + " >";
        centred(list, font, value, 283.0f, y, colour, 0.85f * s);
    }
    list.push_scroll_bar(346.0f, 68.0f, 272.0f, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(n),
                         static_cast<std::uint32_t>(r));

    if (!settings.selected) return;
    const std::optional<HelpKey> key = help_key(settings.rows[*settings.selected], lobby);
    if (!key) return;
    const std::optional<std::uint32_t> id = option_help_id(key->option, key->value);
    if (!id) return;
    const std::string help = menu_text_by_id(text, *id);
    if (help.empty()) return;
    const std::vector<std::string> lines = wrap_text_lines(help, font, 448.0f);
    // Help that wraps to more than two lines loses the rest.
    for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 2); ++i)
        centred(list, font, lines[i], 320.0f, 362.0f + 13.0f * static_cast<float>(i), colours.text, 0.9f);
}

// The player in focus: the slot of a selected player row, else this machine's own.
std::uint64_t focused_slot(const Settings& settings, const LobbyState& lobby) {
    // The index is safe to use unchecked because shown_settings only stores positions of rows it
    // keeps.
    if (settings.selected && roster_row(settings.rows[*settings.selected].kind))
        return settings.rows[*settings.selected].number;
    return lobby.own_slot;
}

// The lines are the present players followed by one line counting the open slots, unless the lobby
// is full. The window follows the focused player's line, not the slot number.
void draw_roster(DrawList2d& list, const MenuState& menu, const Settings& settings, const HudFont& font,
                 const TextTable* text, const MenuColours& colours, float s) {
    const LobbyState& lobby = menu.lobby;
    left(list, font, "Players", 366.0f, 70.0f, colours.text, 0.95f);
    const std::vector<std::size_t> roster = lobby.present_slots(0, LOBBY_SLOTS);
    const std::uint64_t v = lobby_roster_lines(s);
    const bool open_line = roster.size() < LOBBY_SLOTS;
    const std::uint64_t t = roster.size() + (open_line ? 1 : 0);
    const std::uint64_t focus_slot = focused_slot(settings, lobby);
    const auto found = std::ranges::find(roster, focus_slot);
    const std::uint64_t p = found == roster.end() ? 0 : static_cast<std::uint64_t>(found - roster.begin());
    const std::uint64_t first = lobby_roster_first(p, v, t);
    list.push_scroll_bar(624.0f, 84.0f, 150.0f, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(v),
                         static_cast<std::uint32_t>(t));

    const bool teams = team_scenario(lobby.scenario);
    for (std::uint64_t k = 0; k < v && first + k < t; ++k) {
        const float y = 90.0f + LINE * s * static_cast<float>(k);
        const std::uint64_t line = first + k;
        // Must come before `roster[line]`, as this line number is one past the last player.
        if (line == roster.size()) {
            const std::size_t free = LOBBY_SLOTS - roster.size();
            left(list, font, free == 1 ? std::string("1 open slot") : fmt::format("{} open slots", free), 366.0f, y,
                 colours.half, 0.8f * s);
            continue;
        }
        const std::size_t slot = roster[line];
        const LobbyPlayer& player = lobby.players[slot];
        left(list, font, fmt::format("{}  {}", slot + 1, utf8_cut(player.name, LOBBY_NAME_BYTES)), 366.0f, y,
             player.ready != 0 ? colours.text : colours.half, 0.75f * s);
        std::string details = menu_text_by_id(text, character(player.skin).name_id);
        if (teams) details += player.team == 1 ? "  TQ3" : "  Daroved";
        details += player.ready != 0 ? "  Ready" : "  Not ready";
        // While this machine hosts, slot 0 shows no ping; on a client each player line has one.
        if (!(slot == 0 && menu.hosting != 0)) details += fmt::format("  {} ms", player.ping_ms);
        left(list, font, details, 500.0f, y, colours.half, 0.75f * s);
    }
}

// The map's picture and the character's are independent: an unknown map leaves out only its own
// picture and name.
void draw_pictures(DrawList2d& list, const MenuState& menu, const Settings& settings, const HudFont& font,
                   const TextTable* text, const MenuColours& colours) {
    const LobbyState& lobby = menu.lobby;
    if (const std::optional<std::size_t> map = map_position(lobby.map)) {
        // From x 372 and 80 wide, the picture has its middle at 412, where the name is centred;
        // the character's picture pairs 468 with 508 in the same way.
        draw_sprite_in_circle(list, MAPS[*map].sprite_id, 372.0f, 256.0f, 80.0f, 80.0f, PICTURE_TEX, menu_colour::WHITE);
        centred(list, font, menu_text_by_id(text, MAPS[*map].name_id), 412.0f, 344.0f, colours.text, 0.8f);
    }

    // The focused character: a selected player or bot row's, else this machine's player's.
    std::optional<std::uint32_t> skin;
    std::string name;
    bool changeable = false;
    const SetupRow* row = settings.selected ? &settings.rows[*settings.selected] : nullptr;
    const bool bot_row = row && (row->kind == SetupRowKind::Bot || row->kind == SetupRowKind::BotSkill);
    if (bot_row) {
        // The number is checked before it indexes the bots. A selected row of a disabled bot
        // leaves `skin` empty, so no character is drawn; it does not fall back to this machine's
        // player.
        if (row->number < BOT_COUNT && lobby.bots[row->number].enabled != 0) {
            skin = lobby.bots[row->number].skin;
            name = fmt::format("{} {}", menu_bot_text(), row->number + 1);
        }
    } else {
        const std::uint64_t slot = focused_slot(settings, lobby);
        if (slot < LOBBY_SLOTS && lobby.players[slot].present != 0) {
            skin = lobby.players[slot].skin;
            name = utf8_cut(lobby.players[slot].name, LOBBY_NAME_BYTES);
            // The hint needs a selected, editable roster row; a player shown merely as the
            // fallback gets none.
            changeable = row && roster_row(row->kind) && row->editable != 0;
        }
    }
    if (!skin) return;
    const CharacterInfo& info = character(*skin);
    draw_sprite_in_circle(list, info.sprite_id, 468.0f, 256.0f, 80.0f, 80.0f, PICTURE_TEX, menu_colour::WHITE);
    centred(list, font, menu_text_by_id(text, info.name_id), 508.0f, 344.0f, colours.text, 0.8f);
    left(list, font, name, 554.0f, 276.0f, colours.text, 0.75f);
    if (changeable) left(list, font, "< > character", 554.0f, 294.0f, colours.highlight, 0.7f);
}

// Draws nothing without a network session or advice from it. The lines have fixed places, so a
// missing note leaves a gap and the code line below it does not move up.
void draw_reachability(DrawList2d& list, const MenuState& menu, const HudFont& font, const MenuColours& colours) {
    if (!menu.mpnet) return;
    const std::optional<net::MpReach> reach = menu.mpnet->reach_advice();
    if (!reach) return;
    std::string state = utf8_lossy(reach->state);
    if (reach->code) state += "    Code: " + utf8_lossy(*reach->code) + "  (Ctrl+C)";
    centred(list, font, state, 320.0f, 368.5f, colours.text, 0.9f);
    if (!reach->note.empty()) centred(list, font, utf8_lossy(reach->note), 320.0f, 385.5f, colours.half, 0.8f);
    if (reach->my_code)
        centred(list, font, "Your code: " + utf8_lossy(*reach->my_code) + "  (Ctrl+C)", 320.0f, 401.5f, colours.half,
                0.8f);
}

}  // namespace
}  // namespace online_lobby_page

// A height of 720 gives 1, 480 gives 1.5 cut to 1.25, and 1080 gives 0.67 raised to 0.8. The inner
// maximum keeps a zero or negative height out of the division.
float online_lobby_scale(float view_height) {
    return std::min(1.25f, std::max(0.8f, 720.0f / std::max(view_height, 1.0f)));
}

// Scales 0.8, 1 and 1.25 give 20, 16 and 12 rows, so the page itself never reaches the minimum of
// 3. The scale must be above zero, as the quotient is converted to an integer.
std::uint32_t lobby_settings_rows(float scale) {
    const std::uint32_t n = online_lobby_page::whole_part(272.0 / (online_lobby_page::LINE * static_cast<double>(scale)));
    return n < 4 ? 3 : n;
}

// Scales 0.8, 1 and 1.25 give 11, 8 and 7 lines. As above, the scale must be positive.
std::uint32_t lobby_roster_lines(float scale) {
    return std::max<std::uint32_t>(1, online_lobby_page::whole_part(150.0 / (online_lobby_page::LINE * static_cast<double>(scale))));
}

// With 16 of 30 rows visible, cursor 20 gives keep 13 and first row 7, so two rows show below it;
// cursor 29 wants 16 but is held to 14, the last full window. Each subtraction is guarded because
// the values are unsigned and would wrap.
std::uint64_t lobby_settings_first(std::uint64_t cursor, std::uint64_t visible, std::uint64_t rows) {
    const std::uint64_t keep = visible >= 3 ? visible - 3 : 0;
    const std::uint64_t wanted = cursor > keep ? cursor - keep : 0;
    return std::min(wanted, rows > visible ? rows - visible : 0);
}

std::uint64_t lobby_roster_first(std::uint64_t focus, std::uint64_t visible, std::uint64_t lines) {
    const std::uint64_t keep = visible >= 1 ? visible - 1 : 0;
    const std::uint64_t wanted = focus > keep ? focus - keep : 0;
    return std::min(wanted, lines > visible ? lines - visible : 0);
}

// The panels are pushed ahead of the text that stands on them, and the rows are built before the
// three parts that share them.
void draw_online_lobby_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts,
                            const TextTable* text, const MenuColours& colours) {
    using namespace online_lobby_page;
    const float s = online_lobby_scale(menu.view_height);
    draw_page_title(list, fonts.title, "Online Lobby", 40);
    list.push_quad(56.0f, 296.0f, 284.0f);
    list.push_quad(358.0f, 272.0f, 200.0f);
    // The rows are built from a copy: building them pulls a cursor past
    // the end back, and the drawing changes nothing.
    const Settings settings = shown_settings(menu.lobby, text);
    draw_settings(list, settings, menu.lobby, fonts.body, text, colours, s);
    draw_roster(list, menu, settings, fonts.body, text, colours, s);

    const bool ready = menu.lobby.all_ready();
    const std::string_view readiness = menu.hosting == 0 ? "The host starts the match"
                                       : ready          ? "Everyone is ready - Start the match"
                                                        : "Waiting for every player to be ready";
    // The wording depends on hosting first, the colour on readiness alone: a client always reads
    // that the host starts, but sees it highlighted once everyone is ready.
    left(list, fonts.body, readiness, 366.0f, 250.0f, ready ? colours.highlight : colours.half, 0.8f);
    draw_pictures(list, menu, settings, fonts.body, text, colours);
    draw_reachability(list, menu, fonts.body, colours);
    menu_page_help_line(list, fonts.body, menu_page_text_or(text, 535, "~A Confirm  ~V Scroll  ~H Change  ~B Back"),
                        menu_colour::TEXT);
}

}  // namespace gw::ui
