/*
 * Drives the voice table of SoundEvents by hand and checks the commands it gives. Playing a sound
 * reserves a voice, returns its handle (0 when none was made) and queues a request; a later
 * build_commands starts queued voices, moves positional ones, polls running ones and releases
 * those marked as stopping. Explicit stops, ended sounds and ambients left behind by the listener
 * go through that same mark, so a handle comes free in a build and not before. The last test
 * compares the table with a small model under random use.
 */
#include "game/objects/sound_events.hpp"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/read_exe.hpp"

namespace gw::objects {
namespace {

// The position comes first, then three unit axes. With the listener at the origin, a source's
// distance is the length of its position.
const std::array<Vec3, 4> LISTENER{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
// Answers the poll that asks whether a handle still sounds; false would mark the voice as
// stopping.
const auto ALWAYS_PLAYING = [](std::uint32_t) { return true; };

std::vector<std::string> described(const std::vector<SoundCommand>& commands) {
    std::vector<std::string> out;
    for (const SoundCommand& c : commands) out.push_back(c.describe());
    return out;
}

TEST(SoundEvents, QueuesEveryIdButTheEmptySoundNumber) {
    SoundEvents events;
    // The test is on the low 20 bits: 0x1FFFF names sound 0x1FFFF and plays.
    for (const std::uint32_t id : {0xFFFFu, 0x10FFFFu, 0xFFF0FFFFu}) {
        EXPECT_EQ(events.play(id), 0u);
        EXPECT_EQ(events.play_at(id, {1, 2, 3}), 0u);
        EXPECT_EQ(events.play_at_once(id, {1, 2, 3}), 0u);
    }
    EXPECT_TRUE(events.voices.empty());
    EXPECT_TRUE(events.requests.empty());
    EXPECT_EQ(SoundEvents{}.play(0x1FFFFu), 1u);

    // The low 20 bits name the sound in the start command: 0xFFFFFFFF starts 0xFFFFF and 0x100005
    // starts 5. The request keeps the full id.
    EXPECT_EQ(events.play(0xFFFFFFFFu), 1u);
    EXPECT_EQ(events.play_at(0x100005u, {1, 2, 3}, SoundRange{2, 9}), 2u);
    EXPECT_EQ(events.requests, (std::vector<SoundRequest>{{0xFFFFFFFFu, 0, {}}, {0x100005u, 1, {1, 2, 3}}}));
    events.build_commands({}, LISTENER, ALWAYS_PLAYING);
    EXPECT_EQ(events.commands,
              (std::vector<SoundCommand>{
                  SoundCommand::listener_at(LISTENER), SoundCommand::start(1, 0xFFFFF, false, {}, std::nullopt),
                  SoundCommand::start(2, 5, true, {1, 2, 3}, SoundRange{2, 9}), SoundCommand::move(2, {1, 2, 3})}));
    // Stopping matches all 32 bits of the id.
    events.stop(5);
    events.stop(0xFFFFFFFFu);
    events.commands.clear();
    events.build_commands({}, LISTENER, ALWAYS_PLAYING);
    EXPECT_EQ(described(events.commands),
              (std::vector<std::string>{"listener at (0,0,0)", "stop #1", "move #2 to (1,2,3)"}));
}

TEST(SoundEvents, RunOutOfVoicesAndRequestsSilently) {
    SoundEvents events;
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(events.play(100 + i), i + 1);
    EXPECT_EQ(events.requests.size(), 256u);
    EXPECT_EQ(events.play(1), 0u);  // the 257th
    EXPECT_EQ(events.requests.size(), 256u);
    events.requests.clear();
    // Id 140 was the 41st sound played, so voice 41 is marked here, released by the build below
    // and then handed out again as the one free handle.
    events.stop(100 + 40);
    EXPECT_EQ(events.play(2), 0u);  // a stopping voice is not free yet
    events.build_commands({}, LISTENER, ALWAYS_PLAYING);
    EXPECT_EQ(events.play(3), 41u);
    EXPECT_EQ(events.play(4), 0u);

    // A full request list drops requests while voices are still made.
    SoundEvents full;
    full.requests.resize(256);
    EXPECT_EQ(full.play(9), 1u);
    EXPECT_EQ(full.requests.size(), 256u);
    full.requests.resize(255);
    EXPECT_EQ(full.play(9), 2u);
    EXPECT_EQ(full.requests.size(), 256u);
}

TEST(SoundEvents, PlayAtOnceReusesOnlyAQueuedVoice) {
    SoundEvents events;
    const std::uint32_t first = events.play_at_once(77, {1, 0, 0});
    EXPECT_EQ(events.play_at_once(77, {5, 0, 0}), first);
    EXPECT_EQ(events.requests.size(), 1u);
    events.build_commands({}, LISTENER, ALWAYS_PLAYING);
    // Once the build has started the voice it is no longer Queued, so the same id gets a fresh
    // one. The build leaves the request list alone, hence two entries.
    EXPECT_EQ(events.play_at_once(77, {1, 0, 0}), first + 1);
    EXPECT_EQ(events.requests.size(), 2u);
}

TEST(SoundEvents, ReadTheOutputTableForLoopingPollingAndCulling) {
    // Row 1 loops, row 2 culls beyond 1.1 × 10 m, row 3 loops and would cull.
    const std::vector<test::SfxOutputFields> rows{
        {}, {0, 0, 0, 0, 1, 0}, {0, 10.0f, 0, 0, 0, 1}, {0, 10.0f, 0, 0, 1, 1}};
    // Writes the rows into an ELF image and loads them back, so load_sfx_output_table is covered
    // along with the voice logic.
    test::ElfBuilder b;
    b.append_table("SFXOutputData", test::sfx_output_records(rows));
    const auto table = test::read_exe(b.build().bytes, load_sfx_output_table);
    ASSERT_TRUE(table.has_value()) << table.error().message();

    SoundEvents events;
    const std::uint32_t looping = events.play_at(1, {0, 0, 0});
    const std::uint32_t plain = events.play_at(0x300000u, {0, 0, 0});  // no entry: the whole id counts
    const std::uint32_t near = events.play_at(2, {0, 0, 11.0f});
    const std::uint32_t far = events.play_at(2, {0, 0, 11.01f});
    // Looping outranks culling: 50 m is far past the 11 m limit of row 3, yet this voice is
    // started.
    const std::uint32_t far_looping = events.play_at(3, {0, 0, 50.0f});
    std::vector<std::uint32_t> polled;
    const auto record_polls = [&](std::uint32_t h) {
        polled.push_back(h);
        return h != plain;
    };
    events.build_commands(*table, LISTENER, record_polls);
    std::set<std::uint32_t> started;
    for (const SoundCommand& c : events.commands)
        if (c.kind == SoundCommand::Kind::Start) started.insert(c.handle);
    // Handle 4 is absent, as 11.01 lies beyond 1.1 × 10 while 11.0 does not. Its voice exists all
    // the same and is polled and moved later.
    EXPECT_EQ(started, (std::set<std::uint32_t>{looping, plain, near, far_looping}));
    for (int frame = 1; frame <= 5; ++frame) events.build_commands(*table, LISTENER, record_polls);
    EXPECT_TRUE(polled.empty());
    events.commands.clear();
    events.build_commands(*table, LISTENER, record_polls);  // the sixth after the start
    EXPECT_EQ(polled, (std::vector<std::uint32_t>{plain, near, far}));
    // The culled voice follows its source like the others; the answered voice stops next frame.
    const std::vector<std::string> sixth = described(events.commands);
    EXPECT_NE(std::find(sixth.begin(), sixth.end(), fmt::format("move #{} to (0,0,11.01)", far)), sixth.end());
    EXPECT_EQ(std::find(sixth.begin(), sixth.end(), fmt::format("move #{} to (0,0,0)", plain)) - sixth.begin(),
              static_cast<std::ptrdiff_t>(sixth.size()));
    events.commands.clear();
    events.build_commands(*table, LISTENER, record_polls);
    // Index 0 is the listener and index 1 the move of the looping voice, which puts the stop of
    // handle 2 third. The same build frees its entry.
    EXPECT_EQ(events.commands[2], SoundCommand::stop(plain));
    EXPECT_FALSE(events.voices[plain - 1].has_value());
}

TEST(SoundEvents, ReadTheTableOnlyUpToItsLastReadableEntry) {
    // Longer than the part that is read: row 1549 exists here and is marked as looping, so a poll
    // for id 1549 shows that the lookup ends at 1548 and not at the table's size.
    std::vector<SfxOutput> table(1600);
    for (SfxOutput& row : table) row.quiet = true;  // every row loops
    SoundEvents events;
    const std::uint32_t last = events.play(1548), past = events.play(1549), high = events.play(0x100005u);
    std::vector<std::uint32_t> polled;
    // One starting build and six after it, just enough for one poll of a voice that does not loop.
    for (int frame = 0; frame < 7; ++frame)
        events.build_commands(table, LISTENER, [&](std::uint32_t h) {
            polled.push_back(h);
            return true;
        });
    // 1549 and an id with bits above the sound number name no entry: they are polled.
    EXPECT_EQ(polled, (std::vector<std::uint32_t>{past, high}));
    EXPECT_EQ(last, 1u);
}

TEST(SoundEvents, AmbientsStartInsideTheRadiusAndStopBeyondItsHysteresis) {
    MapSound ms;
    ms.sound = 12;
    // The first three values are the position, the fifth is the radius and the sixth the near
    // distance. The source sits at z = 10, so a listener at z = 8.5 is 1.5 away.
    ms.values = {0, 0, 10.0f, 99.0f, 2.0f, 0.5f};
    Ambients ambients = Ambients::from_map_sounds(std::span(&ms, 1));
    EXPECT_EQ(ambients.sounds[0].radius, 2.0f);
    EXPECT_EQ(ambients.sounds[0].near_distance, 0.5f);
    SoundEvents events;
    events.update_ambients(ambients, {0, 0, 8.0f});  // exactly at the radius
    EXPECT_EQ(ambients.states[0].playing, 0u);
    events.update_ambients(ambients, {0, 0, 8.5f});
    EXPECT_EQ(ambients.states[0].playing, 1u);
    EXPECT_EQ(ambients.states[0].handle, 1u);
    EXPECT_EQ(events.voices[0]->range, (SoundRange{0.5f, 2.0f}));
    // A playing ambient stops once the squared distance exceeds 1.2 times the squared radius, at
    // about 2.19 here, while a start needs less than 2.0. The gap keeps a listener near the edge
    // from switching the sound on and off.
    events.update_ambients(ambients, {0, 0, 7.85f});  // 2.15² = 4.6225 <= 1.2 × 4
    EXPECT_EQ(events.voices[0]->phase, VoicePhase::Queued);
    events.update_ambients(ambients, {0, 0, 7.8f});  // 4.84 > 4.8
    EXPECT_EQ(ambients.states[0].playing, 0u);
    EXPECT_EQ(ambients.states[0].handle, 1u);
    EXPECT_EQ(events.voices[0]->phase, VoicePhase::Stopping);
    EXPECT_EQ(events.voices.size(), 1u);
}

// A small reference of the voice table: which handles are live, which are
// stopping and may be handed out again after the next build.
TEST(SoundEvents, KeepTheirHandlesAndStopsConsistentUnderRandomUse) {
    // std::mt19937 with a fixed seed gives the same numbers under any standard library, and plain
    // remainders keep the derived actions equal too.
    std::mt19937 random(20);
    SoundEvents events;
    std::map<std::uint32_t, std::uint32_t> live;  // handle -> id
    std::set<std::uint32_t> stopping;             // stopped, not yet released
    std::set<std::uint32_t> released;             // handles freed by the last build
    std::map<std::uint32_t, int> stop_commands;
    for (int step = 0; step < 20000; ++step) {
        const auto action = static_cast<std::uint32_t>(random() % 10);
        // With 40 ids for up to 256 voices, many voices share an id, and a stop has to mark each
        // of them.
        const auto id = static_cast<std::uint32_t>(1 + random() % 40);
        if (action < 6) {
            const std::uint32_t h = action < 3 ? events.play(id) : events.play_at(id, {1, 2, 3});
            // live still counts stopping voices, since they take up room until a build releases
            // them.
            if (live.size() >= 256) {
                EXPECT_EQ(h, 0u);
                continue;
            }
            ASSERT_NE(h, 0u);
            EXPECT_FALSE(live.contains(h)) << "handle " << h << " handed out twice";
            live[h] = id;
        } else if (action < 8) {
            events.stop(id);
            for (const auto& [h, voice_id] : live)
                if (voice_id == id) stopping.insert(h);
        } else {
            events.commands.clear();
            // Handles divisible by 3 are reported as ended when polled. Their voices become
            // Stopping in this build and get their stop command in the next one.
            events.build_commands({}, LISTENER, [&](std::uint32_t h) { return h % 3 != 0; });
            for (const SoundCommand& c : events.commands) {
                if (c.kind != SoundCommand::Kind::Stop) continue;
                ++stop_commands[c.handle];
                // The erase updates the model and checks it at once: a count of 0 means a stop for
                // a voice that was not held.
                EXPECT_TRUE(live.erase(c.handle) == 1) << "stop for a free handle " << c.handle;
                stopping.erase(c.handle);
            }
            // Every voice stopped before this build was released by it.
            EXPECT_TRUE(stopping.empty());
            stopping.clear();
            // Voices the sound system reported ended stop at the next build.
            for (std::size_t i = 0; i < events.voices.size(); ++i)
                if (events.voices[i] && events.voices[i]->phase == VoicePhase::Stopping)
                    stopping.insert(static_cast<std::uint32_t>(i + 1));
        }
        std::size_t count = 0;
        for (const auto& v : events.voices) count += v.has_value();
        ASSERT_EQ(count, live.size());
        ASSERT_LE(events.voices.size(), 256u);
    }
    std::size_t stops = 0;
    for (const auto& [h, n] : stop_commands) stops += static_cast<std::size_t>(n);
    // Guards against a run that hardly stops any voice, in which the checks above would prove
    // little.
    EXPECT_GT(stops, 1000u);
}

}  // namespace
}  // namespace gw::objects
