// The level's 21 random pulse slots (placements of kind 0x2A) and the far
// point of its last kind-0xDF placement. A slot that is armed waits a random
// delay, fires a short or a long pulse and waits again; the end of a pulse is
// heard as a sound. Every draw comes from the level's generator, so the number
// and order of steps here are part of every replay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

struct Slot {
    std::uint32_t first = 0;   // placement index + 1; 0 = none
    std::uint32_t second = 0;  // placement index + 1 of an arming placement; 0 = none
    std::uint32_t link3 = 0;   // further link words, never written here
    std::uint32_t link4 = 0;
    std::int16_t range = 0;    // delay range in ticks
    std::uint16_t reload = 0;  // ticks of waiting after each firing
    std::int16_t wait_ticks = 0;
    std::int16_t delay = 0;
    std::int16_t pulse = 0;
    std::uint8_t key = 0;  // the cue number; keys 0 and 1 are stepped

    bool linked() const { return (first | second | link3 | link4) != 0; }
    bool armed() const { return (second | link4) != 0; }
    bool operator==(const Slot&) const = default;
};

enum class SlotTickKind : std::uint8_t { Idle = 0, Waiting = 1, ShortPulse = 2, LongPulse = 3 };

struct SlotTick {
    SlotTickKind kind = SlotTickKind::Idle;
    std::optional<std::uint8_t> sound;  // on the tick a pulse ends
    bool active = false;
    bool operator==(const SlotTick&) const = default;
};

struct SlotTable {
    static constexpr std::size_t SLOT_COUNT = 21;

    std::array<Slot, SLOT_COUNT> slots{};
    std::uint32_t counter = 0;
    std::uint32_t fired_mask = 0;  // bit i: slot i was active in the last step
    // [0] cleared while an armed slot counts down, 1 when a short pulse starts;
    // [1] set while a waiting slot draws high after a short pulse; [2] 1 after
    // the latest firing chose a short pulse.
    std::array<std::uint8_t, 3> states{};

    // The all-zero table that a level without a primary part keeps.
    static SlotTable empty() { return {}; }

    // One frame: the key-1 slots, then the key-0 slots. The bytes are sound
    // offsets (the caller plays 93 + b).
    std::vector<std::uint8_t> step(Rng& rng);
    std::vector<std::pair<std::size_t, SlotTick>> key_pass(std::uint8_t key, Rng& rng);

    bool operator==(const SlotTable&) const = default;
};

SlotTick slot_tick(Slot& slot, std::array<std::uint8_t, 3>& states, Rng& rng);

// The slots of the primary part's kind-0x2A placements.
SlotTable build_slot_table(std::span<const Placement> placements);

// A tag-2 time in seconds as 16-bit ticks: × 60, toward zero, clamped.
std::int16_t slot_range_ticks(std::uint32_t tag2);

// s · (sin a · cos b, sin b, cos a · cos b) with the console's sines and every
// product rounded toward zero.
Vec3 far_point_from_angles(float s, float a, float b);

}  // namespace gw::objects
