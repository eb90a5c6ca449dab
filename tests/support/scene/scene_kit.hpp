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

#include <array>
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
    // With the extras: a spread of palette items (`Scene::instances`) and the
    // level records they read, moved by `step` (see `PaletteItemLayout`).
    bool palette_items = false;
};

// Where the kit put each palette item: positions in `Scene::instances`, and
// the frames that show or hide it.
struct PaletteItemLayout {
    std::uint32_t beam = 0;           // key 6144: the beam guard's beam outside vision mode 1
    std::uint32_t beam_vision = 0;    // key 6145: the same beam in vision mode 1 (frames 110 to 119)
    std::uint32_t halo = 0;           // key 4096: the glowing guard's halo in vision mode 2 (frames 30 to 44)
    std::uint32_t laser = 0;          // key 37: the laser line while the laser is on (frame % 20 < 15)
    std::uint32_t laser_dot = 0;      // key 38: its dot while it hits (frame % 20 < 8)
    std::uint32_t projectile = 0;     // shot 0 while in flight (frame % 16 < 10)
    std::uint32_t casing = 0;         // casing 2 while flying (frame % 12 < 8), landed from 6
    std::uint32_t keyed = 0;          // keyed object: its model on (frame / 10) % 3 == 0
    std::uint32_t sprite = 0;         // sprite 0, hidden when frame % 25 >= 20
    std::uint32_t vision_sprite = 0;  // sprite 1, drawn only in vision mode 2
    std::uint32_t guard_flash = 0;    // the beam guard's flash, shot on frames with frame % 6 == 0
    std::uint32_t guard_item = 0;     // on the beam guard's bone
    std::uint32_t unarmed_item = 0;   // on an unarmed guard's bone: collapsed
    std::uint32_t held_flash = 0;     // the first held item's flash, shot when frame % 5 == 0
    std::uint32_t held_item = 0;      // on the second held item, held from HELD_SWAP_FRAME
    std::array<std::uint32_t, 3> clock_hands{};  // hour, minute and second hands on a static character
    std::uint32_t swap_hidden = 0;               // hidden during the variant swap (frames 80 to 89)
    std::uint32_t swap_only = 0;                 // drawn only during it
    std::uint32_t match_weapon = 0;              // the person's weapon, hidden while the person dies (frames 70 to 99)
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
    std::optional<PaletteItemLayout> palette;  // with `SceneKitOptions::palette_items`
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
    void add_palette_items();
    void step_palette_items(std::uint32_t frame);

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
