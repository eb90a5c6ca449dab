// The level's animations by id: where each sits among the banks the loader
// grouped by skeleton, a copy of each for the simulation, and a character's
// animation references resolved against its own bank.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/anim/body_layers.hpp"

namespace gw::sim {

// Skeleton id byte -> the animations loaded for it.
using AnimBanks = std::map<std::uint8_t, std::vector<AnimChannelBlock>>;

struct AnimIndexEntry {
    std::uint8_t kind = 0;
    std::uint64_t position = 0;  // in that kind's list
    bool operator==(const AnimIndexEntry&) const = default;
};
using AnimIndex = std::map<std::uint32_t, AnimIndexEntry>;

struct ResolvedAnimRef {
    std::uint64_t key = 0;  // words 0, 1 and 2 in bits 0-15, 16-31 and 32-47
    std::uint64_t position = 0;
    bool operator==(const ResolvedAnimRef&) const = default;
};

AnimIndex build_anim_index(const AnimBanks& banks);
world::AnimationTable build_anim_table(const AnimBanks& banks);
// The animations an animation script names for a character: each entry of
// kind 0 names, by its third word, an animation of the character's own bank
// (`kind`, the skin's skeleton id); the others, and an entry too short to
// name one, resolve to nothing.
std::vector<ResolvedAnimRef> resolve_anim_ref(std::span<const SequenceRecord> entries, const AnimIndex& index,
                                              std::uint8_t kind);

// The body-animation set table as the layer stacks read it: 16 rows of five
// little-endian animation ids (idle, move, second move, turns either way).
std::array<script::AnimRow, 16> body_anim_rows(const std::array<std::uint8_t, 320>& block);

}  // namespace gw::sim
