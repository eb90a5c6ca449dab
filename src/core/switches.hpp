// The program's diagnostic switches: environment variables named GW_…. This is
// the one place outside the platform layer that reads the environment, so the
// simulation can consult a switch without ever seeing the process around it.
// Reading a switch never fails: a missing or unusable value means "off".
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// True when the variable is defined, whatever its value (an empty one counts,
// and the value need not be text). Reads the environment at every call.
bool switch_present(const char* name);

// The variable's value when it is defined and holds valid UTF-8 (empty counts);
// none when it is missing or not valid text. Reads the environment at every call.
std::optional<std::string> switch_text(const char* name);

// How a switch that is read once decides whether it is on.
enum class SwitchRule {
    Present,  // defined, with any value
    Text,     // defined with a value that is valid UTF-8
};

// A switch that keeps its first answer for the rest of the process: setting the
// variable after the first read changes nothing. Every read, the first and the
// later ones, goes through std::call_once, so reads from several threads are
// safe; a later read still costs the call and its check of the once flag, which
// is why a hot path uses FastSwitch instead. Meant to live as a function-local
// static beside the code it switches.
class OnceSwitch {
public:
    constexpr OnceSwitch(const char* name, SwitchRule rule) : name_(name), rule_(rule) {}
    OnceSwitch(const OnceSwitch&) = delete;
    OnceSwitch& operator=(const OnceSwitch&) = delete;

    bool on() const;
    const char* name() const { return name_; }

private:
    const char* name_;
    SwitchRule rule_;
    mutable std::once_flag once_;
    mutable bool on_ = false;
};

// A presence switch read once and then kept in an atomic byte, so a check on
// a hot path is one relaxed load and one test.
class FastSwitch {
public:
    constexpr explicit FastSwitch(const char* name) : once_(name, SwitchRule::Present) {}
    bool on() const {
        const int state = state_.load(std::memory_order_relaxed);
        if (state >= 0) [[likely]]
            return state != 0;
        return first_read();
    }

private:
    bool first_read() const;
    OnceSwitch once_;
    mutable std::atomic<int> state_{-1};  // -1: not read yet
};

// A presence flag read once into a value its caller keeps (a function-local
// static): `static const OnceSwitch log = env_flag_once("GW_…");`.
constexpr OnceSwitch env_flag_once(const char* name) { return OnceSwitch(name, SwitchRule::Present); }

// A decimal number switch read once: an optional "+" and digits only. A
// variable that is absent, not valid UTF-8 or not such a number gives none.
class OnceNumber {
public:
    constexpr explicit OnceNumber(const char* name) : name_(name) {}
    OnceNumber(const OnceNumber&) = delete;
    OnceNumber& operator=(const OnceNumber&) = delete;

    std::optional<std::uint64_t> given() const;
    std::uint64_t value_or(std::uint64_t fallback) const { return given().value_or(fallback); }

private:
    const char* name_;
    mutable std::once_flag once_;
    mutable std::optional<std::uint64_t> value_;
};

// A text switch read once: the value when it is valid UTF-8, else none.
class OnceText {
public:
    constexpr explicit OnceText(const char* name) : name_(name) {}
    OnceText(const OnceText&) = delete;
    OnceText& operator=(const OnceText&) = delete;

    const std::optional<std::string>& value() const;

private:
    const char* name_;
    mutable std::once_flag once_;
    mutable std::optional<std::string> value_;
};

// The frames whose per-component hashes are written, first and last included.
struct FrameRange {
    std::uint32_t first = 0, last = 17;
    bool operator==(const FrameRange&) const = default;
};
// GW_NET_HASHDBG's text as a range: two numbers (each an optional "+" and
// digits) joined at the first "-"; any other text gives frames 0 to 17.
FrameRange hash_debug_range(std::string_view text);

