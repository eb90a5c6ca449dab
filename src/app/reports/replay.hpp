// Input replays: the tick loop's live record of a tick, the replay file's
// header and per-tick records with their codec, and the recorder and player
// of a single-player run.
//
// A replay file ("GWREPLAY", version 3; version 1 is still read) fixes the
// level and the start state, then holds one 22-byte record per simulated tick.
// Replay files come from other people (every report carries one), so the
// reader checks every length against the bytes that are there and the level
// name is only ever looked up among the disc archive's names.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "game/sim/tick_input.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::app {

struct LevelOptions;
struct LoadedLevel;

// The tick loop's record of one tick: the whole input the step takes, with
// the two presses that travel beside it. A replay keeps the part of it that
// its 22-byte record holds (`replay_tick_from`).
struct ReplayRecord {
    sim::TickInput input;
    std::uint8_t r_press = 0;  // the second button of the step
    std::uint8_t e_press = 0;  // the use button of the step
    bool operator==(const ReplayRecord&) const = default;
};

inline constexpr std::string_view REPLAY_MAGIC = "GWREPLAY";
inline constexpr std::uint16_t REPLAY_VERSION = 3;
inline constexpr std::size_t REPLAY_TICK_SIZE = 22;
inline constexpr std::size_t REPLAY_TICK_SIZE_V1 = 21;
inline constexpr std::uint16_t REPLAY_FLAG_DEV = 1u << 0;
inline constexpr std::uint16_t REPLAY_FLAG_SCENARIO = 1u << 1;
inline constexpr std::uint16_t NO_WEAPON_SWITCH = 0xFFFF;
inline constexpr std::string_view REPLAY_TRUNCATED = "replay truncated";
inline constexpr std::string_view NO_SIM_TO_RECORD = "cannot record without a Sim (no level loaded)";
inline constexpr std::string_view NO_SIM_IN_SCENE = "no Sim in scene";

// The four option flags a run was recorded with.
struct ReplayOptions {
    bool option0 = false, option1 = false, option2 = false, option3 = false;
    bool operator==(const ReplayOptions&) const = default;
};

// The local player's input of one tick as a replay keeps it.
struct ReplayTick {
    float forward = 0.0f, strafe = 0.0f, turn = 0.0f, look = 0.0f;
    std::uint16_t switch_weapon = NO_WEAPON_SWITCH;  // the weapon id; 0x8000 and up: none
    std::uint8_t step_a = 0, step_b = 0;
    std::uint8_t dpad = 0;  // four direction bits
    bool button0 = false, button1 = false, button2 = false, button3 = false;
    bool arg_a = false, arg_b = false, use_press = false;  // the step's three extra flags
    bool flag_x = false, flag_y = false;
    bool skip_cutscene = false;  // this program's recorders always store false
    bool operator==(const ReplayTick&) const = default;
};

struct ReplayHeader {
    std::uint16_t flags = 0;  // REPLAY_FLAG_DEV, REPLAY_FLAG_SCENARIO
    std::string level;        // the level's archive name
    std::optional<std::string> scenario;
    std::string build_id;  // 40 hexadecimal digits
    std::uint32_t rng_a = 0, rng_b = 0;
    std::array<float, 3> player_pos{};
    float yaw = 0.0f, pitch = 0.0f;
    std::uint8_t weapon = 0;
    std::uint32_t clip = 0, spare = 0;
    std::optional<ReplayOptions> options;
    std::vector<ReplayTick> ticks;
    bool operator==(const ReplayHeader&) const = default;
};

// The whole file, version 3. A text longer than 255 bytes keeps its first 255.
std::vector<std::uint8_t> encode_replay(const ReplayHeader& header);
// A whole file of version 1 or 3; bytes after the last record are ignored.
std::expected<ReplayHeader, Error> read_replay(std::span<const std::uint8_t> bytes);
// One length-prefixed text at `cursor`, which moves past it; invalid UTF-8
// becomes U+FFFD.
std::expected<std::string, Error> read_replay_text(std::span<const std::uint8_t> bytes, std::uint64_t& cursor);

// The two mappings between the step's input and a replay record, the only
// place either is made: what a recorder keeps of a tick, and what a replayer
// hands the step. The step's three extra flags are `arg_a`, `arg_b`,
// `use_press` in the step's argument order.
ReplayTick replay_tick_from(const sim::TickInput& input, bool arg_a, bool arg_b, bool use_press);
sim::TickInput tick_input_from(const ReplayTick& tick);
// The tick loop's record of a replay record and back: the step's arguments
// (use, second, third) are the record's three flags in order.
ReplayTick replay_tick_of(const ReplayRecord& record);
ReplayRecord replay_record_of(const ReplayTick& tick);

// The option flags of a level's options, and those flags written back over
// them (auto-aim, the first two option bytes and the option flag).
ReplayOptions replay_options_of(const LevelOptions& options);
void apply_replay_options(const ReplayOptions& flags, LevelOptions& options);

// The recorder and the loaded replay alike.
struct Replay {
    ReplayHeader header;
    std::filesystem::path path;  // the file a recorder writes

    // A recorder over the loaded level's start state, with no ticks yet.
    static std::expected<Replay, Error> start_recording(const LoadedLevel& level, const std::filesystem::path& path,
                                                        std::string_view level_name,
                                                        const std::optional<std::string>& scenario, bool dev,
                                                        const std::optional<ReplayOptions>& options);
};

// A replay being played: the next record a tick takes.
struct ReplayPlayback {
    Replay replay;
    std::size_t next = 0;
    // The next record, or none when every record was taken.
    std::optional<ReplayTick> take();
};

// Encodes the recorder, replaces the file at its path, and prints
// "[replay] wrote …" on standard error.
std::expected<void, Error> write_replay_file(const Replay& recorder);
// Reads and parses the whole file.
std::expected<Replay, Error> open_replay(const std::filesystem::path& path);

// The state a replay check reads from the simulation before the first tick
// and after each one.
struct ReplayTraceEntry {
    std::array<float, 3> player_pos{};
    float yaw = 0.0f, pitch = 0.0f;
    std::uint32_t clip = 0, spare = 0;
    std::uint32_t rng_a = 0, rng_b = 0;
    std::uint32_t tick = 0;
    std::uint8_t weapon = 0;
    bool operator==(const ReplayTraceEntry&) const = default;
};
using ReplayTrace = std::vector<ReplayTraceEntry>;

ReplayTraceEntry replay_trace_entry(const sim::Sim& sim);
// The build's id and the start state from the simulation as it stands.
void put_start_state(ReplayHeader& header, const sim::Sim& sim);

// Checks the freshly loaded level against the header's start, applies the
// header's options and steps every record; `after_tick`, when given, sees
// the simulation after each step. One entry more than there are ticks.
std::expected<ReplayTrace, Error> check_replay_start(LoadedLevel& level, const ReplayHeader& header,
                                                     const std::function<void(const sim::Sim&)>& after_tick = {});

}  // namespace gw::app
