// The level's event objects: two groups of ten slots that script code starts
// and marks finished. Once a frame the finished slots are collected and, when
// a group has nothing left running, its completion channels are raised once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/channels.hpp"

namespace gw::objects {

struct EventSlotA {
    std::uint64_t active = 0;
    std::uint64_t handle = 0;
};

struct EventSlotB {
    std::uint32_t state = 0;  // 1: running
    std::uint64_t handle = 0;
};

struct EventObject {
    static constexpr std::size_t SLOTS = 10;

    std::array<EventSlotA, SLOTS> group_a{};
    std::array<std::uint8_t, SLOTS> finished_a{};
    std::uint16_t notify_a = 0;
    std::array<EventSlotB, SLOTS> group_b{};
    std::array<std::uint8_t, SLOTS> finished_b{};
    std::uint16_t notify_b = 0;
    std::uint16_t channel_a1 = 0;
    std::uint16_t channel_b1 = 0;
    std::uint16_t channel_a2 = 0;
    std::uint16_t channel_b2 = 0;
};

// A set of at most ten entity indices that an object keeps per slot; the caller
// keeps two. Slots are filled in order and never emptied here.
struct IdSlots {
    static constexpr std::size_t SLOTS = 10;

    std::array<std::optional<std::uint64_t>, SLOTS> slots{};
    std::uint16_t count = 0;  // insertions so far

    // Adds `value` to set `set`; a set above 1, a value already held and a
    // full set change nothing.
    static void insert(std::array<IdSlots, 2>& sets, std::uint64_t value, std::uint16_t set);
};

struct FinishedSlot {
    std::uint64_t kind = 0;  // 0: the slot's handle is released; 1: the tick acts on it too
    std::uint64_t handle = 0;
    bool operator==(const FinishedSlot&) const = default;
};

// The frame's finished slots of `object`, group A first; raises the
// completion channels of a group with nothing left running.
std::vector<FinishedSlot> collect_finished(EventObject& object, Channels& channels, std::uint32_t frame);

}  // namespace gw::objects
