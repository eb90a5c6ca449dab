// What one front-end action (a key, a pad button, a wheel step or a click
// turned into one) does: the checks every action passes first, the cues of
// accepting and going back, and the single-player pages. Pages built
// elsewhere get the action through one handler each.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/menu_state.hpp"

namespace gw::ui {

// The missions in mission order: their levels, and their titles as the
// driving notice prints them.
inline constexpr std::size_t MISSION_COUNT = 12;
extern const std::array<std::uint32_t, MISSION_COUNT> MISSION_LEVELS;
extern const std::array<std::string_view, MISSION_COUNT> MISSION_TITLES;
// The driving missions, as bits over the mission index.
inline constexpr std::uint32_t DRIVING_MISSIONS = 0x30D;

// Applies one action; true when it changed the state or queued something.
bool menu_input(MenuState& state, MenuAction action);

// Mission m is available when unlocked, or when the mission before it is an
// available driving mission; every mission is under `all_unlocked`.
bool mission_available(const MenuState& state, std::uint64_t mission);
// The highest available mission (11 under `all_unlocked`, 0 when none is).
std::uint64_t highest_available_mission(const MenuState& state);

// The page operations the pages share.
void move_cue(MenuState& state);
void push_history(MenuState& state);
bool pop_history(MenuState& state);
// The page changes 10 ticks later without a fade-in.
void quick_switch(MenuState& state, Page page, std::uint64_t cursor);
// The screen goes dark and the page changes 19 ticks later.
void fade_switch(MenuState& state, Page page, std::uint64_t cursor);
// At once, without the page's entry work.
void plain_switch(MenuState& state, Page page, std::uint8_t sound_mask, std::uint64_t cursor);
void to_main(MenuState& state, std::uint64_t cursor);
void to_mission_list(MenuState& state);

// The codename entry page, coming back to `return_screen`.
void open_name_entry(MenuState& state, std::uint32_t return_screen);
// Loads the profile of a Codename or CnSelect row (2 and on).
bool load_profile_at(MenuState& state, std::uint64_t row, std::uint8_t from);

// The handlers of the pages whose actions are built with their own pages:
// the profile pages' in ui/name_entry, the option pages' in ui/option_pages,
// the multiplayer and online pages' in ui/mp_setup, the pause and
// after-mission pages' in ui/pause_pages.
bool profile_pages_input(MenuState& state, MenuAction action);
bool option_pages_input(MenuState& state, MenuAction action);
bool mp_pages_input(MenuState& state, MenuAction action);
bool online_pages_input(MenuState& state, MenuAction action);
bool after_mission_input(MenuState& state, MenuAction action);

}  // namespace gw::ui
