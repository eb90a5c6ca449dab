// One animation sequence sampled at a fractional frame into one local
// transform per bone, and the blend of two such lists. The samples come from a
// sampler: straight from the sequence, or through a cache that serves a pose
// worker's repeated lookups of the same sequence, frame and skin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/character.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"

namespace gw::anim {

// One bone's local transform; a channel list holds one per bone, root first.
using ChannelTransform = BonePose;
using ChannelList = std::vector<ChannelTransform>;

// A fraction at or below this samples one frame only: a time that sits on a
// frame costs one evaluation per bone.
inline constexpr float SECOND_FRAME_THRESHOLD = float_from_bits(0x3951B717u);  // 0.0002

// The frame a time falls on (counted from 1, within the sequence) and the
// fraction toward the next one. A time below 1 gives frame 1 with the time's
// own fraction; a NaN fraction counts as 0.
struct FrameChoice {
    std::uint32_t frame = 1;
    std::uint32_t count = 1;  // the sequence's frame count, 0 read as 1
    float frac = 0.0f;
    // True when the next frame is blended in.
    bool blends() const { return frac > SECOND_FRAME_THRESHOLD && frame < count; }
};
FrameChoice choose_frame(const AnimChannelBlock& sequence, float time);

// From a to b by t, t·(b - a) + a in single precision, never past b in the
// direction of travel.
float blend_toward(float a, float b, float t);

// Moves `a` toward `b` by `t`: 0 leaves `a`, 1 makes it a copy of `b` (its
// length too); otherwise each bone both lists have blends its translation
// (never past b's) and slerps its rotation, and `a`'s further bones stay.
void blend_channels(ChannelList& a, const ChannelList& b, float t);

// A sample as the cache files it: everything that shapes the sampled list.
struct SampleKey {
    std::uint32_t sequence = 0;                           // the sequence's id word
    std::uint32_t skin = 0;                               // the skin's id word
    std::uint16_t skeleton = 0;                           // the skeleton's id with the byte after it
    std::uint32_t scale_x = 0, scale_y = 0, scale_z = 0;  // the skin's scale, by bits
    std::uint32_t frame = 0;
    std::uint16_t frame_count = 0;
    std::uint64_t bones = 0;
    bool operator==(const SampleKey&) const = default;
};

// Samples filed by key. It never evicts one by one: at the start of a lookup
// that finds 4096 entries or more it empties itself, which bounds its size
// without bookkeeping. One cache per worker; nothing in it is shared.
class SampleCache {
public:
    static constexpr std::size_t CAPACITY = 4096;

    // A copy of the sample of `frame`, filled from the sequence on a miss;
    // none when the sequence cannot pose the skeleton (nothing is filed then).
    std::optional<ChannelList> sample(const AnimChannelBlock& sequence, const Skeleton& skeleton,
                                      const CharacterSkin& skin, std::uint32_t frame, std::uint64_t bones);
    std::size_t size() const { return entries_.size(); }
    // Lookups served from the cache and filled from the sequence, for the figures.
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }

private:
    struct KeyHash {
        std::size_t operator()(const SampleKey& k) const;
    };
    // Only looked up, never walked, so its order cannot reach a result.
    std::unordered_map<SampleKey, ChannelList, KeyHash> entries_;
    std::uint64_t hits_ = 0, misses_ = 0;
};

// Where a sample of one integer frame comes from: the sequence itself, or a
// cache in front of it. It refers to its skeleton, skin and cache, which must
// outlive it.
class Sampler {
public:
    // The first min(bones, bone count) bones at `frame`; none when the sequence
    // cannot pose the skeleton (more than 96 bones, a bone without its rest point).
    std::optional<ChannelList> operator()(const AnimChannelBlock& sequence, std::uint32_t frame,
                                          std::uint64_t bones) const;

private:
    friend Sampler direct_sampler(const Skeleton& skeleton, const CharacterSkin& skin);
    friend Sampler cached_sampler(SampleCache& cache, const Skeleton& skeleton, const CharacterSkin& skin);
    Sampler(const Skeleton& skeleton, const CharacterSkin& skin, SampleCache* cache)
        : skeleton_(&skeleton), skin_(&skin), cache_(cache) {}
    const Skeleton* skeleton_;
    const CharacterSkin* skin_;
    SampleCache* cache_;  // none: straight from the sequence
};

Sampler direct_sampler(const Skeleton& skeleton, const CharacterSkin& skin);
Sampler cached_sampler(SampleCache& cache, const Skeleton& skeleton, const CharacterSkin& skin);

// The sequence at a fractional time: the frame it falls on, blended toward the
// next by the fraction when that exceeds 0.0002 and the frame is not the last.
std::optional<ChannelList> sample_sequence(const AnimChannelBlock& sequence, float time, std::uint64_t bones,
                                           const Sampler& sampler);

}  // namespace gw::anim
