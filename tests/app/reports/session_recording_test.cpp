// The session recording: the line and the entries a report takes from it,
// where sessions begin, the one-hour cap, and the busy answers that keep a
// crash report from waiting on the lock.
#include "app/reports/session_recording.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/sim/sim.hpp"
#include "support/app/replay_kit.hpp"

namespace gw::app {
namespace session_recording_test {

class SessionRecording : public testing::Test {
protected:
    void SetUp() override {
        reset_session_recording();
        sim_.drones.level_id = 0x07000001;
        sim_.drones.difficulty = 2;
    }
    void TearDown() override { reset_session_recording(); }

    // `n` ticks from the simulation's current tick on.
    void run(std::uint32_t n, const std::optional<EntrySave>& save = std::nullopt, std::size_t cap = SESSION_RECORD_CAP) {
        for (std::uint32_t i = 0; i < n; ++i) {
            add_session_recording(sim_, save, 2, test::sample_replay_tick(sim_.drones.frame), {}, cap);
            ++sim_.drones.frame;
        }
    }

    sim::Sim sim_;
};

TEST_F(SessionRecording, NothingPlayedYet) {
    const SessionSummary s = session_summary();
    EXPECT_TRUE(s.entries.empty());
    EXPECT_EQ(s.line, "session: none (no level was being played)");
}

TEST_F(SessionRecording, AColdLevelGivesItsReplayAndNoEntrySave) {
    sim_.drones.rng = Rng{0, 0x1111, 0x2222};
    run(600);
    const SessionSummary s = session_summary();
    EXPECT_EQ(s.line, "session: 600 ticks of 07000001.bin, difficulty 2, entry save no (a cold level load)");
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].name, "session.gwr");
    const std::expected<ReplayHeader, Error> h = read_replay(s.entries[0].data);
    ASSERT_TRUE(h) << h.error().message();
    EXPECT_EQ(h->level, "07000001.bin");
    EXPECT_EQ(h->flags, 0);
    EXPECT_FALSE(h->scenario);
    EXPECT_EQ(h->rng_a, 0x1111u);
    EXPECT_EQ(h->rng_b, 0x2222u);
    EXPECT_EQ(h->options, ReplayOptions{});
    ASSERT_EQ(h->ticks.size(), 600u);
    EXPECT_EQ(h->ticks[599], test::sample_replay_tick(599));
    // The report leaves the record as it was: a later one has the same ticks and more.
    run(1);
    EXPECT_EQ(session_summary().line, "session: 601 ticks of 07000001.bin, difficulty 2, entry save no (a cold level load)");
}

TEST_F(SessionRecording, ALevelEnteredWithAnEntrySaveCarriesIt) {
    const EntrySave save = test::full_entry_save();
    run(3, save);
    const SessionSummary s = session_summary();
    EXPECT_EQ(s.line, "session: 3 ticks of 07000001.bin, difficulty 2, entry save yes");
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[1].name, "entry.sav");
    EXPECT_EQ(read_entry_save(s.entries[1].data), save);
}

TEST_F(SessionRecording, AnotherLevelOrAnEarlierTickBeginsANewSession) {
    run(10);
    sim_.drones.frame = 4;  // the level began again
    run(2);
    EXPECT_EQ(session_summary().line, "session: 2 ticks of 07000001.bin, difficulty 2, entry save no (a cold level load)");
    run(0);
    const std::uint32_t same = sim_.drones.frame;
    add_session_recording(sim_, std::nullopt, 2, ReplayTick{});
    sim_.drones.frame = same;  // a repeated tick number continues the session
    add_session_recording(sim_, std::nullopt, 2, ReplayTick{});
    EXPECT_EQ(session_summary().line, "session: 4 ticks of 07000001.bin, difficulty 2, entry save no (a cold level load)");
    sim_.drones.level_id = 0x07000002;
    run(5);
    EXPECT_EQ(session_summary().line, "session: 5 ticks of 07000002.bin, difficulty 2, entry save no (a cold level load)");
}

TEST_F(SessionRecording, TheFirstHourIsKept) {
    // The cap argument stands in for the hour; the constant is the hour.
    static_assert(SESSION_RECORD_CAP == 216000);
    run(12, std::nullopt, 10);
    const SessionSummary s = session_summary();
    EXPECT_EQ(s.line, "session: 10 ticks of 07000001.bin (TRUNCATED at the 1-hour cap), difficulty 2, entry save no "
                      "(a cold level load)");
    const std::expected<ReplayHeader, Error> h = read_replay(s.entries.at(0).data);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->ticks.size(), 10u);
    EXPECT_EQ(h->ticks.back(), test::sample_replay_tick(9));

    // The hour itself.
    reset_session_recording();
    sim_.drones.frame = 0;
    run(SESSION_RECORD_CAP + 1);
    EXPECT_EQ(session_summary().line, "session: 216000 ticks of 07000001.bin (TRUNCATED at the 1-hour cap), difficulty 2, "
                                      "entry save no (a cold level load)");
}

TEST_F(SessionRecording, APoisonedRecordAnswersBusyAndTakesNoMoreTicks) {
    run(5);
    poison_session_recording();
    EXPECT_EQ(session_summary().line, "session: (busy)");
    run(5);  // takes no more appends
    reset_session_recording();
    run(1);
    EXPECT_EQ(session_summary().line, "session: 1 ticks of 07000001.bin, difficulty 2, entry save no (a cold level load)");
}

}  // namespace session_recording_test
}  // namespace gw::app
