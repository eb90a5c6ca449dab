// The developer panel's state that the frame update reads and writes: shown
// over the game, the single-step request, the time scale with its carry, and
// the weapon test, and the overlays, selection and scenario of developer
// mode. The panel's pages and actions come with the developer tools.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::sim {
struct Sim;
}

namespace gw::app {

// One page of the panel's list: its entries as shown.
struct DevPage {
    std::string title;
    std::vector<std::string> entries;
};

struct DevPanel {
    bool open = false;
    bool ai_overlay = false;
    std::uint32_t page = 0;
    // The pointer over the panel in normalised device coordinates.
    std::array<float, 2> cursor{};
    // What the last panel action said, printed after it.
    std::optional<std::string> status{};
    std::uint32_t status_ticks = 0;  // ticks the status stays; it is cleared at 0
    // A trigger channel to raise once the level has run 120 ticks.
    std::optional<std::uint8_t> channel_request{};
    bool step_request = false;
    float time_scale = 1.0f;
    float time_carry = 0.0f;

    std::vector<std::string> overlays{};
    std::uint32_t selection = 0;  // the entry picked on the current page
    std::optional<std::string> scenario{};  // the scenario that ran

    // The weapon test: mode 0 asks for `test_weapon` when no request is
    // pending, mode 1 fires on ticks whose counter modulo 40 is below 30,
    // mode 2 presses R with the test byte; the test byte 2 turns it off.
    std::uint8_t test_mode = 0;
    std::uint8_t test_byte = 2;
    std::uint8_t test_weapon = 0;
    std::uint32_t test_counter = 0;

    // The panel's pages as they stand now; none until the developer tools
    // fill them.
    std::vector<DevPage> build_pages() const { return {}; }
    // Applies the panel's cheat toggles to the scene; none exist yet.
    void apply_cheats(sim::Sim& /*sim*/) const {}
};

// One step of the weapon test after the scene step.
inline void test_weapon_step(DevPanel& /*panel*/) {}

}  // namespace gw::app
