// A warmed-up render allocates nothing: its command list, reverb input and
// end reports live in storage kept from render to render. Every allocation of
// this program is counted here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "audio/mixer.hpp"
#include "support/audio/mix_kit.hpp"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// g++ sees the replaced operator delete free what the replaced operator new
// returned, without knowing that the replacement pair is malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gw::audio {
namespace {

TEST(MixerAllocations, AWarmedUpRenderAllocatesNothing) {
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(44100, 2, shared);
    test::MixBatch b;
    for (std::uint32_t v = 0; v < 48; ++v)
        b.key_on(v, test::square_sample(50000 + 40 * v, 50 + v, 8000),
                 {.pitch = 0x900 + 0x40 * v, .reverb = v % 3 == 0});
    b.reverb_level(0.5f).music_volume(0.5f).music_data(std::vector<StereoFrame>(100000, {1000, -1000}));
    b.submit(*shared);
    std::vector<float> out(2 * 512);
    for (int warm = 0; warm < 3; ++warm) render_locked(mixer, out);
    // The voices keep going (none ends); the music runs on.
    const std::size_t before = allocations.load();
    for (int r = 0; r < 10; ++r) render_locked(mixer, out);
    EXPECT_EQ(allocations.load() - before, 0u);
    EXPECT_EQ(shared->active.size(), 48u);
    EXPECT_GT(shared->music_position, 0u);
}

}  // namespace
}  // namespace gw::audio
