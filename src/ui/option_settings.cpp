/*
 * Turns settings text into option values and back, and installs the values in the menu state. On
 * the way in, parse_settings_text checks the syntax and sorts raw entries into sections;
 * OptionSettings::apply_sections then matches keys to rows and fits the values. Because these are
 * two steps, a syntax fault is found before any option changes. apply_option_settings or
 * take_option_settings hands the result to MenuState. On the way out, settings_text walks the same
 * row tables, so the keys it writes can be matched when read again.
 */
#include "ui/option_settings.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "core/number_text.hpp"
#include "core/text.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace {

// Each line starts with '#', so parse_settings_text skips this header when the text is read back.
constexpr std::string_view SETTINGS_HEADER =
    "# GlasswingPort options (settings-persist). Keys are the game's row label ids\n"
    "# (hex) under the option page's section [adv]/[mp]/[av]; unknown keys are ignored\n"
    "# and out-of-range values are clamped. See docs/systems/settings-persist.md.\n";

constexpr std::string_view SCREEN_X_KEY = "screen_x";
constexpr std::string_view SCREEN_Y_KEY = "screen_y";

std::optional<std::int32_t> default_of(std::uint32_t option_id) {
    for (const auto& [id, value] : OPTION_DEFAULTS)
        if (id == option_id) return value;
    return std::nullopt;
}

// A key names its row's label id in hexadecimal: any leading "0x" groups and
// then any "0X" groups are dropped first, and an optional "+" may precede the digits.
std::optional<std::uint32_t> label_of_key(std::string_view key) {
    while (key.starts_with("0x")) key.remove_prefix(2);
    while (key.starts_with("0X")) key.remove_prefix(2);
    const NumberResult<std::uint64_t> n = parse_u64_radix(key, 16);
    // Parsing into 64 bits lets a key that is too large be refused instead of cut down:
    // 0x100000196 would otherwise become 0x196, which is a real label.
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// The allowed value nearest to `value`; of two equally near, the smaller.
std::int32_t nearest_allowed(std::span<const OptionValue> values, std::int32_t value) {
    // The list must not be empty, as front() on an empty span is undefined; fitted checks this
    // before calling.
    std::int32_t best = values.front().value;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (const OptionValue& v : values) {
        // Widened first, because the difference of two 32-bit values can overflow 32 bits.
        const std::int64_t d = std::int64_t{value} - v.value;
        const std::int64_t distance = d < 0 ? -d : d;
        // With ON_TWO_OFF (2, then 0), the value 1 is at distance 1 from both: 2 is taken first,
        // then 0 replaces it as the smaller. The result does not depend on table order.
        if (distance < best_distance || (distance == best_distance && v.value < best)) {
            best = v.value;
            best_distance = distance;
        }
    }
    return best;
}

// The value a row stores for a value read from the file, or none when the row takes no value.
std::optional<std::int32_t> fitted(const OptionRow& row, std::int32_t value) {
    switch (row.kind) {
        case OPTION_PERCENTAGE:
            return std::clamp(value, 0, 100);
        case OPTION_CHOICE:
            if (row.values.empty()) return std::nullopt;
            return nearest_allowed(row.values, value);
        default:
            return std::nullopt;
    }
}

}  // namespace

// The reader and the writer share these names, so after a rename the section in an already written
// file is ignored.
std::string_view section_name(OptionSection section) {
    switch (section) {
        case OptionSection::Adv: return "adv";
        case OptionSection::Mp: return "mp";
        case OptionSection::Av: return "av";
        case OptionSection::Cn: return "cn";
    }
    return {};
}

std::span<const OptionRow> option_rows(OptionSection section) {
    switch (section) {
        case OptionSection::Adv: return ADV_OPTION_ROWS;
        case OptionSection::Mp: return MP_OPTION_ROWS;
        case OptionSection::Av: return AV_OPTION_ROWS;
        case OptionSection::Cn: return CN_OPTION_ROWS;
    }
    return {};
}

OptionSettings OptionSettings::from_pairs(std::span<const OptionPair> pairs) {
    OptionSettings out;
    out.values_.reserve(pairs.size());
    for (const auto& [id, value] : pairs) out.set(id, value);
    return out;
}

OptionSettings OptionSettings::from_pairs(std::initializer_list<OptionPair> pairs) {
    return from_pairs(std::span<const OptionPair>(pairs.begin(), pairs.size()));
}

std::optional<std::int32_t> OptionSettings::get(std::uint32_t option_id) const {
    const auto found = values_.find(option_id);
    // An absent id stays distinct from a stored 0, which settings_text relies on to decide when to
    // write a default.
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::vector<OptionPair> OptionSettings::pairs() const {
    std::vector<OptionPair> out(values_.begin(), values_.end());
    // The map's own order is unspecified. Ids are unique in it, so the id alone decides the sort.
    std::sort(out.begin(), out.end());
    return out;
}

// Entries are laid over the values already present: an option the file does not name keeps its
// value, and for a repeated key the last usable entry wins.
void OptionSettings::apply_sections(const SettingsSections& sections) {
    for (const OptionSection section : OPTION_SECTIONS) {
        const std::span<const OptionRow> rows = option_rows(section);
        for (const SettingsEntry& entry : sections[static_cast<std::size_t>(section)]) {
            // The offset keys are words that belong to no row, so they must be caught before
            // label_of_key refuses them as non-hexadecimal.
            if (section == OptionSection::Av && entry.key == SCREEN_X_KEY) {
                set(SCREEN_X_OPTION, std::clamp(entry.value, -SCREEN_X_LIMIT, SCREEN_X_LIMIT));
                continue;
            }
            if (section == OptionSection::Av && entry.key == SCREEN_Y_KEY) {
                set(SCREEN_Y_OPTION, std::clamp(entry.value, -SCREEN_Y_LIMIT, SCREEN_Y_LIMIT));
                continue;
            }
            const std::optional<std::uint32_t> label = label_of_key(entry.key);
            if (!label) continue;
            // The search stays within the section because labels repeat between sections: 0x197 is
            // option 0x1000011b in adv but 0x10000129 in mp.
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const OptionRow& r) { return r.label_id == *label; });
            if (row == rows.end()) continue;
            if (const std::optional<std::int32_t> value = fitted(*row, entry.value)) set(row->option_id, *value);
        }
    }
}

