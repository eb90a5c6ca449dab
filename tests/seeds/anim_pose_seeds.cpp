// Inputs are framed as the target reads them: frame, time, the lengths of the
// animation and skeleton entries, then the animation, skeleton and skin.
#include <cstring>

#include "seeds/seeds.hpp"
#include "support/level/level_records.hpp"
#include "support/model/anim_builder.hpp"

namespace {

// Writes a 12-byte head by offset: frame at 0, time at 4, the two lengths at 8 and 10. The skin
// gets no length, so it is whatever follows the skeleton.
std::vector<std::uint8_t> anim_pose_input(std::uint32_t frame, float time, const std::vector<std::uint8_t>& anim,
                                          const std::vector<std::uint8_t>& skeleton,
                                          const std::vector<std::uint8_t>& skin) {
    std::vector<std::uint8_t> out(12);
    // The lengths are 16-bit: an entry of 65536 bytes or more would have its size cut here while
    // all its bytes were still appended.
    const auto anim_len = static_cast<std::uint16_t>(anim.size());
    const auto skeleton_len = static_cast<std::uint16_t>(skeleton.size());
    std::memcpy(out.data(), &frame, 4);
    std::memcpy(out.data() + 4, &time, 4);
    std::memcpy(out.data() + 8, &anim_len, 2);
    std::memcpy(out.data() + 10, &skeleton_len, 2);
    out.insert(out.end(), anim.begin(), anim.end());
    out.insert(out.end(), skeleton.begin(), skeleton.end());
    out.insert(out.end(), skin.begin(), skin.end());
    return out;
}

}  // namespace

GW_SEEDS(anim_pose) {
    namespace t = gw::test;
    // Three bones, the first two with animated translations: 6 + 6 + 3 channels.
    t::AnimBlockSpec spec;
    spec.skeleton = 7;
    spec.frame_count = 10;
    spec.looping = 1;
    // Each channel's segments last 4, 3 and 5 frames, 12 in all, so they run past the frame_count
    // of 10.
    for (int c = 0; c < 15; ++c) {
        t::AnimChannelSpec channel;
        t::AnimSegmentSpec first;
        first.frames = 4;
        // For c = 0 the first coefficient is 0.0 but still present, unlike the nullopt ones.
        first.coefficients = {0.1f * static_cast<float>(c), 0.01f, std::nullopt, std::nullopt, std::nullopt, 1e-5f};
        t::AnimSegmentSpec second;
        second.frames = 3;
        second.coefficients[1] = -0.02f;
        t::AnimSegmentSpec third;
        third.frames = 5;
        third.coefficients = {0.5f, std::nullopt, 0.001f, std::nullopt, std::nullopt, std::nullopt};
        channel.segments = {first, second, third};
        spec.channels.push_back(channel);
    }
    // Overwrites a channel the loop appended, so it has to stay after the loop.
    spec.channels[5] = t::constant_channel(4.5f, 9);  // a rotation whose w is negative
    const auto anim = t::anim_entry(spec);
    // The mask 0b011 marks bones 0 and 1, which matches the six channels each of them gets above.
    const auto skeleton = t::skeleton_entry({0x0207, {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}}, 0b011, 0, 0});

    t::SkinSpec follows;
    follows.skeleton = 7;
    follows.vector = {1, 2, 3};
    follows.bone_map = {0xFF, 0x80, 0x81};
    // The copy keeps the skeleton id 7 and the vector, so the two skins differ only in what is set
    // below.
    t::SkinSpec rest = follows;
    rest.bone_map = {0xFF, 0x00, 0x81};
    rest.part_refs = {0x05000010};
    rest.bone_poses = {{1, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 1}};
    // Frame 3 lies inside the ten frames, while 12 and 400 lie past them; the last seed also has a
    // negative time.
    return {
        {"follows", anim_pose_input(3, 3.5f, anim, skeleton, t::skin_entry(follows))},
        {"rest-poses", anim_pose_input(12, 25.25f, anim, skeleton, t::skin_entry(rest))},
        {"late-frame", anim_pose_input(400, -1.0f, anim, skeleton, t::skin_entry(follows))},
    };
}
