// The in-game HUD of one frame: the wipe, the crosshair, the status panel,
// the ammunition and the weapon name, the captions, the four message boxes,
// the icons and the keypad a keypad lock shows, with the special views
// (hud_views) and a match's elements (mp_hud_draw), drawn from what the frame
// reads of the scene and its simulation (`HudInputs`, gathered by the one
// reader that knows where each field lives) into a fresh list, sorted.
//
// Positions are in the 512 × 448 virtual screen. Colour constants given with
// an alpha of 127 divide it by 128 as written; alpha bytes the HUD computes
// on the 0..255 scale are halved first: (a >> 1) / 128.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/exe/hud.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/text/text_table.hpp"
#include "game/objects/markers.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/hud_widgets.hpp"

namespace gw::ui {

// One entry of a message queue: the front entry is the one shown.
struct HudMessage {
    std::string text;
    float time_left = 0.0f;  // counts down, in the queue owner's unit
    std::uint32_t text_id = 0;
    float duration = 0.0f;
    std::int32_t picture = 0;  // sprite id; 0 none
    bool operator==(const HudMessage&) const = default;
};

// The four message boxes, in drawing order.
enum HudBox : std::size_t { LOWER_BOX = 0, UPPER_BOX = 1, NOTICE_BOX = 2, BANNER_BOX = 3, HUD_BOXES = 4 };

// The look of one goggle mode's overlay.
struct VisionLook {
    std::uint32_t tint = 0x808080FF;  // packed, the first element's colour
    std::uint16_t tex_y = 0;          // the first element's texture y
    std::optional<std::uint16_t> meter;  // the meter element's width, when the mode has one
};

// One object record the guided camera's noise reads.
struct GuidedObject {
    std::uint8_t active = 0;
    std::uint8_t kind = 0;
    float age = 0.0f, lifetime = 0.0f;
};
// One guard record the guided camera marks.
struct GuidedGuard {
    std::uint16_t cel = 0;  // 0: seen wherever it is
    std::int32_t alive = 0;
    Vec3 pos;
};
// The guided missile's camera and what its view shows.
struct GuidedCamera {
    Vec3 pos;
    Vec3 dir{0.0f, 0.0f, 1.0f};  // unit length
    std::vector<GuidedObject> objects;
    std::vector<GuidedGuard> guards;
    std::vector<std::uint8_t> cel_visible;  // by cel index
};

// One line of the scope's start-up read-out.
struct ScopeLine {
    std::string text;
    std::int16_t x = 50, y = 0;
    std::uint8_t layer = 0xFF;  // 0xFF: hidden
};

struct MatchHud;

inline constexpr std::uint8_t NO_REDEEMER = 2;
inline constexpr std::uint8_t NO_GADGET = 0xFF;
inline constexpr std::size_t SLOTS = 16;

// Everything one HUD frame reads, as plain values.
struct HudInputs {
    bool simulation = false;  // without one only the crosshair is drawn
    bool multiplayer = false;
    // The HUD tables and the sprite table the list is made with; without
    // tables only the wipe and the crosshair are drawn.
    const HudTables* tables = nullptr;
    const WeaponTable* weapons = nullptr;  // none: no weapon lies inside the table
    std::vector<render::HudSprite> sprites;

    bool wipe = false;
    std::uint32_t wipe_lines = 0;
    std::uint64_t local_slot = 0;
    std::array<std::uint32_t, SLOTS> slot_wipes{};
    std::array<bool, 2> net_wipes{};

    bool aim_override = false;
    std::array<float, 2> aim_offset{};  // 1 is half the screen
    std::array<float, 2> aim_angles{};  // horizontal, vertical; radians
    bool lock_on = false;
    std::uint8_t crosshair_style = 2;
    bool crosshair_option = true;
    float zoom = 1.0f;  // above 1 while a scope is zoomed in
    std::uint8_t redeemer = NO_REDEEMER;
    std::int16_t busy = 0;
    std::optional<std::uint16_t> ronin_ammo;  // a remote unit is active, with its ammunition
    std::uint32_t frame = 0;
    std::uint16_t vision_mode = 0;  // 1 night vision
    std::optional<std::uint64_t> monitor_camera;  // the active monitor's camera
    std::uint64_t security_cameras = 0;

    float hud_fade = 1.0f;
    float armour = 0.0f, health = 100.0f;
    float damage_flash = 0.0f;
    std::uint8_t damage_bits = 0;

