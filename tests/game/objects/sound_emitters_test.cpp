/*
 * Checks how placed sound emitters are built from level placements and how emitter_keep steps one
 * of them per call. The build tests pass parameter lists to build_sound_emitters and look at the
 * records that come out and the placements that are dropped. The step tests set up channels, a
 * shared slot and a voice list by hand, call emitter_keep, then compare its return value, the
 * emitter's voice handle, the slot and the queued requests. A false return tells the caller to
 * drop the emitter, which the two-emitter test does with erase_if.
 */
#include "game/objects/sound_emitters.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/level_objects.hpp"

namespace gw::objects {
namespace {

constexpr std::uint16_t ON = 10, OFF = 11;

struct World {
    Channels channels;
    SoundEvents sounds;
    std::uint32_t slot = 0;
};

// The emitter's voice: none (idle), or handle 2 past the voice list, freed,
// stopping or playing.
enum class Voice { Idle, Past, Freed, Stopping, Started };

// Builds up the states in order and returns once the wanted one is reached. Handles count from 1,
// so handle 2 is voices[1]: with the list empty it points past the end, after the resize it names
// an empty entry, and the last assignment fills that entry.
void give_voice(World& w, SoundEmitter& e, Voice v) {
    if (v == Voice::Idle) return;
    e.voice = 2;
    if (v == Voice::Past) return;
    w.sounds.voices.resize(2);
    if (v == Voice::Freed) return;
    const VoicePhase phase = v == Voice::Stopping ? VoicePhase::Stopping : VoicePhase::Started;
    w.sounds.voices[1] = SoundVoice{std::nullopt, e.sound, {}, 0, 0, false, phase};
}

TEST(EmitterKeep, FollowsItsChannelsAndItsVoice) {
    struct Row {
        const char* name;
        SoundEmitter emitter;
        bool on = false, off = false;
        Voice voice = Voice::Idle;
        std::uint32_t slot = 0;
        // Expected.
        bool keep = true;
        // The defaults describe an emitter that ends the call idle, with the slot open and nothing
        // queued, so a row can end at its last differing value.
        std::uint32_t voice_after = 0;
        std::uint32_t slot_after = 0;
        std::size_t requests = 0;
        bool stopped = false;
    };
    SoundEmitter plain{{1, 2, 3}, 0, ON, OFF, 0, 7, 0, 0, 0};
    SoundEmitter looping = plain;
    looping.looping = 1;
    SoundEmitter one_shot = plain;
    one_shot.mode = 1;
    SoundEmitter shared = plain;
    shared.shared = 1;
    SoundEmitter keeps_on = plain;
    keeps_on.keep_on = 1;
    SoundEmitter no_sound = looping;
    // The sound queue refuses number 0xFFFF with handle 0, so a start leaves the emitter's voice
    // at 0, which is the idle state.
    no_sound.sound = 0xFFFF;
    SoundEmitter far_off = plain;
    far_off.off_channel = 300;  // past the channel list: never set
    const Voice started = Voice::Started;
    // Where a voice has ended while the on-channel is still set, voice 0 and no request are
    // expected: a restart has to wait for a later call. A shared emitter whose sound ends by
    // itself stays in the list, yet one stopped by its cleared on-channel leaves.
    const Row rows[] = {
        {"idle, off-channel set: leaves", plain, true, true, Voice::Idle, 0, false},
        {"idle, on-channel clear: waits", plain, false, false, Voice::Idle, 0, true},
        {"idle, shared while the slot is taken: leaves", shared, true, false, Voice::Idle, 5, false, 0, 5},
        {"idle, looping without a sound: stays idle", no_sound, true, false, Voice::Idle, 0, true},
        {"idle, looping: starts without a position", looping, true, false, Voice::Idle, 0, true, 1, 0, 1},
        {"idle, one-shot start at its position", plain, true, false, Voice::Idle, 0, true, 1, 0, 1},
        {"idle, shared start takes the slot", shared, true, false, Voice::Idle, 0, true, 1, 1, 1},
        {"idle, far off-channel counts as clear", far_off, true, false, Voice::Idle, 0, true, 1, 0, 1},
        {"playing, voice past the list: ended", plain, true, false, Voice::Past, 0, true},
        {"playing, voice freed: ended, mode 1 leaves", one_shot, true, false, Voice::Freed, 0, false},
        {"playing, voice stopping: ended, shared frees the slot", shared, true, false, Voice::Stopping, 2, true, 0, 0},
        {"playing, off beats keep_on", keeps_on, true, true, started, 0, true, 0, 0, 0, true},
        {"playing, keep_on holds without the on-channel", keeps_on, false, false, started, 0, true, 2},
        {"playing, on-channel holds", plain, true, false, started, 0, true, 2},
        {"playing, on-channel cleared: stops and stays", plain, false, false, started, 0, true, 0, 0, 0, true},
        {"playing, one-shot stopped: leaves", one_shot, false, false, started, 0, false, 0, 0, 0, true},
        {"playing, shared stopped: frees the slot and leaves", shared, false, false, started, 2, false, 0, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        SoundEmitter e = row.emitter;
        if (row.on) w.channels.values[ON] = 1;
        if (row.off) w.channels.values[OFF] = 1;
        w.slot = row.slot;
        give_voice(w, e, row.voice);
        EXPECT_EQ(emitter_keep(w.channels, w.slot, w.sounds, e), row.keep);
        EXPECT_EQ(e.voice, row.voice_after);
        EXPECT_EQ(w.slot, row.slot_after);
        EXPECT_EQ(w.sounds.requests.size(), row.requests);
        if (row.requests == 1) {
            // A looping emitter queues its request without a position, so a zero flag and a zero
            // vector are expected instead of {1, 2, 3}.
            const bool positional = e.looping == 0;
            EXPECT_EQ(w.sounds.requests[0],
                      (SoundRequest{7, positional ? 1u : 0u, positional ? Vec3{1, 2, 3} : Vec3{}}));
        }
        if (row.stopped) {
            EXPECT_EQ(w.sounds.voices.at(1)->phase, VoicePhase::Stopping);
        }
    }
}

TEST(EmitterKeep, TwoSharedEmittersSwitchedOnTogetherKeepOnlyTheFirst) {
    World w;
    w.channels.values[ON] = 1;
    std::vector<SoundEmitter> list(2, SoundEmitter{{}, 0, ON, OFF, 0, 9, 1, 0, 1});
    // emitter_keep both changes the emitter and decides whether it stays, so the order shows: the
    // first gets handle 1 and stores it in the slot, and the second finds the slot taken and is
    // erased.
    std::erase_if(list, [&](SoundEmitter& e) { return !emitter_keep(w.channels, w.slot, w.sounds, e); });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].voice, 1u);
    EXPECT_EQ(w.slot, 1u);
    // When its sound ends the slot opens again; a later shared emitter may take it.
    w.sounds.voices[0]->phase = VoicePhase::Stopping;
    EXPECT_TRUE(emitter_keep(w.channels, w.slot, w.sounds, list[0]));
    EXPECT_EQ(w.slot, 0u);
}

Placement emitter_placement(std::uint32_t kind_word, std::vector<PlacementParam> params) {
    Placement p;
    p.kind_word = kind_word;
    p.position = {1.0f, 2.0f, 3.0f};
    p.params = std::move(params);
    return p;
}

TEST(BuildSoundEmitters, TakesEachFieldFromItsParameter) {
    // Values above 16 (or 8) bits show which fields keep only their low part.
    const std::vector<Placement> placements = {
        emitter_placement(
            0xF9,
            {{0, 0x10005}, {1, 0x10001}, {2, 0x20033}, {3, 0x10002}, {4, 0x10006}, {5, 0x1FF}, {6, 0}, {7, 0x102}}),
        emitter_placement(0xE1, {{0, 1}, {2, 9}}),
        emitter_placement(0xF9, {{2, 44}, {0, 8}, {2, 55}}),  // the first pair of a tag counts
    };
    const KindF9List list = build_sound_emitters(placements, 1);
    ASSERT_EQ(list.records.size(), 2u);
    // After the position and the voice, the members come from parameters 0, 4, 1, 2, 3, 7 and 5,
    // in that order. Parameter 5 keeps 8 bits, so 0x1FF becomes 0xFF.
    EXPECT_EQ(list.records[0], (SoundEmitter{{1.0f, 2.0f, 3.0f}, 0, 5, 6, 1, 0x33, 2, 0x02, 0xFF}));
    EXPECT_EQ(list.records[1].sound, 44);
    EXPECT_EQ(list.records[1].on_channel, 8);
    EXPECT_EQ(list.emitter_slot, 0u);
    EXPECT_EQ(list.second_counter, 0u);
}

TEST(BuildSoundEmitters, SkipsPlacementsByKindChannelAndSound) {
    struct Row {
        const char* name;
        std::uint32_t kind_word, on, sound;
        bool kept;
    };
    // The channel and sound tests look at the full 32-bit parameter before it is narrowed: 0x10000
    // passes as an on-channel although its low 16 bits are 0, and 0x1FFFF passes as a sound
    // although its low 16 bits are 0xFFFF. In the kind word, bits 13 and 15 rule a placement out
    // while bit 8 does not.
    const Row rows[] = {
        {"plain", 0xF9, 1, 7, true},
        {"other high bits", 0x01F9, 1, 7, true},
        {"bit 13", 0x20F9, 1, 7, false},
        {"bit 15", 0x80F9, 1, 7, false},
        {"no on-channel", 0xF9, 0, 7, false},
        {"on-channel 0x10000", 0xF9, 0x10000, 7, true},
        {"sound 0", 0xF9, 1, 0, false},
        {"sound 65535", 0xF9, 1, 0xFFFF, false},
        {"sound 0x0001FFFF", 0xF9, 1, 0x1FFFF, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Placement p = emitter_placement(row.kind_word, {{0, row.on}, {2, row.sound}});
        EXPECT_EQ(build_sound_emitters({&p, 1}, 1).records.size(), row.kept ? 1u : 0u);
    }
}

TEST(BuildSoundEmitters, KeepsAtDifficultyTwoOnlyWhatParameterSixAllows) {
    for (std::uint32_t m = 0; m <= 9; ++m) {
        // Values 5 and 7 belong to difficulties 1 and 3, and 1 shuts the emitter out at 2 as well.
        const bool want = !(m == 1 || m == 5 || m == 7);
        const Placement p = emitter_placement(0xF9, {{0, 1}, {2, 7}, {6, m}});
        EXPECT_EQ(build_sound_emitters({&p, 1}, 2).records.size(), want ? 1u : 0u) << m;
    }
    // 5 to 7 each belong to one difficulty.
    for (std::uint32_t d = 1; d <= 4; ++d)
        for (std::uint32_t m = 5; m <= 7; ++m) EXPECT_EQ(emitter_in_difficulty(m, d), m - 4 == d) << m << " " << d;
}

TEST(BuildSoundEmitters, IsTheLevelBuildsOwnEmitterConstructor) {
    const std::vector<Placement> placements = {emitter_placement(0xF9, {{0, 3}, {2, 7}, {6, 4}}),
                                               emitter_placement(0xF9, {{0, 3}, {2, 8}, {6, 1}})};
    // Default construction must already supply the builder, hence the assertion before the call
    // through it. At difficulty 3 the value 4 passes and 1 does not, which leaves sound 7.
    const LevelObjectConstructors constructors;
    ASSERT_TRUE(constructors.build_kind_f9_list);
    const KindF9List list = constructors.build_kind_f9_list(placements, 3);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].sound, 7);
}

}  // namespace
}  // namespace gw::objects
