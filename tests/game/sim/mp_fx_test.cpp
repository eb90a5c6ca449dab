/*
 * Checks how bots bark and how match sounds are played, recorded, logged and held back by a
 * cooldown. A bark test fixes the generator's second half, calls bot_bark for the bot on slot 4,
 * then reads what the call left in the sim: the draw counter, the voice list, the sound record and
 * the slot's bark entry. mp_sound_at is driven directly with chosen ids and slots, and
 * speech_line_ready with a hand-made table and memory. Every case starts from a fresh sim or
 * memory, because voices, records and cooldowns build up from call to call.
 */
#include "game/sim/mp_fx.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/objects/sound_events.hpp"
#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

// A match with a bot on slot 4 whose eye stands at (1, 2, 3).
Sim bark_sim() {
    Sim sim = test::damage_sim(2);
    // This replaces the whole bot list, so the speaker has list index 0 but match slot 4. The
    // tests pass the slot and index the barks by it.
    sim.mp->bots = {test::damage_bot(4, 2, {1.0f, 2.0f, 3.0f})};
    return sim;
}

TEST(BotBark, PainAndDeathLinesTakeOneDrawOtherTriggersNone) {
    struct Row {
        const char* name;
        std::uint32_t trigger;
        std::uint32_t b;  // the generator's second half before the draw
        std::uint64_t draws;
        std::uint32_t line;  // 0: nothing said
    };
    // A second half of 0xFFFF0000 steps to r16 0xFFFF, 0x10000 to r16 1.
    const Row rows[] = {
        {"hurt, last of five", BARK_HURT, 0xFFFF0000u, 1, 337},
        {"hurt, first of five", BARK_HURT, 0x00010000u, 1, 333},
        {"the other hurt trigger", BARK_HURT_ALT, 0xFFFF0000u, 1, 337},
        {"death, last of three", BARK_DEATH, 0xFFFF0000u, 1, 342},
        {"death, first of three", BARK_DEATH, 0x00010000u, 1, 340},
        {"no bark for trigger 0", 0, 0xFFFF0000u, 0, 0},
        {"no bark for trigger 2", 2, 0xFFFF0000u, 0, 0},
        {"no bark for trigger 32", 32, 0xFFFF0000u, 0, 0},
    };
    const std::vector<ai::SpeechLine> lines = test::bark_lines();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sim per row keeps one row's voices, bark entry and line cooldowns from reaching
        // the next; only the line table is shared.
        Sim sim = bark_sim();
        sim.drones.rng.b = row.b;
        // The draws are compared as a difference, so the count the kit leaves behind doesn't
        // matter.
        const std::uint64_t draws = sim.drones.rng.draws;
        bot_bark(sim, lines, 4, row.trigger);
        EXPECT_EQ(sim.drones.rng.draws - draws, row.draws);
        const objects::SoundEvents& sounds = sim.drones.sound_events;
        if (row.line == 0) {
            EXPECT_TRUE(sounds.voices.empty());
            EXPECT_TRUE(sim.mp_fx.sound_record.empty());
            continue;
        }
        const std::uint32_t sound = 0x500u + row.line;
        ASSERT_EQ(sounds.voices.size(), 1u);
        EXPECT_EQ(sounds.voices[0]->id, sound);
        EXPECT_EQ(sounds.voices[0]->position, (Vec3{1.0f, 2.0f, 3.0f}));
        ASSERT_EQ(sim.mp_fx.sound_record.size(), 1u);
        EXPECT_EQ(sim.mp_fx.sound_record[0], (mp::MpSoundEntry{test::DAMAGE_FRAME, sound, {1.0f, 2.0f, 3.0f}, 4}));
        EXPECT_EQ(sim.mp_fx.barks[4].active, 1u);
        // The number kept for the voice counts from 1, so the entry at voices[0] is voice 1; the
        // second bark of the next test gets 2.
        EXPECT_EQ(sim.mp_fx.barks[4].voice, 1u);
    }
}

