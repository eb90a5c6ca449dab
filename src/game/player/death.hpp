// The player's death in a single-player level: the body plays the death
// script while the level runs on. Its step events give footsteps and the
// body's fall on the ground below, the fall and the first cry are noises the
// guards hear, and the trigger channels learn that the player died and, 448
// ticks later (or at once when the level skips it), that the death is over.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::ai {
struct Drones;
}

namespace gw::player {

inline constexpr std::uint32_t DEATH_SCRIPT = 0x06000151;
inline constexpr std::uint32_t DEATH_SOUND = 137;
inline constexpr std::uint32_t DEATH_CHANNEL = 0x5E;       // set when the death begins
inline constexpr std::uint32_t DEATH_OVER_CHANNEL = 0x62;  // set once when it has run its course
inline constexpr std::uint8_t DEATH_WEAPON = 71;           // what the player holds while dying
inline constexpr std::uint32_t DEATH_TICKS = 448;

// One tick of the death state: a revive (health above 0) clears it; the
// first tick at health 0 or below starts it; later ticks advance the script
// by two frames and play the events passed over. `player` is the player's
// position, `frame` the source word of the channels set.
void player_death_step(ai::Drones& d, const ai::TickRefs& refs, Vec3 player, std::uint32_t frame);

// The player's services that the guard tick calls, as the game has them.
class GamePlayerServices : public ai::PlayerServices {
public:
    void player_death_step(ai::Drones& d, const ai::TickRefs& refs, Vec3 player, std::uint32_t frame) override;

    static GamePlayerServices& game();
};

}  // namespace gw::player
