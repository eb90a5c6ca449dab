/*
 * Checks the passes at the end of a guard tick one at a time, each on a small Drones value built
 * by hand, and then the helpers for item texts, dynamic parts, subtitles and world effects. A test
 * fills the queues or flags a pass reads, lends it tables through TickRefs, calls it directly and
 * looks at what it queued, cleared or left alone. The passes talk to each other through shared
 * state in Drones: speech and emitters add to sound_events, alarms and speech add to noises, and
 * channels steer both emitters and statistics. TickRefs holds bare pointers, so the tables,
 * services and handlers a test lends must outlive the call. Many tests are tables of rows, with
 * fresh state for each row so that no row depends on the one before.
 */
#include "game/tick/tail.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/item_kind.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using objects::DirectMessage;
using objects::SpeechRequest;

constexpr std::uint32_t NO_VOICE = 0xFFFF;  // a sound id that never gets a voice

// Reads the ids in the order they were requested. A play that finds all voices taken still leaves
// its request here, so this list shows attempts, not sounding voices.
std::vector<std::uint32_t> requested_sounds(const Drones& d) {
    std::vector<std::uint32_t> out;
    for (const objects::SoundRequest& r : d.sound_events.requests) out.push_back(r.id);
    return out;
}

// One row of the speech table. A line is a sound, a muting key and a cooldown in frames; a request
// is an index into the lines and a forced flag.
struct SpeechCase {
    const char* name;
    std::uint32_t frame;
    std::vector<SpeechLine> lines;
    std::vector<SpeechRequest> requests;
    std::uint32_t speaking_before;
    std::vector<std::uint32_t> muted;
    bool voices_full;  // every voice taken: plays give no voice
    std::vector<std::uint32_t> played;
    std::uint32_t speaking_after;
};

// Three gates are told apart here: the cooldown binds forced requests too, the speaking flag holds
// back unforced ones, and a muted key or sound 0 silences the line. Rows with two requests show
// that the first changes the state the second is judged by, within a single call.
TEST(GuardSpeech, PlaysOnlyWhatCooldownsSpeakingAndMutingAllow) {
    const SpeechCase cases[] = {
        {"frames below 30 lose even forced requests", 29, {{500, 0, 0}}, {{0, 1}}, 0, {}, false, {}, 0},
        {"frame 30 plays", 30, {{500, 0, 0}}, {{0, 0}}, 0, {}, false, {500}, 1},
        {"cooldown 0: a second non-forced request waits for the voice",
         40,
         {{500, 0, 0}},
         {{0, 0}, {0, 0}},
         0,
         {},
         false,
         {500},
         1},
        {"cooldown 0: a forced repeat plays again", 40, {{500, 0, 0}}, {{0, 0}, {0, 1}}, 0, {}, false, {500, 500}, 1},
        {"cooldown above 0 skips even a forced repeat", 40, {{500, 0, 5}}, {{0, 0}, {0, 1}}, 0, {}, false, {500}, 1},
        {"a line without a voice still starts its cooldown",
         40,
         {{500, 0, 5}},
         {{0, 0}, {0, 0}},
         0,
         {},
         true,
         {500},
         0},
        {"cooldown 0: a voiceless play lets the same line try again",
         40,
         {{500, 0, 0}},
         {{0, 0}, {0, 0}},
         0,
         {},
         true,
         {500, 500},
         0},
        {"a voiceless forced play clears speaking for the next line",
         40,
         {{500, 0, 0}, {600, 0, 0}},
         {{0, 1}, {1, 0}},
         1,
         {},
         true,
         {500, 600},
         0},
        {"a busy guard plays only forced lines",
         40,
         {{500, 0, 0}, {600, 0, 0}},
         {{0, 0}, {1, 1}},
         1,
         {},
         false,
         {600},
         1},
        {"out of range and silent lines are skipped",
         40,
         {{0, 0, 0}, {700, 0, 0}},
         {{5, 1}, {0, 1}, {1, 0}},
         0,
         {},
         false,
         {700},
         1},
        {"a muted key silences its line", 40, {{500, 9, 0}, {600, 8, 0}}, {{0, 0}, {1, 0}}, 0, {9}, false, {600}, 1},
    };
    for (const SpeechCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drones d;
        d.guards = test::guard_line(1);
        d.guards[0].speaking = c.speaking_before;
        // With the list filled to its limit a play finds no free place and returns no voice, which
        // is how a row gets a speaking flag of 0 after a play.
        if (c.voices_full) d.sound_events.voices.assign(objects::SoundEvents::MAX_VOICES, objects::SoundVoice{});
        TickRefs refs;
        refs.speech_lines = &c.lines;
        // Kept in a named variable because refs stores its address until speak() has run.
        const std::set<std::uint32_t> muted(c.muted.begin(), c.muted.end());
        refs.muted_speech = &muted;
        d.speak(refs, 0, c.requests, c.frame);
        // The cooldown records are sized to the line table even when nothing plays, so a line
        // index can be used on them directly.
        EXPECT_EQ(d.cue_last_played.size(), c.lines.size());
        EXPECT_EQ(requested_sounds(d), c.played);
        EXPECT_EQ(d.guards[0].speaking, c.speaking_after);
    }
}

