// The front end's model of an online match being set up: the 16 player
// slots, the 15 bots and the match options, the rows the lobby page shows
// and steers, and the two conversions to and from the lobby page that
// travels between the machines (`net::LobbyState`). The host edits every
// row; a client changes only its own character, team and ready flag, which
// stay pending until the host's next page carries them back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text/text_table.hpp"
#include "net/lobby.hpp"

namespace gw::ui {

enum class MenuAction : std::uint8_t;

inline constexpr std::size_t LOBBY_SLOTS = 16;
inline constexpr std::size_t BOT_COUNT = 15;
inline constexpr std::uint32_t SKIN_COUNT = 29;
inline constexpr std::uint32_t MAX_SKIN = SKIN_COUNT - 1;
// Characters below this one are selectable without every unlock.
inline constexpr std::uint32_t FREE_SKINS = 12;
inline constexpr std::uint32_t TEAM_SCENARIO_BIT = 0x20000000;
// The one arena that takes no bots.
inline constexpr std::uint32_t NO_BOTS_MAP = 0x0700004B;
// The bit of the unlock mask that opens the third environment option.
inline constexpr std::uint64_t ENVIRO_GATE_BIT = std::uint64_t{1} << 62;
// The five environment options' ids, in the setup's order.
inline constexpr std::array<std::uint32_t, 5> ENVIRO_OPTION_IDS{0x100000A2, 0x1000009F, 0x1000019B, 0x10000227,
                                                                0x10000228};
// The environment options' value texts: the first option's (the spawn rule)
// and the last one's (the vehicles), a value past the end reading as the
// last entry, and the third option's while its gate is closed.
inline constexpr std::array<std::uint32_t, 3> ENVIRO_SPAWN_TEXTS{432, 433, 434};
inline constexpr std::array<std::uint32_t, 4> ENVIRO_VEHICLE_TEXTS{438, 0x010002D8, 0x010002D9, 434};
inline constexpr std::uint32_t ENVIRO_GATE_CLOSED_TEXT = 0x01000076;
// A name as the lobby keeps it: what fits the wire's 32-byte field with its end.
inline constexpr std::size_t LOBBY_NAME_BYTES = 31;

constexpr bool team_scenario(std::uint32_t scenario) { return (scenario & TEAM_SCENARIO_BIT) != 0; }

struct LobbyPlayer {
    std::string name;
    std::uint32_t skin = 0;  // character 0..28
    std::uint32_t team = 0;  // 0 or 1
    std::uint32_t ping_ms = 0;
    std::uint8_t ready = 0;
    std::uint8_t present = 0;  // 0: the slot is empty
    bool operator==(const LobbyPlayer&) const = default;
};

// One bot slot: seven settings (the first is the skill, 1, 3, 5 or 8), its
// character, whether it plays, its side in a team scenario (from the
// character table whenever the character changes) and whether the skill
// was set by hand since.
struct LobbyBot {
    std::array<std::int32_t, 7> params{};
    std::uint32_t skin = 0;
    std::uint8_t enabled = 0;
    std::uint8_t skin_flag = 0;
    std::uint8_t skill_set = 0;
    bool operator==(const LobbyBot&) const = default;
};
using BotTable = std::array<LobbyBot, BOT_COUNT>;

struct ScenarioInfo {
    std::uint32_t word = 0;
    std::uint32_t name_id = 0;
    std::uint32_t description_id = 0;
    std::uint32_t sprite_id = 0;
    std::uint32_t unlock_id = 0;
};
struct MapInfo {
    std::uint32_t id = 0;
    std::uint32_t name_id = 0;
    std::uint32_t description_id = 0;
    std::uint32_t sprite_id = 0;
};
struct CharacterInfo {
    std::uint32_t sprite_id = 0;
    std::uint32_t name_id = 0;
    std::uint32_t description_id = 0;
    std::uint32_t unlock_id = 0;  // 0: always selectable
    std::array<std::int32_t, 7> bot_params{};
    std::uint8_t bot_side = 0;
};

// The rows of the local setup's option-group page (`row` is the page row
// each one leads to) and of its bot page (a picture and a name).
struct OptionGroupInfo {
    std::uint32_t sprite_id = 0;
    std::uint32_t name_id = 0;
    std::uint32_t description_id = 0;
    std::uint32_t row = 0;
};
struct BotRowInfo {
    std::uint32_t sprite_id = 0;
    std::uint32_t name_id = 0;
};

extern const std::array<ScenarioInfo, 13> SCENARIOS;
extern const std::array<MapInfo, 8> MAPS;
extern const std::array<CharacterInfo, SKIN_COUNT> CHARACTERS;
extern const std::array<OptionGroupInfo, 5> OPTION_GROUPS;
extern const std::array<BotRowInfo, 5> BOT_ROWS;
// Stepped values: durations in minutes (-1 none), score limits, bot skills.
extern const std::array<std::int32_t, 21> DURATIONS;
extern const std::array<std::int32_t, 32> LIMITS;
extern const std::array<std::int32_t, 4> SKILLS;
// The scenarios open without every unlock, as bits over the scenario index:
// those shown available, and those the lobby's step may land on (index 0,
// the quick match, is never a lobby scenario).
inline constexpr std::uint32_t OPEN_SCENARIOS = 0x92F;
inline constexpr std::uint32_t STEP_SCENARIOS = 0x92E;

// The scenario's index in the table; none for a word not listed.
std::optional<std::size_t> scenario_index(std::uint32_t scenario);
// The map's position in the table; none for an id not listed.
std::optional<std::size_t> map_position(std::uint32_t map);
// The text id of a weapon set's name (sets from 10 share one).
std::uint32_t weapon_set_name(std::uint32_t set);
// The character's row, for any skin a peer may send.
inline const CharacterInfo& character(std::uint32_t skin) { return CHARACTERS[skin < SKIN_COUNT ? skin : MAX_SKIN]; }
// A character step: with every unlock it wraps over all 29; without, it
// keeps stepping (at most 29 times) until it lands below 12.
std::uint32_t step_skin(std::uint32_t skin, int step, bool all_unlocked);
// The bot takes the character's presets and side; its skill counts as not set by hand.
void load_bot_presets(LobbyBot& bot, std::uint32_t skin);

enum class SetupRowKind : std::uint8_t {
    Scenario,
    Map,
    WeaponSet,
    Limit,
    Duration,
    FriendlyFire,
    Radar,
    PlayerMod,   // number: which toggle, 0 or 1
    Enviro,      // number: which environment option, 0..4
    Bot,         // number: the bot
    BotSkill,    // number: the bot
    Player,      // number: the player slot
    PlayerTeam,  // number: the player slot
    Start,
};

// The kind's text form: its name, and for a kind with a number that number
// in parentheses ("Bot(3)"); the menu script names lobby rows so.
std::string setup_row_kind_text(SetupRowKind kind, std::uint64_t number);

// One row of the lobby page, built fresh on every call.
struct SetupRow {
    std::string value_text;  // shown when `value_id` is 0
    SetupRowKind kind = SetupRowKind::Scenario;
    std::uint64_t number = 0;
    std::string_view label;  // the English label, for a label id without text
    std::uint32_t label_id = 0;
    std::uint32_t value_id = 0;
    std::uint8_t editable = 0;  // this machine may change the row now
    std::uint8_t selected = 0;
    std::uint8_t available = 0;  // drawn dimmed when 0
    bool operator==(const SetupRow&) const = default;
};

// The row under the cursor: what it is and whether this machine may change it.
struct SelectedRow {
    SetupRowKind kind = SetupRowKind::Scenario;
    std::uint64_t number = 0;
    bool editable = false;
    bool operator==(const SelectedRow&) const = default;
};

struct LobbyState {
    std::array<LobbyPlayer, LOBBY_SLOTS> players{};  // slot 0 is the host
    std::array<std::uint32_t, 2> player_mods{};
    std::uint64_t own_slot = 0;
    std::uint64_t cursor = 0;
    std::uint64_t unlock_mask = 0;
    BotTable bots{};
    std::uint32_t scenario = 0;
    std::uint32_t map = 0;
    std::uint32_t weapon_set = 0;
    std::uint32_t radar = 0;
    std::uint32_t friendly_fire = 0;
    std::int32_t limit = 0;     // negative: none
    std::int32_t duration = 0;  // -1: none
    std::array<std::uint32_t, 5> enviro{};
    std::uint8_t is_host = 0;
    std::uint8_t pending_skin = 0;
    std::uint8_t pending_team = 0;
    std::uint8_t pending_ready = 0;
    std::uint8_t all_unlocked = 0;

