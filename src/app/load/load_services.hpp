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
#include "formats/level/script_ops.hpp"
#include "game/mp/match_start.hpp"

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

// The operations of kind 1 or 2, each as "op" with its kind and then the whole
// operation with its integers in hex: "op1 {code: 0x1, byte: 0x0, word1: 0x2a,
// word2: 0x0, list: [0x5, 0x6]}".
std::vector<std::string> script_op_texts(std::span<const ScriptOp> ops);

// Every player in index order as its name, team and character: "name:t1/c4".
std::vector<std::string> match_player_texts(std::span<const mp::MatchSlot> players);

// What the loader reports of one slot of the match it sets up.
struct MatchSlotEntry {
    std::uint8_t character = 0;
    std::uint8_t skin = 0;
    std::uint8_t team = 0;
    std::uint16_t health = 0;
};

// Every slot in order as its character, skin, team and health: "c3/s1/t0/hp100".
std::vector<std::string> match_slot_texts(std::span<const MatchSlotEntry> slots);

}  // namespace gw::app
