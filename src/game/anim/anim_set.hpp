// A character's animation script at a time, as one channel list: which of the
// script's sequence steps play, how much of the skeleton each animates, and
// how partial sequences are stamped over a base. Also the blend of a pose's
// animation layers and the script's sequence at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "formats/exe/exe_tables.hpp"
#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/anim/sampling.hpp"

namespace gw::anim {

// A read-only view of the level's character assets; the maps belong to the
// level state, and a missing key is an ordinary outcome.
struct PoseAssets {
    const world::SequenceTables& scripts;                 // script id -> its steps
    const world::AnimationTable& seqs;                    // sequence id -> its channels
    const std::map<std::uint32_t, CharacterSkin>& skins;  // skin id -> skin
    const std::map<std::uint8_t, Skeleton>& skeletons;    // skeleton id byte -> skeleton
    const CollisionBones& collision_bones;
};

// Sequence ids carry this type byte; a step names its sequence by the low bits.
inline constexpr std::uint32_t SEQUENCE_ID_BASE = 0x04000000;

// A script's frame at a time: floor(time), at least 1 (NaN gives 1), at most 65535.
std::uint16_t script_frame(float time);
// A step's own time: (time - start) + 1, at least 1; NaN gives 1.
float local_time(float time, std::uint16_t start);

// A sequence step that has started.
struct ActiveStep {
    std::uint16_t start = 0;
    std::uint32_t sequence = 0;  // SEQUENCE_ID_BASE | the step's sequence number
    bool operator==(const ActiveStep&) const = default;
};
// The sequence steps (kind 0, at least three values) whose start frame is at
// most `frame`, in script order. The end frame is not read: a step stays
// active after its range.
std::vector<ActiveStep> script_active_steps(std::span<const SequenceRecord> steps, std::uint16_t frame);

// How many leading bones of the skeleton the sequence animates when stamped:
// 0 for a missing or excluded sequence (flags bit 0x08); for its own skeleton
// the most bones its channels cover; for another skeleton all or nothing.
std::uint32_t stamp_coverage(const world::AnimationTable& seqs, const Skeleton& skeleton, std::uint32_t sequence);

// The script at `time`: the widest sequence from the first that animates any
// bone on (a later step winning ties) is the base, padded to the skeleton's
// bones; then every active step stamps its bones over it in script order. None
// for a missing script, no usable step, a skeleton above 96 bones or a failed
// sample.
std::optional<ChannelList> build_anim_set(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                          const Skeleton& skeleton, std::uint32_t script, float time,
                                          const Sampler& sampler);
// build_anim_set sampled straight from the sequences.
std::optional<ChannelList> sample_script(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                         const Skeleton& skeleton, const CharacterSkin& skin, std::uint32_t script,
                                         float time);
// The script at `time` posed by one sequence that animates the whole skeleton:
// the last such step. Partial sequences take no part.
std::optional<ChannelList> pose_character(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                          const Skeleton& skeleton, const CharacterSkin& skin, std::uint32_t script,
                                          float time);

// One animation layer of a pose and how much of it shows.
struct LayerSample {
    ChannelList channels;
    float weight = 0.0f;
};
// Layer 0 over layer 1 … over the base: each layer blended toward the one
// below it by 1 - its weight. No layers: the base itself.
ChannelList blend_layers(ChannelList base, std::span<const LayerSample> layers);

// A script's sequence at a time and the time within it.
struct ScriptSequence {
    std::uint32_t sequence = 0;
    float local_time = 1.0f;
    bool operator==(const ScriptSequence&) const = default;
};
// The last sequence step whose range holds the time's frame; failing that the
// last sequence step at all; none without one.
std::optional<ScriptSequence> script_seq_at(const SequenceTable& script, float time);

}  // namespace gw::anim
