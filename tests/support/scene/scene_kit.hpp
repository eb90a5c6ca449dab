// Whole scenes for the frame-state tests and benchmarks: a `scene::Scene`
// with its simulation, built from the animation kit's character cast (skins
// of 3, 6 and 60 bones) and holding every kind of character the frame poses:
// guards that play and move, plain characters on their own tracks, cut-scene
// actors, the bodies of other match slots (people and bots, alive and dying),
// the held item, a parked group, the player's own body and a level object
// that plays a script. `step(frame)` sets every input the posing reads to
// that frame's values, a function of the frame alone, so a run can jump.
//
//   test::SceneKit k({.guards = 20, .guard_bones = {60}, .extras = false});
//   for (std::uint32_t f = 0; f < 200; ++f) {
//       k.step(f);
//       frame_state_for(k.scene, 0, 0, k.frame_time(f), k.view(f), true, nullptr, nullptr);
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "game/anim/anim_set.hpp"
#include "scene/frame_state.hpp"
#include "scene/scene.hpp"

namespace gw::test {

struct SceneKitOptions {
    std::size_t guards = 8;
    // The guards' skeletons, taken in turn (3, 6 or 60 bones).
    std::vector<std::uint8_t> guard_bones{3, 6, 60};
    // With the guards: a glowing guard, one armed with the beam weapon, one
    // whose height is baked in, one that leaves play now and then, one whose
    // skin the level lacks and a second character bound to the first guard
    // (needs at least five guards). Then every other kind of character.
    bool extras = true;
};

// Where the kit put each kind of character: positions in the scene's
// character list.
struct SceneLayout {
    std::vector<std::uint64_t> guards;  // guard g is drawn by guards[g]
    std::optional<std::uint64_t> shared_guard;
    std::optional<std::uint64_t> glowing_guard, beam_guard, baked_guard, leaving_guard, unposable_guard;
    std::vector<std::uint64_t> statics;        // plain characters on their start animations
    std::optional<std::uint64_t> twin_static;  // the same character as statics[0], elsewhere
    std::optional<std::uint64_t> held_back;    // hidden state 2
    std::optional<std::uint64_t> parked;       // in a parked group, parked on some frames
    std::vector<std::uint64_t> actors;         // cut-scene actors
    std::vector<std::uint64_t> slot_bodies;    // in `slot_bodies` order
    std::vector<std::uint64_t> held_items;     // in `HELD_WEAPONS` order
    std::optional<std::uint64_t> player_body;
    std::optional<std::uint64_t> animated_object;
};

class SceneKit {
public:
    // Match slots: 0 is the local player, 1 a person who dies on some
    // frames, 2 a person's empty slot; from 4 on bots: 4 alive, 5 dying, 6
    // without a bot record.
    static constexpr std::uint32_t HUMAN_SLOTS = 4;
    static constexpr std::uint64_t LOCAL_SLOT = 0, REMOTE_SLOT = 1, EMPTY_SLOT = 2;
    static constexpr std::uint64_t LIVE_BOT = 4, DYING_BOT = 5, MISSING_BOT = 6;
    static constexpr std::uint64_t BODY_SLOTS[] = {LOCAL_SLOT, REMOTE_SLOT, EMPTY_SLOT,
                                                   LIVE_BOT,   DYING_BOT,   MISSING_BOT};
    // The held items: weapon 26 (the scope rifle, zoomed on some frames) and
    // 7; the player holds 26 before HELD_SWAP_FRAME and 7 from it on.
    static constexpr std::uint8_t HELD_WEAPONS[] = {26, 7};
    static constexpr std::uint32_t HELD_SWAP_FRAME = 90;
    static constexpr std::uint32_t HELD_SCRIPT = 0x06000701;
    static constexpr std::uint32_t DEATH_SCRIPT = 0x06000151;
    static constexpr std::uint32_t OBJECT_SCRIPT = 0x06000702;
    static constexpr std::uint32_t ARMED_SKIN = 0x05000160;  // 60 bones with attachment points
    static constexpr std::uint32_t MISSING_SKIN = 0x050009FF;
    static constexpr std::uint16_t BEAM_WEAPON = 24;
    static constexpr std::uint64_t OBJECT_KEY = 0x31;

    explicit SceneKit(SceneKitOptions options = {});
    SceneKit(const SceneKit&) = delete;
    SceneKit& operator=(const SceneKit&) = delete;

    // Sets the inputs of frame `frame`.
    void step(std::uint32_t frame);
    // The frame time and view the run passes with frame `frame`.
    static float frame_time(std::uint32_t frame);
    static scene::ViewRecord view(std::uint32_t frame);

    sim::Sim& sim() { return *scene.sim; }
    const sim::Sim& sim() const { return *scene.sim; }
    anim::PoseAssets assets() const { return sim().assets.view(); }

    scene::Scene scene;
    SceneLayout layout;
    SceneKitOptions options;

private:
    std::vector<Vec3> guard_homes_;
    std::vector<float> guard_headings_;
    Mat4 parked_home_{};
};

// The frame state's bits fed into a hash: per character its pose (skin
// matrices, bones and root by their bit patterns, or its absence), the
// hidden flags, the palette and whether attachment colours came.
void hash_frame_state(StateHash& h, const scene::FrameState& state);
void hash_skin_out(StateHash& h, const scene::SkinOut& out);

}  // namespace gw::test
