// The first-person weapon's test kit: a two-bone weapon model with attachment
// points of kinds 0, 1, 4 and 5, its skeleton and sequences, gun scripts built
// from frames, sequence steps and events, and the way to plug them into the
// player's simulation. The kit owns every table the `PoseAssets` view refers
// to, so it stays put (neither copied nor moved) while a simulation uses it.
//
//   test::PlayerSimBuilder b;
//   test::FirstPersonKit fp;
//   fp.arm(b);                        // view offset, gun scripts
//   auto s = b.build();
//   player::PlayerSim parts = fp.plug(*s);
//   player::first_person_anim(parts, 0);
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "formats/exe/exe_tables.hpp"
#include "game/anim/anim_set.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/sim.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::test {

// A gun script: its frame count (the table's value) and its records.
inline SequenceTable gun_script(std::uint32_t id, std::uint16_t frames, std::vector<kit::ScriptStep> steps) {
    return kit::script({.id = id, .length = frames, .steps = std::move(steps)});
}

class FirstPersonKit {
public:
    // The weapon whose model the kit poses, and that model's id (the arsenal's).
    static constexpr std::uint8_t WEAPON = arms::PISTOL;
    static constexpr std::uint32_t MODEL = 0x05000000u + WEAPON;
    static constexpr std::uint8_t BONES = 2;  // the skeleton's id byte is its bone count
    static constexpr Vec3 VIEW_OFFSET{0.125f, -0.25f, 0.5f};

    // Sequences: two for the weapon's skeleton, one made for another skeleton,
    // and one that moves the root but turns no bone (every bone keeps the
    // identity rotation; bone 1 rests at kit::rest_point(1)).
    static constexpr std::uint32_t SEQ_A = 0x21, SEQ_B = 0x22, SEQ_OTHER = 0x23, SEQ_STILL = 0x24;
    static constexpr std::uint16_t SEQ_FRAMES = 40;
    static constexpr std::uint8_t OTHER_SKELETON = 3;

    // Gun scripts (in the simulation's gun-script table and in the pose's scripts):
    // FIRE: SEQ_A over frames 1-10, a sound at 3, SEQ_B over 11-20 (20 frames);
    // LATE: SEQ_B over frames 5-9 only (12 frames);
    // OTHER: a step that plays SEQ_OTHER (10 frames);
    // EVENTS: events only, no sequence step (10 frames);
    // STILL: SEQ_STILL over frames 1-10 (10 frames);
    // OVERLAP: SEQ_A over frames 1-20 and SEQ_B over 5-20 (20 frames).
    static constexpr std::uint32_t FIRE = 0x00340002, LATE = 0x00350002, OTHER = 0x00360002, EVENTS = 0x00370002,
                                   STILL = 0x00380002, OVERLAP = 0x00390002;
    static constexpr std::uint16_t FIRE_SOUND = 0x11;

    // Attachment kinds with their points: kind 5 first on no bone (never
    // chosen), then kind 0 (muzzle) on bone 1, kind 1 on the root, kind 4
    // (laser) on bone 1, kind 5 on the root, kind 6 on bone 7, past the
    // skeleton, and kind 7 on no bone only.
    static constexpr std::uint32_t KIND_PAST_SKELETON = 6, KIND_ON_NO_BONE = 7;

    FirstPersonKit() {
        const kit::SkeletonDesc skeleton = kit::character_skeleton(BONES);
        kit::SkinDesc skin = kit::chain_skin(MODEL, skeleton);
        skin.attach_points = attach_points();
        anim.skeleton(skeleton).skin(skin);
        anim.skeleton(kit::character_skeleton(OTHER_SKELETON));
        const std::uint32_t channels = kit::channel_count(skeleton);
        anim.sequence(
            {.number = SEQ_A, .frame_count = SEQ_FRAMES, .skeleton = BONES, .channels = channels, .rule = rule});
        anim.sequence({.number = SEQ_B,
                       .frame_count = SEQ_FRAMES,
                       .skeleton = BONES,
                       .channels = channels,
                       .rule = [](std::uint32_t c, std::uint32_t f) { return rule(c, f + 7); }});
        anim.sequence({.number = SEQ_OTHER,
                       .frame_count = SEQ_FRAMES,
                       .skeleton = OTHER_SKELETON,
                       .channels = kit::channel_count(kit::character_skeleton(OTHER_SKELETON)),
                       .rule = rule});
        anim.sequence({.number = SEQ_STILL,
                       .frame_count = SEQ_FRAMES,
                       .skeleton = BONES,
                       .channels = channels,
                       .rule = [](std::uint32_t c, std::uint32_t f) { return c < 3 ? kit::ramp(c, f) : 0.0f; }});
        for (const SequenceTable& t : scripts()) anim.script({.id = t.id, .length = t.value, .steps = steps_of(t)});
    }
    FirstPersonKit(const FirstPersonKit&) = delete;
    FirstPersonKit& operator=(const FirstPersonKit&) = delete;

