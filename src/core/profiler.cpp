/*
 * Sums elapsed time per scope name and turns the sums into a text report. An ending scope
 * subtracts its start from the steady clock and books the difference in the global table; every
 * 600th counted tick empties that table into a report. The lock is released before the text goes
 * to diag_text, so bookings don't wait for the output.
 */
#include "core/profiler.hpp"

#include <algorithm>
#include <chrono>
#include <compare>

#include <fmt/format.h>

#include "core/diag.hpp"

namespace gw {

void ProfTable::book(std::string_view name, std::uint64_t ns) {
    const std::lock_guard lock(mutex_);
    // Names are compared by content, so equal literals at different addresses share one row.
    for (ProfEntry& e : entries_) {
        if (e.name == name) {
            e.total_ns += ns;
            e.calls += 1;
            return;
        }
    }
    entries_.push_back({name, ns, 1});
}

std::string ProfTable::take_report() {
    const std::lock_guard lock(mutex_);
    std::string text = prof_report_text(entries_);
    entries_.clear();
    return text;
}

std::vector<ProfEntry> ProfTable::entries() const {
    const std::lock_guard lock(mutex_);
    return entries_;
}

ProfTable& ProfTable::global() {
    static ProfTable table;
    return table;
}

std::string prof_report_text(const std::vector<ProfEntry>& entries) {
    struct Row {
        std::string_view name;
        double ms;
        std::uint64_t calls;
    };
    std::vector<Row> rows;
    rows.reserve(entries.size());
    // Nanoseconds over 600 ticks become milliseconds per tick: 1,200,000,000 ns gives 2.000. The
    // divisor has to match REPORT_TICKS.
    for (const ProfEntry& e : entries)
        rows.push_back({e.name, static_cast<double>(e.total_ns) / 600.0 / 1'000'000.0, e.calls});
    // Largest first; equal values keep first-booked order.
    std::ranges::stable_sort(rows, [](const Row& a, const Row& b) {
        return std::strong_order(a.ms, b.ms) == std::strong_ordering::greater;
    });
    std::string text = "[profile] ms per tick over the last 600 ticks:\n";
    for (const Row& r : rows)
        fmt::format_to(std::back_inserter(text), "  {:<28} {:8.3f}  ({} calls)\n", r.name, r.ms, r.calls);
    return text;
}

std::int64_t ProfScope::now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ProfScope::book(std::string_view name, std::int64_t start_ns) {
    const std::int64_t elapsed = now_ns() - start_ns;
    // Clamped before the cast, because a negative difference would turn into a huge unsigned time.
    ProfTable::global().book(name, static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0)));
}

void prof_report() {
    static std::atomic<std::uint64_t> ticks{0};
    if (!profile_on()) return;
    // The 600-tick test is made on the value this call produced, so exactly one
    // call in 600 reports even when two threads count at once.
    const std::uint64_t n = ticks.fetch_add(1, std::memory_order_relaxed) + 1;
    // Counted calls 600, 1200 and so on get past this test.
    if (n % ProfTable::REPORT_TICKS != 0) return;
    diag_text(ProfTable::global().take_report());
}

}  // namespace gw
