// The developer panel: a book of ten pages of rows, each row with a label, a
// help line and an action; the switches and the weapon test that the frame
// update reads and writes; the per-frame cheats. Rows are never stored: every
// reader builds the current page again from the panel and the live game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/console_math.hpp"

namespace gw {
class TextTable;
struct WeaponTable;
}  // namespace gw

namespace gw::render {
struct DrawList2d;
struct DrawFrame2d;
}  // namespace gw::render

namespace gw::app {

struct App;

// What a row does. The tag's numbers are fixed; `None` stands for no action.
enum class DevActionKind : std::uint8_t {
    Close = 0,
    GoToPage = 1,
    BackToIndex = 2,
    Give = 3,
    TestWeapon = 4,
    AmmoFor = 5,
    AmmoAll = 6,
    LevelKit = 7,
    FullHealth = 8,
    FullArmour = 9,
    SpawnSkin = 10,
    CycleNpcMode = 11,
    ClearNpcs = 12,
    Arena = 13,
    GoToSpot = 14,
    SpawnAtCrosshair = 15,
    ForceGrenade = 16,
    HopImpulse = 17,
    SpecialDeath = 18,
    ToggleGod = 19,
    ToggleInfiniteAmmo = 20,
    ToggleNoReload = 21,
    ToggleRapidFire = 22,
    SaveSpot = 23,
    LoadSpot = 24,
    SetTimeScale = 25,
    JumpToLevel = 26,
    ToggleNoclip = 27,
    ToggleAiOverlay = 28,
    TogglePortalCulling = 29,
    ToggleInterpolation = 30,
    ToggleFps = 31,
    Screenshot = 32,
    None = 255,
};

// `Give`'s payload: the weapon and, for grenades, how many.
struct DevGive {
    std::uint8_t weapon = 0;
    std::optional<std::uint16_t> count;
    bool operator==(const DevGive&) const = default;
};

// A row's action: its kind and the kind's payload. The page of `GoToPage` and
// the spot of `GoToSpot` are u64; the skin of `SpawnSkin` and the level of
// `JumpToLevel` u32; the weapon of `AmmoFor` and the mode of
// `SpawnAtCrosshair` u8; the scale of `SetTimeScale` a float.
struct DevAction {
    using Payload = std::variant<std::monostate, std::uint64_t, std::uint32_t, std::uint8_t, float, DevGive>;
    DevActionKind kind = DevActionKind::None;
    Payload payload{};
    bool operator==(const DevAction&) const = default;

