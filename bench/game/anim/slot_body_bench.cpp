// A layered body's pose on the kit's 60-bone character. Target, against its
// yardstick in the same run: a four-layer stack (BodyLayersFour/0: idle, a
// walk, a strafe and a one-shot, every blend partial, every sample between two
// frames) within 4.5x of one script sampled between two frames
// (OneScriptSample). BodyLayersFour/1 mixes a run into the walk: five script
// samples and one more blend, so it cannot come in under 5x; it is there to
// show that cost. OneLayer shows what the stack costs over its one sample and
// what timing a walk by its root's travel costs; AimSpine the bend of the
// upper body.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/anim/anim_set.hpp"
#include "game/anim/slot_body.hpp"
#include "support/game/kit/characters.hpp"

namespace {

namespace kit = gw::test::kit;

constexpr std::uint32_t RUN = 0x06000F01;

const kit::AnimKit& cast() {
    static const kit::AnimKit c = [] {
        kit::AnimKit k = kit::character_cast();
        const auto other = static_cast<std::uint16_t>(kit::cast_sequence(60, kit::CastSequence::FullB) & 0xFFFF);
        k.script({.id = RUN, .length = 10, .steps = {kit::sequence_step(1, 10, other)}});
        return k;
    }();
    return c;
}
const gw::world::SequenceTables& scripts() {
    static const gw::world::SequenceTables s{cast().scripts()};
    return s;
}
const gw::world::AnimationTable& seqs() {
    static const gw::world::AnimationTable s{cast().sequences()};
    return s;
}
const gw::Skeleton& skeleton() { return cast().skeletons().at(60); }
const gw::CharacterSkin& skin() { return cast().skins().at(kit::cast_skin(60)); }
std::uint32_t walk() { return kit::cast_script(60, kit::CastScript::Walk); }

gw::script::AnimLayer layer(std::uint32_t kind, std::uint32_t anim, float time, float fade) {
    return {.kind = kind, .anim = anim, .time = time, .fade = fade, .fade_max = 8.0f};
}

void OneScriptSample(benchmark::State& state) {
    for (auto _ : state) {
        auto list = gw::anim::sample_script(scripts(), seqs(), skeleton(), skin(), walk(), 7.5f);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(OneScriptSample);

// /0 an idle layer; /1 a walk layer alone, timed by its root's travel.
void OneLayer(benchmark::State& state) {
    gw::script::BodyAnimLayers body;
    body.layers = {layer(state.range(0) != 0 ? gw::anim::LAYER_WALK : gw::anim::LAYER_IDLE, walk(), 7.5f, 3.0f)};
    body.layers[0].anim2 = walk();
    body.move_phase = 0.31f;
    for (auto _ : state) {
        auto list = gw::anim::body_layers_pose(scripts(), seqs(), body, skeleton(), skin());
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(OneLayer)->Arg(0)->Arg(1);

void BodyLayersFour(benchmark::State& state) {
    gw::script::BodyAnimLayers body;
    gw::script::AnimLayer moving = layer(gw::anim::LAYER_WALK, walk(), 1.0f, 5.0f);
    moving.anim2 = state.range(0) != 0 ? RUN : walk();
    moving.move_weight = 0.4f;
    body.layers = {layer(gw::anim::LAYER_IDLE, walk(), 2.5f, 3.0f), moving,
                   layer(gw::anim::LAYER_STRAFE, RUN, 4.5f, 6.0f), layer(gw::anim::LAYER_ONE_SHOT, walk(), 9.5f, 2.0f)};
    std::uint32_t step = 0;
    for (auto _ : state) {
        body.move_phase = 0.37f + 0.05f * static_cast<float>(step++ % 32);
        auto list = gw::anim::body_layers_pose(scripts(), seqs(), body, skeleton(), skin());
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BodyLayersFour)->Arg(0)->Arg(1);

void AimSpine(benchmark::State& state) {
    const auto channels = gw::anim::sample_script(scripts(), seqs(), skeleton(), skin(), walk(), 7.5f).value();
    const std::vector<gw::Mat4> posed = gw::pose_matrices(channels, skin()).value();
    const gw::anim::AimHand hand{20, gw::quat_to_matrix({0.1f, 0.2f, 0.0f, 0.9746794f}, {0.05f, 0.0f, 0.1f})};
    std::vector<gw::Mat4> pose = posed;
    for (auto _ : state) {
        pose = posed;
        auto angles = gw::anim::aim_spine(pose, skin().bone_map, hand, 0.4f, -0.2f, true);
        benchmark::DoNotOptimize(angles);
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(AimSpine);

}  // namespace
