// List-building and record-building routines the guards share with character
// posing and the multiplayer bots: the clips a frame starts, the bots' goal
// points, a player's own placed explosives, the quad spanned between two bone
// points and a posed guard's attachment state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/records.hpp"
#include "formats/model/anim.hpp"
#include "game/shots/blasts.hpp"
#include "game/ai/placement_services.hpp"

namespace gw::ai {

// The value of each channel in [first, end) of the animation at `frame`.
std::vector<float> sample_track_values(const AnimChannelBlock& block, std::uint64_t first, std::uint64_t end,
                                       std::uint32_t frame);

struct GoalCandidate {
    float distance = 0.0f;
    std::uint64_t index = 0;
    bool operator==(const GoalCandidate&) const = default;
};
struct GoalChoice {
    std::uint64_t index = 0;
    float distance = 0.0f;
    bool operator==(const GoalChoice&) const = default;
};

// The first `count` goal points within 30 horizontally and 3 in height (the
// point taken 0.7 up) of the bot's point `bot`.
std::vector<GoalCandidate> collect_near_goals(std::span<const Vec3> points, std::size_t count, Vec3 bot);

// Whether the world lets a segment through (the bots test with flags 12).
using SegmentClear = std::function<bool(const Vec3& start, const Vec3& end)>;

// Walks the sorted candidates and keeps those the bot sees at two heights,
// until `wanted` are kept or `budget` candidates were examined.
std::vector<GoalChoice> collect_visible_goals(std::span<const GoalCandidate> candidates, std::span<const Vec3> points,
                                              Vec3 bot, const SegmentClear& clear, std::uint32_t wanted,
                                              std::uint32_t budget);

// The live, placed weapons in [first, end) that `owner` placed and whose
// weapon class is `weapon_class`.
std::vector<std::uint64_t> collect_own_explosives(std::span<const ThrownWeapon> thrown, std::size_t first,
                                                  std::size_t end, std::int64_t owner, std::uint16_t weapon_class,
                                                  const WeaponTable* weapons);

// A unit quad from A along B - A, 1.5 wide, turned toward C; with its length.
struct Billboard {
    Mat4 transform{};
    float length = 0.0f;
};
Billboard segment_billboard(Vec3 a, Vec3 b, Vec3 c);

struct AttachState {
    std::array<std::pair<std::uint8_t, std::uint32_t>, 15> pairs{};
    std::uint32_t flags = 0;
    std::uint8_t intensity = 0;
    std::uint8_t state = 0;
    std::int16_t count = 0;
    bool operator==(const AttachState&) const = default;
};

struct AttachInput {
    std::uint8_t type = 0;
    bool a = false;
    bool hidden = false;
    std::int16_t count = 0;
    float distance = 0.0f;
    std::uint32_t flags = 0;
    bool no_fade = false;
    std::array<std::uint32_t, 15> words{};
};

// One posed guard's attachment state: the count runs down while the guard is
// of type 2 or 3 without `a`; the glow fades out over 10 of distance.
AttachState frame_state_attach_step(const AttachInput& in);

}  // namespace gw::ai
