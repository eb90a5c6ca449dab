// Character sampling on the kit's cast. Targets, each against its yardstick in
// the same run:
// - a cached hit of a 60-bone sample (SampleCached) within 0.3x of sampling it
//   straight from the sequence (SampleDirect);
// - a script with three stamps (AnimSetThreeStamps) within 2.5x of one base
//   sample (AnimSetOneSample);
// - blend_channels over 60 bones (BlendChannels60) within 1.3x of 60 quat_slerp
//   (Slerp60);
// - sampling near-linear in the bones (SampleBones/3, 6, 20, 60).
// GuardReplay reports the hit rate of one worker's cache over 20 guards.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/anim/anim_set.hpp"
#include "game/anim/sampling.hpp"
#include "support/game/kit/characters.hpp"

namespace {

namespace kit = gw::test::kit;
using gw::anim::ChannelList;

const kit::AnimKit& cast() {
    static const kit::AnimKit c = kit::character_cast();
    return c;
}
const gw::Skeleton& skeleton(std::uint8_t bones) { return cast().skeletons().at(bones); }
const gw::CharacterSkin& skin(std::uint8_t bones) { return cast().skins().at(kit::cast_skin(bones)); }
const gw::AnimChannelBlock& full(std::uint8_t bones) {
    return cast().sequences().at(kit::cast_sequence(bones, kit::CastSequence::Full));
}

void SampleDirect(benchmark::State& state) {
    const gw::anim::Sampler direct = gw::anim::direct_sampler(skeleton(60), skin(60));
    std::uint32_t f = 0;
    for (auto _ : state) {
        auto list = direct(full(60), 1 + (f++ % 12), 60);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(SampleDirect);

void SampleCached(benchmark::State& state) {
    gw::anim::SampleCache cache;
    const gw::anim::Sampler cached = gw::anim::cached_sampler(cache, skeleton(60), skin(60));
    std::uint32_t f = 0;
    for (auto _ : state) {
        auto list = cached(full(60), 1 + (f++ % 12), 60);  // every frame after the first round is a hit
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(SampleCached);

void SampleBones(benchmark::State& state) {
    const auto bones = static_cast<std::uint8_t>(state.range(0));
    const gw::anim::Sampler direct = gw::anim::direct_sampler(skeleton(bones), skin(bones));
    std::uint32_t f = 0;
    for (auto _ : state) {
        auto list = gw::anim::sample_sequence(full(bones), 1.5f + static_cast<float>(f++ % 10), bones, direct);
        benchmark::DoNotOptimize(list);
    }
    state.counters["ns_per_bone"] = benchmark::Counter(
        static_cast<double>(bones), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SampleBones)->Arg(3)->Arg(6)->Arg(20)->Arg(60);

// The base alone, at a fractional time: two frames blended.
void AnimSetOneSample(benchmark::State& state) {
    const std::uint32_t walk = kit::cast_script(60, kit::CastScript::Walk);
    const gw::anim::Sampler direct = gw::anim::direct_sampler(skeleton(60), skin(60));
    for (auto _ : state) {
        auto list = gw::anim::build_anim_set(cast().scripts(), cast().sequences(), skeleton(60), walk, 7.5f, direct);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(AnimSetOneSample);

// The full base with a half and a quarter stamped over it.
void AnimSetThreeStamps(benchmark::State& state) {
    const std::uint32_t layered = kit::cast_script(60, kit::CastScript::Layered);
    const gw::anim::Sampler direct = gw::anim::direct_sampler(skeleton(60), skin(60));
    for (auto _ : state) {
        auto list = gw::anim::build_anim_set(cast().scripts(), cast().sequences(), skeleton(60), layered, 7.5f, direct);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(AnimSetThreeStamps);

ChannelList frame_of(std::uint32_t f) { return *gw::anim::direct_sampler(skeleton(60), skin(60))(full(60), f, 60); }

void BlendChannels60(benchmark::State& state) {
    const ChannelList a = frame_of(2), b = frame_of(7);
    ChannelList out = a;
    for (auto _ : state) {
        out = a;
        gw::anim::blend_channels(out, b, 0.375f);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BlendChannels60);

void Slerp60(benchmark::State& state) {
    const ChannelList a = frame_of(2), b = frame_of(7);
    ChannelList out = a;
    for (auto _ : state) {
        out = a;
        for (std::size_t i = 0; i < 60; ++i) out[i].rotation = gw::quat_slerp(out[i].rotation, b[i].rotation, 0.375f);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(Slerp60);

// One pose worker with one cache posing 20 guards a tick: five scripts, guards
// walking at whole-, half- and quarter-frame speeds from staggered starts.
void GuardReplay(benchmark::State& state) {
    gw::anim::SampleCache cache;
    const gw::anim::Sampler cached = gw::anim::cached_sampler(cache, skeleton(20), skin(20));
    std::uint32_t tick = 0;
    for (auto _ : state) {
        for (std::uint32_t g = 0; g < 20; ++g) {
            const std::uint32_t script = kit::cast_script(20, kit::CAST_SCRIPTS[g % 5]);
            const float speed = g % 3 == 0 ? 1.0f : g % 3 == 1 ? 0.5f : 0.25f;
            const float t = 1.0f + static_cast<float>((tick + g * 7) % 160) * speed;
            auto list = gw::anim::build_anim_set(cast().scripts(), cast().sequences(), skeleton(20), script, t, cached);
            benchmark::DoNotOptimize(list);
        }
        ++tick;
    }
    const double lookups = static_cast<double>(cache.hits() + cache.misses());
    state.counters["hit_rate"] = lookups > 0 ? static_cast<double>(cache.hits()) / lookups : 0.0;
}
BENCHMARK(GuardReplay);

}  // namespace
