// The item in the player's hands in first person: placed relative to the
// camera with its view offset, a small bob and sway and a turn toward the aim
// offset, and animated by the item's own tracks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "core/console_math.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::player {

struct PlayerSim;
struct PlayerState;
struct PlayerSlot;

// The held item's model-to-world matrix: rows right, up, forward, then the position.
Mat4 first_person_item_transform(const PlayerSim& sim);
// The same from the parts it reads, for callers that hold the simulation read-only.
Mat4 first_person_item_transform(const PlayerState& player, const PlayerSlot& slot, const WeaponTable& weapons);

// Which track of which model plays a sequence.
struct TrackBinding {
    std::uint8_t model_key = 0;
    std::uint64_t track = 0;
    bool operator==(const TrackBinding&) const = default;
};
using TrackBindings = std::map<std::uint32_t, TrackBinding>;  // by sequence number

struct TrackFrame {
    std::uint64_t track = 0;
    std::uint32_t frame = 0;  // counted from 1
    bool operator==(const TrackFrame&) const = default;
};

// The track and frame of the held item's script at `frame`, for the model
// whose key is `model_key`; none for a missing script, step or binding.
std::optional<TrackFrame> held_item_anim_frame(const world::SequenceTables& scripts, const TrackBindings& bindings,
                                               std::uint32_t script, float frame, std::uint8_t model_key);

// The view direction F turned by the aim angles (ax, ay) about the up
// vector U, with R the right vector.
Vec3 yaw_pitch_axis(Vec3 f, std::array<float, 2> angles, Vec3 r, Vec3 u);
// The item's position: the base point moved by the offset along the item's
// own axes N, V and D, then back along U and forward along F.
Vec3 axis_point(Vec3 base, Vec3 offset, Vec3 n, Vec3 v, Vec3 d, Vec3 u, Vec3 f);

}  // namespace gw::player
