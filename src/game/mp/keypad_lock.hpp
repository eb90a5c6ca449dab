// The on-screen ten-key pad of a keypad lock: while a lock is open the scene
// step moves its highlighted key, types digits into the entry buffer and plays
// the keypad sounds once per tick. It reports the digit it typed; the caller
// hands it to the lock, whose key step checks it against the code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/mp/small_routines.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::mp {

using objects::KeypadLock;

// Key k (0 to 9) types this digit: the keys run 1 to 9, then 0.
inline constexpr std::array<std::uint8_t, 10> KEYPAD_DIGITS{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
inline constexpr std::uint32_t KEYPAD_CANCEL_SOUND = 473;
inline constexpr std::uint32_t KEYPAD_KEY_SOUND = 474;

// The key reached from a key in one direction (bit 1, 2, 4 or 8); the front
// end's layout of the pad decides it.
using KeypadCursorMove = std::uint64_t (*)(std::uint64_t cursor, std::uint8_t direction);

struct LockStepResult {
    std::uint64_t cursor = 0;
    std::uint32_t flags = 0;            // the input repeat's report
    std::optional<std::uint8_t> typed;  // the digit typed into the buffer this tick
    bool operator==(const LockStepResult&) const = default;
};

// One tick of an open keypad with the local player's input (direction bits,
// confirm and cancel bytes): nothing while no lock is open. Cancel plays 473,
// ends entry and does nothing else; otherwise the moves go in the order 4, 8,
// 1, 2 through `move`, a changed cursor plays 474, and confirm types the key's
// digit while entry is active and plays 474 again, as does a held confirm's
// repeat. Entry restarts at the first digit once min(code length, 4) digits
// are in, so the 4-digit buffer is never written past. The typed digit is
// reported.
LockStepResult lock_step(KeypadLock& lock, objects::SoundEvents& sounds, std::uint8_t directions, std::uint8_t confirm,
                         std::uint8_t cancel, KeypadCursorMove move);

}  // namespace gw::mp