TEST(BotBark, ANewBarkCutsTheLastOneShort) {
    Sim sim = bark_sim();
    const std::vector<ai::SpeechLine> lines = test::bark_lines();
    sim.drones.rng.b = 0x00010000u;
    bot_bark(sim, lines, 4, BARK_HURT);
    bot_bark(sim, lines, 4, BARK_DEATH);
    const objects::SoundEvents& sounds = sim.drones.sound_events;
    ASSERT_EQ(sounds.voices.size(), 2u);
    // The cut voice is not erased. It stays in the list as Stopping beside the new one, which is
    // why the size above is 2.
    EXPECT_EQ(sounds.voices[0]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(sounds.voices[1]->phase, objects::VoicePhase::Queued);
    EXPECT_EQ(sim.mp_fx.barks[4].voice, 2u);
}

TEST(BotBark, CoolingLinesMutedEffectsAndMissingLinesStaySilentButDraw) {
    struct Row {
        const char* name;
        std::uint8_t mute;
        std::uint32_t cooldown;
        bool lines;
        std::size_t voices;
    };
    const Row rows[] = {
        {"a line said twice without cooldown", 0, 0, true, 2},
        {"a line cooling down", 0, 100, true, 1},
        {"muted", 1, 0, true, 0},
        {"no speech lines", 0, 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = bark_sim();
        sim.mp_fx.mute = row.mute;
        std::vector<ai::SpeechLine> lines = test::bark_lines();
        for (ai::SpeechLine& l : lines) l.cooldown = row.cooldown;
        if (!row.lines) lines.clear();
        const std::uint64_t draws = sim.drones.rng.draws;
        for (int i = 0; i < 2; ++i) {
            // Without this reset the second draw could pick another line, and the cooldown row
            // would no longer test the same line twice.
            sim.drones.rng.b = 0x00010000u;  // line 333 both times
            bot_bark(sim, lines, 4, BARK_HURT);
        }
        // The draw comes even when nothing is heard, so muting, a cooldown or an empty table
        // leaves the generator just as far along as a spoken line.
        EXPECT_EQ(sim.drones.rng.draws - draws, 2u);
        EXPECT_EQ(sim.drones.sound_events.voices.size(), row.voices);
        EXPECT_EQ(sim.mp_fx.sound_record.size(), row.voices);
    }
}

TEST(MpSoundAt, PlaysAndRecordsNamedSoundsOnly) {
    Sim sim = test::damage_sim(1);
    // Ids 0 and 0x3FFFFF both stand for no sound: neither a voice nor a record entry may appear.
    mp_sound_at(sim, 0, {1.0f, 1.0f, 1.0f}, 3);
    mp_sound_at(sim, 0x3FFFFF, {1.0f, 1.0f, 1.0f}, 3);
    EXPECT_TRUE(sim.drones.sound_events.voices.empty());
    EXPECT_TRUE(sim.mp_fx.sound_record.empty());

    mp_sound_at(sim, 0x412, {1.0f, 2.0f, 3.0f}, 3);
    // A sound without an owner still plays and is recorded, with NO_SLOT in place of the slot.
    mp_sound_at(sim, 0x89, {4.0f, 5.0f, 6.0f}, std::nullopt);
    const std::vector<mp::MpSoundEntry> expected = {{test::DAMAGE_FRAME, 0x412, {1.0f, 2.0f, 3.0f}, 3},
                                                    {test::DAMAGE_FRAME, 0x89, {4.0f, 5.0f, 6.0f}, NO_SLOT}};
    EXPECT_EQ(sim.mp_fx.sound_record, expected);
    ASSERT_EQ(sim.drones.sound_events.voices.size(), 2u);
    EXPECT_TRUE(sim.drones.sound_events.voices[0]->positional);
    EXPECT_EQ(sim.drones.sound_events.voices[1]->position, (Vec3{4.0f, 5.0f, 6.0f}));
}

TEST(MpSoundAt, TheRecordDropsItsOldestHalfWhenFull) {
    struct Row {
        std::size_t before, after;
        std::uint32_t first;  // the frame of the oldest entry kept
    };
    // The cut happens before the new entry goes in, and only at 4096 entries. From 4095 the record
    // just grows to 4096; from 4096 it loses frames 0 to 2047, keeps 2048 entries and adds one,
    // giving 2049.
    for (const Row& row : {Row{4095, 4096, 0}, Row{4096, 2049, 2048}}) {
        SCOPED_TRACE(row.before);
        Sim sim = test::damage_sim(1);
        for (std::size_t i = 0; i < row.before; ++i)
            sim.mp_fx.sound_record.push_back({static_cast<std::uint32_t>(i), 1, {}, 0});
        mp_sound_at(sim, 0x412, {}, 0);
        ASSERT_EQ(sim.mp_fx.sound_record.size(), row.after);
        EXPECT_EQ(sim.mp_fx.sound_record.front().frame, row.first);
        EXPECT_EQ(sim.mp_fx.sound_record.back().sound, 0x412u);
    }
}

TEST(MpFxLog, WritesTheSoundAndBarkLines) {
    Sim sim = bark_sim();
    sim.local_slot.body->position = {0.0f, 1.5f, 0.0f};
    sim.local_slot.body->eye_height = 1.0f;
    sim.local_slot.body->crouch_blend = 0.5f;  // the eye stands at (0, 1, 0)
    const std::vector<ai::SpeechLine> lines = test::bark_lines();
    const test::ScopedSwitch log("GW_MPFX_LOG");
    testing::internal::CaptureStderr();
    // Seen from the eye at (0, 1, 0) the sound is 3 across and 4 up, so the distance prints as
    // 5.0. The small negative z rounds to zero but keeps its sign as -0.00.
    mp_sound_at(sim, 0x412, {3.0f, 5.0f, -0.004f}, 3);
    sim.drones.rng.b = 0xFFFF0000u;
    bot_bark(sim, lines, 4, BARK_HURT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[mpfx] f1000 sound 0x412 at (3.00, 5.00, -0.00) slot 3 dist 5.0\n"
              "[mpfx] f1000 bot bark slot 4 trigger 0x1f line 0x151 sfx 1617 at (1.00, 2.00, 3.00)\n");
}

TEST(SpeechLineReady, GivesALinesSoundOncePerCooldown) {
    const std::vector<ai::SpeechLine> lines = {{0, 0, 0}, {0x77, 0, 10}};
    std::vector<ai::CuePlayed> memory;
    EXPECT_EQ(speech_line_ready(lines, memory, 0, 100), std::nullopt);  // silent line
    EXPECT_EQ(speech_line_ready(lines, memory, 2, 100), std::nullopt);  // beyond the table
    EXPECT_EQ(speech_line_ready(lines, memory, 1, 100), 0x77u);
    // The line was given at tick 100 with a cooldown of 10, so 109 is one tick early and 110 is
    // the first that passes. The refusal must not restart the cooldown, or 110 would fail too.
    EXPECT_EQ(speech_line_ready(lines, memory, 1, 109), std::nullopt);
    EXPECT_EQ(speech_line_ready(lines, memory, 1, 110), 0x77u);
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory[1].tick, 110u);
}

}  // namespace
}  // namespace gw::sim
