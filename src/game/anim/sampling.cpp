/*
 * Turns a sequence and a fractional time into bone channels. The time is split into a whole frame
 * and a fraction, the frame is sampled through a Sampler, and where the choice calls for it the
 * following frame is sampled too and blended in. The Sampler either samples directly or goes
 * through a SampleCache, which keys results by everything passed to the sampling call.
 */
#include "game/anim/sampling.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"

namespace gw::anim {
namespace {

// The shifts of the running hash make the order count, so equal values in different key fields do
// not simply cancel as with a plain xor.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

// Linear, but stopped at b: from 2 to 6, t 0.25 gives 3 and t 1.5 gives 6 instead of 8. The a side
// is not held, so t -0.5 gives 0.
float blend_toward(float a, float b, float t) {
    const float d = b - a;
    const float v = t * d + a;
    if (d >= 0.0f ? v > b : v < b) return b;
    return v;
}

FrameChoice choose_frame(const AnimChannelBlock& sequence, float time) {
    FrameChoice c;
    c.count = sequence.frame_count == 0 ? 1u : sequence.frame_count;
    const float f = std::floor(time);
    const std::uint32_t whole = saturate_u32(f);  // negative and NaN give 0
    // Frames count from 1. Of 10 frames, time 3.25 gives frame 3 and fraction 0.25; time 0.5 is
    // held at frame 1 but keeps its fraction of 0.5.
    c.frame = whole == 0 ? 1u : std::min(whole, c.count);
    // fmax/fmin take the number over a NaN (an infinite time): no second frame.
    c.frac = std::fmin(1.0f, std::fmax(0.0f, time - f));
    return c;
}

void blend_channels(ChannelList& a, const ChannelList& b, float t) {
    if (t == 0.0f) return;
    // A full blend takes b whole, its length included; a partial one changes only the entries both
    // lists have and leaves the rest of a as it was.
    if (t == 1.0f) {
        a = b;
        return;
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        Vec3& p = a[i].translation;
        const Vec3& q = b[i].translation;
        p = {blend_toward(p.x, q.x, t), blend_toward(p.y, q.y, t), blend_toward(p.z, q.z, t)};
        a[i].rotation = quat_slerp(a[i].rotation, b[i].rotation, t);
    }
}

std::size_t SampleCache::KeyHash::operator()(const SampleKey& k) const {
    std::uint64_t h = k.sequence;
    h = mix(h, k.skin);
    h = mix(h, k.skeleton);
    h = mix(h, k.scale_x);
    h = mix(h, k.scale_y);
    h = mix(h, k.scale_z);
    h = mix(h, k.frame);
    h = mix(h, k.frame_count);
    h = mix(h, k.bones);
    return static_cast<std::size_t>(h);
}

std::optional<ChannelList> SampleCache::sample(const AnimChannelBlock& sequence, const Skeleton& skeleton,
                                               const CharacterSkin& skin, std::uint32_t frame, std::uint64_t bones) {
    // Emptied as a whole when full, and before the lookup, so a call at the limit samples afresh
    // even if its key was held.
    if (entries_.size() >= CAPACITY) entries_.clear();
    // Sequence, skin and skeleton are told apart by id alone, so data that changes under the same
    // id would still get the old result. The scale is compared by its bits.
    const SampleKey key{sequence.id,
                        skin.id,
                        skeleton.id,
                        float_bits(skin.vector[0]),
                        float_bits(skin.vector[1]),
                        float_bits(skin.vector[2]),
                        frame,
                        sequence.frame_count,
                        bones};
    if (const auto found = entries_.find(key); found != entries_.end()) {
        ++hits_;
        // A copy goes out, so the caller can blend into it without altering the entry.
        return found->second;
    }
    ++misses_;
    auto sampled = sample_bone_poses_limited(skeleton, sequence, skin, frame, bones);
    // A failure is not stored: the same request is tried again next time and counts as another
    // miss.
    if (!sampled) return std::nullopt;
    return entries_.emplace(key, std::move(*sampled)).first->second;
}

std::optional<ChannelList> Sampler::operator()(const AnimChannelBlock& sequence, std::uint32_t frame,
                                               std::uint64_t bones) const {
    if (cache_ != nullptr) return cache_->sample(sequence, *skeleton_, *skin_, frame, bones);
    auto sampled = sample_bone_poses_limited(*skeleton_, sequence, *skin_, frame, bones);
    if (!sampled) return std::nullopt;
    return std::move(*sampled);
}

Sampler direct_sampler(const Skeleton& skeleton, const CharacterSkin& skin) { return {skeleton, skin, nullptr}; }

// The sampler keeps the cache's address, so the cache has to outlive it.
Sampler cached_sampler(SampleCache& cache, const Skeleton& skeleton, const CharacterSkin& skin) {
    return {skeleton, skin, &cache};
}

std::optional<ChannelList> sample_sequence(const AnimChannelBlock& sequence, float time, std::uint64_t bones,
                                           const Sampler& sampler) {
    const FrameChoice c = choose_frame(sequence, time);
    auto here = sampler(sequence, c.frame, bones);
    // Returns a failed first sample as it is, and skips the second sampling when there is nothing
    // to blend.
    if (!here || !c.blends()) return here;
    const auto next = sampler(sequence, c.frame + 1, bones);
    // A missing second frame fails the whole request instead of falling back to the first.
    if (!next) return std::nullopt;
    blend_channels(*here, *next, c.frac);
    return here;
}

}  // namespace gw::anim