    static std::vector<AttachPoint> attach_points() {
        return {
            {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = 5, .bone = -1, .offset = {9.0f, 9.0f, 9.0f}},
            {.rotation = {0.0f, 0.6f, 0.0f, 0.8f}, .kind = 0, .bone = 1, .offset = {0.0f, 0.0625f, 0.75f}},
            {.rotation = {0.6f, 0.0f, 0.0f, 0.8f}, .kind = 1, .bone = 0, .offset = {0.25f, 0.0f, 0.0f}},
            {.rotation = {0.0f, 0.0f, 0.6f, 0.8f}, .kind = 4, .bone = 1, .offset = {0.0f, -0.125f, 0.5f}},
            {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = 5, .bone = 0, .offset = {0.5f, 0.5f, 0.0f}},
            {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = KIND_PAST_SKELETON, .bone = 7, .offset = {}},
            {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = KIND_ON_NO_BONE, .bone = -1, .offset = {}},
        };
    }

    // The weapon's channel values: the root's translation ramps, every
    // rotation turns a little more each frame (all exact in single precision).
    static float rule(std::uint32_t channel, std::uint32_t frame) {
        if (channel < 3) return kit::ramp(channel, frame);
        return static_cast<float>((channel % 3) + 1) * 0.001953125f * static_cast<float>(frame);
    }

    static std::vector<SequenceTable> scripts() {
        return {
            gun_script(
                FIRE, 20,
                {kit::sequence_step(1, 10, SEQ_A), kit::sound_event(3, FIRE_SOUND), kit::sequence_step(11, 20, SEQ_B)}),
            gun_script(LATE, 12, {kit::sequence_step(5, 9, SEQ_B)}),
            gun_script(OTHER, 10, {kit::sequence_step(1, 10, SEQ_OTHER)}),
            gun_script(EVENTS, 10, {kit::sound_event(2, FIRE_SOUND), kit::action_event(4, 1)}),
            gun_script(STILL, 10, {kit::sequence_step(1, 10, SEQ_STILL)}),
            gun_script(OVERLAP, 20, {kit::sequence_step(1, 20, SEQ_A), kit::sequence_step(5, 20, SEQ_B)}),
        };
    }

    // The weapon's view offset and the kit's gun scripts on a simulation builder.
    void arm(PlayerSimBuilder& b) const {
        b.weapons.weapon(WEAPON).view_offset(VIEW_OFFSET.x, VIEW_OFFSET.y, VIEW_OFFSET.z);
        for (const SequenceTable& t : scripts()) b.scripts[t.id] = t;
    }

    // The simulation's parts for one call, with the kit's models to pose.
    player::PlayerSim plug(sim::Sim& s) const {
        player::PlayerSim parts = sim::player_sim(s);
        parts.pose = &assets;
        return parts;
    }

    kit::AnimKit anim;
    CollisionBones collision;
    anim::PoseAssets assets{anim.scripts(), anim.sequences(), anim.skins(), anim.skeletons(), collision};

private:
    static std::vector<kit::ScriptStep> steps_of(const SequenceTable& t) {
        std::vector<kit::ScriptStep> out;
        for (const SequenceRecord& r : t.records) out.push_back({.kind = r.kind, .values = r.values});
        return out;
    }
};

}  // namespace gw::test
