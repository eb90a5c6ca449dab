// The game face's command line: the argument list, the positional disc image
// and level, every option's value form with its default and its error text,
// and the usage text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/number_text.hpp"

namespace gw::app {

// The usage text: shown only inside the two errors below, never on its own.
inline constexpr std::string_view USAGE_TEXT =
    "usage: gw-view [<iso>] <level> [--all] [--seq K] [--frame F] [--fire] [--reinforcements] [--dev [--panel]] "
    "[--scenario <name>] [--record <file>] [--replay <file>] [--no-fog] [--no-tex] [--shot out.png [--cam x y z "
    "yaw pitch] [--dev-page <name>]]\n"
    "<level> is a FILES.BIN name such as 07000005 (\".bin\" optional); without <iso> the image path comes from "
    "GW_ISO\n"
    "--dev --scenario <name>: place the player for a feature test (weapon-switch, sg5-pickup, wire-music, "
    "autoaim)\n"
    "--record <file>: record every logic tick's input to <file>. --replay <file>: replay a recording.\n"
    "--no-fog: skip the fog screen pass (isolate vertex colour/texture). --no-tex: ignore texture samples (solid "
    "white, isolate lighting/fog).";
inline constexpr std::string_view NO_IMAGE_TEXT = "GW_ISO is not set and no <iso> was given\n";

// The defaults and the missing-value texts of the option table, in one place.
namespace option_text {
inline constexpr std::string_view DEFAULT_LEVEL = "07000048";
inline constexpr std::uint32_t DEFAULT_DIFFICULTY = 1;
inline constexpr std::uint16_t DEFAULT_NET_PORT = 27420;
inline constexpr std::uint32_t DEFAULT_NET_LEVEL = 0x07000023;
inline constexpr std::uint32_t MAX_MATCH_HUMANS = 16;
inline constexpr std::string_view MISSING_VALUE = "missing value";
inline constexpr std::string_view MP_MATCH_NEEDS = "--mp-match needs H,B[,chars]";
inline constexpr std::string_view DIFFICULTY_NEEDS = "--difficulty needs N";
inline constexpr std::string_view PLAYER_AT_NEEDS = "--player-at needs x,y,z";
inline constexpr std::string_view MOVIE_NEEDS = "--movie needs a movie name or hashcode (e.g. 07100001)";
inline constexpr std::string_view BUG_REPLAY_NEEDS = "--bug-replay needs <report.zip>";
inline constexpr std::string_view SHOT_NEEDS = "--shot needs a file name";
inline constexpr std::string_view SHOT_CAM_NEEDS = "--shot-cam needs x,y,z,yaw,pitch";
inline constexpr std::string_view DEV_PAGE_NEEDS = "--dev-page needs a page name";
inline constexpr std::string_view PULL_NEEDS = "--pull needs ticks";
inline constexpr std::string_view MODE_NEEDS = "--mode needs ticks";
inline constexpr std::string_view DRAW_NEEDS = "--draw needs a weapon id";
inline constexpr std::string_view ARMOUR_NEEDS = "--armour needs a value (0..=50)";
inline constexpr std::string_view KEYPAD_NEEDS = "--keypad needs <n>[:<digits>]";
inline constexpr std::string_view KEYPAD_LOCK_NUMBER = "--keypad: the lock number";
inline constexpr std::string_view MP_LOOK_NEEDS = "--mp-look needs slot[,dist,height,angle]";
inline constexpr std::string_view MP_DRIVE_NEEDS = "--mp-drive needs a script";
inline constexpr float MAX_ARMOUR = 50.0f;
}  // namespace option_text

// The process's arguments without the program path, in order. Every `--game`
// is taken out first: it only selects the face, and left in it would end the
// positional run wherever it stood.
class GameArgs {
public:
    explicit GameArgs(std::span<const std::string> process_args);

