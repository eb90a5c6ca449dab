// The developer panel's state that the frame update reads and writes: shown
// over the game, the single-step request, the time scale with its carry, and
// the weapon test, and the overlays, selection and scenario of developer
// mode. The panel's pages and actions come with the developer tools.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console_math.hpp"
#include "scene/scene.hpp"

namespace gw::app {

struct App;

// What a panel entry does: a kind byte and the kind's payload.
inline constexpr std::uint8_t DEV_ACTION_NONE = 255;
struct DevAction {
    std::uint8_t kind = DEV_ACTION_NONE;
    std::array<std::uint8_t, 16> payload{};
    bool operator==(const DevAction&) const = default;
};

// One entry of a panel page: what it shows, its help line and its action.
struct DevEntry {
    std::string label;
    std::string help;
    DevAction action;
};

// One page of the panel's list: its entries as shown.
struct DevPage {
    std::string title;
    std::vector<DevEntry> entries;
};

// The panel's filter text: typed characters, letters lowered, at most 23 bytes.
struct DevText {
    static constexpr std::size_t LIMIT = 23;
    std::string text;
    void push_char(char c);
};

// The panel's last page; paging stops there.
inline constexpr std::uint32_t DEV_LAST_PAGE = 9;

// The panel's pages by name, in page order.
inline constexpr std::array<std::string_view, DEV_LAST_PAGE + 1> DEV_PAGE_NAMES = {
    "menu", "weapons", "gadgets", "grenades", "ammo", "npcs", "teleport", "level", "toggles", "screenshot"};

// The page of a name, A-Z lowered first (nothing else changes, blanks stay);
// none for a name no page has.
std::optional<std::uint32_t> page_by_name(std::string_view name);

enum class FreeCamSetting : std::uint8_t { Unchanged, On, Off };

// What applying an action asks of the game besides the panel's own state.
struct DevActionResult {
    std::string status;
    std::optional<std::uint32_t> level;
    std::optional<std::uint8_t> weapon;
    bool reset_view = false;
    bool screenshot = false;
    FreeCamSetting free_camera = FreeCamSetting::Unchanged;
};

// How long an action's status text stays up, in frames.
inline constexpr std::uint32_t DEV_STATUS_FRAMES = 180;

struct DevPanel {
    DevPanel() = default;
    DevPanel(const DevPanel&) = default;
    DevPanel(DevPanel&&) = default;
    DevPanel& operator=(const DevPanel&) = default;
    DevPanel& operator=(DevPanel&&) = default;
    virtual ~DevPanel() = default;

    bool open = false;
    bool ai_overlay = false;
    std::uint32_t page = 0;
    // The pointer over the panel in normalised device coordinates.
    std::array<float, 2> cursor{};
    // What the last panel action said, printed after it.
    std::optional<std::string> status{};
    std::uint32_t status_timer = 0;  // frames the status text stays up
    // A trigger channel to raise once the level has run 120 ticks.
    std::optional<std::uint8_t> channel_request{};
    bool step_request = false;
    float time_scale = 1.0f;
    float time_carry = 0.0f;

    std::vector<std::string> overlays{};
    std::uint32_t selection = 0;  // the entry picked on the current page
    DevText filter;
    std::optional<std::string> scenario{};  // the scenario that ran

    // The weapon test: mode 0 asks for `test_weapon` when no request is
    // pending, mode 1 fires on ticks whose counter modulo 40 is below 30,
    // mode 2 presses R with the test byte; the test byte 2 turns it off.
    std::uint8_t test_mode = 0;
    std::uint8_t test_byte = 2;
    std::uint8_t test_weapon = 0;
    std::uint32_t test_counter = 0;

    // The frame's switches: blending between ticks, the portal walk over the
    // doors, and the two overlays (the first on for any non-zero value, the
    // second only for exactly 1).
    bool interpolation = true;
    bool portal_culling = true;
    std::array<std::uint8_t, 2> overlay_flags{};

    // The frame rate the panel shows, smoothed over about a tenth of a
    // second; 0 before the first frame. And the two cheat toggles.
    float fps = 0.0f;
    bool god = false;
    bool infinite_ammo = false;

    // The panel's pages as they stand now; none until the developer tools
    // fill them.
    virtual std::vector<DevPage> build_pages(const App& app) const;
    // The entry of the current page under the pointer (normalised device
    // coordinates, at the window's aspect ratio); none off every entry.
    virtual std::optional<std::uint32_t> select(const App& app, std::array<float, 2> pointer, float aspect) const;
    // Carries out the panel's own part of an action and says what the game
    // is to do about it.
    virtual DevActionResult apply(App& app, const DevAction& action, Vec3 free_cam_pos, float free_cam_yaw,
                                  bool noclip);
    // Puts the cheat toggles into the running level; nothing until the developer tools fill it.
    void apply_cheats(App& app) const;

    // The list's keys: 0 previous entry, 1 next entry (both wrap), 3 previous
    // page, 4 next page (selection 0, filter cleared), 5 backspace (the
    // filter's last character; with an empty filter back to page 0).
    void navigate(const App& app, std::uint32_t code);
    // The action of the selected entry of the current page (the selection
    // held to the last entry); none on an empty page.
    std::optional<DevAction> selected_action(const App& app) const;
};

// When the HTTP panel's status was last written: a 60 Hz clock with its
// fractional rest, the frames it counted and the level of that write.
struct DevStatusClock {
    float clock = 0.0f;
    std::uint32_t frames = 0;
    std::uint32_t level = 0;
};

// The names of the boxes around a point, in list order: x and z within half
// a unit of a box, y from two units below it to half a unit above.
std::vector<std::string> boxes_containing(std::span<const scene::ColliderBox> boxes, Vec3 point);

// One step of the weapon test after the scene step.
inline void test_weapon_step(DevPanel& /*panel*/) {}

}  // namespace gw::app
