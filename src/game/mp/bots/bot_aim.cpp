#include <algorithm>
#include <cmath>

#include "core/console_math.hpp"
#include "core/host_libm.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

std::array<float, 2> MpBot::aim_angles(float heading, Vec3 target) const {
    constexpr float MIN_HORIZONTAL = 0.001f;
    const float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
    const float horizontal = std::max(std::sqrt(dx * dx + dz * dz), MIN_HORIZONTAL);
    // The bearing is measured from the third axis towards the first.
    const float bearing = wrapped_angle_delta(heading, host_atan2f(dx, dz));
    return {bearing, host_atan2f(dy, horizontal)};
}

}  // namespace gw::mp
