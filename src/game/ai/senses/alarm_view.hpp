// The shared pass that works out the level's alarm word and calm flag,
// re-rates the cover points in rotation and hands every guard this tick's
// view of the player.
#pragma once

#include <cstdint>

#include "game/ai/guard_state.hpp"


namespace gw::ai {

inline constexpr std::uint32_t VIEW_DELAY = 15;  // frames before the guards' view updates

// Whether this tick's view of the player is new enough for the guards to react
// to: from the view start frame + 15 on (the sum saturates), and never before
// frame 15.
bool view_is_fresh(const GuardState& d);

// The alarm, calm, cover and view steps (everything before the bullets phase).
void alarm_view_pass(GuardState& d, const TickArgs& a);

// One step of an alarm counter: a set channel moves an armed counter (0) to 2
// and any other to one more, and raises the alarm while the value before was
// below `limit`; a disabled counter (0xFFFF) never moves. True when the alarm
// word was set.
bool alarm_counter_step(std::uint16_t& counter, bool channel_set, std::uint16_t limit);

struct GuardState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void alarm_and_guard_views(GuardState& d, const TickArgs& a);

}  // namespace gw::ai
