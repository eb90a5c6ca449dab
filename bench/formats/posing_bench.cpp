// Posing cost per character and per channel sample.
#include <benchmark/benchmark.h>

#include "formats/model/character.hpp"
#include "support/model/anim_builder.hpp"

namespace {

// A 64-bone character with every translation animated and five-segment channels.
struct Character {
    gw::Skeleton skeleton;
    gw::CharacterSkin skin;
    gw::AnimChannelBlock block;
};

Character make_character() {
    Character c;
    c.skeleton.bone_count = 64;
    c.skeleton.word1 = c.skeleton.word2 = 0xFFFFFFFFu;
    c.skeleton.points.assign(64, gw::Vec3{0.1f, 0.2f, 0.3f});
    c.skin.vector = {1.0f, 1.0f, 1.0f};
    for (std::uint8_t i = 0; i < 64; ++i) {
        // Bone 0 gets 0xFF; the rest get the previous bone's index with the top bit set, so bone 5
        // gets 0x84. The largest is 0xBE for bone 63, which cannot be mistaken for 0xFF.
        c.skin.bone_map.push_back(i == 0 ? 0xFF : static_cast<std::uint8_t>(0x80 | (i - 1)));
        c.skin.bone_poses.push_back({0.01f * i, 0.02f, 0.03f, 0, 0, 0, 1});
    }
    gw::test::AnimBlockSpec spec;
    spec.frame_count = 100;
    spec.skeleton = 0;
    for (int ch = 0; ch < 64 * 6; ++ch) {
        gw::test::AnimChannelSpec channel;
        // Five segments of 20 frames cover the 100 of frame_count; change these together, along
        // with the 100 in the benchmarks' frame counters.
        for (int s = 0; s < 5; ++s) {
            gw::test::AnimSegmentSpec seg;
            seg.frames = 20;
            seg.coefficients = {0.01f * static_cast<float>(ch), 0.001f, 1e-5f, 1e-7f, {}, {}};
            channel.segments.push_back(seg);
        }
        spec.channels.push_back(channel);
    }
    c.block = gw::parse_anim_channels(gw::test::anim_entry(spec)).value();
    return c;
}

void BM_PoseCharacter(benchmark::State& state) {
    const Character c = make_character();
    std::uint32_t frame = 1;
    for (auto _ : state) {
        // Each stage consumes the one before: sampled poses become matrices, and matrices become
        // the palette, so the figure is the cost of the whole path.
        auto poses = gw::sample_bone_poses(c.skeleton, c.block, c.skin, frame).value();
        auto matrices = gw::pose_matrices(poses, c.skin).value();
        auto palette = gw::palette_from_pose(matrices, c.skin);
        benchmark::DoNotOptimize(palette);
        // Cycles through 1 to 100 and never reaches 0: 100 wraps to 1.
        frame = frame % 100 + 1;
    }
}
BENCHMARK(BM_PoseCharacter);

void BM_AnimValue(benchmark::State& state) {
    const Character c = make_character();
    std::uint64_t ch = 0;
    std::uint32_t frame = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::anim_value(c.block, ch, frame));
        // Channel and frame advance together, so 384 channels and 100 frames give 9,600 different
        // pairs before the sequence repeats.
        ch = (ch + 1) % c.block.channels.size();
        frame = frame % 100 + 1;
    }
}
BENCHMARK(BM_AnimValue);

}  // namespace
