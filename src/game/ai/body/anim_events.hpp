// A guard's animation as the tick steps it: the events the frame step crossed,
// the fading blend layers, and the point where the guard holds an object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/drone.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw::ai {

struct TickRefs;

// Fires the events of the guard's current animation whose frame F lies in the
// step: from < F <= to, or, wrapped, F <= to or from < F <= the frame count.
void drone_anim_events(objects::Drone& guard, const world::SequenceTables* records, std::uint32_t from,
                       std::uint32_t to, bool wrapped);

// One tick of every blend layer: advanced by its rate (wrapping or stopping at
// the animation's frame count), one frame less to fade, dropped when done.
void step_anim_layers(std::vector<objects::BlendLayer>& layers, const world::SequenceTables* records);

// The world matrix of the point where the guard holds its weapon; none when
// its character, weapon, attachment or bones are missing.
std::optional<Mat4> drone_weapon_hand_matrix(const objects::Drone& guard, const TickRefs& refs);

// The guard's muzzle: its weapon's hand point when the skeleton has it, else
// half a unit ahead of the body and 0.4 up.
Vec3 guard_muzzle_point(const objects::Drone& g, const TickRefs& refs);

// The head of a thrown-object record as the hold step reads it.
struct ThrownHead {
    std::uint8_t state = 0;  // 3: held
    std::uint8_t hold = 0;
    std::uint8_t flag = 0;
    std::uint64_t guard = 0;
};

struct HeldObject {
    Mat4 matrix{};
    std::uint64_t guard = 0;
    float guard_y = 0.0f;
};

// The hand matrices of the guards that hold a thrown object, each guard once,
// in the order of the records.
std::vector<HeldObject> collect_held_objects(std::span<const ThrownHead> heads, std::span<const objects::Drone> guards,
                                             const TickRefs& refs);

}  // namespace gw::ai