    const std::vector<std::string>& list() const { return args_; }
    // The index of the first argument that is exactly `option`.
    std::optional<std::size_t> find(std::string_view option) const;
    bool has(std::string_view option) const { return find(option).has_value(); }
    // The argument right after the first `option`, whatever it is; none when
    // the option is absent or last.
    std::optional<std::string_view> value(std::string_view option) const { return after(option, 1); }
    // The argument `distance` places after the first `option`.
    std::optional<std::string_view> after(std::string_view option, std::size_t distance) const;
    // The leading arguments up to the first that begins with "--".
    std::span<const std::string> positional() const;

private:
    std::vector<std::string> args_;
};

// Where the disc image and the level come from.
struct PositionalChoice {
    std::string image;
    std::string level;
    bool front_end = false;  // the front end opens instead of the level starting directly
    bool operator==(const PositionalChoice&) const = default;
};

// `gw_iso` is GW_ISO's value (none when unset or not text); `is_file` tells
// whether a path names an existing regular file.
std::expected<PositionalChoice, Error> resolve_positional(const GameArgs& args, std::optional<std::string> gw_iso,
                                                          const std::function<bool(const std::string&)>& is_file);

// The level's FILES.BIN entry: ".bin" appended unless the name ends in it (any case).
std::string level_archive_name(std::string_view level);

// A weapon id of --give and --draw: hexadecimal after "0x", else decimal.
NumberResult<std::uint64_t> parse_weapon_id(std::string_view text);

struct CameraValue {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
    bool operator==(const CameraValue&) const = default;
};
struct MatchValue {
    std::uint32_t humans = 2, bots = 0;
    std::vector<std::uint32_t> characters;  // of slots 0, 1, …
    bool operator==(const MatchValue&) const = default;
};
struct PlayerAtValue {
    float x = 0, y = 0, z = 0;
    std::optional<float> yaw, pitch;
    bool operator==(const PlayerAtValue&) const = default;
};
struct NetHostValue {
    std::uint16_t port = option_text::DEFAULT_NET_PORT;
    std::uint32_t level_id = option_text::DEFAULT_NET_LEVEL;
    bool operator==(const NetHostValue&) const = default;
};
struct KeypadValue {
    std::optional<std::uint32_t> lock;  // none: the lock number did not parse
    std::string digits;
    bool operator==(const KeypadValue&) const = default;
};
struct MpLookValue {
    std::uint32_t slot = 0;
    std::optional<float> distance, height, angle;
    bool operator==(const MpLookValue&) const = default;
};

// Every option of the game face, as read from the argument list.
struct GameOptions {
    bool dev = false, all = false, rapid_fire = false, mp = false, no_tex = false, no_fog = false;
    bool reinforcements = false, fire = false, hold_npcs = false, panel = false, arena = false, locked = false;
    bool no_intro = false, channels = false, zoom_hold = false, strafe_hold = false, skip_cutscenes = false;
    bool loading = false;
    std::optional<float> fps;
    std::optional<std::string> scenario, record, replay, movie, bug_replay, shot, dev_page, mp_drive, net_join;
    std::optional<std::vector<std::string>> give;  // the list's items; parse_weapon_id reads each
    std::optional<MatchValue> mp_match;
    std::uint32_t difficulty = option_text::DEFAULT_DIFFICULTY;
    std::optional<CameraValue> cam, shot_cam;
    std::optional<std::uint64_t> seq;
    double frame = 0;
    std::uint32_t movie_frame = 0;
    std::optional<std::uint8_t> set_channel;
    std::optional<PlayerAtValue> player_at;
    std::optional<NetHostValue> net_host;
    std::optional<std::vector<std::uint32_t>> pull, mode;
    std::optional<std::uint64_t> draw;
    std::optional<float> armour;
    std::optional<std::uint16_t> goggles;
    std::optional<std::uint32_t> settle;
    std::optional<KeypadValue> keypad;
    std::optional<MpLookValue> mp_look;
    std::optional<std::array<float, 3>> debris_probe;
};

// Reads every option; the first missing required value or bad number is the
// error. Options whose bad value is quietly ignored are left absent.
std::expected<GameOptions, Error> read_game_options(const GameArgs& args);

}  // namespace gw::app
