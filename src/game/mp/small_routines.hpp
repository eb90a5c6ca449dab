// Small routines that sit with the bot code but serve single callers: the
// candidate scoring of the bots' objective-goal search, the repeated-press
// step of a keypad lock that is cracked by holding the use button, and the
// input repeat and code text of the on-screen keypad. The guards' alarm slots
// are not here: each guard claims its own in the guard tick's reactions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/objects/markers.hpp"

namespace gw::mp {

// The best candidate a goal search holds so far.
struct BestCandidate {
    std::uint8_t set = 0;  // 1: a candidate is held; anything else: empty
    std::uint64_t handle = 0;
    Vec3 point;
    float score = 0.0f;
    std::uint8_t kind = 0;
    float distance = 0.0f;
    bool operator==(const BestCandidate&) const = default;
};

// What one goal search scores its candidates against.
struct GoalSearch {
    Vec3 reference;  // the bot's search passes its position lowered by 0.7
    float radius = 0.0f;
    float weight = 0.0f;
};

// Scores a candidate ((radius + 1) - distance) * weight and keeps it in `best`
// when it wins: a candidate beyond the radius never; into an empty record at a
// score of -1 or more; over a held one at a higher score, or an equal score
// nearer by. A score that is not a number never wins.
void score_goal_candidate(const GoalSearch& search, std::uint64_t handle, Vec3 point, std::uint8_t kind,
                          BestCandidate& best);

// The repeated-press object is a level lock worked by holding the use button:
// `progress` counts toward the next digit, `digits` is the stage (0 to 4),
// `state` 1 marks it done, `unlocked` finished, `opened` completed, `lock_kind`
// is the mode and `sounds` the pending sound ids the scene step plays and
// empties.
using PressSequence = objects::Lock;

inline constexpr std::uint32_t PRESS_DIGIT_SOUND = 1499;
inline constexpr std::uint32_t PRESS_OPEN_SOUND = 1498;

// One tick of a press object: `pressed` with the press's `boost` byte for the
// object the press names, not pressed for every other active one. True only
// on the tick that completes the fourth stage, which also sets the object's
// channel (when it has one) from frame `frame`.
bool press_sequence_step(PressSequence& press, bool pressed, std::uint8_t boost, Channels& channels,
                         std::uint32_t frame);

// A digit typed on the object's ten-key pad, already checked against its
// code (`correct`). A typed digit holds the object at full progress, so it
// stays held while the player types; a correct one is found like a cracked
// one (its sound, the fourth opens the object), a wrong one loses the digits
// found so far. True only on the tick that opens it. Nothing on an object the
// press step would pass over.
bool press_sequence_digit(PressSequence& press, bool correct, Channels& channels, std::uint32_t frame);

using objects::KEYPAD_CLOSED;
using objects::KEYPAD_PRIMED;
using objects::KeypadInput;

// Report bits of `keypad_input_repeat`.
inline constexpr std::uint32_t KEYPAD_CONFIRM = 1u << 0;
inline constexpr std::uint32_t KEYPAD_CONFIRM_REPEAT = 1u << 8;
inline constexpr std::uint32_t KEYPAD_CANCEL = 1u << 16;
inline constexpr std::uint32_t KEYPAD_MOVE_SHIFT = 24;  // direction bit d reported as d << 24

// One tick of held input on an open keypad. The first tick after it opens
// (`state` not yet primed) only primes it: whatever is already held counts
// from 2, so it is not a new press, and nothing is reported. After that a
// press is reported on its first tick and, held, every 8 ticks from tick 48 on.
std::uint32_t keypad_input_repeat(KeypadInput& input, std::uint8_t& state, std::uint8_t directions, bool confirm,
                                  bool cancel);

// The entered code as shown: "****" before the first digit, else the entered
// digits (at most 4), any invalid byte sequence shown as U+FFFD.
std::string keypad_code_text(const std::array<std::uint8_t, 4>& digits, std::uint32_t count);

}  // namespace gw::mp
