/*
 * Holds the lobby's tables and turns its state into a list of rows, edits and network messages.
 * `rows` is the centre: it decides which rows exist and which may be edited, and `selected_row`,
 * `step_row` and `accept_row` act on what it reports under the cursor. The host edits the setup
 * directly. A client edits just its own player and marks the change pending; `own_changes` reports
 * it until `apply_message` meets the same value in a received state. `row_count` must agree with
 * `rows`, since cursor moves rely on the count alone.
 */
#include "ui/lobby_state.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "core/short_list.hpp"
#include "core/text.hpp"
#include "ui/menu_state.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {

// The position in this table matters as well as the word: OPEN_SCENARIOS and STEP_SCENARIOS hold
// one bit per position, so word 0x10, at position 5, is governed by bit 5. Moving an entry means
// moving its bits too. `step_row` also has the length, 13, written out.
const std::array<ScenarioInfo, 13> SCENARIOS{{
    {0x00000000, 0x010002DD, 0x010002DE, 0x0300013A, 0},
    {0x00000001, 459, 460, 0x03000099, 0},
    {0x20000002, 461, 462, 0x0300009A, 0},
    {0x20000004, 463, 464, 0x0300009B, 0},
    {0x60000008, 465, 466, 0x030000A4, 57},
    {0x00000010, 467, 468, 0x0300009C, 0},
    {0x20000040, 471, 472, 0x0300009D, 59},
    {0x20000080, 473, 474, 0x0300009E, 60},
    {0x20000100, 475, 476, 0x0300009F, 0},
    {0x20000200, 477, 478, 0x030000A0, 61},
    {0x00000400, 479, 480, 0x030000A1, 56},
    {0x40000800, 481, 482, 0x030000A2, 0},
    {0x60001000, 483, 484, 0x030000A3, 58},
}};

// The order here is the order in which left and right go through the maps; the ids themselves are
// not sorted. `step_row` has the length, 8, written out.
const std::array<MapInfo, 8> MAPS{{
    {0x07000024, 0x03000024, 0x03000026, 0x03000086},
    {0x07000027, 0x03000025, 0x03000027, 0x0300008B},
    {0x07000029, 0x03000028, 0x03000029, 0x030000BA},
    {0x07000026, 0x0300002A, 0x0300002B, 0x030000B9},
    {0x07000023, 0x0300002C, 0x0300002D, 0x030000B8},
    {0x07000028, 0x0300002E, 0x0300002F, 0x030000B7},
    {0x07000025, 0x03000030, 0x03000031, 0x030000B6},
    {0x0700004B, 0x03000032, 0x03000033, 0x030000B5},
}};