std::expected<SettingsSections, std::string> parse_settings_text(std::string_view text) {
    SettingsSections sections;
    // None before the first header; an unknown header's entries go nowhere.
    enum class Current { None, Ignored, Known };
    Current current = Current::None;
    std::vector<SettingsEntry>* target = nullptr;
    std::size_t line_number = 0;
    for (std::size_t at = 0; at <= text.size();) {
        // On a last line without a newline, find gives npos and min turns it into text.size(); at
        // then becomes one past the size, which ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trim_white_space(text.substr(at, end - at));
        at = end + 1;
        ++line_number;
        if (line.empty() || line.front() == '#') continue;
        // The two characters differ, so a matching line has at least two and size() - 2 cannot
        // wrap.
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = line.substr(1, line.size() - 2);
            current = Current::Ignored;
            target = nullptr;
            for (const OptionSection section : OPTION_SECTIONS)
                if (name == section_name(section)) {
                    current = Current::Known;
                    // A header that appears twice leads to the same vector, so its later entries
                    // are appended. The array never resizes, which keeps the pointer valid.
                    target = &sections[static_cast<std::size_t>(section)];
                }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::unexpected(fmt::format("line {}: expected `key = value`", line_number));
        const std::string_view key = trim_white_space(line.substr(0, eq));
        std::string_view value_text = line.substr(eq + 1);
        // Cuts off a trailing comment, so "80 # loud" gives 80. Without a '#', npos makes substr
        // keep the whole rest.
        value_text = trim_white_space(value_text.substr(0, value_text.find('#')));
        const NumberResult<std::int32_t> value = parse_i32(value_text);
        if (!value) return std::unexpected(fmt::format("line {}: value `{}` is not an integer", line_number, value_text));
        // Tested after the value, so a malformed number above the first header is reported as a
        // bad value.
        if (current == Current::None) return std::unexpected(fmt::format("line {}: key before any [section]", line_number));
        // Under an ignored header there is no target: entries must still be well formed, but are
        // then dropped.
        if (target) target->push_back({std::string(key), *value});
    }
    return sections;
}

std::string settings_text(const OptionSettings& settings) {
    std::string out(SETTINGS_HEADER);
    for (const OptionSection section : OPTION_SECTIONS) {
        std::string lines;
        for (const OptionRow& row : option_rows(section)) {
            // Percentage rows have an empty values list too, so the emptiness test must apply to
            // choice rows alone.
            if (row.kind == OPTION_ACTION || (row.kind == OPTION_CHOICE && row.values.empty())) continue;
            std::optional<std::int32_t> value = settings.get(row.option_id);
            if (!value) value = default_of(row.option_id);
            // Labels are padded to four digits, so 0x32 is written as 0x0032; label_of_key reads
            // both as the same number.
            if (value) lines += fmt::format("0x{:04x} = {}\n", row.label_id, *value);
        }
        if (section == OptionSection::Av) {
            // The offsets have no default, so an absent one gets no line.
            if (const auto x = settings.get(SCREEN_X_OPTION)) lines += fmt::format("{} = {}\n", SCREEN_X_KEY, *x);
            if (const auto y = settings.get(SCREEN_Y_OPTION)) lines += fmt::format("{} = {}\n", SCREEN_Y_KEY, *y);
        }
        if (!lines.empty()) out += fmt::format("\n[{}]\n{}", section_name(section), lines);
    }
    return out;
}

std::array<std::int32_t, 2> screen_offset_of(const OptionSettings& settings) {
    // Clamped on reading because set stores whatever it is given.
    return {std::clamp(settings.get_or(SCREEN_X_OPTION, 0), -SCREEN_X_LIMIT, SCREEN_X_LIMIT),
            std::clamp(settings.get_or(SCREEN_Y_OPTION, 0), -SCREEN_Y_LIMIT, SCREEN_Y_LIMIT)};
}

namespace {

std::array<std::int32_t, 2> installed_offset(const OptionSettings& settings) {
    return settings.empty() ? std::array<std::int32_t, 2>{} : screen_offset_of(settings);
}

}  // namespace

void apply_option_settings(MenuState& menu, const OptionSettings& settings) {
    menu.screen_offset = installed_offset(settings);
    menu.options = settings;
}

void take_option_settings(MenuState& menu, OptionSettings&& settings) {
    // The offsets must be read before the move, which leaves settings with unspecified contents.
    menu.screen_offset = installed_offset(settings);
    menu.options = std::move(settings);
}

}  // namespace gw::ui
