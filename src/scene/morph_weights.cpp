/*
 * Works out facial morph weights by sampling the morph tracks that animation steps name. A
 * cut-scene actor gets the weights of its posed script alone; a guard gets those of its body
 * animation, with two facial layers and a facial key merged over them when they give anything. A
 * missing result travels up as an empty optional, so a caller can tell "no track" from a track of
 * zeros. The table built at the end gives every character a block of equal length, found by its
 * index, with zeros where nothing was sampled.
 */
#include "scene/morph_weights.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "game/anim/anim_set.hpp"
#include "game/anim/value_tracks.hpp"
#include "game/objects/drone.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {
namespace {

// A sequence step names its start frame in word 0 and its sequence in word 2.
constexpr std::size_t STEP_START = 0, STEP_SEQUENCE = 2;

// The morph track sequence step `step` names, when the level has it.
const AnimChannelBlock* morph_track(const sim::CharacterAssets& assets, const SequenceRecord& step) {
    // A sequence step too short to name its sequence breaks what the build
    // promised of the animation tables.
    checked_index(STEP_SEQUENCE, step.values.size(), "animation step's words");
    // The step stores the sequence's number without its base, while the table is keyed by the full
    // id, so the base has to be added before the lookup.
    const auto found = assets.seqs.find(anim::SEQUENCE_ID_BASE + step.values[STEP_SEQUENCE]);
    if (found == assets.seqs.end() || (found->second.looping & MORPH_TRACK_FLAG) == 0) return nullptr;
    return &found->second;
}

// An animation the level lacks gives an empty span, so the loops over it simply do not run. The
// span points into `assets` and copies nothing.
std::span<const SequenceRecord> animation_steps(const sim::CharacterAssets& assets, std::uint32_t anim) {
    const auto found = assets.scripts.find(anim);
    if (found == assets.scripts.end()) return {};
    return found->second.records;
}

// The weights the body animation `anim` gives at time `t`: the last step
// started by then whose morph track exists, at least at frame 1 of it.
std::optional<std::vector<float>> body_morph_weights(const sim::CharacterAssets& assets, std::uint32_t anim, float t,
                                                     std::uint64_t channels) {
    // The loop runs to the end, so a later match replaces an earlier one. With steps starting at 0
    // and 30 and t = 45, the second is chosen and sampled at 45 - 30 + 1 = 16. The choice goes by
    // list order, not by the largest start. Writing the test as a negated `<=` also turns down a
    // NaN time.
    const SequenceRecord* chosen = nullptr;
    const AnimChannelBlock* track = nullptr;
    for (const SequenceRecord& step : animation_steps(assets, anim)) {
        if (step.kind != 0) continue;
        const AnimChannelBlock* candidate = morph_track(assets, step);
        if (candidate == nullptr || !(static_cast<float>(step.values[STEP_START]) <= t)) continue;
        chosen = &step;
        track = candidate;
    }
    if (chosen == nullptr) return std::nullopt;
    const float local = std::fmax((t - static_cast<float>(chosen->values[STEP_START])) + 1.0f, 1.0f);
    return anim::anim_sample_track(*track, local, channels);
}

// A facial layer of animation `anim` started at frame `start`, at frame `frame`.
std::optional<std::vector<float>> layer_morph_weights(const sim::CharacterAssets& assets, std::uint32_t anim,
                                                      std::uint32_t start, std::uint32_t frame,
                                                      std::uint64_t channels) {
    // Both counters are unsigned, so without this test the subtraction below would wrap to a huge
    // frame for a layer that starts later.
    if (frame < start) return std::nullopt;
    // Unlike the body search, this stops at the first step with a morph track and does not ask
    // whether that step has started.
    for (const SequenceRecord& step : animation_steps(assets, anim)) {
        if (step.kind != 0) continue;
        const AnimChannelBlock* track = morph_track(assets, step);
        if (track == nullptr) continue;
        const float local = (static_cast<float>(frame - start) - static_cast<float>(step.values[STEP_START])) + 1.0f;
        return anim::anim_sample_track(*track, local, channels);
    }
    return std::nullopt;
}

// The span only views the vector, so the optional passed in must outlive the use of the result.
std::optional<std::span<const float>> as_source(const std::optional<std::vector<float>>& list) {
    if (!list) return std::nullopt;
    return std::span<const float>(*list);
}

}  // namespace

