// Small services of the staged level loader: the level a level exit leads to,
// the count of animated textures, and the texts of the loader's diagnostic
// lists.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "formats/level/level.hpp"

namespace gw::app {

// The level id that a level-exit code leads to. The class in bits 20..23
// picks the rule: 1 drops the class (one exit is redirected), 2 follows the
// next-level table, 3 sends nine exits to the front end's backdrop level, and
// any other class is already a level id.
std::uint32_t resolve_exit_level(std::uint32_t code);

// The textures, over every part of the level, that have more than one frame.
std::size_t count_animated_textures(const Level& level);

// The ids of `wanted` that `loaded` lacks, each as eight lower-case hex digits.
std::vector<std::string> missing_skin_texts(std::span<const std::uint32_t> wanted,
                                            const std::map<std::uint32_t, CharacterSkin>& loaded);

// Every hash as eight lower-case hex digits, in order.
std::vector<std::string> unresolved_hash_texts(std::span<const std::uint32_t> hashes);

}  // namespace gw::app
