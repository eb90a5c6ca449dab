// The headless path of a level start with --shot: no window; the loaded level
// runs its ticks, the player's state is printed, and one picture is drawn off
// screen into the shot file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/entry/command_line.hpp"
#include "app/load/loaded_level.hpp"
#include "app/reports/replay.hpp"
#include "core/error.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"
#include "ui/movie_source.hpp"

namespace gw::app {

inline constexpr std::string_view UNKNOWN_DEV_PAGE = "--dev-page: unknown page ";

// The tick count of a --frame value: truncated toward zero, 0 for negative
// values and NaN, 4294967295 from 4294967040.0 on (the float nearest below
// 2^32 and every value above).
std::uint32_t shot_tick_count(double frame);

// An entry of a tick-triggered switch that names something: "tick:number".
struct TickTarget {
    std::uint32_t tick = 0;
    std::uint32_t target = 0;
    bool operator==(const TickTarget&) const = default;
};

// GW_AIM_SWEEP "from,to,step": from tick `from` to tick `to` the look turns
// down by `step` thousandths of a radian each tick (up when negative).
struct AimSweep {
    std::uint32_t from = 0, to = 0;
    std::int32_t step = 0;
    bool operator==(const AimSweep&) const = default;
};

// A timed charge laid for the laser test: where, and its fuse in ticks.
struct SatchelCharge {
    Vec3 at;
    float fuse = 600.0f;
    bool operator==(const SatchelCharge&) const = default;
};

// The weapon of the timed charges (class 59), the cutting laser that wears
// them down ten at a cut, and the sparks its cuts throw.
inline constexpr std::uint16_t SATCHEL_CLASS = 59;
inline constexpr std::uint16_t CUTTING_LASER = 79;
inline constexpr std::uint32_t LASER_SPARK_EFFECT = 0xC00000A;

// Lays a live timed charge of the level's first class-59 weapon at `charge`;
// false when the weapon table has none.
bool lay_satchel_charge(sim::Sim& sim, const SatchelCharge& charge);
// The first live timed charge of the guards' shot list, if any.
const objects::Shot* first_satchel_charge(const sim::Sim& sim);

// The tick-triggered switches, read once before the loop: each acts at the
// tick it names, through the simulation call its name points to.
//   GW_USE_AT, GW_JUMP_AT, GW_KILL_AT  tick lists: the use press, a jump, the player's death
//   GW_GUARD_DOWN_AT  tick:guard, the guard asked into its death state
//   GW_CH_AT          tick:channel, the channel raised; GW_CH_HOLD channels raised every tick
//   GW_INSTALL_AT     tick:channel, an install started on that computer's channel
//   GW_UNLOCK_AT      tick:lock, the lock opens at the next lock pass
//   GW_BREAK_AT       tick:breakable, the breakable shattered through its centre
//   GW_EMITTER_AT     tick:kind, an effect of that kind spawned at the player
//   GW_FWD            the forward axis in hundredths (100 walks ahead), every tick
//   GW_TURN           the heading's change in thousandths of a radian, every tick
//   GW_AIM_SWEEP      see `AimSweep`
//   GW_LIST_BREAKS    a line for each object that breaks
//   GW_HUD_PROBE      HUD keys (`HUD_PROBE_KEYS`) printed after the ticks
//   GW_SL_LOG         a line for each searchlight every tick
//   GW_LASER_FLOAT    x,y,z[,fuse]: a timed charge laid there before tick 1,
//                     its fuse burning (600 ticks unless given)
//   GW_LASER_AT       tick list: the cutting laser sweeps down through the
//                     first live timed charge, each cut wearing it down
// With either laser switch the sparks' definition prints once (its particle
// count, or none) and the charge's state every tick.
// Entries that do not read are skipped; a switch that does not read is off.
struct ShotTickSwitches {
    std::vector<std::uint32_t> use_at, jump_at, kill_at;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> channel_at;  // tick:channel
    std::vector<std::uint8_t> channel_hold;
    std::vector<TickTarget> guard_down_at, install_at, unlock_at, break_at, emitter_at;
    std::optional<std::int32_t> forward, turn;
    std::optional<AimSweep> aim_sweep;
    bool list_breaks = false, searchlight_log = false;
    std::vector<std::string> hud_probe;
    std::vector<std::uint32_t> laser_at;
    std::optional<SatchelCharge> laser_float;
    static ShotTickSwitches from_environment();
};

// The input aids of the command line for the loop: the trigger pulled on the
// --pull ticks, the weapon's mode switched on the --mode ticks, the zoom held
// with --zoom-hold and the strafe axis (1.0 with --strafe-hold, else 0.0).
struct ShotInputAids {
    std::vector<std::uint32_t> pull, mode;
    bool zoom_hold = false;
    float strafe = 0.0f;
    static ShotInputAids from_options(const GameOptions& options);
};

// The keys GW_HUD_PROBE knows, in the order they print.
inline constexpr std::array<std::string_view, 4> HUD_PROBE_KEYS = {"health", "armour", "weapon", "ammo"};

// The tick's input from the aids and the switches (the player's input of a
// headless tick starts empty).
sim::TickInput shot_tick_input(std::uint64_t tick, const ShotInputAids& aids, const ShotTickSwitches& switches);

// --record and --replay on the headless path: each tick's input kept by the
// recorder, or taken from the replay in place of the aids' input (the run
// then ends where the records do).
struct ShotReplay {
    std::optional<Replay> recorder;
    std::optional<ReplayPlayback> playback;
};

// Ticks 1..N of the level, each one scene step; the switches shape the input
// and act on the simulation at their ticks. The lines the switches print go
// to `print`.
void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks, const ShotTickSwitches& switches = {},
                    const ShotInputAids& aids = {}, const std::function<void(std::string_view)>& print = {},
                    ShotReplay* replay = nullptr);