std::optional<std::vector<float>> sample_guard_morph_layer(const sim::CharacterAssets& assets, std::uint32_t frame,
                                                           const objects::FacialLayer& layer, std::uint64_t channels) {
    if (layer.valid == 0) return std::nullopt;
    return layer_morph_weights(assets, layer.anim, layer.start, frame, channels);
}

std::optional<std::vector<float>> sample_guard_morph_key(const sim::CharacterAssets& assets, std::uint32_t frame,
                                                         const objects::Drone& guard, std::uint64_t channels) {
    // Just the start frame comes from the third layer; its own animation and valid flag are not
    // read here.
    if (guard.facial_key_on != 1) return std::nullopt;
    return layer_morph_weights(assets, guard.facial_key, guard.facial_layers[2].start, frame, channels);
}

std::optional<std::vector<float>> Scene::character_morph_weights(std::uint64_t d) const {
    if (!sim) return std::nullopt;
    const SkinnedModel& character = skinned_models[checked_index(d, skinned_models.size(), "characters")];
    const std::uint64_t c = character.morph_channels;
    if (c == 0) return std::nullopt;
    const sim::CharacterAssets& assets = sim->assets;

    // An actor's weights come from its script alone: no facial layer is merged, and an actor
    // without a pose gets none.
    if (character.actor_flag() == 1) {
        const std::optional<ActorPose> pose =
            cutscene_actor_poses(*sim, character.actor_key(), character.actor_sub_key(), character.character_id());
        if (!pose) return std::nullopt;
        return body_morph_weights(assets, pose->script, pose->frame, c);
    }

    // Only a guard's character has animations of its own to follow.
    if (d >= sim->character_guards.size() || !sim->character_guards[d]) return std::nullopt;
    const std::uint64_t g = *sim->character_guards[d];
    if (g >= sim->drones.guards.size()) return std::nullopt;
    const objects::Drone& guard = sim->drones.guards[g];

    // Zeros stand in for a missing body animation, so the facial layers still have a full list to
    // be merged into. A guard with nothing playing therefore returns zeros, not an empty optional.
    std::vector<float> weights(c, 0.0f);
    if (guard.anim_present != 0) {
        if (auto body = body_morph_weights(assets, guard.anim_resource, guard.anim_frame + 1.0f, c))
            weights = std::move(*body);
    }
    const std::uint32_t f = sim->drones.frame_counter;
    const auto first = sample_guard_morph_layer(assets, f, guard.facial_layers[0], c);
    const auto second = sample_guard_morph_layer(assets, f, guard.facial_layers[1], c);
    const auto third = sample_guard_morph_key(assets, f, guard, c);
    if (first || second || third)
        anim::merge_anim_values(weights, as_source(first), as_source(second), as_source(third), 0, false);
    return weights;
}

std::vector<float> Scene::morph_weights(const PaletteLayout& layout) const {
    if (layout.morph_stride == 0) return {};
    // The stride counts groups of four floats. With a stride of 2 a block is 8 floats, and
    // character 3 starts at float 24.
    const std::size_t block = std::size_t{layout.morph_stride} * 4;
    std::vector<float> table(skinned_models.size() * block, 0.0f);
    for (std::size_t d = 0; d < skinned_models.size(); ++d) {
        if (skinned_models[d].morph_channels == 0) continue;
        const std::optional<std::vector<float>> weights = character_morph_weights(d);
        if (!weights) continue;
        // The smaller length is copied: weights beyond the block are dropped, so they cannot run
        // into the next character's, and a short list leaves the rest of its block at zero.
        std::copy_n(weights->begin(), std::min(block, weights->size()), table.begin() + static_cast<std::ptrdiff_t>(d * block));
    }
    return table;
}

}  // namespace gw::scene
