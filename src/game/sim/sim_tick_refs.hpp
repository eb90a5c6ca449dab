// The guard tick's references to the simulation's level for one tick, with
// the game's own services behind them: set-up (routes, patrols, the posed
// bodies and their hit volumes), the shared passes, bullets against the
// posed guards, the player's death and the match's thrown objects.
#pragma once

#include <optional>

#include "game/ai/setup/game_setup.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/anim/anim_set.hpp"
#include "game/shots/game_bullet_services.hpp"

namespace gw::sim {

struct Sim;

// The world, the weapon and guard tables, navigation, the character assets
// (what every body query of a guard reads), the level tables, the level id
// and difficulty. Tables the simulation does not keep stay absent; without a
// world the set-up and bullet services stay neutral. It refers into the
// simulation and to its own members, so it is neither copied nor moved and
// lives no longer than the tick.
class SimTickRefs {
public:
    explicit SimTickRefs(const Sim& sim);
    SimTickRefs(const SimTickRefs&) = delete;
    SimTickRefs& operator=(const SimTickRefs&) = delete;

    const ai::TickRefs& refs() const { return refs_; }

private:
    anim::PoseAssets pose_;
    std::optional<ai::GameSetup> setup_;
    ai::GameSharedServices shared_;
    ai::GameBulletServices bullets_;
    ai::TickRefs refs_;
};

}  // namespace gw::sim
