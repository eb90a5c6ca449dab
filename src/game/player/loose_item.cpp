#include "game/player/loose_item.hpp"

#include <cstddef>
#include <optional>

#include "core/host_libm.hpp"
#include "game/tick/scene_services.hpp"
#include "game/tick/tick.hpp"

namespace gw::player {
namespace {

constexpr float EYE_UP = 0.15f;
constexpr float EYE_BACK = 0.4f;

struct Frame {
    Vec3 up, forward, position;
};

Vec3 row_of(const Mat4& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }

// The attached frame, when the attachment names one whose matrix is valid.
std::optional<Frame> attached_frame(const ai::ShotState& d, const ai::LevelItem& item) {
    if (item.attachment == 0) return std::nullopt;
    const std::size_t index = item.attachment - 1u;
    if (index >= d.item_frames.size() || d.item_frames[index].state != 0) return std::nullopt;
    const Mat4& m = d.item_frames[index].matrix;
    return Frame{row_of(m, 1), row_of(m, 2), row_of(m, 3)};
}

// The item's own frame. The host's single-precision sine and cosine are used
// here, not the console's: this view was made with the platform library.
Frame own_frame(const ai::LevelItem& item) {
    const bool own = (item.flags & ai::ITEM_OWN_ANGLES) != 0;
    const float yaw = own ? item.yaw : gw::atan2(item.dir_x, item.dir_z);
    const float pitch = own ? item.pitch : 0.0f;
    const float sy = host_sinf(yaw), cy = host_cosf(yaw);
    const float sp = host_sinf(pitch), cp = host_cosf(pitch);
    return Frame{{sp * sy, cp, sp * cy}, {sy * cp, -sp, cy * cp}, item.position};
}

}  // namespace

std::optional<ItemView> loose_kind7_item_info(const ai::Drones& d) {
    const std::optional<std::uint64_t> found = ai::first_loose_kind7_item(d);
    if (!found) return std::nullopt;
    const ai::LevelItem& item = d.items[*found];
    const std::optional<Frame> attached = attached_frame(d, item);
    const Frame f = attached ? *attached : own_frame(item);
    const Vec3 eye{f.position.x + EYE_UP * f.up.x - EYE_BACK * f.forward.x,
                   f.position.y + EYE_UP * f.up.y - EYE_BACK * f.forward.y,
                   f.position.z + EYE_UP * f.up.z - EYE_BACK * f.forward.z};
    return ItemView{eye, f.forward};
}

}  // namespace gw::player
