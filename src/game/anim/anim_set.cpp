/*
 * Turns a script and a time into one list of bone channels. The time becomes a whole frame that
 * selects the started steps, each step is sampled at its own local time, and the samples are
 * stamped over one another. build_anim_set mixes partial sequences this way, while pose_character
 * settles on one sequence for the whole skeleton. Both give an empty optional on failure, so a
 * caller does not receive a half-built pose.
 */
#include "game/anim/anim_set.hpp"

#include <algorithm>
#include <cmath>

namespace gw::anim {
namespace {

constexpr std::uint8_t EXCLUDED_FROM_POSING = 0x08;

// The size check guards the later reads of values[0] to values[2]: start frame, end frame and
// sequence number.
bool sequence_step(const SequenceRecord& r) { return r.kind == 0 && r.values.size() >= 3; }

// The three words hold one bit per bone: bone 40 is bit 8 of word2. From bone 96 on the index
// would wrap round inside word3, so callers keep the count at 96 or less.
bool translation_animated(const Skeleton& s, std::uint32_t bone) {
    const std::uint32_t word = bone < 32 ? s.word1 : bone < 64 ? s.word2 : s.word3;
    return ((word >> (bone % 32)) & 1u) != 0;
}

// The channels the first `bones` bones need: 3 for the rotation, 3 more for an
// animated translation.
std::uint64_t channel_demand(const Skeleton& s, std::uint32_t bones) {
    std::uint64_t sum = 0;
    for (std::uint32_t b = 0; b < bones; ++b) sum += translation_animated(s, b) ? 6 : 3;
    return sum;
}

// The leading bones a sequence that poses all or nothing animates for the
// skin's character.
std::uint32_t whole_coverage(const world::AnimationTable& seqs, const Skeleton& skeleton, const CharacterSkin& skin,
                             std::uint32_t sequence) {
    const auto found = seqs.find(sequence);
    const std::uint32_t n = skeleton.bone_count;
    if (found == seqs.end() || (found->second.looping & EXCLUDED_FROM_POSING) != 0 || n == 0) return 0;
    const AnimChannelBlock& s = found->second;
    // A sequence made for another skeleton is judged by its channel count alone.
    const bool fits = s.skeleton == skin.skeleton ? anim_fits_skeleton(s, skeleton)
                                                  : s.channels.size() >= channel_demand(skeleton, n);
    return fits ? n : 0;
}

// The list grown to `bones` entries by repeating its last one.
void pad(ChannelList& list, std::size_t bones) {
    if (list.empty()) return;
    const ChannelTransform last = list.back();
    if (list.size() < bones) list.resize(bones, last);
}

// The count is cut to the shorter list, so a sample with fewer bones than asked for leaves the
// rest of the pose as it was.
void stamp(ChannelList& over, const ChannelList& with, std::size_t count) {
    std::copy_n(with.begin(), std::min({count, with.size(), over.size()}), over.begin());
}

}  // namespace

std::uint16_t script_frame(float time) {
    const float f = std::fmax(std::floor(time), 1.0f);  // NaN gives 1
    // The limit comes before the cast, since converting a float beyond the integer's range is
    // undefined.
    return f >= 65535.0f ? std::uint16_t{65535} : static_cast<std::uint16_t>(f);
}

float local_time(float time, std::uint16_t start) {
    // A step's start frame is its local frame 1: with start 10, time 12.5 gives 3.5.
    const float t = (time - static_cast<float>(start)) + 1.0f;
    return std::fmax(t, 1.0f);  // NaN gives 1
}

std::vector<ActiveStep> script_active_steps(std::span<const SequenceRecord> steps, std::uint16_t frame) {
    std::vector<ActiveStep> out;
    for (const SequenceRecord& r : steps)
        if (sequence_step(r) && r.values[0] <= frame) out.push_back({r.values[0], SEQUENCE_ID_BASE | r.values[2]});
    return out;
}

std::uint32_t stamp_coverage(const world::AnimationTable& seqs, const Skeleton& skeleton, std::uint32_t sequence) {
    const auto found = seqs.find(sequence);
    if (found == seqs.end() || (found->second.looping & EXCLUDED_FROM_POSING) != 0) return 0;
    const AnimChannelBlock& s = found->second;
    const std::uint32_t n = std::min<std::uint32_t>(skeleton.bone_count, MAX_SKELETON_BONES);
    const std::uint64_t channels = s.channels.size();
    if (s.skeleton != skeleton.id_byte()) return channels >= channel_demand(skeleton, n) ? n : 0;
    std::uint32_t k = 0;
    // Takes bones in order while their channels still fit: bones that need 6, 3 and 3 add up to 6,
    // 9 and 12, so 10 channels cover 2 bones.
    for (std::uint64_t used = 0; k < n; ++k) {
        used += translation_animated(skeleton, k) ? 6 : 3;
        if (used > channels) break;
    }
    return k;
}

std::optional<ChannelList> build_anim_set(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                          const Skeleton& skeleton, std::uint32_t script, float time,
                                          const Sampler& sampler) {
    // The translation bits have 96 places: a larger skeleton is not game data.
    if (skeleton.bone_count > MAX_SKELETON_BONES) return std::nullopt;
    const auto found = scripts.find(script);
    if (found == scripts.end()) return std::nullopt;
    const std::vector<ActiveStep> steps = script_active_steps(found->second.records, script_frame(time));
    std::vector<std::uint32_t> coverage(steps.size());
    std::optional<std::size_t> base;
    // coverage runs parallel to steps. With coverages 20, 50, 50 and 30 the third step becomes the
    // base.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        coverage[i] = stamp_coverage(seqs, skeleton, steps[i].sequence);
        if (coverage[i] > 0 && (!base || coverage[i] >= coverage[*base])) base = i;
    }
    if (!base) return std::nullopt;

