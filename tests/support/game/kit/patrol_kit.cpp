/*
 * Builds the guard-type words, animation tables and body animations of a guard that stands or
 * walks. The tables and the scripts share the number 0x100 + state, so a state added to the calm
 * list gets both, and the walking list only picks which sequence its script plays.
 */
#include "support/game/kit/patrol_kit.hpp"

#include <algorithm>

#include "support/game/ai/guard_kit.hpp"

namespace gw::test::kit {

DroneTypes tag_property_types(std::size_t count) {
    DroneTypes t;
    for (std::size_t k = 0; k < count; ++k) {
        // Word index in bits 0-2, bit number in bits 3-7, property number in the high byte:
        // property 37 gives 1 | 5 << 3 | 37 << 8 = 0x2529, with mask 0x20. The fields hold
        // properties up to 255.
        t.bit_descs.push_back(static_cast<std::uint16_t>(((k / 32) | (k % 32) << 3) | k << 8));
        t.bit_masks.push_back(1u << (k % 32));
    }
    return t;
}

DroneAnimTables looping_anim_tables() {
    AnimTablesBuilder b;
    for (const std::uint16_t s : CALM_ANIM_STATES) {
        const auto anim = static_cast<std::uint16_t>(0x100 + s);
        b.anim(anim, {.flags = 0x1, .state = s, .kind = 1}, {{0, anim}});
        b.transition(0, {.event = static_cast<std::uint8_t>(s), .anim_set = anim, .param = 2});
    }
    DroneAnimTables t = b.build();
    // Clears every state before the calm ones are set; the other order would wipe them too.
    for (AnimState& st : t.states) st.anim_set = 0xFFFF;
    for (const std::uint16_t s : CALM_ANIM_STATES) t.states[s].anim_set = static_cast<std::uint16_t>(0x100 + s);
    return t;
}

void add_guard_bodies(AnimKit& anim, std::uint8_t skeleton) {
    // Read here just for its channel count; the caller adds the skeleton to the kit.
    const SkeletonDesc body = character_skeleton(skeleton);
    for (const bool walking : {false, true})
        anim.sequence({.number = walking ? WALK_SEQUENCE : STAND_SEQUENCE,
                       .frame_count = BODY_FRAMES,
                       .skeleton = skeleton,
                       .channels = channel_count(body),
                       .rule = [walking](std::uint32_t c, std::uint32_t f) {
                           if (c == 1) return ROOT_HEIGHT;
                           // Frame 15, the last, stands at 0.75.
                           if (c == 2 && walking) return STRIDE * static_cast<float>(f);
                           if (c == 16) return NECK_HEIGHT;
                           return 0.0f;
                       }});
    for (const std::uint16_t s : CALM_ANIM_STATES) {
        const bool walking = std::ranges::find(WALKING_ANIM_STATES, s) != WALKING_ANIM_STATES.end();
        anim.script({.id = 0x06000100u + s,
                     .length = BODY_FRAMES,
                     .steps = {sequence_step(1, BODY_FRAMES,
                                             static_cast<std::uint16_t>(walking ? WALK_SEQUENCE : STAND_SEQUENCE))}});
    }
}

}  // namespace gw::test::kit
