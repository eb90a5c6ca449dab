// The shared pass that decides what each guard knows before any guard takes
// its turn: the chosen waiter, who the player aims at, crowding, armed
// partners, floor references, the sight values and rays, the reactions to a
// sighting, answers to a partner's call for help and the two "alert guard near
// the player" channels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/ai/guard_state.hpp"
#include "game/objects/doors.hpp"


namespace gw::ai {

inline constexpr std::uint32_t AIM_TEST_PERIOD = 6;
inline constexpr std::uint32_t AIMED_AT_TICKS = 30;
inline constexpr int PARTNER_RAYS = 5;  // line tests of the alert-partner search per tick

// A guard of type 4 that starts reporting raises the music cue of reporting in `music_cues`.
void awareness_pass(GuardState& d, const TickArgs& a, std::span<std::int32_t> music_cues);

// Where along the segment from `from` to `to` it enters the upright cylinder
// of radius 0.4 from y - 1.0 to y + 0.8 around `centre` (0 when it starts
// inside); none when it misses.
std::optional<float> aim_cylinder_entry(Vec3 from, Vec3 to, Vec3 centre);


}  // namespace gw::ai
