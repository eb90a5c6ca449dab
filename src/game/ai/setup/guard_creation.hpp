// Making guards from a level's placements: the class a guard's skin belongs
// to.
#pragma once

#include <cstdint>

namespace gw::ai {

struct ModelClass {
    std::uint16_t value = 0;   // the skin's class (0: none of the listed skins)
    std::uint16_t second = 0;  // n − 54 for the numbered ranges and unlisted skins, else n
    bool operator==(const ModelClass&) const = default;
};

// By the skin id's low 16 bits n.
ModelClass model_class(std::uint32_t skin);

}  // namespace gw::ai
