// The mixer's costs, each against a yardstick timed in the same run:
// - one interpolated voice over a 512-frame buffer against a plain loop that
//   adds the same 512 samples times a gain (target: ratio ≤ 6);
// - 48000 reverb ticks against as many 39-tap dot products as they compute,
//   done plainly (three a tick: one down filter, two up filters; target ≤ 1.5);
// - a whole 512-frame stereo buffer with 48 voices, reverb and music, in µs
//   (aim ≤ 300 µs, under 3 % of the 10.7 ms the buffer lasts).
// The compiler turns both yardsticks into vector code, which the voice and the
// reverb core cannot be; each ratio is also given against the same yardstick
// kept scalar ("ratio_scalar"), so the two figures bracket the cost.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/mixer.hpp"
#include "audio/reverb.hpp"
#include "support/audio/mix_kit.hpp"

namespace {

using gw::audio::Mixer;
using gw::audio::MixerShared;
using gw::audio::Reverb;
using Clock = std::chrono::steady_clock;

constexpr std::size_t FRAMES = 512;

std::vector<std::int16_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::int16_t> s(n);
    for (std::int16_t& x : s) x = static_cast<std::int16_t>(static_cast<int>(rng() % 20001) - 10000);
    return s;
}

// The best of `runs` timings of `work`, in seconds.
template <class F>
double best_of(int runs, F&& work) {
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

#if defined(__clang__)
#define GW_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#define GW_SCALAR_FUNCTION
#else
#define GW_SCALAR_LOOP
#define GW_SCALAR_FUNCTION [[gnu::optimize("no-tree-vectorize")]]
#endif

// The yardstick: the same 512 samples times a gain, added into a stereo buffer.
void add_with_gain(const std::int16_t* samples, float* out) {
    const float gl = 0.7f, gr = 0.4f;
    for (std::size_t f = 0; f < FRAMES; ++f) {
        const float x = static_cast<float>(samples[f]) * (1.0f / 32768.0f);
        out[2 * f] += gl * x;
        out[2 * f + 1] += gr * x;
    }
}
GW_SCALAR_FUNCTION void add_with_gain_scalar(const std::int16_t* samples, float* out) {
    const float gl = 0.7f, gr = 0.4f;
    GW_SCALAR_LOOP
    for (std::size_t f = 0; f < FRAMES; ++f) {
        const float x = static_cast<float>(samples[f]) * (1.0f / 32768.0f);
        out[2 * f] += gl * x;
        out[2 * f + 1] += gr * x;
    }
}

template <class Add>
double plain_gain_loop(const std::vector<std::int16_t>& samples, Add add) {
    std::vector<float> out(2 * FRAMES, 0.0f);
    return best_of(2000, [&] {
        add(samples.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

void BM_OneVoiceOf512Frames(benchmark::State& state) {
    const std::vector<std::int16_t> data = noise(1 << 16, 1);
    const double plain = plain_gain_loop(data, add_with_gain);
    const double scalar = plain_gain_loop(data, add_with_gain_scalar);

    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    gw::test::MixBatch b;
    // A pitch with a fraction, so every frame interpolates, on a loop that never ends.
    b.key_on(1, gw::test::make_sample(data, 0), {.pitch = 0x1234, .left = 0.7f, .right = 0.4f});
    b.submit(*shared);
    std::vector<float> out(2 * FRAMES);
    gw::audio::render_locked(mixer, out);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        best = std::min(best, best_of(50, [&] {
            gw::audio::render_locked(mixer, out);
            benchmark::DoNotOptimize(out.data());
        }));
    }
    state.counters["voice_us"] = best * 1e6;
    state.counters["plain_us"] = plain * 1e6;
    state.counters["ratio"] = best / plain;  // target ≤ 6
    state.counters["ratio_scalar"] = best / scalar;
}

// The yardstick: three 39-tap dot products a tick over plain arrays.
std::uint32_t dot_products(const std::int16_t* values, std::size_t ticks) {
    std::uint32_t sum = 0;
    for (std::size_t t = 0; t < ticks; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int16_t* v = values + t + k * 8;
            std::uint32_t acc = 0;
            for (std::size_t i = 0; i < 39; ++i)
                acc += static_cast<std::uint32_t>(std::int32_t{gw::audio::REVERB_UP_FILTER[i]} * std::int32_t{v[i]});
            sum += acc;
        }
    }
    return sum;
}
GW_SCALAR_FUNCTION std::uint32_t dot_products_scalar(const std::int16_t* values, std::size_t ticks) {
    std::uint32_t sum = 0;
    for (std::size_t t = 0; t < ticks; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int16_t* v = values + t + k * 8;
            std::uint32_t acc = 0;
            GW_SCALAR_LOOP
            for (std::size_t i = 0; i < 39; ++i)
                acc += static_cast<std::uint32_t>(std::int32_t{gw::audio::REVERB_UP_FILTER[i]} * std::int32_t{v[i]});
            sum += acc;
        }
    }
    return sum;
}

template <class Dots>
double plain_dot_products(std::size_t ticks, Dots dots) {
    const std::vector<std::int16_t> values = noise(ticks + 64, 2);
    return best_of(5, [&] { benchmark::DoNotOptimize(dots(values.data(), ticks)); });
}

void BM_Reverb48000Ticks(benchmark::State& state) {
    constexpr std::size_t TICKS = 48000;
    const double plain = plain_dot_products(TICKS, dot_products);
    const double scalar = plain_dot_products(TICKS, dot_products_scalar);
    const std::vector<std::int16_t> in = noise(2 * TICKS, 3);
    Reverb r = Reverb::create(gw::audio::MIXER_REVERB_PRESET);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        best = std::min(best, best_of(1, [&] {
            std::int32_t sum = 0;
            for (std::size_t t = 0; t < TICKS; ++t) {
                const auto [a, c] = r.process(in[2 * t], in[2 * t + 1]);
                sum += a + c;
            }
            benchmark::DoNotOptimize(sum);
        }));
    }
    state.counters["reverb_ms"] = best * 1e3;
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["ratio"] = best / plain;  // target ≤ 1.5
    state.counters["ratio_scalar"] = best / scalar;
}

void BM_WholeBufferWith48VoicesReverbAndMusic(benchmark::State& state) {
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    gw::test::MixBatch b;
    std::mt19937 rng(4);
    for (std::uint32_t v = 0; v < 48; ++v)
        b.key_on(v, gw::test::make_sample(noise(20000 + v * 100, v), 100),
                 {.pitch = 0x800 + static_cast<std::uint32_t>(rng() % 0x1800),
                  .left = 0.3f,
                  .right = 0.2f,
                  .reverb = v % 2 == 0});
    b.reverb_level(0.5f).music_volume(0.8f);
    b.submit(*shared);
    std::vector<gw::audio::StereoFrame> music(1 << 20);
    for (std::size_t i = 0; i < music.size(); ++i)
        music[i] = {static_cast<std::int16_t>(i * 7), static_cast<std::int16_t>(i * 13)};
    b.music_data(std::move(music));
    b.submit(*shared);
    std::vector<float> out(2 * FRAMES);
    gw::audio::render_locked(mixer, out);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        best = std::min(best, best_of(20, [&] {
            gw::audio::render_locked(mixer, out);
            benchmark::DoNotOptimize(out.data());
        }));
    }
    state.counters["buffer_us"] = best * 1e6;
    state.counters["of_period_pct"] = best / (512.0 / 48000.0) * 100.0;  // aim < 3
}

}  // namespace

BENCHMARK(BM_OneVoiceOf512Frames)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_Reverb48000Ticks)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WholeBufferWith48VoicesReverbAndMusic)->Unit(benchmark::kMicrosecond)->Iterations(20);
