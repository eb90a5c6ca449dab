// The headless path of a level start with --shot: no window; the loaded level
// runs its ticks, the player's state is printed, and one picture is drawn off
// screen into the shot file.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/loaded_level.hpp"
#include "core/error.hpp"

namespace gw::app {

inline constexpr std::string_view MP_HARNESS_NOT_BUILT = "the multiplayer test harness is not built yet";
inline constexpr std::string_view UNKNOWN_DEV_PAGE = "--dev-page: unknown page ";

// The tick count of a --frame value: truncated toward zero, 0 for negative
// values and NaN, 4294967295 from 4294967040.0 on (the float nearest below
// 2^32 and every value above).
std::uint32_t shot_tick_count(double frame);

// The tick-triggered switches, read once before the loop: each acts at the
// tick it names.
struct ShotTickSwitches {
    std::vector<std::uint32_t> use_at, jump_at, kill_at;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> channel_at;  // tick:channel
    std::vector<std::uint8_t> channel_hold;
    static ShotTickSwitches from_environment();
};

// Ticks 1..N of the level, each one scene step; the switches shape the input
// and act on the simulation at their ticks.
void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks, const ShotTickSwitches& switches = {});

// The aids of the command line applied to the level before the ticks:
// channels, the debris probe, the player's placement, the drawn weapon, the
// goggles' view and the armour.
void apply_shot_aids(LoadedLevel& level, const GameOptions& options);

// The debris probe: one record per model at (x - 0.45 + 0.3 i, y, z) with
// the fade byte; the models of a comma list of hexadecimal ids (the four
// default ones when unset or bad), the fade an unsigned byte (255 else).
std::vector<std::uint32_t> debris_probe_models(const std::optional<std::string>& text);
std::uint8_t debris_probe_fade(const std::optional<std::string>& text);
void place_debris_probe(sim::Sim& sim, Vec3 at, std::span<const std::uint32_t> models, std::uint8_t fade);

// The camera of the picture: the start camera (with --cam already applied),
// then --shot-cam; the last one set wins.
CameraState shot_camera(const CameraState& start, const GameOptions& options);

// --page results, failed or pause: the level's animated picture stepped
// `steps` times and drawn into its texture when the sizes match.
void animate_page_picture(LoadedLevel& level, std::string_view page, std::uint32_t steps);

// --keypad: lock number `lock` of the level's locks, a keypad lock of kind
// 0, takes the digits; none or its own code opens it at the next lock pass.
std::expected<void, Error> press_keypad(sim::Sim& sim, std::uint32_t lock, std::string_view digits);

// Stand-ins of the branches whose owners are not built yet.
std::expected<void, Error> mp_harness_step(LoadedLevel& level, std::string_view script, std::string_view shot);
std::expected<void, Error> select_dev_page(std::string_view name);

// The lines printed after the ticks: where the player stands, and the first
// guard's state, shots and clip.
std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks);

// The whole path; its result is the game's result.
std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& camera, const GameArgs& args,
                                             const GameOptions& options);

}  // namespace gw::app