    // The host's lobby: only slot 0 present, holding the host, ready.
    static LobbyState create(std::uint32_t scenario, std::uint32_t map, std::uint32_t weapon_set, std::uint32_t radar,
                             std::uint32_t friendly_fire, std::int32_t limit, std::int32_t duration,
                             std::array<std::uint32_t, 2> player_mods, std::array<std::uint32_t, 5> enviro,
                             const BotTable& bots, std::string host_name, std::uint8_t all_unlocked,
                             std::uint64_t unlock_mask);

    // The page's rows; pulls `cursor` back onto the last row when it is past the end.
    std::vector<SetupRow> rows();
    // Each row's label: its label id's text, or its English label when the
    // id is 0 or gives no text (no table, a missing or an empty text).
    static std::vector<std::string> row_labels(std::span<const SetupRow> rows, const TextTable* texts);
    // The number of rows `rows` builds.
    std::size_t row_count() const;
    std::optional<SelectedRow> selected_row();
    // Steps the selected row by +1 or -1; whether something changed.
    bool step_row(int step);
    // The lobby page's use of a menu action.
    bool handle_action(MenuAction action);
    // On the host: at least one slot present and every present slot ready.
    bool all_ready() const;
    // The indices of the present slots in [first, end), in slot order; the
    // range is cut to the lobby's slots.
    std::vector<std::size_t> present_slots(std::size_t first = 0, std::size_t end = LOBBY_SLOTS) const;
    // The number of present slots.
    std::size_t present_count() const;
    // A client's own changes not yet seen back from the host, skin first.
    std::vector<net::LobbyEvent> own_changes() const;

    net::LobbyState to_message() const;
    // Takes the host's page; this machine's own pending values stay until the page carries them.
    void apply_message(const net::LobbyState& message);

    bool operator==(const LobbyState&) const = default;

private:
    bool enviro_gate() const;
    bool accept_row();
};

}  // namespace gw::ui
