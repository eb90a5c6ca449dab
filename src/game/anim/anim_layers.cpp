/*
 * Finds where a sequence's root point lies at a given time and uses two such points to tell how
 * far a fading layer moved in its last tick. The tables are read but not changed, and no state is
 * kept between calls. A failed lookup costs a layer its motion but not its place in the result.
 */
#include "game/anim/anim_layers.hpp"

#include <cmath>

#include "game/anim/anim_set.hpp"
#include "game/anim/value_tracks.hpp"

namespace gw::world {

std::optional<Vec3> anim_vec3_at(const SequenceTables& sequences, const AnimationTable& animations, std::uint32_t key,
                                 float time) {
    const auto seq = sequences.find(key);
    if (seq == sequences.end()) return std::nullopt;
    const auto at = anim::script_seq_at(seq->second, time);
    if (!at) return std::nullopt;
    const auto anim = animations.find(at->sequence);
    if (anim == animations.end() || anim->second.channels.size() < 3) return std::nullopt;
    return anim::anim_sample_vec3(anim->second, at->local_time);
}

std::vector<LayerMotion> fade_layer_motion(std::span<const FadeLayer> layers, const SequenceTables& sequences,
                                           const AnimationTable& animations) {
    std::vector<LayerMotion> out;
    out.reserve(layers.size());
    for (const FadeLayer& layer : layers) {
        LayerMotion m;
        if (layer.step != 0.0f) {  // a NaN step counts as non-zero
            // The motion is the root point now minus the one a step ago: time 12 with step 2
            // compares times 12 and 10. If either is missing, dx and dz stay 0.
            const auto a = anim_vec3_at(sequences, animations, layer.sequence, layer.time);
            const auto b = anim_vec3_at(sequences, animations, layer.sequence, layer.time - layer.step);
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
    // Without a positive length there is nothing to divide by, so the layer counts as complete.
    return 1.0f;
}

}  // namespace gw::world
