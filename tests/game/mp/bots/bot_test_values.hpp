// What several bot tests share: the perception flag of a sighting, the height
// of a bot's eye and the walled arena the bots stand in.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/world.hpp"
#include "support/game/mp/bot_arena_kit.hpp"

namespace gw::mp {

inline constexpr std::uint32_t SIGHTING = 1u << 2;

inline constexpr float EYE_Y = 1.7f;

inline const world::World& arena() {
    static const std::unique_ptr<world::World> w = test::bot_arena();
    return *w;
}

}  // namespace gw::mp
