// The script player: runs the byte-coded streams of one cut-scene script on
// their clocks, binds what they name into the level's script scene, places it
// from the key tracks, and raises the script events that the event runner
// carries out later in the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/nis.hpp"
#include "game/script/world_access.hpp"
#include "game/objects/drones.hpp"
#include "game/script/events.hpp"
#include "game/script/scene.hpp"

namespace gw::script {

// What the script player asks of the world: the guard system's world access.
using WorldAccess = ai::WorldAccess;

// Roles of a stream.
enum : std::uint8_t {
    ROLE_NONE = 0,
    ROLE_ACTOR = 1,
    ROLE_ANIM = 2,
    ROLE_RECT = 3,
    ROLE_CAMERA = 4,
    ROLE_SOUND = 5,
    ROLE_POINT = 6,
    ROLE_SUB_PLAYER = 7,
};

// Player state bits.
inline constexpr std::uint8_t STATE_PLAYING = 0x01, STATE_END = 0x02, STATE_LOOPING = 0x08, STATE_SKIP_FADE = 0x10;
// Skip bits.
inline constexpr std::uint8_t SKIP_STARTED = 0x01, SKIP_ALLOWED = 0x10, SKIP_FAST_FORWARD = 0x20;
// Control bits.
inline constexpr std::uint16_t CONTROL_KEEP = 0x10, CONTROL_NO_CAMERA = 0x20, CONTROL_AUTO_FADE = 0x40,
                               CONTROL_AI_AT_FINISH = 0x80, CONTROL_FREE_AT_FINISH = 0x100;

struct StreamState {
    std::optional<std::uint64_t> entity;      // index in the scene's entities
    std::optional<std::uint64_t> cursor = 0;  // absent once the stream ran off its code
    std::optional<std::uint64_t> sub_player;  // index in the owner's sub-player list
    std::optional<std::uint32_t> watch;       // sound id that instruction 23 checks
    float anim_start = 0.0f;
    float anim_frames = 0.0f;
    float now = 0.0f;
    float wait_until = 0.0f;
    std::uint16_t first_key = 0;
    std::uint16_t last_key = 0;
    std::uint16_t bind_stamp = 0;
    std::uint16_t key_flags = 0;  // 0x02 spline, 0x01 set by command 14
    std::uint16_t watch_stamp = 0;
    std::uint8_t role = ROLE_NONE;
    std::uint8_t parent = 0xFF;
    std::uint8_t entity_type = 0;
    bool operator==(const StreamState&) const = default;
};

struct ScriptPlayer {
    std::vector<ScriptEvent> pending_events;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> pending_flag_sets;
    std::vector<StreamState> streams;
    std::shared_ptr<const NisScript> script;
    Mat4 base_matrix = IDENTITY_MATRIX;
    std::uint64_t number = 0;
    std::optional<Mat4> free_event;  // tag 1 when present
    float rate = 1.0f;
    std::int32_t delay = 0;
    float time = 0.0f;
    float fade = 0.0f;
    std::uint16_t control = 0;
    std::uint8_t auto_fade = 0;
    std::uint8_t camera_used = 0;
    std::uint8_t state = 0;
    std::uint8_t fade_length = 0;
    std::uint8_t skip = 0;
    std::uint8_t mode = 0;
    // Sub-player levels above the main player (0). A nested script at the
    // deepest level is treated as unknown, so a script that nests itself
    // cannot exhaust the stack.
    std::uint8_t depth = 0;

    bool ended() const { return (state & STATE_END) != 0 && (state & STATE_LOOPING) == 0; }
    bool operator==(const ScriptPlayer&) const = default;
};

inline constexpr std::uint8_t MAX_SUB_PLAYER_DEPTH = 16;
// The passes and stream runs that all nested players of one outer player may
// take in one tick: as many stream runs as the largest pass of one player
// (62 streams, each restarting up to 64 times). A sub-player plays one pass
// per update of its stream and a nest of ordinary scripts needs a few dozen.
inline constexpr std::uint32_t NESTED_RUNS_PER_TICK = 62 * 64;

// The owner's sub-players; a slot is emptied, never removed, so indices held
// by streams stay valid.
using SubPlayers = std::vector<std::optional<ScriptPlayer>>;
using ScriptTable = objects::ScriptTable;

// What a tick needs besides the player.
struct ScriptContext {
    SubPlayers& sub_players;
    const ScriptTable& scripts;
    ScriptScene& scene;
    Channels& channels;
    WorldAccess& world;
    std::uint32_t frame = 0;
    // Work left to the nested players of one outer call, in passes and stream
    // runs (NESTED_RUNS_PER_TICK at the start). Set by the outer call.
    std::uint32_t* nested_budget = nullptr;
};

// The switches of the script logs, read once per process.
struct ScriptLogs {
    bool script_log = false;  // GW_SCRIPTLOG is "1"
    bool level_log = false;   // GW_LEVELLOG is "1"
    static const ScriptLogs& process();
};

// A key track sampled at a stream's clock.
struct KeySample {
    Mat4 matrix{};
    float scale = 0.0f;
    float extra = 0.0f;
    bool operator==(const KeySample&) const = default;
};

// One tick of `player`; events go to `events`. Returns the number of passes
// run (0 when the player did not run), at most 256 + 2 x the script length.
std::uint32_t run_level_script(ScriptPlayer& player, SubPlayers& sub_players, const ScriptTable& scripts,
                               ScriptScene& scene, Channels& channels, WorldAccess& world, std::uint32_t frame,
                               std::vector<ScriptEvent>& events);
std::uint32_t run_level_script(ScriptPlayer& player, const ScriptContext& cx, std::vector<ScriptEvent>& events);

// Takes every kind-17 (timed line) event out of `events`, the others keeping
// their order, and puts the last one into `slot`; with none, nothing changes.
void take_kind17_events(std::vector<ScriptEvent>& events, std::optional<ScriptEvent>& slot);

// Stream s's key track at its clock; none for an empty track. Reads only.
std::optional<KeySample> sample_stream_keys(const ScriptPlayer& player, std::size_t s);
// The rotation rows of a key's quaternion with the console's sums, translation t.
Mat4 key_matrix(Quat q, Vec3 t);

// Places what stream s has bound, by its role.
void stream_update(ScriptPlayer& player, std::size_t s, const ScriptContext& cx, std::vector<ScriptEvent>& events);

// A player for a nested script, created by `parent`.
ScriptPlayer new_sub_player(std::shared_ptr<const NisScript> script, const ScriptPlayer& parent);
// The events of a player that starts with `control`.
void player_start_events(const NisScript& script, std::uint16_t control, std::vector<ScriptEvent>& events);
void release_stream(ScriptPlayer& player, std::size_t s, SubPlayers& sub_players, ScriptScene& scene);
void finish_player(ScriptPlayer& player, SubPlayers& sub_players, ScriptScene& scene, std::vector<ScriptEvent>& events);
void begin_skip(ScriptPlayer& player, SubPlayers& sub_players, ScriptScene& scene, std::vector<ScriptEvent>& events);

// Command `command` of instruction 18 on stream s; `params` moves into a
// `Command` event for the commands the player does not handle itself.
void run_command(ScriptPlayer& player, std::size_t s, std::uint8_t command, std::vector<std::uint32_t> params,
                 ScriptScene& scene, Channels& channels, std::uint32_t frame, std::vector<ScriptEvent>& events);


}  // namespace gw::script