    // The payload of type T, or T{} when the action carries another.
    template <class T>
    T get() const {
        const T* p = std::get_if<T>(&payload);
        return p != nullptr ? *p : T{};
    }
};

// One row of a panel page: what it shows, its help line (a static text) and its action.
struct DevEntry {
    std::string label;
    std::string_view help;
    DevAction action;
};

// The panel's filter text: typed characters, A-Z lowered, UTF-8. A character
// is dropped once the text holds more than 23 bytes.
struct DevText {
    static constexpr std::size_t LIMIT = 23;
    std::string text;
    void push(char32_t c);
};

// The panel's last page; paging stops there.
inline constexpr std::uint32_t DEV_LAST_PAGE = 9;

// The panel's pages by name, in page order.
inline constexpr std::array<std::string_view, DEV_LAST_PAGE + 1> DEV_PAGES = {
    "menu", "weapons", "gadgets", "grenades", "ammo", "npcs", "teleport", "level", "toggles", "screenshot"};

// The page of a name, A-Z lowered first (nothing else changes, blanks stay);
// none for a name no page has.
std::optional<std::uint32_t> page_by_name(std::string_view name);

// A place of the teleport page: the name's first two characters are the low
// byte of its level's id in hex.
struct NamedSpot {
    std::string_view name;
    float x, y, z;
};
inline constexpr std::array<NamedSpot, 7> NAMED_SPOTS{{
    {"05 Grapnex point", 16.5f, 29.6f, 58.6f},
    {"05 cable", -23.58f, 34.0f, 2.65f},
    {"08 safe", 155.19f, 43.12f, -113.38f},
    {"07 Tamsa trigger", 94.2f, 44.6f, -45.9f},
    {"16 door", 5.0f, 0.9f, -70.0f},
    {"02 pond bank", -82.3f, 5.3f, 32.05f},
    {"0c display vent", 5.8f, 15.8f, -108.5f},
}};

// The levels of the level page, in order.
inline constexpr std::array<std::uint32_t, 34> DEV_LEVELS{
    0x07000001, 0x07000002, 0x07000003, 0x07000004, 0x07000005, 0x07000006, 0x07000007, 0x07000008, 0x07000009,
    0x0700000A, 0x0700000B, 0x0700000C, 0x0700000D, 0x07000011, 0x07000012, 0x07000013, 0x07000014, 0x07000015,
    0x07000016, 0x0700001B, 0x07000023, 0x07000024, 0x07000025, 0x07000026, 0x07000027, 0x07000028, 0x07000029,
    0x07000041, 0x07000043, 0x07000046, 0x07000048, 0x07000049, 0x0700004A, 0x0700004B};

// What applying an action asks of the game besides the panel's own state.
struct DevActionResult {
    std::string message;
    std::optional<std::uint32_t> level;  // load this level
    std::optional<std::uint8_t> equip;   // equip and draw this weapon
    bool moved = false;                  // the player stands elsewhere: the view state starts afresh
    bool screenshot = false;
    std::optional<bool> noclip;  // the new noclip state; none: unchanged
};

// How long a status text stays up, in frames: after an action, for weapon
// test progress and for a weapon test's result.
inline constexpr std::uint32_t DEV_STATUS_FRAMES = 180;
inline constexpr std::uint32_t DEV_PROGRESS_FRAMES = 120;
inline constexpr std::uint32_t DEV_RESULT_FRAMES = 540;

// The weapon test: phase 0 draws `weapon`, 1 fires it, 2 reloads it.
// `reload_input` 1 presses reload on the next tick; 2 means no test runs.
struct WeaponTest {
    std::uint32_t ticks = 0;  // ticks since the phase began
    std::uint32_t shots = 0;  // ticks on which the weapon fired
    std::uint8_t weapon = 0;
    std::uint8_t phase = 0;
    std::uint8_t reload_seen = 0;
    std::uint8_t reload_input = 2;
    bool running() const { return reload_input != 2; }
};

// The spawned guards' AI modes by `npc_mode`: their names and the values the
// guard set-up takes.
inline std::string_view npc_mode_name(std::uint8_t mode) {
    constexpr std::array<std::string_view, 3> names{"normal", "sniper", "ambush"};
    return names[mode < 3 ? mode : 2];
}
inline std::uint32_t npc_mode_value(std::uint8_t mode) {
    constexpr std::array<std::uint32_t, 3> values{0, 2, 16};
    return values[mode < 3 ? mode : 2];
}

// The panel's list keys.
enum class DevNav : std::uint8_t { Up, Down, Enter, PreviousPage, NextPage, Backspace };

struct DevPanel {
    DevPanel() = default;
    DevPanel(const DevPanel&) = default;
    DevPanel(DevPanel&&) = default;
    DevPanel& operator=(const DevPanel&) = default;
    DevPanel& operator=(DevPanel&&) = default;
    virtual ~DevPanel() = default;

    // The fullest clip per weapon and spare pool per ammunition kind seen on
    // `snapshot_level` while infinite ammunition is on.
    std::vector<std::int16_t> clip_snapshot{};
    std::vector<std::int16_t> spare_snapshot{};
    std::vector<std::uint64_t> touched{};  // guards acted on this frame
    DevText filter;
    std::optional<std::string> status{};  // the line the panel shows
    std::optional<std::uint32_t> snapshot_level{};
    std::optional<Vec3> saved_spot{};
    // The pointer over the panel in normalised device coordinates.
    std::array<float, 2> pointer{};
    std::optional<std::string> scenario{};  // the scenario that ran
    std::uint64_t selection = 0;            // the row picked on the current page
    std::uint64_t page = 0;
    WeaponTest test;
    float time_scale = 1.0f;
    float tick_carry = 0.0f;
    std::uint32_t status_timer = 0;  // frames the status text stays up
    bool ai_overlay = false;
    bool open = false;
    bool step_request = false;
    bool god = false;
    bool infinite_ammo = true;
    bool no_reload = false;
    bool fps_display = false;
    bool portal_culling = true;
    bool interpolation = true;
    std::uint8_t npc_mode = 0;  // 0 normal, 1 sniper, 2 ambush

