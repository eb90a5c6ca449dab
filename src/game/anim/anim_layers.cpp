#include "game/anim/anim_layers.hpp"

#include <cmath>

#include "game/anim/anim_set.hpp"

namespace gw::world {
namespace {

// floor(v) clamped to [lo, hi] as an integer; NaN gives lo. Clamping in float
// first keeps the conversion defined for every input.
std::uint32_t floor_clamped(float v, std::uint32_t lo, std::uint32_t hi) {
    if (!(v >= static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<std::uint32_t>(std::floor(v));
}

}  // namespace

std::optional<Vec3> anim_root_point(const SequenceTables& sequences, const AnimationTable& animations,
                                    std::uint32_t key, float time) {
    const auto seq = sequences.find(key);
    if (seq == sequences.end()) return std::nullopt;
    const auto at = anim::script_seq_at(seq->second, time);
    if (!at) return std::nullopt;
    const float local = at->local_time;
    const auto anim = animations.find(at->sequence);
    if (anim == animations.end() || anim->second.channels.size() < 3) return std::nullopt;
    const AnimChannelBlock& block = anim->second;
    const std::uint32_t keys = block.frame_count == 0 ? 1u : block.frame_count;
    const std::uint32_t k = floor_clamped(local, 1, keys);
    const float fraction = local - std::floor(local);  // NaN for an infinite time: no move
    const bool move = std::fabs(fraction) > 0.0002f && k < keys;
    std::array<float, 3> out{};
    for (std::uint32_t c = 0; c < 3; ++c) {
        float v = anim_value(block, c, k);
        if (move) {
            const float next = anim_value(block, c, k + 1);
            const float moved = v + (next - v) * fraction;
            // Never past the next key's value, whichever way the channel runs.
            v = next >= v ? std::fmin(moved, next) : std::fmax(moved, next);
        }
        out[c] = v;
    }
    return Vec3{out[0], out[1], out[2]};
}

std::vector<LayerMotion> fade_layer_motion(std::span<const FadeLayer> layers, const SequenceTables& sequences,
                                           const AnimationTable& animations) {
    std::vector<LayerMotion> out;
    out.reserve(layers.size());
    for (const FadeLayer& layer : layers) {
        LayerMotion m;
        if (layer.step != 0.0f) {  // a NaN step counts as non-zero
            const auto a = anim_root_point(sequences, animations, layer.sequence, layer.time);
            const auto b = anim_root_point(sequences, animations, layer.sequence, layer.time - layer.step);
            if (a && b && std::isfinite(a->x)) {
                m.dx = a->x - b->x;
                m.dz = a->z - b->z;
            }
        }
        if (layer.fade_length > 0.0f) m.weight = clamp_unit(layer.fade_left / layer.fade_length);
        out.push_back(m);
    }
    return out;
}

float clamp_unit(float v) {
    // Written as comparisons that a NaN fails, so it passes through both steps.
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
}

float clamp_unit_progress(const AnimLayer& layer) {
    if (layer.kind == 1) return clamp_unit(layer.move_weight);
    if (layer.length > 0.0f) return clamp_unit(layer.time / layer.length);
    return 1.0f;
}

}  // namespace gw::world
