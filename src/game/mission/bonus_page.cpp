/*
 * Scores a finished run into the player's progress and turns the level's record into display lines
 * in a fixed order. Scoring comes first because it commits the run, and the rows then read the
 * updated record. The small formatters turn ratios, times and scores into text, with float scores
 * saturated on the way to integers.
 */
#include "game/mission/bonus_page.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "core/number_text.hpp"

namespace gw::script {
namespace {

// Negative and NaN give 0, values from 2^32 up the largest u32.
std::uint32_t to_u32(float v) {
    // The negated test also catches NaN. Both range checks must come before the cast, which is
    // undefined for a float outside the u32 range.
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

// Without a table, or without an entry in it, the id itself is shown in hex: 357 becomes
// "<0x165>".
std::string label_of(const TextTable* texts, std::uint32_t id) {
    if (texts != nullptr)
        if (const auto t = texts->get(id)) return std::string(*t);
    return fmt::format("<{:#x}>", id);
}

std::string count(std::uint32_t v) { return fmt::format("{}", v); }

}  // namespace

// The added half turns the truncating conversion into rounding: 0.756 gives 76.1 and prints "76%".
// A ratio above 1 is not capped, so 1.5 prints "150%".
std::string format_percent(float ratio) { return fmt::format("{}%", to_u32(ratio * 100.0f + 0.5f)); }

std::string format_hundredths(std::int64_t t) {
    if (t < 0) return "00:00";
    const float secs_f = static_cast<float>(t) * 0.01f + 0.5f;
    // Saturating conversion; 2^63 is the first float out of range.
    const std::int64_t secs = secs_f >= 9223372036854775808.0f ? INT64_MAX : static_cast<std::int64_t>(secs_f);
    // 7550 hundredths become 76 seconds after rounding and print as "01:16"; 360000 are one hour
    // and print as "01:00", now hours and minutes.
    const std::int64_t h = secs / 3600 % 60, m = secs / 60 % 60, s = secs % 60;
    return h == 0 ? fmt::format("{:02}:{:02}", m, s) : fmt::format("{:02}:{:02}", h, m);
}

BonusLine bonus_line(const TextTable* texts, std::uint32_t text_id, std::string column_a, std::string column_b,
                     float value, std::uint8_t flag) {
    return {label_of(texts, text_id),
            std::move(column_a),
            std::move(column_b),
            format_grouped_number(to_u32(value)),
            text_id,
            flag};
}

BonusLine bonus_count_line(const TextTable* texts, std::uint32_t text_id, std::uint32_t value) {
    return {label_of(texts, text_id), "", "", format_grouped_number(value), text_id, 0};
}

std::optional<std::vector<BonusLine>> bonus_page_lines(Progress& progress, std::uint32_t level, std::uint32_t outcome,
                                                       std::uint32_t difficulty, const TextTable* texts) {
    if (MissionRecord::score(progress, level, outcome, difficulty, true).new_best == 2) return std::nullopt;
    const auto record = std::find_if(progress.missions.begin(), progress.missions.end(),
                                     [level](const MissionRecord& r) { return r.level == level; });
    if (record == progress.missions.end()) return std::nullopt;
    const MissionRecord& r = *record;
    const auto& c = r.categories;

    std::vector<BonusLine> out;
    const auto counted = [&](std::uint32_t id, std::size_t k, std::uint8_t flag) {
        out.push_back(bonus_line(texts, id, count(c[k].achieved), count(c[k].par), c[k].score, flag));
    };
    counted(357, 0, 0);
    out.push_back({label_of(texts, 346), "", "", "", 346, 0});  // the heading
    counted(347, 1, 1);
    // These three rows appear only for a record with run stats, so the page has 14 lines with them
    // and 11 without, counting the heading and the blank line.
    if (r.has_run_stats != 0) {
        counted(348, 2, 1);
        counted(366, 3, 1);
        out.push_back(bonus_line(texts, 349, format_percent(c[4].ratio), "----", c[4].score, 0));
    }
    out.push_back(bonus_line(texts, 350, format_percent(c[5].ratio), fmt::format("{}%", c[5].par), c[5].score, 0));
    out.push_back(bonus_line(texts, 351, format_percent(c[6].ratio), "100%", c[6].score, 0));
    // Category 7 holds times: achieved in hundredths, par in seconds.
    out.push_back(bonus_line(texts, 352, format_hundredths(c[7].achieved),
                             format_hundredths(std::int64_t{c[7].par} * 100), c[7].score, 0));
    counted(353, 8, 0);
    out.push_back({});
    out.push_back(bonus_count_line(texts, 354, r.sum));
    out.push_back(bonus_count_line(texts, 356, r.bonus));
    out.push_back(bonus_count_line(texts, 355, r.last));
    return out;
}

}  // namespace gw::script
