// The option values of the front end's option pages, the table of option rows
// that ties each option id to its label, its page section and its allowed
// values, and the text of "settings.toml" that keeps the values between runs:
// its reader, the step that applies what it read, and its writer. No files
// here; the application reads and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gw::ui {

struct MenuState;

// Options the rest of the program reads by id.
inline constexpr std::uint32_t EFFECTS_VOLUME_OPTION = 0x10000134;
inline constexpr std::uint32_t MUSIC_VOLUME_OPTION = 0x10000135;
inline constexpr std::uint32_t INVERT_LOOK_OPTION = 0x100000C9;
inline constexpr std::uint32_t TOGGLE_CROUCH_OPTION = 0x10000125;
// The multiplayer handicap, and the per-player option the match takes as its map-marker flag.
inline constexpr std::uint32_t HANDICAP_OPTION = 0x1000011C;
inline constexpr std::uint32_t MP_PLAYER_OPTION = 0x10000128;
// The two screen offsets, kept with the options but without a row or default.
inline constexpr std::uint32_t SCREEN_X_OPTION = 0x30C75C;
inline constexpr std::uint32_t SCREEN_Y_OPTION = 0x30C760;
inline constexpr std::int32_t SCREEN_X_LIMIT = 432;  // -432..432
inline constexpr std::int32_t SCREEN_Y_LIMIT = 48;   // -48..48

// One allowed value of a choice row: its name, the text id shown for it, the value.
struct OptionValue {
    std::string_view name;
    std::uint32_t text_id = 0;
    std::int32_t value = 0;
};

// How a row holds its value.
inline constexpr std::uint8_t OPTION_CHOICE = 0;      // one of the allowed values
inline constexpr std::uint8_t OPTION_PERCENTAGE = 1;  // 0..100
inline constexpr std::uint8_t OPTION_ACTION = 2;      // no stored value

// One row of an option page: its allowed values, the option id it stores
// under, the label id (its text and its key in the settings file), its
// vertical position on the page and its kind.
struct OptionRow {
    std::span<const OptionValue> values;
    std::uint32_t option_id = 0;
    std::uint32_t label_id = 0;
    float y = 0.0f;
    std::uint8_t kind = OPTION_CHOICE;
};

namespace option_choices {
inline constexpr std::array<OptionValue, 2> ON_OFF{{{"On", 0x1b7, 1}, {"Off", 0x1b6, 0}}};
inline constexpr std::array<OptionValue, 2> ON_TWO_OFF{{{"On", 0x1b7, 2}, {"Off", 0x1b6, 0}}};
inline constexpr std::array<OptionValue, 2> ON_ZERO_OFF_ONE{{{"On", 0x1b7, 0}, {"Off", 0x1b6, 1}}};
inline constexpr std::array<OptionValue, 2> TOGGLE_HOLD{{{"Toggle", 0x2a2, 1}, {"Hold", 0x2a3, 0}}};
inline constexpr std::array<OptionValue, 8> HANDICAP{{{"-75", 0, -75},
                                                      {"-50", 0, -50},
                                                      {"-25", 0, -25},
                                                      {"0", 0, 0},
                                                      {"+25", 0, 25},
                                                      {"+50", 0, 50},
                                                      {"+75", 0, 75},
                                                      {"+100", 0, 100}}};
inline constexpr std::array<OptionValue, 2> SPLIT{{{"Horizontal", 0x2ba, 0}, {"Vertical", 0x2b9, 1}}};
inline constexpr std::array<OptionValue, 3> SOUND_MODE{
    {{"Mono", 0x393, 0}, {"Stereo", 0x394, 1}, {"Surround", 0x395, 4}}};
inline constexpr std::array<OptionValue, 8> CONTROLLER_LAYOUT{{{"", 0x82, 0},
                                                               {"", 0x91, 1},
                                                               {"", 0xa0, 2},
                                                               {"", 0xaf, 3},
                                                               {"", 0xbe, 4},
                                                               {"", 0xcd, 5},
                                                               {"", 0x1000018b, 6},
                                                               {"", 0x1000019a, 7}}};
inline constexpr std::array<OptionValue, 2> LOOK{{{"Normal", 0x3bd, 0}, {"Inverted", 0x206, 1}}};
}  // namespace option_choices

