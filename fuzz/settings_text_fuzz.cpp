// The settings file is the user's own text, edited by hand: whatever it
// holds, reading it never fails badly and every value it leaves lies within
// its row, so the option pages never meet a value they cannot show.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/option_settings.hpp"

namespace {

bool within_rows(const gw::ui::OptionSettings& settings) {
    using namespace gw::ui;
    for (const OptionSection section : OPTION_SECTIONS)
        for (const OptionRow& row : option_rows(section)) {
            const std::optional<std::int32_t> value = settings.get(row.option_id);
            if (!value || row.kind == OPTION_ACTION) continue;
            if (row.kind == OPTION_PERCENTAGE && (*value < 0 || *value > 100)) return false;
            if (row.kind == OPTION_CHOICE &&
                std::none_of(row.values.begin(), row.values.end(), [&](const OptionValue& v) { return v.value == *value; }))
                return false;
        }
    const std::int32_t x = settings.get_or(SCREEN_X_OPTION, 0), y = settings.get_or(SCREEN_Y_OPTION, 0);
    return x >= -SCREEN_X_LIMIT && x <= SCREEN_X_LIMIT && y >= -SCREEN_Y_LIMIT && y <= SCREEN_Y_LIMIT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw::ui;
    const auto sections = parse_settings_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!sections) return 0;
    OptionSettings settings = OptionSettings::defaults();
    settings.apply_sections(*sections);
    if (!within_rows(settings)) __builtin_trap();
    // What was read is written back and read again unchanged.
    const auto again = parse_settings_text(settings_text(settings));
    if (!again) __builtin_trap();
    OptionSettings reread = OptionSettings::defaults();
    reread.apply_sections(*again);
    if (!(reread == settings)) __builtin_trap();
    return 0;
}
