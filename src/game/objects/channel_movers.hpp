// Channel-driven movers: lifts and platforms that run along their key path
// when their channel is set or an actor touches them, once or in a loop.
#pragma once

#include <cstdint>
#include <span>

#include "core/channels.hpp"
#include "game/objects/path_objects.hpp"

namespace gw::script {

inline constexpr std::uint16_t MOVER_HALTED = 0, MOVER_ONCE = 1, MOVER_LOOP = 8, MOVER_WAITING = 64;
inline constexpr std::uint16_t MOVER_NO_CHANNEL_WRITE = 1;
inline constexpr std::uint16_t MOVER_TOUCH_1 = 2, MOVER_TOUCH_0 = 8, MOVER_TOUCH_2 = 16;

// One tick of every mover. `touch` holds one byte per mover (it may be shorter
// than the list; movers past its end are untouched). Start sounds go to the
// movers' sound list.
void channel_movers_step(objects::PathMovers& movers, Channels& channels, std::span<const std::uint8_t> touch,
                         std::uint32_t frame);

}  // namespace gw::script
