#include "game/player/held_item_pose.hpp"

#include "game/player/player_state.hpp"

namespace gw::player {

Mat4 first_person_item_transform(const PlayerSim&) { return Mat4{}; }

std::optional<TrackFrame> held_item_anim_frame(const world::SequenceTables&, const TrackBindings&, std::uint32_t, float,
                                               std::uint8_t) {
    return std::nullopt;
}

Vec3 yaw_pitch_axis(Vec3 f, std::array<float, 2>, Vec3, Vec3) { return f; }

Vec3 axis_point(Vec3 base, Vec3, Vec3, Vec3, Vec3, Vec3, Vec3) { return base; }

}  // namespace gw::player
