/*
 * Picks small lists out of larger ones for guard set-up, animation playback and the script player.
 * The two retain functions trim an index list in place, the event collectors share one frame test
 * and differ in kind and in what they copy, and the two word collectors share one bounds-checked
 * reader and differ only in how many bytes they skip. Cover points come one per call, with the
 * caller's cursor as the only state carried between calls.
 */
#include "game/tick/nav_collections.hpp"

#include <algorithm>
#include <cmath>

namespace gw::ai {

namespace {

// The range is open below and closed above, so back-to-back calls whose `from` is the previous
// `to` take an event once: 10 to 12 takes frames 11 and 12 and leaves 10 to the call before. The
// size test also covers the callers, which read values[1] only after this returns true.
bool in_range(const AnimEvent& e, std::int32_t from, std::int32_t to) {
    if (e.values.size() < 2) return false;
    const std::int32_t frame = e.values[0];
    return from < frame && frame <= to;
}

std::vector<std::uint32_t> event_words(std::span<const std::uint8_t> data, std::size_t start, std::size_t n,
                                       std::size_t skip) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = start + skip + 4 * i;
        // The order matters: at < start catches a wrapped sum, and at > data.size() must come
        // before the subtraction, which is unsigned and would wrap too. With 12 bytes of data, a
        // word at 8 is read and one at 9, with 3 bytes left, is skipped.
        if (at < start || at > data.size() || data.size() - at < 4) continue;
        out.push_back(static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                      static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24);
    }
    return out;
}

}  // namespace

void retain_not_in(std::vector<std::uint64_t>& values, std::span<const std::uint64_t> drop) {
    std::erase_if(values, [&](std::uint64_t v) { return std::find(drop.begin(), drop.end(), v) != drop.end(); });
}

void retain_live_guards(std::vector<std::uint64_t>& indices, std::span<const Drone> guards) {
    std::erase_if(indices, [&](std::uint64_t i) {
        // An index beyond the list is dropped here, before it can be used to read a guard.
        if (i >= guards.size()) return true;
        const Drone& g = guards[i];
        return !(g.in_play != 0 && g.dead == 0 && g.health > 0.0f);
    });
}

std::vector<AnimTimedEvent> collect_timed_events(std::span<const AnimEvent> events, std::int32_t from,
                                                 std::int32_t to) {
    std::vector<AnimTimedEvent> out;
    for (const AnimEvent& e : events)
        if (e.kind == 1 && in_range(e, from, to)) out.push_back({e.values[1], std::int32_t{e.values[0]} - from});
    return out;
}

std::vector<std::uint32_t> collect_event_values(std::span<const AnimEvent> events, std::int32_t from, std::int32_t to) {
    std::vector<std::uint32_t> out;
    for (const AnimEvent& e : events)
        if (e.kind == 1 && in_range(e, from, to)) out.push_back(e.values[1]);
    return out;
}

std::vector<std::uint8_t> collect_event_codes(std::span<const AnimEvent> events, std::int32_t from, std::int32_t to) {
    std::vector<std::uint8_t> out;
    for (const AnimEvent& e : events)
        if (e.kind == 4 && in_range(e, from, to) && (e.values[1] == 0 || e.values[1] == 4 || e.values[1] == 5))
            out.push_back(static_cast<std::uint8_t>(e.values[1]));
    return out;
}

std::vector<std::uint32_t> collect_event_words_at_3(std::span<const std::uint8_t> data, std::size_t start,
                                                    std::size_t n) {
    return event_words(data, start, n, 3);
}

std::vector<std::uint32_t> collect_event_words_at_10(std::span<const std::uint8_t> data, std::size_t start,
                                                     std::size_t n) {
    return event_words(data, start, n, 10);
}

std::optional<CoverPoint> next_cover_point(std::span<const Placement> placements, std::size_t& at, const NavGraph& nav,
                                           const NodeClassSearch& node_class) {
    while (at < placements.size()) {
        // The cursor moves before the placement is tried, so one that makes no cover point is
        // passed over for good and the loop must end.
        const Placement& p = placements[at++];
        std::optional<CoverPoint> c = cover_from_placement(p);
        if (!c) continue;
        if (const std::optional<std::uint64_t> path = nav::nearest_nav_node(nav.paths, c->position)) {
            c->nav_links.found = 1;
            c->nav_links.area = *path;
            // An empty `node_class` function can't be called, so the node then gets an empty class
            // list.
            c->nav_links.node_class = node_class ? node_class(nav, *path, c->position) : std::vector<std::uint8_t>{};
        }
        return c;
    }
    return std::nullopt;
}

}  // namespace gw::ai
