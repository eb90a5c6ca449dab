// The program's diagnostic switches: environment variables named GW_…. This is
// the one place outside the platform layer that reads the environment, so the
// simulation can consult a switch without ever seeing the process around it.
// Reading a switch never fails: a missing or unusable value means "off".
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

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
// variable after the first read changes nothing. The first read is thread-safe;
// later reads are plain loads. Meant to live as a function-local static beside
// the code it switches.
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

namespace detail {
extern const FastSwitch PROFILE_SWITCH;
extern const FastSwitch AILOG_SWITCH;
}  // namespace detail

// GW_PROFILE: the profiler's switch (presence; an empty value counts).
inline bool profile_on() { return detail::PROFILE_SWITCH.on(); }
// GW_AILOG: the "[ailog]" lines of the guards and the tick (presence).
inline bool ailog_on() { return detail::AILOG_SWITCH.on(); }

}  // namespace gw
