/*
 * Builds the upright bodies in memory and numbers their parts by bone count and root height. The
 * constructor registers a skeleton, its skins and five sequence and script pairs for each body
 * size. The static id functions repeat the same arithmetic, so a test can name a skin or script
 * without a lookup, and guard() only puts those ids into a Drone.
 */
#include "support/game/ai/body/pose_kit.hpp"

#include <array>
#include <iterator>
#include <stdexcept>

namespace gw::test {
namespace {

constexpr std::uint32_t SKIN_BASE = 0x05000200, ASTRONAUT_SKIN = 0x05000078, SCRIPT_BASE = 0x06000000;
constexpr std::uint32_t LAYER_INDEX = std::size(PoseKit::ROOT_HEIGHTS);

std::uint32_t height_index(float root_height) {
    // The match is exact, so callers pass the same literal as the table; a height reached by
    // arithmetic may miss and throw.
    for (std::uint32_t i = 0; i < std::size(PoseKit::ROOT_HEIGHTS); ++i)
        if (PoseKit::ROOT_HEIGHTS[i] == root_height) return i;
    throw std::invalid_argument("pose kit: no script for that root height");
}

// Eight numbers per body keep the bodies apart as long as index stays below 8: 55 bones use 440 to
// 444, 56 bones 448 to 452.
std::uint32_t sequence_number(std::uint8_t bones, std::uint32_t index) { return std::uint32_t{bones} * 8 + index; }

}  // namespace

kit::ChannelRule upright_rule(float root_height, float extra_turn) {
    return [root_height, extra_turn](std::uint32_t c, std::uint32_t f) -> float {
        // Six channels per bone, translation first and then rotation: channel 31 is bone 5, k 1,
        // the head's 0.15 rise above bone 4.
        const std::uint32_t b = c / 6, k = c % 6;
        const float fb = static_cast<float>(b);
        if (k < 3) {
            const std::array<float, 3> t = b == 0    ? std::array{0.0f, root_height, 0.0f}
                               : b == 1  ? std::array{0.0f, 0.1f, 0.0f}
                               : b <= 5  ? std::array{0.0f, 0.15f, 0.0f}
                               : b < 50  ? std::array{0.01f * static_cast<float>(b % 7), 0.02f,
                                                     0.01f * static_cast<float>(b % 5)}
                               : b == 50 ? std::array{0.12f, -0.1f, 0.0f}
                               : b <= 55 ? std::array{0.0f, -0.16f, 0.01f}
                                         : std::array{0.05f, 0.05f * static_cast<float>(b % 3), -0.03f};
            return t[k];
        }
        const std::uint32_t q = k - 3;
        if (b == 0) return q == 1 ? 0.15f : 0.0f;
        if (b == 1) return q == 1 ? 0.05f : 0.0f;
        if (b <= 5) return 0.0f;
        // Only the first angle moves with the frame: bone 6 at frame 2 has 0.02 + 0.004 = 0.024.
        // Bones 0 to 5 have returned by now, so the 6-bone body holds still and ignores
        // extra_turn.
        const std::array<float, 3> r = {0.01f * static_cast<float>(b % 4) + 0.002f * static_cast<float>(f), 0.02f + extra_turn,
                            0.005f * static_cast<float>(b % 3) + fb * 0.0001f};
        return r[q];
    };
}

std::vector<std::uint8_t> upright_bone_map(std::uint8_t bones) {
    std::vector<std::uint8_t> map;
    for (std::uint32_t b = 0; b < bones; ++b) {
        // Every parent has a lower number than its child; bone 50 starts the leg at the root and
        // bone 51 hangs on 50.
        const std::uint32_t parent = b == 0 ? kit::NO_PARENT : b <= 5 ? b - 1 : b < 50 ? 5 : b == 50 ? 0 : b <= 55 ? b - 1 : 0;
        map.push_back(static_cast<std::uint8_t>(kit::FOLLOWS_ANIMATION | parent));
    }
    return map;
}

std::vector<AttachPoint> PoseKit::attach_points() {
    return {{.kind = 1, .bone = -1},
            {.rotation = {0.1f, -0.2f, 0.05f, 0.97f}, .kind = 1, .bone = 5, .offset = {0.05f, -0.1f, 0.2f}},
            {.kind = 2, .bone = 70},
            {.rotation = {0.0f, 0.6f, 0.0f, 0.8f}, .kind = 3, .bone = 2, .offset = {-0.3f, 0.0f, 0.1f}}};
}

std::uint32_t PoseKit::skin_id(std::uint8_t bones) { return SKIN_BASE + bones; }

std::uint32_t PoseKit::script_id(std::uint8_t bones, float root_height) {
    // For 56 bones at 0.9 the number is 56 * 8 + 2 = 450, giving 0x060001C2.
    return SCRIPT_BASE | sequence_number(bones, height_index(root_height));
}

std::uint32_t PoseKit::layer_script_id(std::uint8_t bones) { return SCRIPT_BASE | sequence_number(bones, LAYER_INDEX); }

PoseKit::PoseKit() {
    for (const std::uint8_t bones : BODY_SIZES) {
        kit::SkeletonDesc body{.id = bones, .bones = bones};
        // upright_rule counts on every bone being listed here, since it splits channels by a fixed
        // six per bone.
        for (std::uint8_t b = 0; b < bones; ++b) body.translated.push_back(b);
        kit::SkinDesc skin{.id = skin_id(bones), .skeleton = bones, .bone_map = upright_bone_map(bones)};
        if (bones == 60) skin.attach_points = attach_points();
        anim.skeleton(body).skin(skin);
        if (bones == 60) {
            // The same description is registered again under a second id, so both skins share the
            // skeleton, bone map and attachment points.
            skin.id = ASTRONAUT_SKIN;
            anim.skin(skin);
        }
        if (bones == 56) {
            skin.id = GIANT_SKIN;
            // Only the skin is scaled; the skeleton stays the 56-bone one, so that body's scripts
            // fit both sizes.
            skin.scale = {4, 4, 4};
            anim.skin(skin);
        }
        // A sequence and the script that plays it share one number. The largest is 60 * 8 + 4 =
        // 484, so the cast to 16 bits loses nothing.
        auto add = [&](std::uint32_t index, const kit::ChannelRule& rule) {
            const std::uint32_t number = sequence_number(bones, index);
            anim.sequence({.number = number,
                           .frame_count = FRAMES,
                           .skeleton = bones,
                           .channels = kit::channel_count(body),
                           .rule = rule});
            anim.script({.id = SCRIPT_BASE | number,
                         .length = FRAMES,
                         .steps = {kit::sequence_step(1, FRAMES, static_cast<std::uint16_t>(number))}});
        };
        for (std::uint32_t i = 0; i < std::size(ROOT_HEIGHTS); ++i) add(i, upright_rule(ROOT_HEIGHTS[i]));
        add(LAYER_INDEX, upright_rule(0.9f, 0.1f));
    }
    collision.human = {{.size_x = 0.2f, .size_y = 0.25f, .depth = 0.15f, .bone_a = 2, .bone_b = 5},
                       {.size_x = 0.12f, .size_y = 0.12f, .depth = 0.12f, .bone_a = 5, .bone_b = 0xFFFF}};
    collision.astronaut = {{.size_x = 0.3f, .size_y = 0.3f, .depth = 0.3f, .bone_a = 2, .bone_b = 3}};
}

// Skin and script are not checked against each other; the caller pairs ids of the same bone count.
objects::Drone PoseKit::guard(std::uint32_t skin, std::uint32_t script, float frame, Vec3 pos, float facing) const {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.health = 100.0f;
    g.max_health = 100.0f;
    g.pos = pos;
    g.facing = facing;
    g.character_id = skin;
    g.anim_present = 1;
    g.anim_resource = script;
    g.anim_frame = frame;
    return g;
}

}  // namespace gw::test
