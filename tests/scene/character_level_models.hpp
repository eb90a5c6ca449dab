// A character level that holds only the given models, for the tests of the
// object slots and the pools.
#pragma once

#include <cstdint>
#include <vector>

#include "support/scene/character_kit.hpp"

namespace gw::scene {

inline test::CharacterLevel with_models(const std::vector<std::uint32_t>& ids) {
    test::CharacterLevel k;
    for (const std::uint32_t id : ids) k.add_model(id, false);
    return k;
}

}  // namespace gw::scene