namespace detail {
extern const FastSwitch PROFILE_SWITCH;
extern const FastSwitch AILOG_SWITCH;
extern const FastSwitch RECOVERY_LOG_SWITCH;
extern const FastSwitch SOUNDLOG_SWITCH;
extern const FastSwitch NO_DRONE_MEMO_SWITCH;
extern const FastSwitch BOTLOG_SWITCH;
extern const FastSwitch NOPORTAL_SWITCH;
extern const FastSwitch NOROOMCULL_SWITCH;
extern const FastSwitch PORTAL_DEBUG_SWITCH;
extern const FastSwitch NOCELCULL_SWITCH;
extern const FastSwitch CULL_SWITCH;
extern const FastSwitch DRAWS_SWITCH;
extern const FastSwitch CULLDIFF_SWITCH;
}  // namespace detail

// GW_PROFILE: the profiler's switch (presence; an empty value counts).
inline bool profile_on() { return detail::PROFILE_SWITCH.on(); }
// GW_AILOG: the "[ailog]" lines of the guards and the tick (presence).
inline bool ailog_on() { return detail::AILOG_SWITCH.on(); }

// The game window's switches, each read once on its first use. Presence flags
// are on when the variable exists, whatever its value ("" and "0" included).
// GW_RECOVERY_LOG: the player recovery step's "[recovery] tick" lines.
inline bool recovery_log_on() { return detail::RECOVERY_LOG_SWITCH.on(); }
// GW_SOUNDLOG: the weapon switch's and the gun scripts' sound lines.
inline bool sound_log_on() { return detail::SOUNDLOG_SWITCH.on(); }
// GW_NO_DRONE_MEMO: the guards' pose jobs sample without their caches.
inline bool no_drone_memo() { return detail::NO_DRONE_MEMO_SWITCH.on(); }
// GW_BOTLOG: the "[botlog]" lines of the match's bots.
inline bool bot_log_on() { return detail::BOTLOG_SWITCH.on(); }
// GW_NOPORTAL absent: the visibility walk through cells and portals runs.
inline bool portal_walk_on() { return !detail::NOPORTAL_SWITCH.on(); }
// GW_NOROOMCULL absent: the walk runs and draws are culled by cel.
inline bool room_cull_on() { return !detail::NOROOMCULL_SWITCH.on(); }
// GW_PORTAL_DEBUG: the walks' and the door links' diagnostic lines.
inline bool portal_debug_on() { return detail::PORTAL_DEBUG_SWITCH.on(); }
// GW_NOCELCULL absent: draws are culled by cel.
inline bool cel_cull_on() { return !detail::NOCELCULL_SWITCH.on(); }
// GW_CULL: the frustum test also covers the layers it otherwise spares.
inline bool cull_on() { return detail::CULL_SWITCH.on(); }
// GW_DRAWS: the draw counters and the per-frame draw statistics.
inline bool draws_on() { return detail::DRAWS_SWITCH.on(); }
// GW_CULLDIFF: the "[culldiff] draw" lines.
inline bool cull_diff_on() { return detail::CULLDIFF_SWITCH.on(); }

// GW_MAXTICKS: the most simulation ticks one frame runs (0 counts as unset; 4).
std::uint64_t max_ticks_per_frame();
// GW_POSE_THREADS's text (the pose pool reads its worker count from it).
const std::optional<std::string>& pose_threads_text();
// GW_NET_HASHDBG: none when absent or not text, else the frames to write.
std::optional<FrameRange> net_hash_debug();
// GW_SKIP_MAT: material numbers whose draws are dropped (`parse_number_list`).
const std::vector<std::uint64_t>& skip_materials();

// GW_MENU_SCRIPT's text: the front end's scripted inputs (app/frame/menu_script).
const std::optional<std::string>& menu_script_text();

// GW_MOVIE_ISO: the disc image the movies are read from instead of the
// game's, when it is text; looked up at every call.
inline std::optional<std::string> movie_image_override() { return switch_text("GW_MOVIE_ISO"); }

// GW_MPFX_LOG: the match effects' log, looked up at every call.
inline bool mpfx_log_on() { return switch_present("GW_MPFX_LOG"); }

}  // namespace gw
