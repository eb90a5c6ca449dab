// The process-wide profiler: named scopes book their elapsed time into one
// table that any thread may book into, and `prof_report` prints the table once
// every 600 ticks. Everything is inert unless GW_PROFILE is present: a scope
// then costs one load of a cached flag and one test, with no clock read, no
// lock and no allocation. Nothing here ever feeds the simulation.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/switches.hpp"

namespace gw {

// One row of the profile table, in first-booked order.
struct ProfEntry {
    std::string_view name;  // static text: scopes are matched by these bytes
    std::uint64_t total_ns = 0;
    std::uint64_t calls = 0;
};

// The table of booked times. One lock serialises booking and reporting, so a
// scope that ends while a report is taken waits and lands in the fresh table.
class ProfTable {
public:
    static constexpr std::uint64_t REPORT_TICKS = 600;

    // Adds `ns` and one call to the entry named `name`, appending it when new.
    void book(std::string_view name, std::uint64_t ns);
    // The report of the current entries (milliseconds per tick over 600 ticks,
    // largest first, ties in first-booked order), after which the table is
    // empty; its capacity is kept so later bookings do not allocate.
    std::string take_report();
    // A copy of the entries, for tests.
    std::vector<ProfEntry> entries() const;

    // The process-wide table that `ProfScope` and `prof_report` use.
    static ProfTable& global();

private:
    mutable std::mutex mutex_;
    std::vector<ProfEntry> entries_;
};

// The report text for a list of entries, without touching any table.
std::string prof_report_text(const std::vector<ProfEntry>& entries);

// A running scope. `name` must outlive the process's last report (a string
// literal). Booked once: by `end()` or by the destructor, whichever comes first.
class ProfScope {
public:
    explicit ProfScope(std::string_view name) noexcept : name_(name) {
        if (profile_on()) [[unlikely]]
            start_ns_ = now_ns();
    }
    ~ProfScope() { end(); }
    ProfScope(const ProfScope&) = delete;
    ProfScope& operator=(const ProfScope&) = delete;

    void end() {
        if (start_ns_ < 0) [[likely]]
            return;
        book(name_, start_ns_);
        start_ns_ = -1;
    }
    std::string_view name() const { return name_; }

    // The monotonic clock in nanoseconds; out of line, so the simulation's
    // sources never see a clock.
    static std::int64_t now_ns() noexcept;

private:
    static void book(std::string_view name, std::int64_t start_ns);

    std::string_view name_;
    std::int64_t start_ns_ = -1;  // negative: profiling was off at the start
};

// Counts one tick while profiling is on and prints the global table to stderr
// when the count reaches a multiple of 600. A failed write is ignored.
void prof_report();

}  // namespace gw
