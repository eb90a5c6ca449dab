// The profile table's report, booking from several threads, the GW_PROFILE
// switch (run by CTest with the variable absent, empty and set), and
// diagnostics that survive a closed stderr.
#include "core/profiler.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/diag.hpp"
#include "core/switches.hpp"

namespace gw {
namespace {

// Local ProfTable objects serve the three report tests, while the switch and tick tests work on
// state that lasts for the whole process: the kept answer of profile_on(), the global table and
// the tick count behind prof_report(). Those tests therefore depend on what ran earlier in the
// same process. They take the expected answer from GW_TEST_PROFILE, a separate variable, so that
// the switch is not checked against itself. The last test does its work in a child process,
// because it closes a descriptor and exits.
constexpr const char* HEADER = "[profile] ms per tick over the last 600 ticks:\n";

TEST(ProfReport, PrintsMillisecondsPerTickLargestFirst) {
    ProfTable table;
    table.book("a name that is longer than twenty-eight", 0);
    // 600 calls of 1,200,000 ns add up to 720,000,000 ns; divided by 600 ticks that is 1.2 ms, the
    // same as the single call below. Equal totals with different call counts show that the order
    // comes from the time, not from the calls.
    for (int i = 0; i < 600; ++i) table.book("drones.tick (total)", 1'200'000);
    table.book("drone: anim events + sounds", 720'000'000);  // the same total in one call
    EXPECT_EQ(table.take_report(), std::string(HEADER) +
                                       "  drones.tick (total)             1.200  (600 calls)\n"
                                       "  drone: anim events + sounds     1.200  (1 calls)\n"
                                       "  a name that is longer than twenty-eight    0.000  (1 calls)\n")
        << "ties keep booking order; the 27-character name is padded by one space";
}

TEST(ProfReport, KeepsBookingOrderOnTiesAndAlwaysDividesBy600) {
    ProfTable table;
    table.book("b", 6'000'000);
    // Two bookings of 600 ns give 1200 / 600 = 2 ns per tick, which prints as 0.000 but keeps its
    // line. "b" and "c" come to 6,000,000 / 600 = 10,000 ns, or 0.010 ms.
    table.book("a", 600);
    table.book("c", 6'000'000);
    table.book("a", 600);
    EXPECT_EQ(table.take_report(), std::string(HEADER) +
                                       "  b                               0.010  (1 calls)\n"
                                       "  c                               0.010  (1 calls)\n"
                                       "  a                               0.000  (2 calls)\n");
    // The report empties the table: the next one starts from nothing.
    EXPECT_TRUE(table.entries().empty());
    // An empty table still reports the header line, not an empty string.
    EXPECT_EQ(table.take_report(), HEADER);
}

TEST(ProfReport, ScopesBookedDuringAReportLandInOneReportOrTheNext) {
    ProfTable table;
    constexpr int THREADS = 4, BOOKINGS = 20'000;
    std::uint64_t reported = 0;
    // Adds up the call counts of a report: the number starts three characters after each "  (" and
    // stoull stops at the space before "calls". The header has no such mark, so an empty report
    // adds nothing.
    auto count = [&](const std::string& text) {
        for (std::size_t at = text.find("  ("); at != std::string::npos; at = text.find("  (", at + 1))
            reported += std::stoull(text.substr(at + 3));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&table, t] {
            // Four threads share two names, so bookings compete for the same entry as well as for
            // the table.
            for (int i = 0; i < BOOKINGS; ++i) table.book(t % 2 ? "even" : "odd", 1);
        });
    for (int i = 0; i < 200; ++i) count(table.take_report());
    for (std::thread& th : threads) th.join();
    // Only after the joins is the rest complete. A booking lost or reported twice would move the
    // sum away from 4 * 20,000 = 80,000.
    count(table.take_report());
    EXPECT_EQ(reported, std::uint64_t{THREADS} * BOOKINGS);
}

// GW_TEST_PROFILE tells what the CTest entry set: "on" (GW_PROFILE present,
// possibly empty) or nothing (absent).
bool profile_expected() {
    const char* v = std::getenv("GW_TEST_PROFILE");
    return v != nullptr && std::string(v) == "on";
}

TEST(ProfileSwitch, IsReadOnceAndKeptForTheRun) {
    const bool expected = profile_expected();
    EXPECT_EQ(profile_on(), expected);
    // Changing the environment after the first read changes nothing.
    if (expected)
        unsetenv("GW_PROFILE");
    else
        setenv("GW_PROFILE", "1", 1);
    EXPECT_EQ(profile_on(), expected);
    // Restores presence, not the earlier text; presence is what the switch looks at.
    if (expected)
        setenv("GW_PROFILE", "", 1);
    else
        unsetenv("GW_PROFILE");
}

TEST(ProfileSwitch, ScopesBookAndTheReportComesEvery600thTick) {
    const bool on = profile_expected();
    {
        ProfScope outer("test: outer");
        ProfScope inner("test: inner");
        // Ending the inner scope by hand books it before the outer one, which books in its
        // destructor. That fixes the order checked below, and the inner destructor must not book
        // again.
        inner.end();
        inner.end();  // booked once only
    }
    const std::vector<ProfEntry> booked = ProfTable::global().entries();
    if (!on) {
        EXPECT_TRUE(booked.empty()) << "profiling off books nothing";
    } else {
        ASSERT_EQ(booked.size(), 2u);
        EXPECT_EQ(booked[0].name, "test: inner");
        EXPECT_EQ(booked[0].calls, 1u);
        EXPECT_GE(booked[1].total_ns, booked[0].total_ns) << "outer scopes include inner ones";
    }
    testing::internal::CaptureStderr();
    // The silence of 599 calls and the report on the next one hold only if nothing in this process
    // has called prof_report() before.
    for (int i = 0; i < 599; ++i) prof_report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    prof_report();
    const std::string report = testing::internal::GetCapturedStderr();
    if (on) {
        EXPECT_TRUE(report.starts_with(HEADER)) << report;
        EXPECT_NE(report.find("  test: outer "), std::string::npos) << report;
        EXPECT_TRUE(ProfTable::global().entries().empty());
    } else {
        EXPECT_EQ(report, "");
    }
}

TEST(Diagnostics, SurviveAClosedStderr) {
    // The threadsafe style runs the test binary anew for the child, so profile_on() has not been
    // read there yet and the setenv below can still decide it. A plain fork would inherit an
    // answer already kept by the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 marks a child in which profiling stayed off, so the test cannot pass without
    // reaching the 600th-tick report on the closed descriptor.
    EXPECT_EXIT(
        {
            setenv("GW_PROFILE", "", 1);
            ::close(2);
            { ProfScope s("test: closed"); }
            for (int i = 0; i < 600; ++i) prof_report();
            diag_line("a line nobody reads");
            std::exit(profile_on() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gw
