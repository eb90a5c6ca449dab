// One row of the bots' pick-up table: a pick-up of the level as the bots see
// it, and the claim each bot (by list position) holds on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/console_math.hpp"

namespace gw::mp {

struct BotPickupEntry {
    static constexpr std::size_t BOT_COLUMNS = 16;

    std::array<std::uint32_t, BOT_COLUMNS> per_bot{};  // claim value per bot, an f32 kept as its bits
    Vec3 pos;
    std::uint16_t id = 0;
    std::uint8_t state = 0;      // 0, 1 or 3
    std::uint8_t available = 0;  // 1 while the pick-up is not hidden
    bool operator==(const BotPickupEntry&) const = default;
};

}  // namespace gw::mp
