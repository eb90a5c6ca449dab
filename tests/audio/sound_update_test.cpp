// The frame's sound update by source: the game frame's requests with its zone
// and fade, the front end's lists that pass over or always stop the menu
// music, one play, nothing; the music commands and the request log. Every
// scenario runs with an output and without one; the mirror sees the same
// commands either way.
#include "audio/sound_update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "audio/sound_system.hpp"
#include "support/audio/music_kit.hpp"
#include "support/audio/sfx_kit.hpp"

namespace gw::audio {
namespace sound_update_test {

using Play = SoundRequest::Play;
using Stop = SoundRequest::Stop;

// Sounds: 1 a one-shot of 784 samples (one frame), 2 a loop, 7 a speech
// line (stream 0), and the two menu music sounds, looping.
test::SfxBank bank() {
    // Samples are numbered in the order they are added, and the voices refer to them by that
    // index: 0 is the one-shot, 1 the loop. Adding another sample in front would change what every
    // sound below plays.
    test::SfxBank b;
    test::ByteVec loop = test::one_shot(4);
    // Byte 1 of the first 16-byte block and byte 3 * 16 + 1 = 49, the same byte of the fourth and
    // last block, are rewritten. That turns the one-shot into a loop that runs until something
    // stops it.
    loop[1] = 0x04;
    loop[3 * 16 + 1] = 0x03;
    b.sample(test::one_shot(28)).sample(loop, 1);
    // The 10 is the far distance that a play with -1 falls back to in the distance test below, so
    // changing it changes that test's first row.
    const SfxParams one = test::sfx_params(0, 0, 10, 1);
    SfxParams looping = one;
    looping.voices[0].sample = 1;
    SfxParams speech = test::sfx_params(0, 0, 10, 2);  // a stored count of 1: one variant
    // No sample of the bank belongs to this voice; the sound comes from a speech stream, which a
    // test has to add to the rig before it uses sound 7.
    speech.voices[0].sample = -1;
    b.sound(1, one).sound(2, looping).sound(7, speech);
    b.sound(MENU_MUSIC_SOUND_A, looping).sound(MENU_MUSIC_SOUND_B, looping);
    return b;
}

// The zone, the fade and the log keep their defaults, so a frame built here does nothing beyond
// its requests.
GameFrameSound game(std::vector<SoundRequest> requests) {
    GameFrameSound f;
    f.requests = std::move(requests);
    return f;
}

std::vector<std::uint32_t> live_ids(const SoundSystem& s) {
    std::vector<std::uint32_t> ids;
    // A stopped item can still be in the list after an update, marked as killed, so it is filtered
    // out here instead of trusting the list's size.
    for (const SoundItem& item : s.items)
        if (!item.killed) ids.push_back(item.sound_id);
    return ids;
}

// The scenario with an output and without; the two traces must match.
std::string both(const std::function<std::string(test::SoundRig&)>& scenario) {
    // The scenario runs twice, each time on a fresh rig, so it must not carry state from one run
    // to the next. Whatever it returns is what gets compared, and a command missing from that
    // trace is not checked.
    test::SoundRig silent({{1, bank()}}, false);
    test::SoundRig heard({{1, bank()}}, true);
    const std::string a = scenario(silent);
    EXPECT_EQ(a, scenario(heard));
    return a;
}

TEST(SoundUpdate, EachSourceAppliesItsRequests) {
    // In a request the handle comes first, in OnePlay the sound: Play{9, 2} and OnePlay{2, 9} both
    // start sound 2 under handle 9.
    struct Row {
        const char* name;
        std::vector<SoundSource> frames;      // one update each
        std::vector<std::uint32_t> live;       // the items not stopped afterwards, newest first
        std::vector<std::string> last;         // found in this order in what the last update delivered
    };
    // The voice numbers follow from the order of the plays. With menu music A on voice 0, the
    // stop-and-play row leaves A alone, skips B and starts sound 2 on voice 1, hence on(1). In the
    // stop list row A and B hold voices 0 and 1 and sound 2 is untouched, as the empty list names
    // no further id.
    const Row rows[] = {
        {"a game stop of handle 0 kills the items of every source",
         {OnePlay{2, 5}, game({Play{9, 2}}), game({Stop{0}})},
         {},
         {"off(1)", "off(0)", "reverb(0)"}},
        {"a stop of one handle kills its items only",
         {OnePlay{2, 5}, game({Play{9, 2}}), game({Stop{5}})},
         {2},
         {"off(0)"}},
        {"a play and a stop of one handle in one list: key-on, then key-off",
         {game({Play{3, 2}, Stop{3}})},
         {},
         {"on(0)", "off(0)", "reverb(0)"}},
        {"the stop-and-play lists pass over the menu music",
         {OnePlay{MENU_MUSIC_SOUND_A, 4}, StopAndPlay{{MENU_MUSIC_SOUND_A}, {MENU_MUSIC_SOUND_B, 2}}},
         {2, MENU_MUSIC_SOUND_A},
         {"on(1)"}},
        {"the stop list always stops the menu music",
         {OnePlay{MENU_MUSIC_SOUND_A, 4}, OnePlay{MENU_MUSIC_SOUND_B, 5}, OnePlay{2, 6}, StopList{}},
         {2},
         {"off(1)", "off(0)"}},
        {"the stop list stops the ids it names", {OnePlay{2, 6}, StopList{{2}}}, {}, {"off(0)"}},
        {"no requests still steps the items: a one-shot ends on time",
         {OnePlay{1, 1}, NoRequests{}, NoRequests{}},
         {},
         {"reverb(0)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        both([&row](test::SoundRig& rig) {
            std::string last;
            for (const SoundSource& source : row.frames) {
                rig.sound.update(source);
                // Taking the commands empties the sink, so after the loop this holds the final
                // update's commands alone.
                last = test::describe(rig.sink->take());
            }
            EXPECT_EQ(live_ids(rig.sound), row.live);
            // Each search starts where the previous part was found, which is what checks the
            // order. The parts of one row have to differ, since an equal one would match again at
            // the same place.
            std::size_t at = 0;
            for (const std::string& part : row.last) {
                at = last.find(part, at);
                if (at == std::string::npos) {
                    ADD_FAILURE() << part << " not in " << last;
                    break;
                }
            }
            return last;
        });
    }
}

TEST(SoundUpdate, AGameFrameSetsTheZoneAndStartsAFade) {
    struct Row {
        const char* name;
        std::optional<SoundZone> zone;
        // An optional, because 0 is a real request that fades the master level; absence has to be
        // something else.
        std::optional<std::int32_t> fade;
        std::string reverb;  // the update's reverb return
        std::int32_t master_fade, music_fade;
    };
    const Row rows[] = {
        {"nothing", std::nullopt, std::nullopt, "reverb(0)", 10000, 10000},
        {"a zone of level 100: the reverb rises 16 of its 100 in one step", SoundZone{100, false}, std::nullopt,
         fmt::format("reverb({})", 1965.0f / 16383.0f), 10000, 10000},
        {"a fade request 0 fades the master level only", std::nullopt, 0, "reverb(0)", 9915, 10000},
        {"a fade request 1 fades the music with it", std::nullopt, 1, "reverb(0)", 9915, 9915},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        both([&row](test::SoundRig& rig) {
            // Any value but 0 would do: a fade_start of 340 then shows that the clock was read,
            // while 0 remains the mark of no fade.
            rig.sound.clock = 340;  // the fade counts from the clock at the request
            GameFrameSound f;
            f.zone = row.zone;
            f.fade = row.fade;
            rig.sound.update(f);
            const std::string t = test::describe(rig.sink->take());
            // The whole trace is compared, so neither a zone nor a fade may send another command
            // in this update. One step of the fade takes 85 off the full level of 10000.
            EXPECT_EQ(t, row.reverb);
            EXPECT_EQ(rig.sound.master_fade, row.master_fade);
            EXPECT_EQ(rig.sound.music_fade, row.music_fade);
            EXPECT_EQ(rig.sound.fade_start, row.fade ? 340 : 0);
            return t;
        });
    }
}

TEST(SoundUpdate, MusicCommandsStartTheTablesTrackAndSteerIt) {
    both([](test::SoundRig& rig) {
        // The table is set for track 12, and a start command for a different number, like the 11
        // below, must leave the music stream empty.
        rig.sound.set_music_table(test::music_track({{0, 0, 0}, {512, 0, 0}}, {}, 8), 12);
        rig.sound.queue_music_command({0, 11, 0});  // another track: nothing
        rig.sound.update(NoRequests{});
        EXPECT_FALSE(rig.sound.music_stream.has_value());
        EXPECT_EQ(rig.sound.music_value(), 0u);
        (void)rig.sink->take();

        // Both commands wait for the same update. The second can only steer a stream that the
        // first has already started, so the queue has to be worked through in order.
        rig.sound.queue_music_command({0, 12, 0});
        rig.sound.queue_music_command({1, 1, 1});
        rig.sound.update(NoRequests{});
        const std::string t = test::describe(rig.sink->take());
        // The item step's reverb, then the new stream from its clear, its feed and its volume.
        EXPECT_EQ(t.substr(0, t.find(" data")), "reverb(0) clear");
        // The last command is looked at by its name alone, since the volume's value is not the
        // point here.
        EXPECT_EQ(t.substr(t.rfind(' ') + 1, 4), "vol(");
        EXPECT_TRUE(rig.sound.music_stream.has_value());
        EXPECT_EQ(rig.sound.music_stream->requested_section(), 1);
        // Commands are used up by the update; one left behind would be carried out again in the
        // next frame.
        EXPECT_TRUE(rig.sound.music_commands().empty());
        return t;
    });
}

TEST(SoundUpdate, APrecachedLineFromTheGameIsTakenOverByItsPlay) {
    both([](test::SoundRig& rig) {
        const std::size_t blocks[] = {32};
        test::add_speech_streams(rig.sound, blocks);
        // The precache makes an item for sound 7 that holds back without a key-on. The later play
        // of the same sound must take over that item, which is why index 0 is read both times.
        rig.sound.update(game({SoundRequest::Precache{7, 2}}));
        std::string t = test::describe(rig.sink->take());
        EXPECT_EQ(t.find("on("), std::string::npos) << t;
        EXPECT_EQ(rig.sound.items.at(0).hold_frames, 6);
        rig.sound.update(game({Play{4, 7}}));
        // Both updates go into the returned trace, so the comparison of the two rigs covers the
        // silent precache as well as the play.
        t += " | " + test::describe(rig.sink->take());
        EXPECT_NE(t.find("on(0)"), std::string::npos) << t;
        EXPECT_EQ(rig.sound.items.at(0).hold_frames, 0);
        return t;
    });
}

TEST(SoundUpdate, TheRequestLogPrintsStartsAndTheListener) {
    test::SoundRig rig({{1, bank()}}, false);
    // The second vector of the request is printed as norm and stored as left, the fourth is
    // printed as dir and stored as forward. The third does not appear in the log.
    GameFrameSound f = game({SoundRequest::Listener{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, {0, 1, 0}, {1, 0, 0}},
                             Play{3, 0x2c, Vec3{4.0f, 6.0f, 3.0f}, std::pair{-1.0f, 2.5f}},
                             Play{4, 1}});
    f.frame = 17;
    // The logged distance is checked against this position: from (1, 2, 3) to (4, 6, 3) is 3 and 4
    // along two axes, so 5.0. A play without a position prints None for both.
    f.listener = {1.0f, 2.0f, 3.0f};
    f.log = true;
    testing::internal::CaptureStderr();
    rig.sound.update(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[snd] f17 listener [1.0, 2.0, 3.0] norm [0.0, 0.0, -1.0] dir [1.0, 0.0, 0.0]\n"
              "[snd] f17 start 0x2c handle 3 at Some([4.0, 6.0, 3.0]) dist Some(5.0)\n"
              "[snd] f17 start 0x1 handle 4 at None dist None\n");
    // The stored vectors are whole thousandths of the request's floats, so 1.0 becomes 1000.
    EXPECT_EQ(rig.sound.listener, (Position{1000, 2000, 3000}));
    EXPECT_EQ(rig.sound.left, (Position{0, 0, -1000}));
    EXPECT_EQ(rig.sound.forward, (Position{1000, 0, 0}));

    f.log = false;
    testing::internal::CaptureStderr();
    // The same frame goes in again with its requests, so the silence comes from the log flag and
    // not from a lack of plays.
    rig.sound.update(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoundUpdate, APlaysDistancesTruncateAndSaturate) {
    struct Row {
        float near_m, far_m;
        std::int32_t near_want, far_want;
    };
    // Truncation goes toward zero, so -2.9 gives -2 and not -3. A plain cast of 3e10 or NaN to an
    // integer is undefined in C++, so the expected limits and the 0 need explicit handling. The
    // lowest value is written as a difference because 2147483648 does not fit an int.
    const Row rows[] = {
        {-1.0f, -1.0f, 0, 10},  // -1 keeps the definition's
        {2.9f, -2.9f, 2, -2},
        {3e10f, -3e10f, 2147483647, -2147483647 - 1},
        {std::nanf(""), 7.5f, 0, 7},
    };
    for (const Row& row : rows) {
        test::SoundRig rig({{1, bank()}}, false);
        // Sound 2 loops, so its item is still in the list when the distances are read.
        rig.sound.update(game({Play{1, 2, Vec3{}, std::pair{row.near_m, row.far_m}}}));
        ASSERT_FALSE(rig.sound.items.empty());
        EXPECT_EQ(rig.sound.items[0].near_distance, row.near_want) << row.near_m;
        EXPECT_EQ(rig.sound.items[0].far_distance, row.far_want) << row.far_m;
    }
}

}  // namespace sound_update_test
}  // namespace gw::audio
