// Slot records from a placement's tags, for the developer tools' guard
// spawns: a list of (tag, value) words becomes one slot of the 17-slot table
// of packed group values that guard creation reads. The level's own guards
// are read by the same decoder; the tools differ only in supplying the base
// value (tags 16 and 21) themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/level/records.hpp"
#include "game/ai/placement_services.hpp"

namespace gw::app {

// 17 slots of three groups of eight values.
using SlotTagTable = ai::PlacementSlots;

// The slot the tags name, its three groups written; 0 and nothing written
// when the list is rejected (slot above 16, base above 5, a kind word out of
// range, a level above 5). A list whose group header's upper half is not
// 0x8001 answers its slot and writes nothing.
std::uint32_t read_slot_tag_records(SlotTagTable& table, std::uint32_t base, std::span<const PlacementParam> tags);

// The same where the base value is optional: without it tags 16 and 21 are
// looked up in the list like the others.
std::uint32_t read_slot_tag_records_opt(SlotTagTable& table, std::optional<std::uint32_t> base,
                                        std::span<const PlacementParam> tags);

}  // namespace gw::app
