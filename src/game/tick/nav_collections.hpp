// Lists of navigation, guard set-up and the script player: the spawners'
// guard lists, an animation's events between two frames and the words of a
// script event.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "formats/level/sequence.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/placement_services.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {

// Drops from `values` every value that `drop` holds; the rest keep their order.
void retain_not_in(std::vector<std::uint64_t>& values, std::span<const std::uint64_t> drop);

// Keeps the guard indices whose guard is in play, not dead and has health.
void retain_live_guards(std::vector<std::uint64_t>& indices, std::span<const Drone> guards);

// One entry of an animation's event list, a record of its sequence table: the
// frame first, the value second.
using AnimEvent = SequenceRecord;

struct AnimTimedEvent {
    std::uint32_t value = 0;
    std::int32_t offset = 0;  // frame - from
    bool operator==(const AnimTimedEvent&) const = default;
};

// Kind-1 events with from < frame <= to (signed), with their offsets or values;
// kind-4 action codes 0, 4 and 5 in the same range.
std::vector<AnimTimedEvent> collect_timed_events(std::span<const AnimEvent> events, std::int32_t from, std::int32_t to);
std::vector<std::uint32_t> collect_event_values(std::span<const AnimEvent> events, std::int32_t from, std::int32_t to);
std::vector<std::uint8_t> collect_event_codes(std::span<const AnimEvent> events, std::int32_t from, std::int32_t to);

// The n little-endian words of a script event that start 3 (kind 18) or 10
// (kind 7) bytes after the event; words reaching past the data are left out.
std::vector<std::uint32_t> collect_event_words_at_3(std::span<const std::uint8_t> data, std::size_t start,
                                                    std::size_t n);
std::vector<std::uint32_t> collect_event_words_at_10(std::span<const std::uint8_t> data, std::size_t start,
                                                     std::size_t n);

// The cover point that the next placement from `at` on makes, placed at the
// path of its nearest node (`nav_links.found` 1); one without a usable
// area keeps the links `cover_from_placement` gave it. `at` is left after that
// placement; none when the placements are spent.
std::optional<CoverPoint> next_cover_point(std::span<const Placement> placements, std::size_t& at, const NavGraph& nav,
                                           const NodeClassSearch& node_class);

}  // namespace gw::ai
