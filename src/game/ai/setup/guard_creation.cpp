#include "game/ai/setup/guard_creation.hpp"

namespace gw::ai {

ModelClass model_class(std::uint32_t skin) {
    const auto n = static_cast<std::uint16_t>(skin & 0xFFFF);
    // The second value counts from skin 54 for the numbered ranges and for
    // every skin without a class (16-bit: skin 44 gives 0xFFF6).
    const auto from_54 = static_cast<std::uint16_t>(n - 54);
    switch (n) {
        case 4:
        case 6:
        case 8:
        case 76: return {3, n};
        case 14:
        case 15: return {21, n};
        case 16:
        case 17:
        case 82: return {22, n};
        case 18:
        case 19:
        case 20: return {17, n};
        case 21:
        case 32:
        case 34:
        case 35:
        case 36: return {13, n};
        case 22:
        case 143:
        case 172: return {20, n};
        case 23:
        case 24: return {18, n};
        case 25:
        case 33: return {14, n};
        case 27:
        case 79: return {9, n};
        case 30: return {11, n};
        case 37: return {5, n};
        case 38:
        case 102: return {16, n};
        case 39:
        case 40:
        case 41:
        case 42:
        case 49:
        case 50:
        case 51: return {23, from_54};
        case 83: return {23, n};
        case 43:
        case 45:
        case 52: return {8, n};
        case 46:
        case 47:
        case 48: return {2, n};
        case 53: return {15, n};
        case 54:
        case 55:
        case 56:
        case 57:
        case 58: return {1, from_54};
        case 59:
        case 60: return {12, n};
        case 84:
        case 109:
        case 110:
        case 126: return {4, n};
        case 94: return {19, n};
        case 120:
        case 148:
        case 186: return {24, n};
        case 135:
        case 144:
        case 147: return {6, n};
        case 140:
        case 177:
        case 178: return {7, n};
        default: return {0, from_54};
    }
}

}  // namespace gw::ai