// Indexed by skin number, the number that is stored per player and bot and sent in messages, so
// reordering changes what a stored skin means. Skins below FREE_SKINS can be reached without the
// unlock, which ties the order to that limit too. The inner braces are a bot's starting
// parameters, the first of them its skill: skin 0 starts at 1, shown as "Very Good".
const std::array<CharacterInfo, SKIN_COUNT> CHARACTERS{{
    {0x0300010A, 0x21A, 0x01000038, 0, {1, 4, 150, 2, 150, 50, 0}, 1},
    {0x0300010E, 0x21B, 0x01000039, 0, {5, 2, 100, 1, 100, 100, 6}, 0},
    {0x03000119, 0x21C, 0x0100003A, 0, {3, 3, 150, 1, 100, 50, 7}, 0},
    {0x03000112, 0x21D, 0x0100003B, 0, {3, 3, 100, 1, 150, 100, 0}, 0},
    {0x03000107, 0x21E, 0x0100003C, 0, {3, 3, 100, 1, 125, 100, 2}, 1},
    {0x0300010D, 0x21F, 0x0100003D, 0, {5, 2, 100, 1, 100, 100, 3}, 1},
    {0x0300011B, 0x220, 0x0100003E, 0, {8, 2, 100, 1, 100, 100, 0}, 0},
    {0x03000109, 0x221, 0x0100003F, 0, {3, 3, 125, 1, 125, 75, 0}, 0},
    {0x0300011E, 0x222, 0x01000040, 0, {5, 2, 100, 1, 100, 100, 5}, 0},
    {0x0300010C, 0x223, 0x01000041, 0, {3, 3, 150, 1, 125, 75, 0}, 0},
    {0x0300016C, 0x224, 0x01000042, 0, {3, 2, 100, 1, 100, 100, 0}, 0},
    {0x03000115, 0x225, 0x01000043, 0, {3, 3, 200, 2, 150, 50, 8}, 0},
    {0x03000147, 0x39F, 0x010001F2, 0x27, {1, 4, 150, 2, 150, 50, 0}, 1},
    {0x03000148, 0x3A0, 0x010001F3, 0x36, {5, 2, 100, 1, 100, 100, 6}, 0},
    {0x03000194, 0x010001EE, 0x010001F0, 0x37, {1, 4, 150, 2, 150, 50, 0}, 1},
    {0x03000110, 0x226, 0x01000044, 0x2F, {5, 3, 100, 1, 100, 100, 6}, 0},
    {0x03000118, 0x227, 0x0100004E, 0x34, {3, 4, 250, 1, 100, 50, 7}, 0},
    {0x0300011A, 0x228, 0x01000046, 0x28, {1, 4, 150, 1, 150, 100, 8}, 0},
    {0x03000117, 0x229, 0x01000047, 0x33, {5, 2, 100, 1, 100, 100, 1}, 1},
    {0x0300010B, 0x22A, 0x0100004C, 0x32, {5, 2, 100, 1, 100, 100, 3}, 1},
    {0x0300011C, 0x22B, 0x010001F4, 0x2D, {3, 3, 200, 2, 200, 50, 4}, 1},
    {0x0300011D, 0x22C, 0x01000049, 0x2E, {3, 4, 200, 1, 125, 75, 0}, 0},
    {0x03000113, 0x22D, 0x0100004A, 0x31, {3, 3, 150, 2, 200, 50, 8}, 0},
    {0x0300010F, 0x22E, 0x0100004B, 0x30, {5, 2, 100, 1, 100, 100, 0}, 0},
    {0x03000111, 0x22F, 0x01000048, 0x2B, {8, 3, 300, 0, 50, 200, 0}, 0},
    {0x03000108, 0x230, 0x0100004D, 0x2A, {5, 2, 150, 2, 150, 100, 0}, 0},
    {0x03000116, 0x231, 0x01000045, 0x2C, {3, 3, 150, 1, 100, 150, 0}, 0},
    {0x03000114, 0x2FF, 0x010001F5, 0x29, {3, 3, 100, 2, 125, 75, 0}, 0},
    {0x03000196, 0x010001EF, 0x010001F1, 0x35, {3, 4, 150, 1, 125, 75, 6}, 0},
}};

const std::array<OptionGroupInfo, 5> OPTION_GROUPS{{
    {0x0300013A, 369, 0x0100001C, 0},
    {0x03000136, 429, 0x01000020, 1},
    {0x03000139, 411, 0x0100001D, 2},
    {0x03000138, 413, 0x0100001E, 3},
    {0x03000137, 414, 0x0100001F, 4},
}};

const std::array<BotRowInfo, 5> BOT_ROWS{{
    {0x0300013A, 369},
    {0x03000099, 644},
    {0x03000099, 645},
    {0x03000099, 646},
    {0x03000099, 647},
}};

// The -1 at the end stands for unlimited. Steps go by position and not by value, so one step right
// from 60 reaches it.
const std::array<std::int32_t, 21> DURATIONS{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, -1};
// Unlike the durations, this list has no unlimited entry; a negative limit can be shown but not
// reached by stepping.
const std::array<std::int32_t, 32> LIMITS{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 15,  20,  25,  30,  35,  40,
                                          45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120};
// From "Very Good" (1) over "Good" (3) and "Average" (5) to "Poor" (8). `step_row` wraps with a
// mask of 3, which needs exactly four entries.
const std::array<std::int32_t, 4> SKILLS{1, 3, 5, 8};

