// The shots of a multiplayer match as every machine plays them: pellets that
// fly as the player's bullets, with a sound, a smoke trail and a casing; and
// the gate that rate-limits repeated per-slot effects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/objects/casings.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::ai {

struct ShotState;

// The smoke trails behind bullets are the tracer list of the level objects.
using SmokeTrail = objects::Tracer;

// What a multiplayer shot reads besides the level state.
struct MpShotContext {
    const WeaponTable* weapons = nullptr;
    std::span<const std::uint32_t> casing_models;  // by ammunition type
    std::optional<std::uint64_t> body_part;        // the shooter's, when it has one
};

inline constexpr std::uint32_t MP_ENERGY_SOUND = 270;

// One shot: pellets as player bullets (three draws each), then the casing.
void mp_effect_shot(ShotState& d, const MpShotContext& ctx, Vec3 origin, Vec3 aim, std::uint8_t weapon, Rng& rng);

struct GateSlot {
    std::uint8_t fired = 0;
    std::uint32_t last = 0;  // tick of the last release
    bool operator==(const GateSlot&) const = default;
};

struct GateSource {
    std::uint32_t present = 0;  // 0: nothing to release
    std::uint32_t value = 0;
    std::uint32_t interval = 0;  // ticks
    bool operator==(const GateSource&) const = default;
};

// Whether slot `index` releases its source now: never in the first 30 ticks,
// then once per interval. `sources` may be absent; `slots` grows to match it.
std::optional<GateSource> repeat_gate(const std::vector<GateSource>* sources, std::vector<GateSlot>& slots,
                                      std::size_t index, std::uint32_t now);

}  // namespace gw::ai
