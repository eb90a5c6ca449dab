// The level's answer to the player each frame: doors used or bumped into
// (their sounds heard by the guards), the use point kept for the triggers,
// use objects, keypad panels opening their code display, and monitors
// switching to their camera.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/monitors.hpp"
#include "game/objects/use_objects.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

struct Drones;
struct SoundRow;

// What a panel adds to its lock record; missing entries read as all 0.
struct PanelUse {
    std::uint8_t used = 0;
    std::uint8_t disabled = 0;
    std::uint8_t dirty = 0;
    std::uint8_t no_text = 0;
};

struct PanelText {
    float text_id = 0.0f;  // a text id carried in a float, as the display keeps it
    bool show_hint = false;
};

inline constexpr std::size_t PANEL_TEXT_COUNT = 51;

struct PanelBoard {
    std::vector<PanelUse> uses;  // by lock index
    std::array<PanelText, PANEL_TEXT_COUNT> texts{};
    std::vector<std::uint8_t> code_known;  // by text index: the player knows the code
};

// What the player tick lends the pass.
struct InteractionContext {
    const world::World& world;
    const std::vector<SoundRow>* sounds = nullptr;    // the level's sound table; none: no noises
    std::span<const objects::UsePick> door_picks;     // the doors' use-picks
    std::span<const objects::MonitorCamera> cameras;  // what the monitors show
};

// Switches a channel on from outside the level (the application, developer
// tools), stamped with the current frame.
void raise_channel(Drones& d, std::uint8_t channel);

void player_interactions(Drones& d, PanelBoard& board, const InteractionContext& ctx, Vec3 eye, Vec3 offset,
                         std::uint32_t frame, Vec3 player, std::optional<std::vector<std::uint8_t>> trigger_mask);

// A match slot's use action: the script characters, wall switches and use
// objects that `eye` + `view` reaches. True when anything was used.
bool slot_use_action(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame);

// The use key's press on the level's use targets, doors apart: the script
// characters and use objects reached from `eye` + `view` (a character whose
// entry in `matches` is false is passed by; entries past the list count as
// true), and the monitors whose pick `reference` reaches, which switch to
// their next camera. True when anything was used.
bool drone_use_target(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame, Vec3 reference,
                      const std::vector<bool>& matches, std::span<const objects::MonitorCamera> cameras);

}  // namespace gw::ai
