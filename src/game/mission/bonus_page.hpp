// The lines of the bonus page shown after a mission: the run is scored into
// the player's mission record and each score category becomes one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/text/text_table.hpp"
#include "game/mission/progress.hpp"

namespace gw::script {

struct BonusLine {
    std::string label;
    std::string column_a;
    std::string column_b;
    std::string value;
    std::uint32_t text_id = 0;  // 0 for the blank line
    std::uint8_t flag = 0;
    bool operator==(const BonusLine&) const = default;
};

// Scores the run (committing it) and builds the page; none when there is nothing to score.
std::optional<std::vector<BonusLine>> bonus_page_lines(Progress& progress, std::uint32_t level, std::uint32_t outcome,
                                                       std::uint32_t difficulty, const TextTable* texts);
BonusLine bonus_line(const TextTable* texts, std::uint32_t text_id, std::string column_a, std::string column_b,
                     float value, std::uint8_t flag);
BonusLine bonus_count_line(const TextTable* texts, std::uint32_t text_id, std::uint32_t value);
// "mm:ss" below an hour, else "hh:mm" with the hours wrapping at 60.
std::string format_hundredths(std::int64_t hundredths);
// A ratio of 0 to 1 as a whole percentage, rounded half up: "75%".
std::string format_percent(float ratio);

}  // namespace gw::script
