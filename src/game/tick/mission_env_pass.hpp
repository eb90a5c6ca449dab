// The guard tick's mission and environment step: the level's mission is set up
// on its first tick (fresh or restored from the previous stage) and fed every
// tick; the weather is built on request and stepped with its lights; timed
// announcements play; the switch panels run with their code sequence; the
// world-effect emitters burst; a pending timer request is taken. After the
// bullets the panels' brightness moves on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mission/mission_statistics.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/props.hpp"  // Box
#include "game/objects/sound_events.hpp"

namespace gw::ai {

struct Drones;

// A light of the weather: it swells to its maximum and dies down.
struct EnvLight {
    float level = 0.0f;
    float maximum = 0.0f;  // 0: the light is off and never moves
    float phase = 0.0f;
    std::uint8_t rising = 0;
    bool operator==(const EnvLight&) const = default;
};

// A pending request for the level's weather.
struct EnvRequest {
    std::uint8_t kind = 0;  // the weather mode
    std::vector<objects::Box> boxes;
};

// A wall switch panel (kind-0x2E placement).
struct SwitchPanel {
    Vec3 position;
    std::uint16_t sound = 0;
    std::uint16_t channel = 0;
    std::uint16_t mode = 0;  // bit values 0, 1 and 2 are used
    std::uint16_t flag_slot = 0;
    std::uint8_t used = 0;
    std::uint8_t lit = 0;
    std::uint8_t locked = 0;
    std::uint8_t fire_pending = 0;
    std::uint8_t flag_pending = 0;
    std::array<std::uint8_t, 2> brightness{};
    std::uint8_t brightness_delay = 0;
    bool operator==(const SwitchPanel&) const = default;
};

// A keypad code that opens a panel; it finishes once (state 2). The digits
// are those typed on the level's ten-key pad (`Locks::pad`).
struct CodeSequence {
    static constexpr std::uint8_t FINISHED = 2;
    std::uint64_t current_panel = 0;
    std::array<std::uint8_t, 4> target{};
    std::uint32_t required = 0;
    std::uint8_t armed = 0;
    std::uint8_t consumed = 0;
    std::uint8_t state = 0;
    bool operator==(const CodeSequence&) const = default;
};

// A request for the tick's countdown: bit 0 of `flags` asks for it.
struct TimerRequest {
    std::uint32_t flags = 0;
    float first = 0.0f;
    float second = 0.0f;
};

struct TimedAnnouncement {
    std::uint8_t kind = 0;
    std::uint8_t step = 0;
    bool operator==(const TimedAnnouncement&) const = default;
};

// The level's timed countdown entries. The tick asks them once per tick for
// the announcements they make; without one, nothing is announced.
class TimedAnnouncer {
public:
    virtual ~TimedAnnouncer() = default;
    virtual std::vector<TimedAnnouncement> step(Channels& channels, std::uint32_t frame) = 0;
};

struct ScreenFlash {
    float level = 0.0f;
    float alpha = 0.0f;
    bool operator==(const ScreenFlash&) const = default;
};

// The weather's own generator as every weather build starts it.
inline constexpr Rng WEATHER_RNG_START{0, 0x3A252362, 0x7E675DE9};

// The flicker step of the weather's lights: one draw from the level's generator.
float weather_flicker(Rng& rng);
// The flicker of the low 16 bits `r` of a draw: 0 <= f < 0.00513.
float flicker_of(std::uint32_t r);
void step_env_lights(std::span<EnvLight> lights, float f);

// The sound of a timed announcement on `level`, none when it is dropped.
std::optional<std::uint32_t> announcement_sound(TimedAnnouncement a, std::uint32_t level, const Channels& channels);

// Panel steps of the tick, in the order it runs them.
void panels_light_channels(std::span<const SwitchPanel> panels, Channels& channels, std::uint32_t frame);
void panels_follow_flags(std::span<SwitchPanel> panels, std::span<std::uint8_t> flags, const CodeSequence& sequence,
                         Channels& channels, std::uint32_t frame);
void step_code_sequence(CodeSequence& sequence, const objects::KeypadLock& pad, std::span<SwitchPanel> panels,
                        Channels& channels, std::uint32_t frame, objects::SoundEvents& sounds);
void panels_brightness(std::span<SwitchPanel> panels, std::span<std::uint8_t> flags, const Channels& channels);

// The level's mission on its first tick: start, statistics, restore.
void mission_first_tick(Drones& d);

}  // namespace gw::ai
