// The SDL window system's translation of SDL's event records into window and
// device events, reachable on its own for what hands it records it took
// itself (tests, benchmarks). The window system's own rounds use the same.
#pragma once

#include <SDL.h>

#include <span>
#include <vector>

#include "platform/window.hpp"

namespace gw::platform {

// SDL's block of joystick and game-controller kinds, which belong to the
// gamepad reader: it takes them from SDL's queue itself, and the window's
// rounds hand it those they meet.
inline constexpr Uint32 GAMEPAD_EVENTS_FIRST = SDL_JOYAXISMOTION;
inline constexpr Uint32 GAMEPAD_EVENTS_LAST = SDL_FINGERDOWN - 1;

// Gives one record of that block to the open gamepad reader; without one it
// is dropped. On the thread that pumps SDL's events.
void hand_sdl_gamepad_event(const SDL_Event& record);

// Appends to `out` what `records` mean for the windows of `windows`, which
// must come from open_sdl_window_system (any other adds nothing). Records of
// kinds the game does not read add nothing either.
void translate_sdl_events(WindowSystem& windows, std::span<const SDL_Event> records, std::vector<Event>& out);

}  // namespace gw::platform