TEST(GuardSpeech, StartsTheCooldownWithoutAVoiceAndWrapsItIn32Bits) {
    const std::vector<SpeechLine> lines{{NO_VOICE, 0, 10}, {500, 0, 20}};
    TickRefs refs;
    refs.speech_lines = &lines;
    Drones d;
    d.guards = test::guard_line(1);
    // The sound gets no voice, yet the play counts: its stamp is frame 100, and the guard's last
    // speech frame moves with it.
    d.speak(refs, 0, {{0, 0}}, 100);
    EXPECT_EQ(d.cue_last_played[0].played, 1u);
    EXPECT_EQ(d.cue_last_played[0].tick, 100u);
    EXPECT_EQ(d.guards[0].last_speech_frame, 100u);
    // Past the 32-bit end the cooldown's end wraps to a small frame: it has already passed.
    d.cue_last_played[1] = {1, 0xFFFFFFF0u};
    // The cooldown ends at 0xFFFFFFF0 + 20, which wraps to 4, and frame 200 is past that, so the
    // line plays. A 64-bit sum would put the end far ahead and hold the line back.
    d.speak(refs, 0, {{1, 0}}, 200);
    EXPECT_EQ(requested_sounds(d), std::vector<std::uint32_t>{500});
    EXPECT_EQ(d.guards[0].speech_sound, 500u);
}

