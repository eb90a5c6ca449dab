// What several simulation tests share: the frame their matches start on, the
// rifle's weapon number in their tables, the slot number of no slot and an
// environment variable set for one scope.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace gw::sim {

// Not a multiple of 60: no periodic lines.
inline constexpr std::uint32_t FRAME = 1001;

inline constexpr std::uint8_t RIFLE = 2;

inline constexpr std::uint64_t NO_SLOT = ~std::uint64_t{0};

// Sets a variable for one scope and removes it afterwards.
struct ScopedVariable {
    const char* name;
    ScopedVariable(const char* n, const char* value) : name(n) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name); }
};

}  // namespace gw::sim
