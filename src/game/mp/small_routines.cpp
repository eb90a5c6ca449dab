/*
 * Weighs goal candidates, advances the timed opening of a locked object, turns held keypad inputs
 * into press and repeat reports, and writes a code as text. The routines keep nothing between
 * calls: progress, counters and the best candidate live in structures the caller passes in again.
 * An object's digits come either from holding the press or from keypad entry, and both ways end in
 * the same step that opens it at the fourth digit.
 */
#include "game/mp/small_routines.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/text.hpp"

namespace gw::mp {

namespace {

constexpr std::uint32_t PRESS_LIMIT = 3000;
constexpr std::uint32_t PRESS_STAGE_START = 5;
constexpr std::uint32_t PRESS_RELEASE_COST = 4;
constexpr std::uint8_t PRESS_STAGES = 4;

// Counters stop here instead of wrapping to 0 and passing 1 again, which would read as a new
// press. The limit is no multiple of 8, so a counter resting on it reports nothing.
constexpr std::uint16_t HOLD_LIMIT = 0x7FFF;
// Direction masks in the order their counters are kept.
constexpr std::array<std::uint8_t, 4> DIRECTION_ORDER{4, 8, 1, 2};

// A new press, or a repeat every 8 ticks once held for 46 or more.
bool reports(std::uint16_t counter) { return counter == 1 || (counter >= 46 && counter % 8 == 0); }
// Leaves out the new press, so that confirm can report press and repeat as different bits. The
// first repeat comes at 48, the next at 56.
bool repeats(std::uint16_t counter) { return counter >= 46 && counter % 8 == 0; }

void hold(std::uint16_t& counter, bool held) {
    if (!held) {
        counter = 0;
    } else if (counter < HOLD_LIMIT) {
        ++counter;
    }
}

// Once `find_digit` has opened the object, both the state and the unlocked flag fail this test, so
// it cannot open twice.
bool workable(const PressSequence& press) {
    return press.state == 0 && !press.unlocked && (press.lock_kind == 0 || press.lock_kind == 2);
}

// One more digit found, with its sound; the fourth opens the object, plays
// the open sound and sets its channel.
bool find_digit(PressSequence& press, Channels& channels, std::uint32_t frame) {
    // Returns true only for the digit that opens the object. A channel of 0 is left unset.
    ++press.digits;
    press.sounds.push_back(PRESS_DIGIT_SOUND);
    if (press.digits < PRESS_STAGES) return false;
    press.unlocked = true;
    press.active = false;
    press.digits = 0;
    press.state = 1;
    press.opened = true;
    press.sounds.push_back(PRESS_OPEN_SOUND);
    if (press.channel != 0) channels.set(press.channel, 1, frame);
    return true;
}

}  // namespace

void score_goal_candidate(const GoalSearch& search, std::uint64_t handle, Vec3 point, std::uint8_t kind,
                          BestCandidate& best) {
    const float dx = point.x - search.reference.x;
    const float dy = point.y - search.reference.y;
    const float dz = point.z - search.reference.z;
    const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
    if (d > search.radius) return;
    // With radius 10 and weight 2, a candidate at distance 4 scores 14 and one on the edge 2; the
    // added 1 keeps the edge above zero.
    const float score = ((search.radius + 1.0f) - d) * search.weight;
    // The first candidate needs at least -1, which matters for negative weights. Later ones must
    // score higher, or equal and lie nearer; a full tie keeps the earlier one.
    const bool take = best.set == 1 ? score > best.score || (score == best.score && d < best.distance) : score >= -1.0f;
    if (!take) return;
    best = {1, handle, point, score, kind, d};
}

bool press_sequence_step(PressSequence& press, bool pressed, std::uint8_t boost, Channels& channels,
                         std::uint32_t frame) {
    if (!workable(press)) return false;
    if (!pressed) {
        if (!press.active) return false;
        const std::uint32_t old = press.progress;
        // Release drains 4 per call. At 4 or less the sequence ends and the digits found so far
        // are lost.
        press.progress = old > PRESS_RELEASE_COST ? old - PRESS_RELEASE_COST : 0;
        if (old <= PRESS_RELEASE_COST) {
            press.active = false;
            press.digits = 0;
        }
        return false;
    }
    const bool started = press.active;
    press.active = true;
    if (!started) {
        // The first press only starts the sequence.
        press.progress = 0;
        return false;
    }
    // At most 3000 + 511 + 1: no wrap.
    const std::uint32_t sum = press.progress + 2u * boost + 1u;
    press.progress = std::min(sum, PRESS_LIMIT);
    // The thresholds are 160, 120, 80 and 40 for the first to fourth digit. Without boost, the
    // first takes 161 pressed calls after the starting one; the second starts from 5 and takes
    // 116. The cap at 3 keeps the unsigned subtraction from reaching zero or wrapping.
    const std::uint32_t threshold = 40u * (4u - std::min<std::uint32_t>(press.digits, 3));
    if (sum <= threshold) return false;
    press.progress = PRESS_STAGE_START;
    return find_digit(press, channels, frame);
}

bool press_sequence_digit(PressSequence& press, bool correct, Channels& channels, std::uint32_t frame) {
    if (!workable(press)) return false;
    press.active = true;
    // Keypad entry fills the progress, so without a press it takes 750 calls of
    // `press_sequence_step` to run out. A wrong digit clears the digits but leaves the sequence
    // active.
    press.progress = PRESS_LIMIT;
    if (!correct) {
        press.digits = 0;
        return false;
    }
    return find_digit(press, channels, frame);
}

std::uint32_t keypad_input_repeat(KeypadInput& input, std::uint8_t& state, std::uint8_t directions, bool confirm,
                                  bool cancel) {
    const bool primed = state == KEYPAD_PRIMED;
    state = KEYPAD_PRIMED;
    // The first call only records what is held. Starting at 2 rather than 1 keeps a key held from
    // before from counting as a new press; it must be released first.
    if (!primed) {
        for (std::size_t i = 0; i < DIRECTION_ORDER.size(); ++i)
            input.directions[i] = (directions & DIRECTION_ORDER[i]) != 0 ? 2 : 0;
        input.confirm = confirm ? 2 : 0;
        input.cancel = cancel ? 2 : 0;
        return 0;
    }
    std::uint32_t report = 0;
    for (std::size_t i = 0; i < DIRECTION_ORDER.size(); ++i) {
        const std::uint8_t mask = DIRECTION_ORDER[i];
        hold(input.directions[i], (directions & mask) != 0);
        if (reports(input.directions[i])) report |= std::uint32_t{mask} << KEYPAD_MOVE_SHIFT;
    }
    hold(input.confirm, confirm);
    hold(input.cancel, cancel);
    // Confirm and cancel silence each other while both are held. A press masked this way is not
    // made up later, as its counter has passed 1 by the next call.
    if (!cancel && input.confirm == 1) report |= KEYPAD_CONFIRM;
    if (!cancel && repeats(input.confirm)) report |= KEYPAD_CONFIRM_REPEAT;
    if (!confirm && input.cancel == 1) report |= KEYPAD_CANCEL;
    return report;
}

std::string keypad_code_text(const std::array<std::uint8_t, 4>& digits, std::uint32_t count) {
    if (count == 0) return "****";
    // A larger count is cut to the four stored bytes, which are read as text, not as numbers.
    const std::size_t n = std::min<std::size_t>(count, digits.size());
    return utf8_lossy(std::span<const std::uint8_t>(digits.data(), n));
}

}  // namespace gw::mp
