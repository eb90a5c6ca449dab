// The per-scope cost of `Drones::run_tick` on the synthetic level: runs the
// level with 64 and with 256 guards (100 ticks to settle, then 600 measured)
// and prints each profiler scope's microseconds per tick at both sizes and
// their ratio. Scopes nest, so a row includes the rows opened inside it.
//
// Opt-in and run by hand from a Release build: it needs GW_PROFILE in the
// environment, as the profiler reads its switch once per process.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "support/game/tick/level_run_kit.hpp"

namespace {

constexpr int SETTLE_TICKS = 100;
constexpr int MEASURED_TICKS = 600;

struct Totals {
    std::vector<std::string> order;  // first-booked order
    std::map<std::string, double> us_per_tick;
};

Totals measure(std::size_t guards) {
    gw::test::LevelRun run(guards);
    for (int i = 0; i < SETTLE_TICKS; ++i) run.step();
    gw::ProfTable::global().take_report();  // drop the settling ticks
    for (int i = 0; i < MEASURED_TICKS; ++i) run.step();
    Totals t;
    for (const gw::ProfEntry& e : gw::ProfTable::global().entries()) {
        const std::string name(e.name);
        t.order.push_back(name);
        t.us_per_tick[name] = static_cast<double>(e.total_ns) / 1000.0 / MEASURED_TICKS;
    }
    gw::ProfTable::global().take_report();
    return t;
}

}  // namespace

int main() {
    if (!gw::profile_on()) {
        std::fputs("set GW_PROFILE to collect the scope totals\n", stderr);
        return 2;
    }
    const Totals small = measure(64);
    const Totals large = measure(256);
    fmt::print("{:<34} {:>12} {:>12} {:>8}\n", "scope", "us @ 64", "us @ 256", "256/64");
    std::vector<std::string> rows = small.order;
    for (const std::string& name : large.order)
        if (!small.us_per_tick.contains(name)) rows.push_back(name);
    for (const std::string& name : rows) {
        const auto a = small.us_per_tick.find(name);
        const auto b = large.us_per_tick.find(name);
        const double x = a == small.us_per_tick.end() ? 0.0 : a->second;
        const double y = b == large.us_per_tick.end() ? 0.0 : b->second;
        fmt::print("{:<34} {:>12.2f} {:>12.2f} {:>8}\n", name, x, y, x > 0.0 ? fmt::format("{:.2f}", y / x) : "-");
    }
    return 0;
}
