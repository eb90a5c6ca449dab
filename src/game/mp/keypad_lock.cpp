/*
 * Runs one keypad tick in a fixed sequence: the repeat step turns raw input into flags, cancel
 * returns early, then the cursor moves, then confirm is handled. Since moves come first, a tick
 * with both a move and a confirm types the key the cursor has just reached.
 */
#include "game/mp/keypad_lock.hpp"

#include <algorithm>
#include <tuple>

namespace gw::mp {

namespace {

// The moves in the order they are applied.
constexpr std::array<std::uint8_t, 4> MOVE_ORDER{4, 8, 1, 2};
// Taken from the buffer's own type, so the limit follows the array if its size changes.
constexpr std::uint32_t ENTRY_DIGITS = std::tuple_size_v<decltype(KeypadLock::digits)>;

}  // namespace

LockStepResult lock_step(KeypadLock& lock, objects::SoundEvents& sounds, std::uint8_t directions, std::uint8_t confirm,
                         std::uint8_t cancel, KeypadCursorMove move) {
    if (lock.state == KEYPAD_CLOSED) return {lock.cursor, 0, std::nullopt};
    const std::uint32_t flags = keypad_input_repeat(lock.input, lock.state, directions, confirm != 0, cancel != 0);
    if ((flags & KEYPAD_CANCEL) != 0) {
        sounds.play(KEYPAD_CANCEL_SOUND);
        lock.entry_active = 0;
        // Leaving closes the pad, or the routing would keep taking the input.
        lock.state = KEYPAD_CLOSED;
        return {lock.cursor, flags, std::nullopt};
    }
    // Kept to compare the net change: moves that bring the cursor back to where it began stay
    // silent.
    const std::uint64_t before = lock.cursor;
    for (const std::uint8_t direction : MOVE_ORDER)
        if ((flags & (std::uint32_t{direction} << KEYPAD_MOVE_SHIFT)) != 0) lock.cursor = move(lock.cursor, direction);
    if (lock.cursor != before) sounds.play(KEYPAD_KEY_SOUND);

    std::optional<std::uint8_t> typed;
    if ((flags & KEYPAD_CONFIRM) != 0) {
        if (lock.entry_active == 1) {
            const std::uint32_t limit = std::min(lock.code_length, ENTRY_DIGITS);
            // Wrapping happens before the write, so a full entry stays in the buffer until the
            // next digit replaces its first one.
            if (lock.count >= limit) lock.count = 0;
            // A cursor off the pad types nothing.
            if (lock.cursor < KEYPAD_DIGITS.size()) {
                typed = KEYPAD_DIGITS[lock.cursor];
                lock.digits[lock.count] = *typed;
                ++lock.count;
            }
        }
        // Plays even when entry is inactive or the cursor is off the pad.
        sounds.play(KEYPAD_KEY_SOUND);
    } else if ((flags & KEYPAD_CONFIRM_REPEAT) != 0) {
        sounds.play(KEYPAD_KEY_SOUND);
    }
    return {lock.cursor, flags, typed};
}

}  // namespace gw::mp
