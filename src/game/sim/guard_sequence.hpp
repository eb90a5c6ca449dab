// The animation sequence a guard is playing, as the guard's own script names
// it: the step that covers the guard's next frame, and the sequence that step
// names when the level indexes it for the skeleton asked about.
#pragma once

#include <cstdint>
#include <optional>

namespace gw::sim {

struct Sim;

// Where the playing sequence lies: its entry in the level's sequence index
// and the frame the guard shows next.
struct GuardSequence {
    std::uint64_t position = 0;
    std::uint16_t frame = 0;
    bool operator==(const GuardSequence&) const = default;
};

// Sequence ids are the step's sequence number above this base.
inline constexpr std::uint32_t SEQUENCE_ID_BASE = 0x4000000;

// The guard's sequence: from its script's plain steps (kind 0, three values
// at least) the first whose frame range holds its frame counter + 1, else the
// first plain step; the step's third value above SEQUENCE_ID_BASE names the
// sequence, found when the index files it under `skeleton`. None for a guard
// without a script, a script the level lacks, a script without plain steps,
// an unindexed sequence, one of another skeleton, or a guard past the list.
std::optional<GuardSequence> guard_sequence(const Sim& sim, std::uint64_t guard, std::uint8_t skeleton);

}  // namespace gw::sim
