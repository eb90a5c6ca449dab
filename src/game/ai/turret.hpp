// A deployed or placed gun case as the script events see it: the entity
// slots its scripts attach. The case's own state machine widens this record.
#pragma once

#include <array>
#include <cstdint>

namespace gw::ai {

struct Turret {
    std::uint64_t key = 0;                        // the owner word its script objects carry
    std::array<std::uint32_t, 3> entity_slots{};  // entity index + 1; 0: none
    bool operator==(const Turret&) const = default;
};

}  // namespace gw::ai
