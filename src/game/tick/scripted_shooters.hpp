// The level objects whose behaviour lives in level scripts, stepped once per
// tick: the space missiles start their scripts and fly, and the scripted
// shooters aim (playing an aiming script), fire at the point where the player
// stood and leave a short tracer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"

namespace gw::ai {

inline constexpr std::uint16_t SHOOTER_WAITING = 0, SHOOTER_AIMING = 1, SHOOTER_FIRING = 2, SHOOTER_FINISHING = 3,
                               SHOOTER_DEAD = 4;
inline constexpr std::uint32_t SHOOTER_AIM_SOUND = 1502, SHOOTER_SHOT_SOUND = 1130;
inline constexpr std::uint16_t SHOOTER_WEAPON = 107;
inline constexpr std::uint32_t SHOOTER_IMPACT_FX = 0xC000010;

struct ScriptedShooter {
    bool script_found = false;
    std::uint64_t script_handle = 0;
    std::array<std::uint32_t, 2> aim_scripts{};
    std::uint32_t finish_script = 0;
    float finish_timer = 0.0f;  // seconds
    Vec3 start_point;
    Vec3 target_point;
    float activity_timer = 0.0f;  // seconds
    float aim_timer = 0.0f;       // seconds
    std::uint32_t voice = 0;      // sound handle (index + 1); 0: none
    std::uint16_t finish_channel = 0, kill_channel = 0, enable_channel = 0;
    std::uint16_t state = SHOOTER_WAITING;
    std::uint8_t done = 0;
    std::uint8_t sound_on = 0;
    std::uint8_t copy_point = 0;
    bool operator==(const ScriptedShooter&) const = default;
};

// A shooter's fire line, drawn for a few ticks.
struct Tracer {
    Vec3 start, end;
    std::int16_t remaining = 0;
    std::uint8_t brightness = 0;
    bool operator==(const Tracer&) const = default;
};

struct ShooterContext {
    Channels* channels = nullptr;
    std::uint32_t frame = 0;
    Vec3 player;
    bool script_running = false;
    bool script_past_half = false;
};

struct ShooterCommand {
    enum Kind : std::uint8_t { RunScript = 0, AimSoundOn = 1, AimSoundOff = 2, Fire = 3, TracerLine = 4, Burst = 5 };
    Kind kind = RunScript;
    std::uint8_t lookup = 0;  // RunScript: 1 starts the script persistent
    std::uint8_t copy = 0;    // RunScript: take the script's last point as the muzzle
    std::uint32_t script = 0;
    Vec3 direction;               // Fire
    std::uint8_t brightness = 0;  // TracerLine
    bool operator==(const ShooterCommand&) const = default;

    static ShooterCommand of(Kind k) {
        ShooterCommand c;
        c.kind = k;
        return c;
    }
    static ShooterCommand run(std::uint8_t lookup, std::uint8_t copy, std::uint32_t script) {
        ShooterCommand c;
        c.lookup = lookup;
        c.copy = copy;
        c.script = script;
        return c;
    }
};

// One block of the shooter's state machine; a kill runs the dead block at once.
void shooter_step(ScriptedShooter& s, const ShooterContext& cx, Rng& rng, std::vector<ShooterCommand>& out);

// Tracers age one tick; the spent ones leave, keeping the order of the rest.
void age_tracers(std::vector<Tracer>& tracers);

}  // namespace gw::ai