TEST(GuardSpeech, RecordsNoisesByTheSoundTable) {
    const std::vector<SpeechLine> lines{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    std::vector<SoundRow> sounds(3);
    sounds[1] = {0, 4.0f, 8.0f, 1.0f, 0, 0};
    sounds[2] = {0, 4.0f, 8.0f, 1.0f, 1, 0};  // never a noise
    struct Row {
        const std::vector<SoundRow>* table;
        std::uint64_t line;
        std::vector<Noise> noises;
    };
    const Vec3 at{0.0f, 0.0f, 5.0f};
    // Sound 1 gives a noise with the ranges of its row, sound 2 is kept out by its fifth field,
    // and without a table there is no noise at all.
    const Row rows[] = {
        {&sounds, 0, {{1, at, 4.0f, 8.0f, 1.0f}}},
        {&sounds, 1, {}},
        {nullptr, 0, {}},
    };
    const std::vector<SoundRow> short_table(1);
    for (const Row& row : rows) {
        TickRefs refs;
        refs.speech_lines = &lines;
        refs.sounds = row.table;
        Drones d;
        d.guards = test::guard_line(1);
        // Forced, and at frame 50, so neither the speaking flag nor the start limit of 30 frames
        // can hide a missing noise.
        d.speak(refs, 0, {{row.line, 1}}, 50);
        ASSERT_EQ(d.noises.size(), row.noises.size());
        for (std::size_t i = 0; i < row.noises.size(); ++i) EXPECT_EQ(d.noises[i].sound, row.noises[i].sound);
    }
    // Past the table's end the defaults 10.0, 20.0 and silence apply.
    TickRefs refs;
    refs.speech_lines = &lines;
    refs.sounds = &short_table;
    Drones d;
    d.guards = test::guard_line(1);
    d.speak(refs, 0, {{2, 1}}, 50);
    ASSERT_EQ(d.noises.size(), 1u);
    EXPECT_EQ(d.noises[0].inner, 10.0f);
    EXPECT_EQ(d.noises[0].outer, 20.0f);
    EXPECT_EQ(d.noises[0].level, 0.0f);
}

// Records which guard got message 6 and lets the first receiver post one more message.
class ReplyingHandlers : public StateHandlers {
public:
    // Mutable because reaction() is const in the interface but has to record its calls.
    mutable std::vector<std::uint64_t> got;
    bool reaction(Guard& g, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg m) const override {
        // Returning false marks other messages as not handled, so they are not recorded.
        if (m != DroneMsg{6}) return false;
        got.push_back(g.control_key);
        // The reply goes into the receiver's own list while delivery is still running, which is
        // the case where a pass could pick up a message posted during itself.
        if (got.size() == 1) g.direct_messages.push_back({0, 6});
        return true;
    }
};

// Follows four messages through one pass. Guard 0 writes to guard 1, to guard 2 who is out of
// play, and to index 7 which does not exist; guard 1 writes to guard 0. Two of them arrive.
TEST(TailMessages, DeliverInGuardOrderOnlyToGuardsInPlayAndKeepRepliesForTheNextTick) {
    Drones d;
    // Late enough for speech: below frame 30 the queued lines would be lost and the check on sound
    // 500 would fail.
    d.frame = 100;
    d.guards = test::guard_line(3);  // placements 1, 2, 3
    d.guards[2].in_play = 0;
    d.guards[2].speech_requests = {{0, 1}};
    d.guards[1].speech_requests = {{0, 1}};
    d.guards[0].direct_messages = {{1, 6}, {2, 6}, {7, 6}};
    d.guards[1].direct_messages = {{0, 6}};
    // Reserved so that the capacity check at the end can tell a cleared list from a replaced one.
    d.guards[0].direct_messages.reserve(16);
    const std::vector<SpeechLine> lines{{500, 0, 0}};
    ReplyingHandlers handlers;
    TickRefs refs;
    refs.speech_lines = &lines;
    refs.state_handlers = &handlers;

    deliver_direct_messages(d, refs);
    // The recorded keys are placements, one more than the index: guard 1 first, then guard 0. Had
    // the reply been delivered in the same pass, a second 1 would follow.
    EXPECT_EQ(handlers.got, (std::vector<std::uint64_t>{2, 1}));
    // The receiver's queued speech followed its message; the guard out of play kept its own.
    EXPECT_TRUE(d.guards[1].speech_requests.empty());
    EXPECT_EQ(requested_sounds(d), std::vector<std::uint32_t>{500});
    EXPECT_EQ(d.guards[2].speech_requests.size(), 1u);
    // The reply waits in the list of the guard that posted it; the emptied list kept its storage.
    ASSERT_EQ(d.guards[1].direct_messages.size(), 1u);
    EXPECT_TRUE(d.guards[0].direct_messages.empty());
    EXPECT_GE(d.guards[0].direct_messages.capacity(), 16u);
}

// Guard 0 ends its talk with guard 1, so guard 1 falls silent while guard 0 keeps its own speaking
// flag. Guard 1 has ended one as well, with a partner index that must be checked against the list
// before use.
TEST(TailMessages, EndedConversationsSilenceThePartnerAfterAllAreRead) {
    Drones d;
    d.guards = test::guard_line(3);
    for (auto& g : d.guards) g.speaking = 1;
    d.guards[0].conversation_ended = 1;
    d.guards[0].pair.index = 1;
    d.guards[1].conversation_ended = 1;
    d.guards[1].pair.index = 9;  // missing: skipped
    d.guards[2].pair.index = 0;  // not ended: no effect
    end_conversations(d);
    EXPECT_EQ(d.guards[0].speaking, 1u);
    EXPECT_EQ(d.guards[1].speaking, 0u);
    EXPECT_EQ(d.guards[2].speaking, 1u);
    for (const auto& g : d.guards) EXPECT_EQ(g.conversation_ended, 0);
}

// The noise the guards hear and the sound that is played are separate: without a table both noises
// are still recorded, but no sound is requested.
TEST(TailMessages, AlarmNoisesAreHeardEvenWithoutASoundTable) {
    for (const bool table : {false, true}) {
        SCOPED_TRACE(table);
        // Two thousand empty rows, enough to hold the alarm sound 1095.
        const std::vector<SoundRow> sounds(2000);
        TickRefs refs;
        refs.sounds = table ? &sounds : nullptr;
        Drones d;
        d.alarm_noise_points = {{1, 2, 3}, {4, 5, 6}};
        alarm_noises(d, refs);
        EXPECT_TRUE(d.alarm_noise_points.empty());
        ASSERT_EQ(d.noises.size(), 2u);
        EXPECT_EQ(d.noises[1].sound, 1095u);
        EXPECT_EQ(d.noises[1].position.z, 6.0f);
        // Alarm noises carry fixed ranges, 100 and -1, instead of those in the table, whose rows
        // are all zero here.
        EXPECT_EQ(d.noises[1].inner, 100.0f);
        EXPECT_EQ(d.noises[1].outer, -1.0f);
        EXPECT_EQ(d.noises[1].level, 0.0f);
        EXPECT_EQ(requested_sounds(d).size(), table ? 2u : 0u);
    }
}

// Report byte 2 is the resting value: guard 1 holds it and does not replace the 5 from guard 0,
// and it is what the flush writes back. The two mission signals show that the event part and the
// channel part work independently.
TEST(TailFlush, FlushesChannelReportAndMissionSignalRaisedAfterTheTurn) {
    Drones d;
    d.frame = 77;
    d.guards = test::guard_line(3);
    d.guards[0].channel_request = 40;
    d.guards[0].report_byte = 5;
    d.guards[1].report_byte = 2;
    d.guards[1].pending_mission_event = objects::MissionSignal{0x04000033, 99};
    // Id 0 means no mission event, so this signal just sets channel 41. It comes after guard 1's
    // signal and must leave mission_value as that one set it.
    d.guards[2].pending_mission_event = objects::MissionSignal{0, 41};
    auto level = test::empty_level_refs();
    const TickArgs a{level->refs, level->view, nullptr};
    guard_flag_flush(d, a);
    EXPECT_EQ(d.channels.value(40), 1);
    // The channel also remembers the frame it was set in, taken from d.frame.
    EXPECT_EQ(d.channels.set_frames[40], 77u);
    EXPECT_EQ(d.channels.value(99), 1);
    EXPECT_EQ(d.channels.value(41), 1);
    EXPECT_EQ(d.last_report, 5);
    EXPECT_EQ(d.mission_value, 0x04000033u);
    ASSERT_EQ(d.missions.mission_events.size(), 1u);
    EXPECT_EQ(d.missions.mission_events[0].kind, script::MissionEvent::MESSAGE);
    EXPECT_EQ(d.missions.mission_events[0].id, 0x04000033u);
    for (const auto& g : d.guards) {
        EXPECT_FALSE(g.channel_request);
        EXPECT_EQ(g.report_byte, 2);
        EXPECT_FALSE(g.pending_mission_event);
    }
}

// Each countdown stops at zero: a flash of 0.5 less 1 gives 0, not -0.5, and a shake of 0.05 would
// become 0.045 - 0.05 and is held at 0 as well.
TEST(TailTimers, FlashesFallByOneAndTheShakeFades) {
    Drones d;
    d.hud_flash = 1.5f;
    d.tail.second_flash = 0.5f;
    d.blast_shake = 1.0f;
    auto level = test::empty_level_refs();
    const TickArgs a{level->refs, level->view, nullptr};
    timers_and_mover_sounds(d, a);
    EXPECT_EQ(d.hud_flash, 0.5f);
    EXPECT_EQ(d.tail.second_flash, 0.0f);
    // Compared bit by bit, so the step must multiply first, subtract second and stay in single
    // precision. A rearranged formula could differ in the last bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.blast_shake), std::bit_cast<std::uint32_t>(1.0f * 0.9f - 0.05f));
    d.blast_shake = 0.05f;
    timers_and_mover_sounds(d, a);
    EXPECT_EQ(d.blast_shake, 0.0f);
}

// One emitter, the channels and exclusive slot it meets, and what a single step should do to them.
// The phase and freed fields matter just for emitters that already have a voice.
struct EmitterCase {
    const char* name;
    objects::SoundEmitter emitter;
    std::vector<std::uint32_t> set_channels;
    std::uint32_t exclusive_before;
    objects::VoicePhase voice_phase;  // of the emitter's voice, when it has one
    bool voice_freed;
    bool kept;
    bool plays;  // a new sound was started
    bool stopped;
    std::uint32_t exclusive_after;  // 0xFFFFFFFF: the new voice
};

// The step has two halves. An emitter without a voice waits for its start channel, and leaves if
// the stop channel is set or if it is exclusive and the slot is taken. One with a voice stays,
// stops or leaves by its channels and by whether the voice has ended. An exclusive emitter must
// give the slot back when its sound ends, or no other exclusive one could start.
TEST(SoundBatch, EmittersStartStayStopAndLeaveByTheirChannels) {
    using P = objects::VoicePhase;
    // The parameter names say what the flags do in the step: mode makes a one-shot, keep_on lets
    // it sound on after the start channel clears, shared claims the exclusive slot, and looping
    // requests the sound without a position.
    const auto em = [](std::uint8_t one_shot, std::uint8_t sustain, std::uint8_t exclusive, std::uint8_t positionless,
                       std::uint32_t voice) {
        objects::SoundEmitter e;
        e.position = {1, 2, 3};
        e.on_channel = 10;
        e.off_channel = 11;
        e.sound = 300;
        e.mode = one_shot;
        e.keep_on = sustain;
        e.shared = exclusive;
        e.looping = positionless;
        e.voice = voice;
        return e;
    };
    // Stands for the number of the voice started during the step, which is not known when the
    // table is written.
    constexpr std::uint32_t NEW = 0xFFFFFFFFu;
    const EmitterCase cases[] = {
        {"idle, start clear: waits", em(0, 0, 0, 0, 0), {}, 0, P::Queued, false, true, false, false, 0},
        {"idle, stop set: leaves", em(0, 0, 0, 0, 0), {10, 11}, 0, P::Queued, false, false, false, false, 0},
        {"idle, start set: plays", em(0, 0, 0, 0, 0), {10}, 0, P::Queued, false, true, true, false, 0},
        {"idle exclusive while another plays: leaves",
         em(0, 0, 1, 0, 0),
         {10},
         7,
         P::Queued,
         false,
         false,
         false,
         false,
         7},
        {"idle exclusive: plays and takes the slot",
         em(0, 0, 1, 1, 0),
         {10},
         0,
         P::Queued,
         false,
         true,
         true,
         false,
         NEW},
        {"playing, start set: stays", em(0, 0, 0, 0, 1), {10}, 0, P::Started, false, true, false, false, 0},
        {"playing sustain, start clear: stays", em(0, 1, 0, 0, 1), {}, 0, P::Started, false, true, false, false, 0},
        {"playing, start clear: stops and stays", em(0, 0, 0, 0, 1), {}, 0, P::Started, false, true, false, true, 0},
        {"playing one-shot, stop set: stops and leaves",
         em(1, 1, 0, 0, 1),
         {10, 11},
         0,
         P::Started,
         false,
         false,
         false,
         true,
         0},
        {"playing exclusive, stopped: leaves and frees the slot",
         em(0, 0, 1, 0, 1),
         {},
         1,
         P::Started,
         false,
         false,
         false,
         true,
         0},
        {"ended one-shot: leaves", em(1, 0, 0, 0, 1), {10}, 0, P::Stopping, false, false, false, false, 0},
        {"ended exclusive: stays and frees the slot",
         em(0, 0, 1, 0, 1),
         {10},
         1,
         P::Started,
         true,
         true,
         false,
         false,
         0},
    };
    for (const EmitterCase& c : cases) {
        SCOPED_TRACE(c.name);
        objects::SoundEvents sounds;
        // Voice numbers start at 1 and 0 means none, so voice 1 is voices[0]. It is made by a real
        // play_at, after which the phase is set or the place emptied as the row asks.
        if (c.emitter.voice != 0) {
            sounds.play_at(300, {});
            sounds.voices[0]->phase = c.voice_phase;
            if (c.voice_freed) sounds.voices[0].reset();
            // Dropped so that the count after the step covers just what the emitter itself
            // requested.
            sounds.requests.clear();
        }
        Channels channels;
        for (const std::uint32_t ch : c.set_channels) channels.values[ch] = 1;
        objects::SoundEmitter e = c.emitter;
        std::uint32_t exclusive = c.exclusive_before;
        // The step reports whether the emitter stays in the list, and writes the voice and the
        // exclusive slot back through its arguments.
        EXPECT_EQ(objects::emitter_keep(channels, exclusive, sounds, e), c.kept);
        EXPECT_EQ(sounds.requests.size(), c.plays ? 1u : 0u);
        if (c.plays) {
            EXPECT_NE(e.voice, 0u);
            EXPECT_EQ(sounds.requests[0].positional, c.emitter.looping != 0 ? 0u : 1u);
        }
        if (c.stopped) {
            EXPECT_EQ(e.voice, 0u);
            // A stopped voice is not freed at once: it keeps its place in the list and moves to
            // the Stopping phase, while the emitter already lets go of its number.
            EXPECT_EQ(sounds.voices[0]->phase, P::Stopping);
        }
        EXPECT_EQ(exclusive, c.exclusive_after == NEW ? e.voice : c.exclusive_after);
    }
}

// The first pass starts both emitters and keeps them. Ending the first voice by hand then makes
// the second pass drop that record, and the other one moves to the front without losing its sound.
TEST(SoundBatch, AOneShotLeavesTheTickAfterItsVoiceEnded) {
    Drones d;
    objects::SoundEmitter e;
    e.on_channel = 10;
    e.off_channel = 11;
    e.sound = 300;
    e.mode = 1;
    d.kind_f9.records = {e, e};
    d.kind_f9.records[1].sound = 301;
    d.channels.values[10] = 1;
    auto level = test::empty_level_refs();
    const TickArgs a{level->refs, level->view, nullptr};
    sound_batch(d, a);
    ASSERT_EQ(d.kind_f9.records.size(), 2u);
    // The record holds a voice number, one higher than the index into voices.
    d.sound_events.voices[d.kind_f9.records[0].voice - 1]->phase = objects::VoicePhase::Stopping;
    sound_batch(d, a);
    ASSERT_EQ(d.kind_f9.records.size(), 1u);
    EXPECT_EQ(d.kind_f9.records[0].sound, 301);
}

// Modes 0 and 1 count and mode 2 does not, but clearing the guards' flags, the clock and the
// previous alert level go on in all three. If the clearing were skipped in mode 2, old events
// would be counted once the mode changed back.
TEST(TailStatistics, CountOnlyWhileTheModeAllowsAndKeepTheClockInHundredths) {
    for (const std::uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        Drones d;
        d.stats_mode = mode;
        d.guards = test::guard_line(2);
        d.guards[0].stat_flags = {1, 0, 1};
        d.guards[1].stat_flags = {1, 1, 0};
        d.guards[0].stat_count = 3;
        d.guards[1].stat_count = 4;
        d.copters.resize(1);
        d.copters[0].statistics = 2;
        d.spotting_count = 5;
        d.player_health.health = 42.0f;
        d.channels.values[101] = 1;
        d.channels.values[110] = 1;
        // Channel 101 maps to flag 0 and channel 110 to flag 9. With flag 0 already set, channel
        // 101 adds nothing and the counter ends at 1 instead of 2.
        d.tail.statistics.bonus_flags[0] = 1;  // already counted
        d.alert_level = 3;
        count_statistics(d, 61);
        const TailStatistics& s = d.tail.statistics;
        const bool on = mode <= 1;
        EXPECT_EQ(s.counters, (on ? std::array<std::uint32_t, 3>{2, 1, 1} : std::array<std::uint32_t, 3>{}));
        // Guards 3 and 4 plus the copter's 2.
        EXPECT_EQ(s.guard_total, on ? 9u : 0u);
        EXPECT_EQ(s.spotted, on ? 5u : 0u);
        EXPECT_EQ(s.bonus_flags[9], on ? 1 : 0);
        EXPECT_EQ(s.bonus_counter, on ? 1u : 0u);
        EXPECT_EQ(s.player_health, on ? 42.0f : 0.0f);
        // The flags and counts are cleared whatever the mode; the copter's byte stays.
        EXPECT_EQ(d.guards[0].stat_flags, (std::array<std::uint8_t, 3>{}));
        EXPECT_EQ(d.guards[1].stat_count, 0u);
        EXPECT_EQ(d.copters[0].statistics, 2);
        EXPECT_EQ(s.clock_elapsed, 101u);  // 61 * 100 / 60
        EXPECT_EQ(d.tail.previous_alert_level, 3u);
    }
}

// A block of 110 channels ends at index 109, so channel 110 must not be read then; with 111 it
// exists and counts.
TEST(TailStatistics, BonusChannel110NeedsAChannelBlockOf111AndTheClockCanBeStopped) {
    Drones d;
    d.channels.values.assign(110, 0);
    d.channels.values[101] = 1;
    count_statistics(d, 60);
    EXPECT_EQ(d.tail.statistics.bonus_counter, 1u);
    // Replacing the block clears channel 101 too, but the bonus counted for it stays, so channel
    // 110 takes the counter from 1 to 2.
    d.channels.values.assign(111, 0);
    d.channels.values[110] = 1;
    count_statistics(d, 120);
    EXPECT_EQ(d.tail.statistics.bonus_counter, 2u);
    EXPECT_EQ(d.tail.statistics.clock_elapsed, 200u);
    d.tail.statistics.clock_stopped = 1;
    count_statistics(d, 180);
    EXPECT_EQ(d.tail.statistics.clock_elapsed, 200u);
    d.tail.statistics.clock_stopped = 0;
    // The stamp is still 120, so the step is (240 - 120) * 100 / 60 = 200 and the total goes from
    // 200 to 400. The time spent stopped is therefore included after a restart.
    count_statistics(d, 240);  // the stamp stayed while stopped, so the restart counts from it
    EXPECT_EQ(d.tail.statistics.clock_elapsed, 400u);
}

// Commands run in order on one record, and an inactive record ignores the value commands. A preset
// brings its own active word, so it can switch the record on for the commands after it; a reset
// cannot.
TEST(SettingCommands, FollowTheWorkingCopyOfTheActiveWord) {
    // The values are plain 32-bit words, and the reset stores its third one as the bits of a
    // float.
    const std::uint32_t f25 = std::bit_cast<std::uint32_t>(25.0f);
    SettingRecord base;
    base.current = {1, {1, 2, 3, 0x12340004}};
    base.presets[0] = {1, {10, 20, 30, 40}};
    base.presets[1] = {0, {50, 60, 70, 80}};
    // Kind 2 carries a full 32-bit value in the high half of the word. Kind 3, below, carries 16
    // bits from bit 16 on, which replace just the low half of the fourth value: 0x12340004 becomes
    // 0x1234BEEF.
    const auto cmd2 = [](std::uint32_t v) { return std::uint64_t{2} | std::uint64_t{v} << 32; };
    const auto cmd3 = [](std::uint16_t v) { return std::uint64_t{3} | std::uint64_t{v} << 16; };
    struct Row {
        const char* name;
        std::uint32_t active;
        std::vector<std::uint64_t> commands;
        SettingValues expected;
    };
    // In the preset row the record starts inactive; command 0 loads 10, 20, 30, 40 with active
    // word 1, and the command after it can then turn 30 into 77.
    const Row rows[] = {
        {"preset A applied", 1, {0}, {1, {10, 20, 30, 40}}},
        {"reset while active", 1, {1}, {1, {1, 8, f25, 2}}},
        {"value 3 and low half of value 4", 1, {cmd2(77), cmd3(0xBEEF)}, {1, {1, 2, 77, 0x1234BEEF}}},
        {"a reset on an inactive record silences the batch", 0, {1, cmd2(77), cmd3(5)}, {0, {1, 2, 3, 0x12340004}}},
        {"inactive: commands 2 and 3 do nothing", 0, {cmd2(77)}, {0, {1, 2, 3, 0x12340004}}},
        {"a preset revives the copy", 0, {0, cmd2(77)}, {1, {10, 20, 77, 40}}},
        {"unknown kinds are ignored", 1, {7, cmd2(9)}, {1, {1, 2, 9, 0x12340004}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, since the commands change the record in place.
        SettingRecord r = base;
        r.current.active = row.active;
        apply_setting_commands(r, row.commands);
        EXPECT_EQ(r.current, row.expected);
    }
}

}  // namespace
}  // namespace gw::ai

namespace gw::ai {
namespace {

// The kind sits in the low 16 bits, a weapon or key id in the next 16, and rounds in the 16 above,
// read as signed so that 0xFFFF prints as -1. A label uses the whole high half: 0x03000012 is
// 50331666. Kinds above 6 give no item.
TEST(ItemKinds, PrintTheirNamesAndFieldsAsTheLogsShowThem) {
    struct Row {
        std::uint64_t word;
        const char* text;
    };
    const Row rows[] = {
        {0x0000'0000'0005'0000ull, "Some(Weapon { weapon: 5 })"},
        {0x0000'001E'0005'0001ull, "Some(Ammo { weapon: 5, rounds: 30 })"},
        {0x0000'FFFF'0007'0001ull, "Some(Ammo { weapon: 7, rounds: -1 })"},
        {0x0000'0000'0009'0002ull, "Some(Key { id: 9 })"},
        {3, "Some(Armour)"},
        {4, "Some(Bonus)"},
        {0x0300'0012'0000'0005ull, "Some(Label { label: 50331666 })"},
        {6, "Some(Message)"},
        {0xFFFF, "None"},
        {7, "None"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(take_result_text(ItemKind::from_give_word(row.word)), row.text);
    }
    EXPECT_FALSE(ItemKind::from_give_word(ItemKind::NONE).has_value());
}

TEST(DynamicParts, KeysOfSixtyFourPartsPerEntityNeverCollideWithOtherSources) {
    // Every entity below 1000 with 64 parts, the entity objects, doors and the
    // movable lists: checked by brute force over one set.
    std::set<std::uint64_t> keys;
    // Counts the insertions while the set keeps distinct keys, so one collision makes the set
    // smaller than the count. The sum is 1000 * 64 + 4 * 1000 = 68000.
    std::size_t count = 0;
    for (std::uint64_t e = 0; e < 1000; ++e)
        for (std::uint64_t p = 0; p < PARTS_PER_ENTITY; ++p, ++count) keys.insert(dynamic_part_key(e, p));
    // The four sources start from far higher bases than the largest entity key here, 999 * 64 + 63
    // = 63999; the step of 4 matches the four inserts.
    for (std::uint64_t i = 0; i < 1000; ++i, count += 4) {
        keys.insert(DOOR_PART_KEY + i);
        keys.insert((std::uint64_t{1} << 41) + i);
        keys.insert((std::uint64_t{1} << 44) + i);
        keys.insert((std::uint64_t{1} << 47) + i);
    }
    EXPECT_EQ(keys.size(), count);
    EXPECT_EQ(dynamic_part_key(3, 5), 3u * 64 + 5);
}

// The key is entity place * 64 + place in the part list, and the part id plays no role in it. Ids
// that repeat or differ by a multiple of 64 between characters therefore cannot clash.
TEST(DynamicParts, ACharactersPartsAreKeyedByTheirPlaceInItsPartList) {
    // Each character's posed parts: part ids from its model id, one matrix
    // per part telling them apart.
    class Parts : public PlayerServices {
    public:
        std::map<std::uint32_t, std::vector<std::uint32_t>> ids;
        // Looks the ids up by the character value, which the loop below sets to 1, 2 and so on,
        // and returns them in list order, the order the keys follow.
        std::vector<DynamicPart> set_dynamic_parts(const TickRefs&, std::uint32_t character, std::uint32_t,
                                                   float) override {
            std::vector<DynamicPart> out;
            for (const std::uint32_t id : ids[character]) {
                Mat4 m{};
                m[3][0] = static_cast<float>(id);
                out.push_back({id, m});
            }
            return out;
        }
    };
    const auto ids_from = [](std::uint32_t first, std::uint32_t count) {
        std::vector<std::uint32_t> v(count);
        for (std::uint32_t k = 0; k < count; ++k) v[k] = first + k;
        return v;
    };
    struct Want {
        std::uint64_t key;
        std::uint32_t model;
        std::uint32_t part_id;  // whose matrix the record carries
    };
    struct Row {
        const char* name;
        std::vector<std::vector<std::uint32_t>> characters;  // the part ids of characters 1, 2, ...
        std::vector<Want> wanted;
    };
    // The character is entity 0, so its parts take keys 0 to 63. A 65th part would get key 64,
    // which is the first key of entity 1, and that is why the list is cut.
    std::vector<Want> first_64;
    for (std::uint32_t k = 0; k < 64; ++k) first_64.push_back({k, 1, 0x02000000 + k});
    // In the first row 0x02000120 and 0x02000020 have the same low byte, yet the second
    // character's parts start at key 64 because it is entity 1.
    const Row rows[] = {
        {"two characters whose part ids differ by 256",
         {{0x02000120, 0x02000121}, {0x02000020, 0x02000021}},
         {{0, 1, 0x02000120}, {1, 1, 0x02000121}, {64, 2, 0x02000020}, {65, 2, 0x02000021}}},
        {"a character with 65 parts keeps its first 64", {ids_from(0x02000000, 65)}, first_64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Parts parts;
        TickRefs refs;
        refs.player = &parts;
        Drones d;
        // Character c is entity c - 1 in the scene, so the model number is one higher than the
        // entity part of the key.
        for (std::uint32_t c = 1; c <= row.characters.size(); ++c) {
            parts.ids[c] = row.characters[c - 1];
            script::AnimEntity character;
            character.value = c;
            d.script_scene.entities.push_back(script::ScriptEntity{character});
        }
        const std::vector<world::WorldObject> out = build_dynamic_parts(d, refs, PlayerView{});
        ASSERT_EQ(out.size(), row.wanted.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out[i].key, row.wanted[i].key);
            EXPECT_EQ(out[i].model, row.wanted[i].model);
            EXPECT_EQ(out[i].transform[3][0], static_cast<float>(row.wanted[i].part_id));
        }
    }
}

// Entities that give no parts still use up their place in the list: the character at place 2
// starts at 2 * 64 = 128 and the last object, at place 5, gets 320. Closing the gaps would change
// the keys whenever a camera is added before them.
TEST(DynamicParts, ScriptEntitiesGiveTheirPartsAndSkipPartlessTypes) {
    class Parts : public PlayerServices {
    public:
        std::vector<DynamicPart> set_dynamic_parts(const TickRefs&, std::uint32_t, std::uint32_t, float) override {
            std::vector<DynamicPart> out;
            // The id 65 is larger than an entity's key range on purpose of the check: as the third
            // part it gets key 128 + 2 = 130, not 128 + 65.
            for (std::uint32_t p : {0u, 1u, 65u}) out.push_back({p, {}});
            return out;
        }
    };
    Parts parts;
    TickRefs refs;
    refs.player = &parts;
    Drones d;
    // An object stands for one part, its own id as the model, and its type decides whether it
    // gives any: 0x10 and 0x20 do, 0xF0 and 0xEA do not.
    const auto object = [](std::uint8_t type, std::uint32_t id) {
        script::ActorEntity o;
        o.type = type;
        o.id = id;
        return script::ScriptEntity{o};
    };
    script::AnimEntity character;
    character.value = 77;
    d.script_scene.entities = {object(0x10, 500),
                               object(0xF0, 501),
                               script::ScriptEntity{character},
                               script::ScriptEntity{script::CameraEntity{}},
                               object(0xEA, 502),
                               object(0x20, 503)};
    const std::vector<world::WorldObject> out = build_dynamic_parts(d, refs, PlayerView{});
    std::vector<std::pair<std::uint64_t, std::uint32_t>> got;
    for (const world::WorldObject& o : out) got.emplace_back(o.key, o.model);
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> want{
        {0, 500}, {128, 77}, {129, 77}, {130, 77}, {5 * 64, 503}};
    EXPECT_EQ(got, want);
}

// Builds one skeleton, a skin with two parts hung on bones 3 and 5, a 12-frame sequence and a
// script that plays it, then compares the scene's result with a direct call for the same model,
// script and frame.
TEST(DynamicParts, AScriptedCharacterHangsItsSkinsPartsWhereItsScriptPutsThem) {
    // No player services of the test's own: the parts come from the level's pose assets.
    namespace kit = test::kit;
    const kit::SkeletonDesc body = kit::character_skeleton(6);
    kit::SkinDesc skin = kit::chain_skin(0x05000001, body);
    skin.part_bones = {{3, 0x02000020}, {5, 0x02000021}};
    kit::AnimKit k;
    k.skeleton(body).skin(skin);
    k.sequence({.number = 3, .frame_count = 12, .skeleton = 6, .channels = kit::channel_count(body)});
    k.script({.id = 0x06000001, .length = 12, .steps = {kit::sequence_step(1, 12, 3)}});
    const CollisionBones collision;
    const anim::PoseAssets assets{k.scripts(), k.sequences(), k.skins(), k.skeletons(), collision};
    TickRefs refs;
    Drones d;
    script::AnimEntity character;
    character.value = 0x05000001;
    character.object_id = 0x06000001;
    // Halfway between two frames, so the fraction has to reach the pose as well.
    character.frames = 6.5f;
    d.script_scene.entities = {script::ScriptEntity{character}};
    // With neither player services nor pose assets there is no source for the parts, and the
    // character is left out instead of being placed without a pose.
    EXPECT_TRUE(build_dynamic_parts(d, refs, PlayerView{}).empty());

    refs.pose_assets = &assets;
    // The expected matrices come from the same function the pass should end up in, so this checks
    // what is handed over, not the pose arithmetic.
    const std::vector<DynamicPart> parts = set_dynamic_parts(assets, 0x05000001, 0x06000001, 6.5f);
    ASSERT_EQ(parts.size(), 2u);
    const std::vector<world::WorldObject> out = build_dynamic_parts(d, refs, PlayerView{});
    ASSERT_EQ(out.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].key, dynamic_part_key(0, i));
        EXPECT_EQ(out[i].model, 0x05000001u);
        EXPECT_EQ(out[i].transform, parts[i].matrix);
    }
}

// Holds the sounds and subtitles for the tests below, with an independent, simple version of the
// queue rule to compare against.
struct SubtitleFixture {
    Drones d;
    std::vector<SoundRow> sounds = std::vector<SoundRow>(10);
    SubtitleFixture() {
        d.frame_counter = 100;
        d.subtitles_on = 1;
        // Indexed by sound id: sound 3 is far too long for a 16-bit duration and sound 4 has a
        // negative length.
        d.sound_lengths = {0.0f, 1.0f, 2.0f, 1000000.0f, -1.0f};
        // Sound 1 appears twice, as subtitles 11 and 13. The first match wins, so 13 must never
        // show up.
        d.subtitle_sounds = {{11, 1}, {12, 2}, {13, 1}, {static_cast<std::int32_t>(0x80000014u), 3}, {15, 4}};
        sounds[2].flags1 = 1;  // near only
        sounds[2].outer = 20.0f;
    }
    // The subtitle queue built directly from the rule, for comparison.
    std::vector<SubtitleLine> reference(std::span<const objects::SoundRequest> requests) const {
        std::vector<SubtitleLine> out;
        std::uint32_t last_end = 0;
        for (const auto& r : requests) {
            // A request of kind 2 ends the whole list, not just its own entry.
            if (r.positional == 2) break;
            for (const SubtitleSound& s : d.subtitle_sounds) {
                if (s.sound != r.id) continue;
                const float px = r.position.x;
                // Range matters when the request has a position and the row is marked near only.
                // The limit is strict: x = 9 passes and x = 10 does not. Comparing x alone is
                // enough because the test positions lie on that axis.
                const bool near = !(r.positional == 1 && sounds[r.id].flags1 == 1) || std::abs(px) < 10.0f;
                const bool shown = s.subtitle < 0 || d.subtitles_on != 0;
                if (near && shown) {
                    const std::uint32_t len = subtitle_ticks(d.sound_lengths, r.id);
                    // A line starts now or when the one before it ends, whichever is later, so
                    // lines never overlap.
                    const std::uint32_t start = std::max(d.frame_counter, last_end);
                    out.push_back({static_cast<std::uint32_t>(s.subtitle), start, start + len});
                    last_end = start + len;
                }
                // Leaves the search after the first matching subtitle, even if that one was not
                // shown.
                break;
            }
        }
        return out;
    }
};

// Of nine requests five give lines: the one at x = 10 is out of range, sound 9 has no subtitle,
// and the last comes after the kind 2 request. The same sound at x = 50 passes with kind 0, which
// has no position to check.
TEST(Subtitles, LinesFollowEachOtherAndStopAtKindTwo) {
    SubtitleFixture f;
    const std::vector<objects::SoundRequest> requests{{1, 1, {50, 0, 0}}, {2, 1, {9, 0, 0}}, {2, 1, {10, 0, 0}},
                                                      {2, 0, {50, 0, 0}}, {3, 0, {}},        {9, 1, {}},
                                                      {4, 1, {}},         {1, 2, {}},        {1, 1, {}}};
    subtitle_step(f.d, requests, &f.sounds);
    EXPECT_EQ(f.d.subtitle_queue, f.reference(requests));
    ASSERT_EQ(f.d.subtitle_queue.size(), 5u);
    EXPECT_EQ(f.d.subtitle_queue[0].start, 100u);
    EXPECT_EQ(f.d.subtitle_queue[0].end, 155u);  // trunc(60 * (0.92 * 1.0))
    EXPECT_EQ(f.d.subtitle_queue[1].start, 155u);
    // The queue keeps the top bit, while the request made for the display drops it.
    EXPECT_EQ(f.d.subtitle_requests[3].subtitle, 0x14u);  // without its top bit
    // 60 * 0.92 * 1000000 is far over 16 bits, so the duration is held at the largest value.
    EXPECT_EQ(f.d.subtitle_requests[3].duration, 65535);
    EXPECT_EQ(f.d.subtitle_requests[4].duration, 0);  // a negative length
}

// With subtitles off just sound 3 comes through, thanks to its top bit. The queue is not emptied
// between the calls, so the later checks count on from 1 to 2 and 3.
TEST(Subtitles, NeedSubtitlesOnUnlessMarkedAndIgnoreRangeWhenRangeIsOff) {
    SubtitleFixture f;
    f.d.subtitles_on = 0;
    const std::vector<objects::SoundRequest> requests{{1, 1, {}}, {3, 1, {}}, {2, 1, {50, 0, 0}}};
    subtitle_step(f.d, requests, &f.sounds);
    ASSERT_EQ(f.d.subtitle_queue.size(), 1u);
    EXPECT_EQ(f.d.subtitle_queue[0].subtitle, 0x80000014u);
    f.d.subtitles_on = 1;
    f.d.subtitle_range_off = 1;
    subtitle_step(f.d, std::vector<objects::SoundRequest>{{2, 1, {50, 0, 0}}}, &f.sounds);
    EXPECT_EQ(f.d.subtitle_queue.size(), 2u);
    // Without a sound table every request counts as near.
    subtitle_step(f.d, std::vector<objects::SoundRequest>{{2, 1, {50, 0, 0}}}, nullptr);
    EXPECT_EQ(f.d.subtitle_queue.size(), 3u);
}

}  // namespace
}  // namespace gw::ai

namespace gw::ai {
namespace {

// Kinds 7 and 11 turn into pick-ups while 6 and 12, just outside them, do not, and all four
// requests are used up either way.
TEST(WorldEffects, HeldWeaponModelsBecomePickupsAtTheRequestWithNoEffectEntry) {
    auto level = test::empty_level_refs();
    const PickupModels models{{0, PickupModel{{0.0f, 0.25f, 0.0f}, 0.5f}}};
    level->refs.pickup_models = &models;
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    for (const std::uint16_t kind : {std::uint16_t{6}, std::uint16_t{7}, std::uint16_t{11}, std::uint16_t{12}}) {
        WorldFxRequest r;
        r.kind = kind;
        // The height carries the kind, so the checks below can tell which request each pick-up
        // came from.
        r.position = {1.0f, 2.0f, static_cast<float>(kind)};
        d.world_fx_requests.push_back(r);
    }
    world_effects_and_bound_objects(d, a);
    EXPECT_TRUE(d.world_fx_requests.empty());
    ASSERT_EQ(d.pickups.size(), 2u);
    EXPECT_EQ(d.pickups[0].position().z, 7.0f);
    EXPECT_EQ(d.pickups[1].position().z, 11.0f);
    // The radius comes from the model entry, which shows that the table was consulted for the new
    // pick-up.
    EXPECT_EQ(d.pickups[1].hold_radius, 0.5f);
}

}  // namespace
}  // namespace gw::ai
