// A weapon table initialiser written in C and built two ways: by the console's
// compiler (mipsel gcc for the r5900, linked so that `weapon_data` lies in a
// zero-filled .bss tail) and by the host's compiler, whose program prints the
// table the same C code computes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace gw::test {

inline constexpr std::size_t COMPILED_WEAPON_COUNT = 64;
inline constexpr std::size_t COMPILED_AMMO_COUNT = 5;

// The executable, or why it could not be built (a missing compiler among them).
std::expected<std::vector<std::uint8_t>, std::string> compile_r5900_weapon_elf(const TempDir& dir);
// The bytes of `weapon_data` followed by those of `ammo_data` as the host computes them.
std::expected<std::vector<std::uint8_t>, std::string> host_weapon_tables(const TempDir& dir);

}  // namespace gw::test