    const std::uint32_t widest = coverage[*base];
    // at() finds its key here, because a missing sequence has coverage 0 and cannot become the
    // base.
    auto list = sample_sequence(seqs.at(steps[*base].sequence), local_time(time, steps[*base].start), widest, sampler);
    if (!list || list->empty()) return std::nullopt;
    // Copied before padding and stamping: earlier steps write into the list, and the base must
    // later restore its own bones without the repeated ones.
    const ChannelList prefix(list->begin(), list->begin() + std::min<std::size_t>(widest, list->size()));
    pad(*list, skeleton.bone_count);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i == *base) {
            // The base takes its turn in script order too, over the steps before it and under
            // those after it.
            stamp(*list, prefix, prefix.size());
            continue;
        }
        if (coverage[i] == 0) continue;
        const auto part =
            sample_sequence(seqs.at(steps[i].sequence), local_time(time, steps[i].start), coverage[i], sampler);
        // One failed sample drops the whole result instead of leaving that step out.
        if (!part) return std::nullopt;
        stamp(*list, *part, coverage[i]);
    }
    return list;
}

std::optional<ChannelList> sample_script(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                         const Skeleton& skeleton, const CharacterSkin& skin, std::uint32_t script,
                                         float time) {
    return build_anim_set(scripts, seqs, skeleton, script, time, direct_sampler(skeleton, skin));
}

std::optional<ChannelList> pose_character(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                          const Skeleton& skeleton, const CharacterSkin& skin, std::uint32_t script,
                                          float time) {
    // Checked first, since whole_coverage goes through the translation bits of all bones without a
    // cap of its own.
    if (skeleton.bone_count > MAX_SKELETON_BONES) return std::nullopt;
    const auto found = scripts.find(script);
    if (found == scripts.end()) return std::nullopt;
    // Every counting step animates the whole skeleton, so the last one, stamped
    // last, decides every bone.
    std::optional<ActiveStep> base;
    for (const ActiveStep& step : script_active_steps(found->second.records, script_frame(time)))
        if (whole_coverage(seqs, skeleton, skin, step.sequence) > 0) base = step;
    if (!base) return std::nullopt;
    auto list = sample_sequence(seqs.at(base->sequence), local_time(time, base->start), skeleton.bone_count,
                                direct_sampler(skeleton, skin));
    if (!list || list->empty()) return std::nullopt;
    pad(*list, skeleton.bone_count);
    return list;
}

ChannelList blend_layers(ChannelList base, std::span<const LayerSample> layers) {
    if (layers.empty()) return base;
    ChannelList out = layers[0].channels;
    // The running result is what gets blended, not each layer by itself. Two layers with weights
    // 0.75 and 0.5 go 0.25 of the way toward layer 1, and that mix then goes 0.5 of the way toward
    // the base.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const ChannelList& below = i + 1 < layers.size() ? layers[i + 1].channels : base;
        blend_channels(out, below, 1.0f - layers[i].weight);
    }
    return out;
}

std::optional<ScriptSequence> script_seq_at(const SequenceTable& script, float time) {
    const std::uint16_t frame = script_frame(time);
    const SequenceRecord* chosen = nullptr;
    const SequenceRecord* last = nullptr;
    for (const SequenceRecord& r : script.records) {
        if (!sequence_step(r)) continue;
        last = &r;
        // The search runs on after a match, so the later of two overlapping steps wins. With steps
        // 1 to 30 and 31 to 60, time 30.7 is frame 30 and picks the first; time 75 is in neither
        // range and falls back to the last, at local time 45.
        if (r.values[0] <= frame && frame <= r.values[1]) chosen = &r;
    }
    if (chosen == nullptr) chosen = last;
    if (chosen == nullptr) return std::nullopt;
    return ScriptSequence{SEQUENCE_ID_BASE | chosen->values[2], local_time(time, chosen->values[0])};
}

}  // namespace gw::anim