    std::uint8_t weapon = 0, pending_weapon = 0;
    bool weapon_change = false, gauge_hidden = false;
    std::vector<std::uint8_t> weapon_modes;  // per weapon
    std::uint32_t clip = 0, reserve = 0;
    std::uint8_t special_mode_byte = 0;
    bool special_mode = false;
    float special_percent = 0.0f;
    std::optional<float> mounted_gun_shots;  // the shot counter of the first mounted gun in use

    std::optional<CaptionState> captions;
    bool messages_suppressed = false;
    std::array<std::optional<HudMessage>, HUD_BOXES> messages;  // each queue's front entry
    std::array<float, HUD_BOXES> closing_widths{};
    std::uint32_t banner_second_text = 0;

    bool alarm = false;
    std::int32_t icon_timer = 0;
    std::int16_t card_timer = 0;
    std::uint8_t gadget = NO_GADGET, last_gadget = 0;
    std::int32_t gadget_timer = 0;

    std::optional<objects::KeypadLock> keypad;

    // The special views.
    HudView view;                           // the local player's eye and look
    Vec3 player_position;                   // the distances of the target marker are from here
    const world::World* world = nullptr;    // none: nothing hides a target point
    bool night_overlay = false, xray_overlay = false;
    std::array<VisionLook, 2> vision_looks{};  // night vision, x-ray
    float flare = 0.0f;                     // the sun flare's intensity, 0..255
    GuidedCamera guided;
    std::vector<Vec3> target_points;
    std::uint8_t air_mode = 0;
    bool air_gate = false;
    float air = 0.0f, second_meter = 0.0f;  // 0..100
    std::uint32_t level_id = 0;
    std::vector<std::uint8_t> status_flags;
    std::array<std::uint8_t, 8> target_states{};
    std::optional<std::array<ScopeLine, 5>> scope_lines;  // the scope's read-out, while it runs
    bool scope_blackout = false;

    // The match's elements; none outside a match.
    std::shared_ptr<const MatchHud> match;
};

struct HudContext {
    const TextTable* texts = nullptr;
    float aspect = 16.0f / 9.0f;
    float window_height = 720.0f;
};

// The special views of the frame, found on the way and read by later steps.
struct HudFlags {
    bool security_camera = false;
    bool remote_unit = false;
    bool guided_view = false;
    bool scope_view = false;
};

inline constexpr float ALPHA_127 = 127.0f / 128.0f;
inline constexpr float BRIGHT = 1.9921875f;  // 255/128, the brightest a colour channel goes
inline constexpr float HUD_SCREEN_W = 512.0f, HUD_SCREEN_H = 448.0f;

// The plain dot product of two world vectors.
inline float hud_dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline constexpr std::uint32_t WIPE_SPRITE = 0x3000002, WIPE_EDGE_SPRITE = 0x300005A, CROSSHAIR_SPRITE = 0x3000026,
                               BOX_SPRITE = 0x300007A, BULLET_SPRITE = 0x3000128, ALARM_ICON = 0x3000173,
                               TIMER_ICON = 0x3000174, CARD_SPRITE = 0x300005B, GADGET_ICONS = 0x3000064;

// A sprite's entry in the list's table; none when the table lacks it.
std::optional<render::HudSprite> sprite_of(const render::DrawList2d& list, std::uint32_t id);
// A colour 0xRRGGBB at an alpha already on the 0..1 scale.
render::Rgba rgb_colour(std::uint32_t rgb, float alpha);
// An alpha byte of the 0..255 scale as drawn: (a >> 1) / 128.
float byte_alpha(std::uint32_t a);

HudFlags hud_flags(const HudInputs& in);

// The frame's steps, in order; each adds what its conditions allow. `hud_wipe`
// answers whether the frame goes on after it.
bool hud_wipe(render::DrawList2d& list, const HudInputs& in);
void hud_crosshair(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_status_panel(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_ammunition(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags);
void hud_weapon_name(render::DrawList2d& list, const HudInputs& in, const HudFlags& flags, const TextTable* texts);
void hud_message_boxes(render::DrawList2d& list, const HudInputs& in, const TextTable* texts);
void hud_icons(render::DrawList2d& list, const HudInputs& in);

// The whole HUD of the frame, in drawing order before the sort; the list
// reads `in`'s sprite table, so `in` outlives it.
render::DrawList2d hud_draw_list(const HudInputs& in, const HudContext& context);
// The whole HUD of the frame, sorted.
render::DrawFrame2d draw_hud(const HudInputs& in, const HudContext& context);

}  // namespace gw::ui
