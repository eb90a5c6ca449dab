// The developer's test scenarios: sixteen named one-shot set-ups of a freshly
// loaded level, each placing the player, handing out a weapon or changing a
// guard so that one behaviour can be watched at once, and printing what to do
// and what should happen. A scenario runs before the first tick and changes
// only the simulation; it keeps no state of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// Where a scenario's lines go, one message per line (the game hands the
// standard error stream).
using ScenarioPrint = std::function<void(std::string_view)>;

// A scenario: the name typed after --scenario, the title shown beside it, and
// its set-up of the scene.
struct Scenario {
    std::string_view name;
    std::string_view title;
    std::function<void(scene::Scene& scene, const ScenarioPrint& print)> run;
};

inline constexpr std::size_t SCENARIO_COUNT = 16;
// The scenarios in the order they are listed.
extern const std::array<Scenario, SCENARIO_COUNT> SCENARIOS;

// The row whose name is exactly `name` (same bytes, no case folding or
// trimming); none for any other.
const Scenario* scenario_by_name(std::string_view name);
// The names in table order; printed joined by ", ".
std::vector<std::string> scenario_names();
// The standard error stream as a scenario's sink.
void print_scenario_line(std::string_view text);

// The search distances of the guard placement for a requested radius: the
// radius held to [2, 30], then 8, 10, … 20, each only when it lies more than
// 0.5 from the requested radius.
std::vector<float> placement_distances(float radius);

// Puts the player beside the first active guard that has a spot with floor,
// a clear view of the guard and open ground round it, and turns the guard
// toward the player; the guard's index, or none (no simulation, no active
// guard, no valid spot). Prints its own lines, except without a simulation.
std::optional<std::uint64_t> place_player_near_guard(scene::Scene& scene, float radius, const ScenarioPrint& print);

}  // namespace gw::app