// The state a replay check compares, bit for bit: "[replay] end: …".
std::string replay_state_line(const sim::Sim& sim);

// GW_HUD_PROBE's lines after the ticks: "[hud] key value" for each key it
// knows, "GW_HUD_PROBE: unknown key …" for the others.
std::string hud_probe_lines(const sim::Sim& sim, std::span<const std::string> keys);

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

// --dev-page: the page `page_by_name` found for `name`, or the error that
// names every page.
std::expected<std::uint32_t, Error> select_dev_page(std::optional<std::uint32_t> found, std::string_view name);

// The front-end page a shot shows when the command line asks for one with
// --page (or the front end is the start screen): the menu's 2-D list at
// 16:9 (over the HUD on the Pause page and on a failed mission's Results),
// and the page's backdrop movie still when the disc has it. An --intro shot
// is the intro movie's still alone.
struct FrontEndShot {
    std::optional<render::DrawFrame2d> draw_list;  // none: the still alone
    std::optional<ui::MovieStill> still;
};
// Which page a --page name shows, and whether it is a failed mission's results.
struct FrontEndPage {
    ui::Page page = ui::Page::Start;
    bool results_failed = false;
};
std::optional<FrontEndPage> front_end_page(std::string_view name);
inline constexpr std::string_view FRONT_END_NO_HUD =
    "[front end] no HUD tables (the game font) — the menu overlay needs ACTION.ELF\n";
// The message of an unknown page name: the first part, the name in quotes, the second part.
inline constexpr std::string_view UNKNOWN_FRONT_END_PAGE = "unknown --page ";
inline constexpr std::string_view UNKNOWN_FRONT_END_PAGES =
    " (start|main|codename|difficulty|missions|dossier|pause|results|complete)\n";
// The image the menu's texts are read from when GW_ISO does not name one.
inline constexpr std::string_view DEFAULT_IMAGE = "Glasswing-onfoot.iso";

// The menu state of the shot as its options prepare it, and the movie the
// page asks for. Every number an option gives is unsigned decimal with an
// optional "+", and only an option's first occurrence counts.
//   --page NAME       the page ("start" when last); the multiplayer, credits,
//                     ParisEnum, bonus, win and cheat-medal pages get their
//                     test content (GW_SA_HELD, GW_CONFIRM_TEAM,
//                     GW_SETUP_STATE, GW_DEBRIEF_N, GW_LOBBY_PLAYERS,
//                     GW_CREDITS_BONUS, GW_PARIS_FIRST, --roll N steps of the
//                     credits, 1200 by default and at most 8400)
//   --unlock-all, --cursor N, --objective-row N, --pause-tab N, --confirm,
//   --pause-hint      the menu's own fields; the Pause page lists the loaded
//                     level's objectives and statistics
//   --intro N         the intro's still alone (the second intro unless N is 0)
//   --movie-frame N   the still's picture (12 by default)
//   GW_VIEW_H         the window height the lists are scaled by
struct PreparedFrontEnd {
    ui::MenuState menu;
    FrontEndPage page;
    std::uint32_t movie = 0;  // 0: no backdrop
    std::uint64_t movie_frame = 12;
    bool movie_shot = false;  // --intro
};
// The unknown page's message when the name is not in the table; `level` is
// none when no level is loaded.
std::expected<PreparedFrontEnd, std::string> prepare_front_end_shot(const GameArgs& args, const LoadedLevel* level);

// None when no page is asked for, the HUD tables are missing or the page is
// unknown (the last two said on `warn`, as is a movie that does not decode:
// the dark plate stands in). Movies come from `disc` unless GW_MOVIE_ISO
// names another image.
std::optional<FrontEndShot> front_end_shot(const GameArgs& args, const LoadedLevel& level, bool front_end,
                                           const std::filesystem::path& disc,
                                           const std::function<void(std::string_view)>& warn);

// The lines printed after the ticks: where the player stands, and the first
// guard's state, shots and clip.
std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks);

// --dev-page: the developer panel open on the page, as drawn over the level
// for the shot's aspect ratio.
using DevPageLayer = std::function<render::DrawFrame2d(LoadedLevel& level, std::uint32_t page)>;

// The whole path; its result is the game's result. `dev_page` draws the
// panel of --dev-page after the HUD (none: the page is only checked).
std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& camera, const GameArgs& args,
                                             const GameOptions& options, const DevPageLayer& dev_page = {});

}  // namespace gw::app
