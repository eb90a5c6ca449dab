// Executables the size of the game's, for the benchmarks: 4 MiB of code with a
// zero-filled tail and 30,000 symbols, and one that also holds every table the
// game reads from its executable at start-up, each large enough that its
// reader does all of its work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/exe/elf_builder.hpp"

namespace gw::test {

inline constexpr std::size_t GAME_SYMBOL_COUNT = 30000;

// Adds 4 MiB of code at `base` (and 1 MiB of zero-filled tail) with 16-byte routine
// symbols in it, "Module{i % 97}_routine_name__{i}" at base + 16 i, until `b` holds
// `symbols` symbols.
void add_game_sized_code(ElfBuilder& b, std::uint32_t base, std::size_t symbols = GAME_SYMBOL_COUNT);

// Where startup_executable() puts the 4 MiB of code.
inline constexpr std::uint32_t STARTUP_CODE_BASE = 0x01000000;

// Weapons and ammunition (with their initialiser), the effect, sound-output and
// label tables, the guard type settings, animation state machine and sounds, the
// tuning values, both collision bone tables, map music and guard data, the HUD,
// the multiplayer animations and skins, a FileList of 2,000 entries, and then the
// code above up to 30,000 symbols.
std::vector<std::uint8_t> startup_executable();

}  // namespace gw::test
