// The HUD feed: once a tick the player tick turns what the simulation queued
// into what the HUD draws: text lines that wait and age, mission events
// applied (objective texts, status, level ends, the hand-over to a drive
// level, restarts), HUD timers, and the charge meter of the two-mode gadget.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/gadget_charge.hpp"

namespace gw::player {

struct PlayerSim;

// One line of a HUD list; created with `time_left` = `total`.
struct HudText {
    std::string text;
    float time_left = 0.0f;  // the front line loses 1 a tick and goes at 0 or below
    std::uint32_t header = 0;
    float total = 0.0f;
    std::uint32_t text_id = 0;
    bool failed = false;
    bool started = false;
    bool second_sound_done = false;
    bool list_style = false;  // the two plain text lists
    bool first_sound_done = false;
    bool operator==(const HudText&) const = default;
};

// Ticks a hint text stays on screen.
inline constexpr float HINT_TICKS = 180.0f;

struct TextRequest {
    std::uint32_t text_id = 0;
    float ticks = 0.0f;
    bool operator==(const TextRequest&) const = default;
};

// What the two-mode gadget draws while it runs.
struct GadgetNoise {
    std::int16_t first_active = 0;
    std::int16_t first_strength = 0;
    std::int32_t first_colour = 0;
    std::int16_t second_active = 0;
    std::int16_t second_strength = 0;
    std::int32_t second_value = 0;
    std::uint16_t noise = 0;    // 0..62
    std::uint16_t counter = 0;  // 0..31
    std::uint8_t parity = 0;
    bool operator==(const GadgetNoise&) const = default;
};

// A four-character text waiting for the HUD: its characters become the four
// arguments of one formatted line.
struct FourCharText {
    std::array<std::uint8_t, 4> chars{};
    float ticks = 0.0f;
    bool operator==(const FourCharText&) const = default;
};

// What a mission that ends into a drive level hands to the drive: written
// whole by the hand-over and read by the application.
struct DriveContext {
    std::string name;
    std::array<std::uint8_t, 96> mission_block{};
    std::uint32_t result = 0;          // 1 minus the result flag
    std::uint32_t result_flag_x4 = 0;  // the result flag times 4
    std::uint32_t difficulty = 0;
    std::uint8_t index = 0;  // the drive level's low byte
    bool operator==(const DriveContext&) const = default;
};

struct HudFeed {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    HudFeed();
    HudFeed(const HudFeed&);
    HudFeed& operator=(const HudFeed&);
    HudFeed(HudFeed&&);
    HudFeed& operator=(HudFeed&&) noexcept;
    ~HudFeed();

    std::array<std::deque<HudText>, 2> text_lists;  // 1 normally, 0 in the script text mode
    std::deque<HudText> pickup_texts;
    std::deque<HudText> objective_texts;
    std::deque<HudText> status_texts;
    std::deque<HudText> message_stack;
    std::deque<TextRequest> text_requests;
    float pickup_alpha = 0.0f;
    float message_alpha = 0.0f;
    float objective_alpha = 0.0f;
    float status_alpha = 0.0f;
    float marker_alpha = 0.0f;  // 0..255
    std::uint64_t pickup_cursor = 0;
    std::uint8_t weapon_banner = 0;
    bool weapon_banner_done = false;
    std::int32_t stance_hold = 0;
    std::int16_t item_flash = 0;
    std::int32_t item_count_known = 0;
    std::uint32_t item_count = 0;
    std::uint8_t last_notice = 0;
    std::int32_t last_notice_timer = 0;
    std::int32_t scope_timer = 0;
    std::uint8_t scope_phase = 0;
    // 2 restarts the scope sequence on the next tick: a new level starts with it.
    std::uint8_t scope_reset = 2;
    std::uint8_t scope_blink = 0;
    objects::GadgetCharge gadget_meter;
    std::uint8_t gadget_button = 0;  // pressed this tick; read and cleared by the feed
    GadgetNoise gadget_noise;
    bool hint_55_shown = false;
    bool hint_84_shown = false;
    std::uint32_t view_mode = 0;
    // The player tick's own hint bookkeeping.
    std::uint32_t door_hint_count = 0;
    std::uint32_t prop_hint_cooldown = 0;
    bool operator==(const HudFeed&) const = default;
};

// The HUD feed's step of one tick.
void hud_feed_tick(PlayerSim& sim);

// The hand-over from a mission that ends into a drive level (0x0730xxxx).
void drive_handover(PlayerSim& sim, std::uint32_t level);

// The second members, in order, of the pairs whose first member is `key`.
std::vector<std::uint64_t> collect_values_for_key(std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs,
                                                  std::uint64_t key);

// One string per byte, the byte read as Latin-1.
std::vector<std::string> one_char_strings(std::span<const std::uint8_t> bytes);

// The screen point (512 x 448) of the marker point seen from the local
// player's eye; none for the marker at the origin or behind the eye.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const ScreenPoint&) const = default;
};
std::optional<ScreenPoint> project_to_screen(const PlayerSim& sim);

}  // namespace gw::player
