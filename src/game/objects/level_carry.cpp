/*
 * Copies the state that outlives a level into an owned record, and chooses where the next level
 * starts. Capture fills the basic lists and values, and the two extras functions take a record by
 * value and return it with its optional block replaced. Separately, start points are collected
 * from the level's placements and one is picked against the trigger channels, so those channels
 * must hold the carried values before the pick.
 */
#include "game/objects/level_carry.hpp"

#include <bit>

namespace gw::objects {
namespace {

constexpr std::uint8_t KIND_ENTRANCE = 0x24;
constexpr std::uint8_t KIND_START_MARKER = 0x2D;
constexpr std::uint32_t SKIPPED_BITS = 0x2000 | 0x8000;

template <class T>
std::vector<T> copy_of(std::span<const T> s) {
    return std::vector<T>(s.begin(), s.end());
}

}  // namespace

LevelCarry LevelCarry::capture(const Health& health, std::uint8_t status, const CarryInventory& inventory,
                               const Channels& channels) {
    // `extras`, `level_block`, `caller_block` and `word` keep their defaults here.
    LevelCarry carry;
    carry.rounds = copy_of(inventory.rounds);
    carry.clips = copy_of(inventory.clips);
    carry.held = copy_of(inventory.held);
    carry.inventory_bytes = copy_of(inventory.bytes);
    carry.channel_values = channels.values;
    carry.channel_sources = channels.set_frames;
    carry.health = health.health;
    carry.armour = health.armour;
    carry.status = status;
    return carry;
}

LevelCarry LevelCarry::with_extras(LevelCarry carry, CarryExtras extras) {
    carry.extras = std::move(extras);  // the old extras' list is freed here
    return carry;
}

// Joins the lists in order and loses their boundaries: {1, 2}, {}, {3} becomes 1, 2, 3.
LevelCarry LevelCarry::with_flattened_extras(LevelCarry carry, const CarryExtrasSource& source) {
    CarryExtras extras;
    std::size_t n = 0;
    for (const auto& list : source.lists) n += list.size();
    extras.ids.reserve(n);
    for (const auto& list : source.lists) extras.ids.insert(extras.ids.end(), list.begin(), list.end());
    extras.words = source.words;
    return with_extras(std::move(carry), std::move(extras));
}

std::vector<StartPoint> collect_start_points(const Level& level) {
    std::vector<StartPoint> out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    for (const Placement& p : level.parts[*primary].placements) {
        // Either bit alone is enough to leave a placement out.
        if ((p.kind_word & SKIPPED_BITS) != 0) continue;
        if (p.kind() != KIND_ENTRANCE && p.kind() != KIND_START_MARKER) continue;
        StartPoint s;
        s.position = p.position;
        s.yaw = std::bit_cast<std::uint32_t>(p.angles.y);
        s.word = p.param(3);
        // Keeps the low 16 bits: 0x10005 gives gate 5.
        s.gate = static_cast<std::uint16_t>(p.param(0));
        s.kind = p.kind() == KIND_ENTRANCE ? 1 : 0;
        out.push_back(s);
    }
    return out;
}

StartPick pick_start_point(std::span<const StartPoint> points, const Channels& channels) {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].kind != 1) continue;
        if (points[i].gate == 0 || channels.is_set(points[i].gate)) return {true, i};
        // Remembered only as the fallback. With gates 7, 0, 3 and channel 7 clear, the pick is
        // index 1; with 7 set it is index 0; with gates 7, 9 both clear it falls back to index 0.
        if (!first) first = i;
    }
    if (first) return {true, *first};
    return {false, points.size()};
}

}  // namespace gw::objects
