// What the end of the tick keeps between ticks: the zoom it settles, the
// local player's death marks, the world damage the tick gathers for the
// match's slots and the pick-ups the match's slots took.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/tick/tick.hpp"

namespace gw::sim {

// The weapon zoom: whether the player zooms in this tick (the player tick's
// aim sets it), whether a zoom step was taken since zooming in, and the zoom
// last used with each base weapon.
struct ZoomState {
    bool requested = false;
    bool stepped = false;
    std::vector<float> per_weapon;  // by base weapon id; rebuilt when shorter than the weapon table
    bool operator==(const ZoomState&) const = default;
};

// One hit of the world on a match slot, applied in gathering order.
struct WorldHit {
    std::uint64_t slot = 0;
    float damage = 0.0f;
    std::uint32_t pain = 0;
    std::optional<std::uint64_t> killer;
    bool operator==(const WorldHit&) const = default;
};

struct TickEndState {
    ZoomState zoom;
    std::uint32_t death_time = 0;   // of the last revive, in hundredths of a second
    std::uint32_t dead_marker = 0;  // 1 while the local player is dead
    std::vector<WorldHit> world_hits;   // this tick's, emptied by the networked tail
    std::vector<ai::NetTake> pickups;   // the last networked tick's takes
};

}  // namespace gw::sim