    // A trigger channel to raise once the level has run 120 ticks.
    std::optional<std::uint8_t> channel_request{};
    std::vector<std::string> overlays{};
    // The two overlays of the frame (the first on for any non-zero value, the
    // second only for exactly 1).
    std::array<std::uint8_t, 2> overlay_flags{};
    // The frame rate the panel shows, smoothed over about a tenth of a
    // second; 0 before the first frame.
    float fps = 0.0f;

    // The rows of the current page; `game` is the App, or none.
    virtual std::vector<DevEntry> build_pages(const App* game) const;
    // The entry of the current page under the pointer (normalised device
    // coordinates, at the window's aspect ratio); none off every entry.
    virtual std::optional<std::uint32_t> select(const App& app, std::array<float, 2> pointer, float aspect) const;
    // Carries out the panel's own part of an action and says what the game
    // is to do about it.
    virtual DevActionResult apply(App& app, const DevAction& action, Vec3 camera, float heading, bool noclip);
    // This frame's AI overlay (while `ai_overlay` is on) and in-game panel box
    // (while `open` is on) at the window's aspect ratio; `view_projection`
    // places the world-space lines. Nothing without the level's HUD font.
    render::DrawFrame2d handle_key(const App& app, float aspect, const std::array<float, 16>& view_projection) const;
    // God mode, infinite ammunition and no reload, once a frame after the ticks.
    void apply_cheats(App& app);

    // Up and Down wrap; the page keys stop at the ends, select row 0 and
    // empty the filter; Backspace drops the filter's last character, or with
    // an empty filter goes back to the index. Only Enter answers an action.
    std::optional<DevAction> navigate(const App* game, DevNav command);
    // The action of the selected row (held to the last row); none on an empty page.
    std::optional<DevAction> selected_action(const App* game) const;
    // A typed character while the panel is open.
    void push_filter_char(char32_t c);
};

// When the HTTP panel's status was last written: a 60 Hz clock with its
// fractional rest, the frames it counted and the level of that write.
struct DevStatusClock {
    float clock = 0.0f;
    std::uint32_t frames = 0;
    std::uint32_t level = 0;
};

// One weapon of the panel's weapon pages and of the HTTP panel's status.
struct WeaponListEntry {
    std::string name;
    std::string ammo;
    std::uint32_t label = 0;
    std::uint32_t held = 0;
    std::uint32_t tp = 0;
    std::uint32_t proj = 0;
    std::int16_t clip = 0;
    bool fp = false;
    bool gadget = false;
    bool sel = false;
    std::uint8_t id = 0;
    std::uint8_t cls = 0;
};

// The level's weapons worth listing, by number; empty without a level.
std::vector<WeaponListEntry> weapon_list(const App& game);
// The text table's name of the weapon, trimmed; else "Fist" for 1, "gadget
// 0x.." above 73 and "weapon 0x.." otherwise.
std::string weapon_display_name(const TextTable* texts, const WeaponTable& table, std::uint8_t weapon);
// An empty filter matches every label; otherwise the label with A-Z lowered
// must hold the filter.
bool filter_matches(std::string_view filter, std::string_view label);
// The name of a guard's AI state byte; "Unknown" for one not listed.
std::string_view drone_state_name(std::int8_t state);
// World-space lines and rings for the overlay, projected by the frame's camera matrix.
// `view_projection` is column-major: clip = M x (x, y, z, 1).
void draw_world_line(render::DrawList2d& list, Vec3 a, Vec3 b, std::array<float, 4> colour,
                     const std::array<float, 16>& view_projection);
void draw_world_ring(render::DrawList2d& list, Vec3 centre, float radius, std::array<float, 4> colour,
                     const std::array<float, 16>& view_projection);

// Texts the panel draws: dashes to "-", arrows to ">", other non-ASCII to
// "?"; cut to `limit` bytes with ".." at the end when longer.
std::string fold_panel_text(std::string_view text, std::size_t limit);

// The player's body made anew at the point with the heading, stood on the
// ground below it; nothing without a loaded level.
void teleport_player(App& app, Vec3 point, float heading);
// A guard of the level's NPC pool spawned at the point, facing the player;
// its index, or none without a level or a free pool entry.
std::optional<std::uint64_t> spawn_guard_at(DevPanel& panel, App& app, Vec3 point);

// One step of the weapon test, after each tick's scene step.
void test_weapon_step(DevPanel& panel, App& game);

}  // namespace gw::app