// The rows of the four option sections, in page order.
inline constexpr std::array<OptionRow, 8> ADV_OPTION_ROWS{{
    {option_choices::ON_OFF, 0x1000011a, 0x196, 104.0f, OPTION_CHOICE},
    {option_choices::ON_OFF, 0x1000011b, 0x197, 136.0f, OPTION_CHOICE},
    {option_choices::ON_OFF, 0x10000124, 0x29c, 168.0f, OPTION_CHOICE},
    {option_choices::TOGGLE_HOLD, 0x10000125, 0x32, 200.0f, OPTION_CHOICE},
    {option_choices::TOGGLE_HOLD, 0x10000126, 0x2a, 232.0f, OPTION_CHOICE},
    {option_choices::ON_OFF, 0x100001cb, 0x399, 264.0f, OPTION_CHOICE},
    {option_choices::ON_TWO_OFF, 0x10000226, 0x5b7, 296.0f, OPTION_CHOICE},
    {option_choices::ON_ZERO_OFF_ONE, 0x1000023b, 0x5bd, 328.0f, OPTION_CHOICE},
}};
inline constexpr std::array<OptionRow, 3> MP_OPTION_ROWS{{
    {option_choices::ON_OFF, 0x10000128, 0x1b3, 175.0f, OPTION_CHOICE},
    {option_choices::HANDICAP, 0x1000011c, 0x296, 207.0f, OPTION_CHOICE},
    {option_choices::ON_OFF, 0x10000129, 0x197, 239.0f, OPTION_CHOICE},
}};
inline constexpr std::array<OptionRow, 10> AV_OPTION_ROWS{{
    {{}, MUSIC_VOLUME_OPTION, 0x194, 86.0f, OPTION_PERCENTAGE},
    {{}, EFFECTS_VOLUME_OPTION, 0x193, 114.0f, OPTION_PERCENTAGE},
    {option_choices::ON_OFF, 0x10000136, 0x2b5, 142.0f, OPTION_CHOICE},
    {option_choices::SPLIT, 0x1000019a, 0x2b8, 170.0f, OPTION_CHOICE},
    {option_choices::SOUND_MODE, 0x10000198, 0x195, 198.0f, OPTION_CHOICE},
    {option_choices::ON_OFF, 0x10000223, 0x5b8, 227.0f, OPTION_CHOICE},
    {{}, 0x10000137, 0x2b6, 256.0f, OPTION_ACTION},
    {{}, 0x100001a3, 0x37e, 284.0f, OPTION_ACTION},
    {{}, 0x10000138, 0x198, 312.0f, OPTION_ACTION},
    {{}, 0x10000222, 0x550, 340.0f, OPTION_ACTION},
}};
inline constexpr std::array<OptionRow, 2> CN_OPTION_ROWS{{
    {option_choices::CONTROLLER_LAYOUT, 0x10000025, 0x1f3, 109.0f, OPTION_CHOICE},
    {option_choices::LOOK, INVERT_LOOK_OPTION, 0x492, 113.0f, OPTION_CHOICE},
}};

// The sections in file order, with their names in the settings file.
enum class OptionSection : std::uint8_t { Adv = 0, Mp = 1, Av = 2, Cn = 3 };
inline constexpr std::array<OptionSection, 4> OPTION_SECTIONS{OptionSection::Adv, OptionSection::Mp,
                                                              OptionSection::Av, OptionSection::Cn};
std::string_view section_name(OptionSection section);
std::span<const OptionRow> option_rows(OptionSection section);

using OptionPair = std::pair<std::uint32_t, std::int32_t>;  // option id, value

// Every row's default that has one (the action rows have none), in table order.
inline constexpr std::array<OptionPair, 19> OPTION_DEFAULTS{{
    {0x1000011a, 1}, {0x1000011b, 1}, {0x10000124, 1}, {0x10000125, 1}, {0x10000126, 0},
    {0x100001cb, 1}, {0x10000226, 2}, {0x1000023b, 0}, {0x10000128, 1}, {0x1000011c, 0},
    {0x10000129, 0}, {0x10000135, 80}, {0x10000134, 100}, {0x10000136, 0}, {0x1000019a, 0},
    {0x10000198, 1}, {0x10000223, 0}, {0x10000025, 0}, {0x100000c9, 0},
}};

// What the settings file's reader found: per section, in the order adv, mp,
// av, cn, the entries in file order.
struct SettingsEntry {
    std::string key;
    std::int32_t value = 0;
    bool operator==(const SettingsEntry&) const = default;
};
using SettingsSections = std::array<std::vector<SettingsEntry>, 4>;

// Option values by option id.
class OptionSettings {
public:
    OptionSettings() = default;
    // The map with the pairs inserted in order (a later pair for an id wins).
    static OptionSettings from_pairs(std::span<const OptionPair> pairs);
    static OptionSettings from_pairs(std::initializer_list<OptionPair> pairs);
    // The 19 defaults.
    static OptionSettings defaults() { return from_pairs(OPTION_DEFAULTS); }

    std::optional<std::int32_t> get(std::uint32_t option_id) const;
    // The value, or `missing` when the map lacks it.
    std::int32_t get_or(std::uint32_t option_id, std::int32_t missing) const {
        return get(option_id).value_or(missing);
    }
    void set(std::uint32_t option_id, std::int32_t value) { values_[option_id] = value; }
    bool empty() const { return values_.empty(); }
    std::size_t size() const { return values_.size(); }
    // Every value, by ascending option id: a stable order for printing and comparing.
    std::vector<OptionPair> pairs() const;

    // Applies what the settings file held: section by section, entries in
    // file order, each value clamped or snapped to its row's range; keys that
    // name no row of their section are passed over.
    void apply_sections(const SettingsSections& sections);

    bool operator==(const OptionSettings&) const = default;

private:
    std::unordered_map<std::uint32_t, std::int32_t> values_;
};

// Reads the settings file's text. The first fault ends it with one of
// "line N: expected `key = value`", "line N: value `V` is not an integer" and
// "line N: key before any [section]", lines counted from 1.
std::expected<SettingsSections, std::string> parse_settings_text(std::string_view text);

// The settings file's bytes for these values: the three comment lines, then
// each section's rows (a row the map lacks is written with its default) and,
// in [av], the screen offsets the map holds. Values are written as they are,
// never clamped.
std::string settings_text(const OptionSettings& settings);

// The two screen offsets a map holds, each within its limits; 0 when absent.
std::array<std::int32_t, 2> screen_offset_of(const OptionSettings& settings);
// Installs loaded option values in the front end: the screen offsets come
// from the map (both 0 for an empty map), then the map replaces the front
// end's options.
void apply_option_settings(MenuState& menu, const OptionSettings& settings);
// The same with a map the caller gives up: moved in, not copied.
void take_option_settings(MenuState& menu, OptionSettings&& settings);

}  // namespace gw::ui
