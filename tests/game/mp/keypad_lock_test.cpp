#include "game/mp/keypad_lock.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw::mp {
namespace {

// The directions asked of the cursor move, in order; the fake moves one key
// right for 4, left for 8, down a row for 1 and up a row for 2, staying put at
// the pad's edges.
std::vector<std::uint8_t> g_moves;

std::uint64_t fake_move(std::uint64_t cursor, std::uint8_t direction) {
    g_moves.push_back(direction);
    switch (direction) {
        case 4: return cursor % 3 != 2 && cursor < 9 ? cursor + 1 : cursor;
        case 8: return cursor % 3 != 0 && cursor < 9 ? cursor - 1 : cursor;
        case 1: return cursor + 3 <= 8 ? cursor + 3 : cursor;
        case 2: return cursor >= 3 && cursor < 9 ? cursor - 3 : cursor;
        default: return cursor;
    }
}

struct KeyTick {
    std::uint8_t directions = 0;
    std::uint8_t confirm = 0;
    std::uint8_t cancel = 0;
};

// An open keypad whose repeat state is already primed with nothing held.
KeypadLock open_lock(std::uint32_t code_length = 4, std::uint64_t cursor = 4) {
    KeypadLock lock;
    lock.cursor = cursor;
    lock.code_length = code_length;
    lock.entry_active = 1;
    lock.state = KEYPAD_PRIMED;
    return lock;
}

std::vector<std::uint32_t> played(const objects::SoundEvents& sounds) {
    std::vector<std::uint32_t> ids;
    for (const objects::SoundRequest& r : sounds.requests) ids.push_back(r.id);
    return ids;
}

// Runs the ticks, each followed by a tick with nothing held so that the next
// one is a new press.
objects::SoundEvents run(KeypadLock& lock, const std::vector<KeyTick>& ticks) {
    objects::SoundEvents sounds;
    g_moves.clear();
    for (const KeyTick& t : ticks) {
        lock_step(lock, sounds, t.directions, t.confirm, t.cancel, fake_move);
        lock_step(lock, sounds, 0, 0, 0, fake_move);
    }
    return sounds;
}

TEST(LockStep, MovesTypesAndPlaysTheKeypadSounds) {
    struct Row {
        const char* name;
        KeypadLock lock;
        std::vector<KeyTick> ticks;
        std::uint64_t cursor;
        std::vector<std::uint8_t> moves;
        std::vector<std::uint32_t> sounds;
        std::uint32_t count;
        std::uint8_t entry_active;
    };
    KeypadLock idle = open_lock();
    idle.entry_active = 0;
    const Row rows[] = {
        {"cancel ends entry without a move or a key sound", open_lock(), {{4, 0, 1}}, 4, {}, {473}, 0, 0},
        {"a move and a confirm play the key sound twice", open_lock(), {{4, 1, 0}}, 5, {4}, {474, 474}, 1, 1},
        {"the moves go 4, 8, 1, 2", open_lock(), {{15, 0, 0}}, 4, {4, 8, 1, 2}, {}, 0, 1},
        {"a move that keeps the key is silent", open_lock(4, 2), {{4, 0, 0}}, 2, {4}, {}, 0, 1},
        {"confirm with entry off plays but types nothing", idle, {{0, 1, 0}}, 4, {}, {474}, 0, 0},
        {"confirm and cancel together do neither", open_lock(), {{0, 1, 1}}, 4, {}, {}, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeypadLock lock = row.lock;
        const objects::SoundEvents sounds = run(lock, row.ticks);
        EXPECT_EQ(lock.cursor, row.cursor);
        EXPECT_EQ(g_moves, row.moves);
        EXPECT_EQ(played(sounds), row.sounds);
        EXPECT_EQ(lock.count, row.count);
        EXPECT_EQ(lock.entry_active, row.entry_active);
    }
}

TEST(LockStep, CancelClosesThePad) {
    KeypadLock lock = open_lock();
    run(lock, {{0, 0, 1}});
    EXPECT_FALSE(lock.open());
    // A closed pad takes no more keys.
    run(lock, {{4, 1, 0}});
    EXPECT_EQ(lock.count, 0u);
    EXPECT_EQ(lock.cursor, 4u);
}

TEST(LockStep, TypesTheDigitOfTheKeyUnderTheCursor) {
    KeypadLock lock = open_lock(4, 0);
    // Key 0 types 1; right to key 1 types 2; down twice to key 7 types 8; key 9 types 0.
    run(lock, {{0, 1, 0}, {4, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(lock.count, 3u);
    lock.cursor = 9;
    run(lock, {{0, 1, 0}});
    EXPECT_EQ(lock.digits, (std::array<std::uint8_t, 4>{'1', '2', '8', '0'}));
    EXPECT_EQ(keypad_code_text(lock.digits, lock.count), "1280");
}

TEST(LockStep, EntryStartsOverOnceTheCodeOrTheFourDigitBufferIsFull) {
    struct Row {
        std::uint32_t code_length;
        std::uint32_t confirms;
        std::uint32_t count;
        std::array<std::uint8_t, 4> digits;
    };
    // Keys typed in turn: 1, 2, 3, 4, 5, 6 (the cursor steps right, then down a row).
    const Row rows[] = {
        {3, 3, 3, {'1', '2', '3', 0}},   {3, 4, 1, {'4', '2', '3', 0}}, {6, 4, 4, {'1', '2', '3', '4'}},
        {6, 6, 2, {'5', '6', '3', '4'}},  // never past the buffer, though the code is longer
        {0, 2, 1, {'2', 0, 0, 0}},
    };
    const std::uint64_t keys[] = {0, 1, 2, 3, 4, 5};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "length " << row.code_length << ", confirms " << row.confirms);
        KeypadLock lock = open_lock(row.code_length);
        for (std::uint32_t i = 0; i < row.confirms; ++i) {
            lock.cursor = keys[i];
            run(lock, {{0, 1, 0}});
        }
        EXPECT_EQ(lock.count, row.count);
        EXPECT_EQ(lock.digits, row.digits);
    }
}

TEST(LockStep, AHeldConfirmRepeatsTheKeySoundButTypesOnce) {
    KeypadLock lock = open_lock();
    objects::SoundEvents sounds;
    for (int t = 0; t < 56; ++t) lock_step(lock, sounds, 0, 1, 0, fake_move);
    // The press at tick 1 and the repeats at 48 and 56.
    EXPECT_EQ(played(sounds), (std::vector<std::uint32_t>{474, 474, 474}));
    EXPECT_EQ(lock.count, 1u);
}

TEST(LockStep, DoesNothingWhileNoLockIsOpenAndPrimesOnTheFirstOpenTick) {
    KeypadLock lock = open_lock();
    lock.state = KEYPAD_CLOSED;
    const KeypadLock before = lock;
    objects::SoundEvents sounds;
    g_moves.clear();
    EXPECT_EQ(lock_step(lock, sounds, 4, 1, 0, fake_move), (LockStepResult{4, 0, std::nullopt}));
    EXPECT_EQ(lock, before);
    EXPECT_TRUE(sounds.requests.empty());

    // Just opened with confirm and a direction held: nothing is a new press.
    lock.state = 0;
    EXPECT_EQ(lock_step(lock, sounds, 4, 1, 0, fake_move), (LockStepResult{4, 0, std::nullopt}));
    EXPECT_EQ(lock.state, KEYPAD_PRIMED);
    EXPECT_TRUE(sounds.requests.empty());
    EXPECT_TRUE(g_moves.empty());
    // The result carries the report.
    EXPECT_EQ(lock_step(lock, sounds, 0, 0, 0, fake_move), (LockStepResult{4, 0, std::nullopt}));
    EXPECT_EQ(lock_step(lock, sounds, 8, 1, 0, fake_move), (LockStepResult{3, (8u << 24) | 1u, '4'}));
}

}  // namespace
}  // namespace gw::mp
