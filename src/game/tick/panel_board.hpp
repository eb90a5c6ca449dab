// What the level keeps of its keypad panels beyond their lock records: which
// were used, disabled or are waiting to be drawn again, the texts their code
// displays show, and which codes the player already knows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::ai {

// What a panel adds to its lock record; missing entries read as all 0.
struct PanelUse {
    std::uint8_t used = 0;
    std::uint8_t disabled = 0;
    std::uint8_t dirty = 0;
    std::uint8_t no_text = 0;
    bool operator==(const PanelUse&) const = default;
};

struct PanelText {
    float text_id = 0.0f;  // a text id carried in a float, as the display keeps it
    bool show_hint = false;
    bool operator==(const PanelText&) const = default;
};

inline constexpr std::size_t PANEL_TEXT_COUNT = 51;

struct PanelBoard {
    std::vector<PanelUse> uses;  // by lock index
    std::array<PanelText, PANEL_TEXT_COUNT> texts{};
    std::vector<std::uint8_t> code_known;  // by text index: the player knows the code
    bool operator==(const PanelBoard&) const = default;
};

}  // namespace gw::ai