namespace {

constexpr std::array<std::uint32_t, 10> WEAPON_SET_NAMES{416, 418, 420, 422, 424, 591, 987, 988, 989, 990};
// One more than the named sets: set 10 has no entry in WEAPON_SET_NAMES and takes RANDOM_SET_NAME.
constexpr std::uint32_t WEAPON_SET_COUNT = 11;
constexpr std::uint32_t RANDOM_SET_NAME = 434;
constexpr std::uint32_t OFF_TEXT = 438;
constexpr std::uint32_t ON_TEXT = 439;
constexpr std::uint32_t DEATHS_SCENARIO = 0x10;
// Rows that do not depend on the players: nine for the setup, five Enviro and Start make 15, and
// fifteen bots add two rows each, or one each on the map without bots. A row added to `rows` must
// be counted here as well.
constexpr std::size_t FIXED_ROWS = 45;
constexpr std::size_t FIXED_ROWS_NO_BOTS = 30;

constexpr std::uint32_t on_off(std::uint32_t value) { return value != 0 ? ON_TEXT : OFF_TEXT; }
constexpr std::uint8_t flag(bool b) { return b ? 1 : 0; }

// (value + step) modulo n as a non-negative remainder, for any stored value.
std::uint32_t wrap_step(std::uint32_t value, int step, std::uint32_t n) {
    // The sum is taken in signed 64 bits because a step below 0 would wrap in unsigned 32 bits.
    // For value 0, step -1 and n = 11 the remainder is -1, and adding n gives 10; the unsigned sum
    // would have given 3.
    const std::int64_t m = (std::int64_t{value} + step) % n;
    return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

// A clamped step through a list: the value's position (0 when not listed) plus step.
template <std::size_t N>
std::int32_t clamp_step(const std::array<std::int32_t, N>& list, std::int32_t value, int step) {
    const auto found = std::ranges::find(list, value);
    const std::int64_t at = found == list.end() ? 0 : found - list.begin();
    return list[static_cast<std::size_t>(std::clamp<std::int64_t>(at + step, 0, std::int64_t{N} - 1))];
}

// Flips bit 0 and leaves the other bits, so a value that may hold more than 0 or 1 is masked first
// where a plain flag is wanted, as the team changes do.
std::uint32_t toggled(std::uint32_t v) { return v ^ 1u; }

// A peer's name as the lobby keeps it: valid UTF-8, and the longest run of
// whole characters that fits the wire's name field.
std::string lobby_name(std::string_view text) { return utf8_cut(text, LOBBY_NAME_BYTES); }

}  // namespace

// Matches the whole word, not single bits. None is a normal result, as the word can come from a
// message; `rows` then shows the raw id.
std::optional<std::size_t> scenario_index(std::uint32_t scenario) {
    for (std::size_t i = 0; i < SCENARIOS.size(); ++i)
        if (SCENARIOS[i].word == scenario) return i;
    return std::nullopt;
}

std::optional<std::size_t> map_position(std::uint32_t map) {
    for (std::size_t i = 0; i < MAPS.size(); ++i)
        if (MAPS[i].id == map) return i;
    return std::nullopt;
}

std::uint32_t weapon_set_name(std::uint32_t set) {
    return set < WEAPON_SET_NAMES.size() ? WEAPON_SET_NAMES[set] : RANDOM_SET_NAME;
}

// With everything unlocked this is one wrapping step. Otherwise it keeps stepping in the same
// direction until it meets a skin below FREE_SKINS, so going left from 0 passes over the locked
// skins at the end and stops at FREE_SKINS - 1. The loop makes at most SKIN_COUNT steps, so it
// ends even when no skin qualifies.
std::uint32_t step_skin(std::uint32_t skin, int step, bool all_unlocked) {
    if (all_unlocked) return wrap_step(skin, step, SKIN_COUNT);
    for (std::uint32_t i = 0; i < SKIN_COUNT; ++i) {
        skin = wrap_step(skin, step, SKIN_COUNT);
        if (skin < FREE_SKINS) break;
    }
    return skin;
}

// Overwrites all the parameters, so a skill chosen by hand is lost, and `skill_set` goes back to 0
// to say so. `bot.skin` is not written here; the caller sets it.
void load_bot_presets(LobbyBot& bot, std::uint32_t skin) {
    const CharacterInfo& c = character(skin);
    bot.skin_flag = c.bot_side;
    bot.params = c.bot_params;
    bot.skill_set = 0;
}

std::string setup_row_kind_text(SetupRowKind kind, std::uint64_t number) {
    // Indexed by the enumerator's value, so the names must stay in the order of `SetupRowKind`.
    static constexpr std::array<std::string_view, 14> NAMES{
        "Scenario",  "Map",    "WeaponSet", "Limit",   "Duration", "FriendlyFire", "Radar",
        "PlayerMod", "Enviro", "Bot",       "BotSkill", "Player",  "PlayerTeam",   "Start",
    };
    const auto k = static_cast<std::size_t>(kind);
    if (k >= NAMES.size()) return {};
    // Relies on PlayerMod to PlayerTeam being consecutive in the enumeration. Those kinds occur
    // more than once and need the number, as in "BotSkill(3)"; for the others the number is
    // dropped.
    const bool numbered = kind >= SetupRowKind::PlayerMod && kind <= SetupRowKind::PlayerTeam;
    return numbered ? fmt::format("{}({})", NAMES[k], number) : std::string(NAMES[k]);
}

LobbyState LobbyState::create(std::uint32_t scenario, std::uint32_t map, std::uint32_t weapon_set,
                              std::uint32_t radar, std::uint32_t friendly_fire, std::int32_t limit,
                              std::int32_t duration, std::array<std::uint32_t, 2> player_mods,
                              std::array<std::uint32_t, 5> enviro, const BotTable& bots, std::string host_name,
                              std::uint8_t all_unlocked, std::uint64_t unlock_mask) {
    LobbyState lobby;
    lobby.scenario = scenario;
    lobby.map = map;
    lobby.weapon_set = weapon_set;
    lobby.radar = radar;
    lobby.friendly_fire = friendly_fire;
    lobby.limit = limit;
    lobby.duration = duration;
    lobby.player_mods = player_mods;
    lobby.enviro = enviro;
    lobby.bots = bots;
    // The host takes slot 0 and starts present and ready, so a lobby with nobody else in it
    // already passes `all_ready`.
    LobbyPlayer& host = lobby.players[0];
    host.name = std::move(host_name);
    host.ready = 1;
    host.present = 1;
    lobby.is_host = 1;
    lobby.all_unlocked = all_unlocked;
    lobby.unlock_mask = unlock_mask;
    return lobby;
}

bool LobbyState::enviro_gate() const { return all_unlocked != 0 || (unlock_mask & ENVIRO_GATE_BIT) != 0; }

// Gives the slots in ascending order. `end` is cut to LOBBY_SLOTS, so a larger value cannot read
// past the players.
std::vector<std::size_t> LobbyState::present_slots(std::size_t first, std::size_t end) const {
    std::vector<std::size_t> slots;
    for (std::size_t s = first; s < std::min(end, LOBBY_SLOTS); ++s)
        if (players[s].present != 0) short_list_push(slots, s);
    return slots;
}

std::size_t LobbyState::present_count() const {
    return static_cast<std::size_t>(std::ranges::count_if(players, [](const LobbyPlayer& p) { return p.present != 0; }));
}

// Counts the rows without building them. Each present player has one row, or two in a team
// scenario, where the team gets its own. With three players in a team scenario and bots allowed
// that is 45 + 6 = 51. The conditions must stay the same as in `rows`, or the cursor could stop
// short of the last row.
std::size_t LobbyState::row_count() const {
    const std::size_t p = present_count() * (team_scenario(scenario) ? 2 : 1);
    return (map == NO_BOTS_MAP ? FIXED_ROWS_NO_BOTS : FIXED_ROWS) + p;
}

// False on anything but the host, and false when no player is present. Bots are not asked. The
// result decides whether the Start row is available.
bool LobbyState::all_ready() const {
    if (is_host != 1) return false;
    bool any = false;
    for (const LobbyPlayer& p : players) {
        if (p.present == 0) continue;
        if (p.ready == 0) return false;
        any = true;
    }
    return any;
}

// The row's built-in label is the fallback for the text table; a label id of 0 means that the row
// has no entry there at all.
std::vector<std::string> LobbyState::row_labels(std::span<const SetupRow> rows, const TextTable* texts) {
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (const SetupRow& row : rows)
        labels.push_back(row.label_id != 0 ? menu_page_text_or(texts, row.label_id, row.label) : std::string(row.label));
    return labels;
}

// Rebuilds the whole list from the state. It is not const: it pulls a cursor beyond the end back
// to the last row, which happens when players leave or the map changes. The `editable` flag set
// here is the one permission check that `step_row` and `accept_row` make before changing a value,
// so a new row must get it right.
std::vector<SetupRow> LobbyState::rows() {
    std::vector<SetupRow> out;
    out.reserve(row_count());
    const bool host = is_host == 1;
    // The returned reference points into `out`, so it is to be used up before the next row is
    // added.
    const auto add = [&](SetupRowKind kind, std::uint64_t number, std::string_view label, std::uint32_t label_id,
                         std::uint32_t value_id, bool editable, bool available) -> SetupRow& {
        SetupRow& row = out.emplace_back();
        row.kind = kind;
        row.number = number;
        row.label = label;
        row.label_id = label_id;
        row.value_id = value_id;
        row.editable = flag(editable);
        row.available = flag(available);
        return row;
    };
    // Shorthand for a setup row that is always available and that the host alone may edit.
    const auto option = [&](SetupRowKind kind, std::uint64_t number, std::string_view label, std::uint32_t label_id,
                            std::uint32_t value_id) -> SetupRow& {
        return add(kind, number, label, label_id, value_id, host, true);
    };

    if (const std::optional<std::size_t> s = scenario_index(scenario)) {
        // The bit is picked by table position, not by scenario word. A scenario that is not open
        // locks its own row, so it cannot be stepped away from either.
        const bool available = (OPEN_SCENARIOS >> *s & 1) != 0 || all_unlocked != 0;
        add(SetupRowKind::Scenario, 0, "Scenario", 981, SCENARIOS[*s].name_id, host && available, available);
    } else {
        add(SetupRowKind::Scenario, 0, "Scenario", 981, 0, false, false).value_text = angle_bracket_id(scenario);
    }
    // A map that is not in the table shows its raw id but stays editable, unlike an unknown
    // scenario: a step replaces it with a listed map.
    if (const std::optional<std::size_t> m = map_position(map))
        option(SetupRowKind::Map, 0, "Map", 980, MAPS[*m].name_id);
    else
        option(SetupRowKind::Map, 0, "Map", 980, 0).value_text = angle_bracket_id(map);
    option(SetupRowKind::WeaponSet, 0, "Weapon Set", 589, weapon_set_name(weapon_set));
    // Any negative limit reads as unlimited, while the duration below does so for -1 alone.
    option(SetupRowKind::Limit, 0, "Limit", scenario == DEATHS_SCENARIO ? 983 : 984, 0).value_text =
        limit < 0 ? std::string("Unlimited") : std::to_string(limit);
    option(SetupRowKind::Duration, 0, "Duration", 982, 0).value_text =
        duration == -1 ? std::string("Unlimited") : std::to_string(duration);
    option(SetupRowKind::FriendlyFire, 0, "Friendly Fire", 986, on_off(friendly_fire));
    option(SetupRowKind::PlayerMod, 0, "Player Mod", 428, on_off(player_mods[0]));
    option(SetupRowKind::PlayerMod, 1, "Player Mod", 590, on_off(player_mods[1]));
    option(SetupRowKind::Radar, 0, "Radar", 485, on_off(radar));

    static constexpr std::array<std::uint32_t, 5> ENVIRO_LABELS{431, 427, 426, 808, 1465};
    // The index is capped at the last text, because the value may come from a message and exceed
    // the list.
    option(SetupRowKind::Enviro, 0, "Enviro-Mod", ENVIRO_LABELS[0],
           ENVIRO_SPAWN_TEXTS[std::min<std::uint32_t>(enviro[0], 2)]);
    option(SetupRowKind::Enviro, 1, "Enviro-Mod", ENVIRO_LABELS[1], on_off(enviro[1]));
    const bool gate = enviro_gate();
    // While the gate is closed the row shows the closed text in place of the stored value, which
    // itself is left unchanged.
    add(SetupRowKind::Enviro, 2, "Enviro-Mod", ENVIRO_LABELS[2], gate ? on_off(enviro[2]) : ENVIRO_GATE_CLOSED_TEXT,
        host && gate, gate);
    option(SetupRowKind::Enviro, 3, "Enviro-Mod", ENVIRO_LABELS[3], on_off(enviro[3]));
    option(SetupRowKind::Enviro, 4, "Enviro-Mod", ENVIRO_LABELS[4],
           ENVIRO_VEHICLE_TEXTS[std::min<std::uint32_t>(enviro[4], 3)]);

    for (std::uint64_t n = 0; n < BOT_COUNT; ++n) {
        const LobbyBot& bot = bots[n];
        // One row in place of two, as `row_count` expects. The bot's settings are not cleared, so
        // they reappear when another map is chosen.
        if (map == NO_BOTS_MAP) {
            add(SetupRowKind::Bot, n, "Bot", 0, 0, false, false).value_text = "Not on this map";
            continue;
        }
        const bool on = bot.enabled != 0;
        option(SetupRowKind::Bot, n, "Bot", 0, on ? character(bot.skin).name_id : OFF_TEXT);
        // The skill row exists for a switched-off bot too, empty and locked, so switching a bot on
        // or off does not move the rows below it.
        SetupRow& skill = add(SetupRowKind::BotSkill, n, "Skill", 0, 0, host && on, on);
        if (on) {
            const std::int32_t s = bot.params[0];
            // 5 and any value outside the four skills read as "Average".
            skill.value_text = s == 1 ? "Very Good" : s == 3 ? "Good" : s == 8 ? "Poor" : "Average";
        }
    }

    const bool teams = team_scenario(scenario);
    for (const std::size_t s : present_slots()) {
        const LobbyPlayer& p = players[s];
        // Just the local player's rows can be edited, on the host as well as on a client.
        const bool own = s == own_slot;
        // Built by hand: the drawing asks for the rows every frame, and these
        // are the only texts of the list that always need the heap.
        std::string& text = add(SetupRowKind::Player, s, "Player", 0, character(p.skin).name_id, own, true).value_text;
        // Ten characters hold the largest unsigned 32-bit number, 4294967295.
        std::array<char, 10> ping{};
        const auto end = std::to_chars(ping.data(), ping.data() + ping.size(), p.ping_ms).ptr;
        // 24 covers the longest addition: 3 for the separator, 10 digits, 3 for " ms" and 8 for "
        // | ready". The text is thus allocated once at most.
        text.reserve(p.name.size() + 24);
        text.append(p.name).append(" | ").append(ping.data(), end).append(" ms");
        if (p.ready != 0) text.append(" | ready");
        if (teams) add(SetupRowKind::PlayerTeam, s, "Team", 0, p.team == 1 ? 456 : 455, own, true);
    }
    const bool ready = all_ready();
    add(SetupRowKind::Start, 0, "Start Match", 0, 0, ready, ready);

    // The Start row is always there, so the list is never empty and size() - 1 cannot wrap.
    if (cursor >= out.size()) cursor = out.size() - 1;
    out[cursor].selected = 1;
    return out;
}

// Builds the full list to find one row, which also corrects the cursor. The fields are copied out
// because the list ends with this call.
std::optional<SelectedRow> LobbyState::selected_row() {
    const std::vector<SetupRow> list = rows();
    if (cursor >= list.size()) return std::nullopt;
    const SetupRow& row = list[cursor];
    return SelectedRow{row.kind, row.number, row.editable != 0};
}

// Changes the selected row's value by one step and returns whether something changed, so a limit
// already at its end gives false.
bool LobbyState::step_row(int step) {
    const std::optional<SelectedRow> row = selected_row();
    if (!row || !row->editable) return false;
    const bool unlocked = all_unlocked != 0;
    const auto set = [](auto& field, auto value) {
        const bool changed = field != value;
        field = value;
        return changed;
    };
    switch (row->kind) {
        case SetupRowKind::Scenario: {
            const std::uint32_t start = static_cast<std::uint32_t>(scenario_index(scenario).value_or(0));
            std::uint32_t index = start;
            bool found = false;
            // Tries the 12 other scenarios in turn. Position 0 is never accepted, not even with
            // everything unlocked. From position 12 a step right wraps to 0, is refused, and goes
            // on to 1.
            for (int i = 0; i < 12 && !found; ++i) {
                index = wrap_step(index, step, 13);
                found = index != 0 && ((STEP_SCENARIOS >> index & 1) != 0 || unlocked);
            }
            // Nothing qualifies: one more step, untested, which comes back to the start.
            if (!found) index = wrap_step(index, step, 13);
            return set(scenario, SCENARIOS[index].word);
        }
        case SetupRowKind::Map: {
            // An unknown map counts as position 0: right leads to the second map, left wraps to
            // the eighth.
            const auto at = static_cast<std::uint32_t>(map_position(map).value_or(0));
            return set(map, MAPS[wrap_step(at, step, 8)].id);
        }
        case SetupRowKind::WeaponSet: return set(weapon_set, wrap_step(weapon_set, step, WEAPON_SET_COUNT));
        case SetupRowKind::Limit: return set(limit, clamp_step(LIMITS, limit, step));
        case SetupRowKind::Duration: return set(duration, clamp_step(DURATIONS, duration, step));
        case SetupRowKind::FriendlyFire: friendly_fire = toggled(friendly_fire); return true;
        case SetupRowKind::Radar: radar = toggled(radar); return true;
        case SetupRowKind::PlayerMod: {
            std::uint32_t& mod = player_mods[row->number & 1];
            mod = toggled(mod);
            return true;
        }
        case SetupRowKind::Enviro:
            switch (row->number) {
                case 0: return set(enviro[0], wrap_step(enviro[0], step, 3));
                case 1:
                case 3: enviro[row->number] = toggled(enviro[row->number]); return true;
                // 0 and 1 swap, and any other stored value becomes 1.
                case 2: return set(enviro[2], enviro[2] <= 1 ? 1 - enviro[2] : 1u);
                // Four choices, so the mask does the wrapping: 0 - 1 is all ones in unsigned
                // arithmetic and gives 3.
                default: return set(enviro[4], (enviro[4] + static_cast<std::uint32_t>(step)) & 3u);
            }
        case SetupRowKind::Bot: {
            LobbyBot& bot = bots[row->number];
            // The first step on a switched-off bot just switches it on, with its stored skin and
            // parameters; its direction is ignored. Later steps change the skin and load that
            // skin's presets.
            if (bot.enabled == 0) {
                bot.enabled = 1;
                return true;
            }
            bot.skin = step_skin(bot.skin, step, unlocked);
            load_bot_presets(bot, bot.skin);
            return true;
        }
        case SetupRowKind::BotSkill: {
            LobbyBot& bot = bots[row->number];
            const auto found = std::ranges::find(SKILLS, bot.params[0]);
            const auto at = static_cast<std::uint32_t>(found == SKILLS.end() ? 0 : found - SKILLS.begin());
            // Records that the skill was chosen by hand. It stays set until the next skin change
            // loads the presets.
            bot.skill_set = 1;
            return set(bot.params[0], SKILLS[(at + static_cast<std::uint32_t>(step)) & 3u]);
        }
        case SetupRowKind::Player: {
            LobbyPlayer& p = players[row->number];
            // Marks the change as not yet confirmed, so that `apply_message` does not undo it with
            // an older state from the host.
            pending_skin = 1;
            p.skin = step_skin(p.skin, step, unlocked);
            return true;
        }
        case SetupRowKind::PlayerTeam: {
            LobbyPlayer& p = players[row->number];
            pending_team = 1;
            // The mask reduces the stored team to 0 or 1 first, so the result is always one of the
            // two.
            p.team = toggled(p.team & 1);
            return true;
        }
        case SetupRowKind::Start: return false;
    }
    return false;
}

// Accept toggles where left and right step: a bot goes on or off, the own player becomes ready or
// not, the own team flips. The remaining kinds, Start among them, return false and leave the state
// alone.
bool LobbyState::accept_row() {
    const std::optional<SelectedRow> row = selected_row();
    if (!row || !row->editable) return false;
    if (row->kind == SetupRowKind::Bot) {
        LobbyBot& bot = bots[row->number];
        bot.enabled = flag(bot.enabled == 0);
        return true;
    }
    // Setup rows can pass this test as well, because their number may equal the own slot; the kind
    // is therefore still checked below.
    if (row->number != own_slot) return false;
    LobbyPlayer& p = players[row->number];
    if (row->kind == SetupRowKind::PlayerTeam) {
        pending_team = 1;
        p.team = toggled(p.team & 1);
        return true;
    }
    if (row->kind == SetupRowKind::Player) {
        pending_ready = 1;
        p.ready = flag(p.ready == 0);
        return true;
    }
    return false;
}

bool LobbyState::handle_action(MenuAction action) {
    switch (action) {
        case MenuAction::Up:
            if (cursor == 0) return false;
            // The cursor may be left over from a longer list, so it is first brought to the last
            // row: at 50 with 46 rows it becomes 45, then 44. Neither end wraps.
            cursor = std::min<std::uint64_t>(cursor, row_count() - 1) - 1;
            return true;
        case MenuAction::Down:
            if (cursor + 1 >= row_count()) return false;
            ++cursor;
            return true;
        case MenuAction::Accept: return accept_row();
        case MenuAction::Left: return step_row(-1);
        case MenuAction::Right: return step_row(+1);
        default: return false;
    }
}

// Lists what the local player changed and the host has not yet echoed. The marks are not cleared
// here, so the same events come out on every call until `apply_message` sees the values arrive.
// The test is for exactly 0: an `is_host` that is neither 0 nor 1 counts as neither host nor
// client.
std::vector<net::LobbyEvent> LobbyState::own_changes() const {
    std::vector<net::LobbyEvent> out;
    if (is_host != 0) return out;
    const std::uint64_t slot = std::min<std::uint64_t>(own_slot, LOBBY_SLOTS - 1);
    const LobbyPlayer& p = players[slot];
    const auto event = [&](std::uint16_t change, std::uint32_t value) {
        // The slot is in the low byte and the kind of change in the byte above: 0 skin, 1 team, 2
        // ready. Slot 3 becoming ready gives 3 | 2 << 8 = 0x0203, with value 1.
        out.push_back({static_cast<std::uint16_t>(slot | std::uint64_t{change} << 8), value});
    };
    if (pending_skin != 0) event(0, p.skin);
    if (pending_team != 0) event(1, p.team);
    if (pending_ready != 0) event(2, p.ready);
    return out;
}

// Copies every slot and bot, the absent and switched-off ones too. The rows are filled by
// position, so the order of the values must follow the message's fields and match what
// `apply_message` reads back. The pending marks, the cursor and `skill_set` stay local.
net::LobbyState LobbyState::to_message() const {
    net::LobbyState m;
    for (std::size_t s = 0; s < LOBBY_SLOTS; ++s) {
        const LobbyPlayer& p = players[s];
        m.players[s] = {p.present != 0, p.ready != 0, p.team, p.skin, p.ping_ms, p.name};
    }
    for (std::size_t b = 0; b < BOT_COUNT; ++b) {
        const LobbyBot& bot = bots[b];
        const auto param = [&](std::size_t i) { return static_cast<std::uint32_t>(bot.params[i]); };
        m.bots[b] = {bot.enabled != 0, bot.skin_flag != 0, bot.skin, param(0), param(1), param(2),
                     param(3),         param(4),           param(5), param(6)};
    }
    // A limit or duration of -1 travels as 0xFFFFFFFF and becomes -1 again in `apply_message`.
    m.setup = {scenario,
               map,
               weapon_set,
               radar,
               friendly_fire,
               static_cast<std::uint32_t>(limit),
               static_cast<std::uint32_t>(duration),
               player_mods[0],
               player_mods[1],
               enviro[0],
               enviro[1],
               enviro[2],
               enviro[3],
               enviro[4]};
    return m;
}

// Takes over the whole received state, then puts back the local player's changes that the host has
// not confirmed. `is_host`, `own_slot` and the cursor are not touched.
void LobbyState::apply_message(const net::LobbyState& message) {
    const net::LobbySetup& o = message.setup;
    scenario = o.scenario;
    map = o.map;
    weapon_set = o.weapon_set;
    radar = o.radar;
    friendly_fire = o.friendly_fire;
    limit = static_cast<std::int32_t>(o.frag_limit);
    duration = static_cast<std::int32_t>(o.duration);
    player_mods = {o.cap, o.loc};
    enviro = {o.spawn, o.guns, o.expl, o.grapple, o.vehicles};
    for (std::size_t b = 0; b < BOT_COUNT; ++b) {
        const net::LobbyBotRow& r = message.bots[b];
        LobbyBot& bot = bots[b];
        // The order must be that of `params` in `to_message`, with the skill first.
        const std::array<std::uint32_t, 7> words{r.skill,     r.bot_a,     r.hp,       r.bot_word3,
                                                 r.bot_word4, r.bot_word5, r.bot_word6};
        for (std::size_t i = 0; i < words.size(); ++i) bot.params[i] = static_cast<std::int32_t>(words[i]);
        bot.skin = r.character;
        bot.enabled = flag(r.enabled);
        bot.skin_flag = flag(r.team);
    }
    const bool client = is_host == 0 && own_slot < LOBBY_SLOTS;
    // Copied before the loop below overwrites all slots; afterwards the local choice would be
    // gone.
    const LobbyPlayer own = client ? players[own_slot] : LobbyPlayer{};
    for (std::size_t s = 0; s < LOBBY_SLOTS; ++s) {
        const net::LobbyPlayerRow& r = message.players[s];
        LobbyPlayer& p = players[s];
        // Names are cut on arrival, so a stored name fits the field when it is sent on.
        p.name = lobby_name(r.name);
        p.skin = r.character;
        p.team = r.team;
        p.ping_ms = r.player_word;
        p.ready = flag(r.ready);
        p.present = flag(r.present);
    }
    if (!client) return;
    LobbyPlayer& p = players[own_slot];
    // For a pending field the local value wins, and the mark goes once the host has sent the same
    // value. With skin 4 chosen and 2 received, 4 is restored and stays pending; when a later
    // message brings 4, the mark is cleared. From then on the host's value is taken as it comes.
    const auto keep = [](std::uint8_t& pending, auto& field, auto local) {
        if (pending == 0) return;
        if (field == local) pending = 0;
        field = local;
    };
    keep(pending_skin, p.skin, own.skin);
    keep(pending_team, p.team, own.team);
    keep(pending_ready, p.ready, own.ready);
}

}  // namespace gw::ui
