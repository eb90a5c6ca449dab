#include "game/objects/copter.hpp"

#include <algorithm>
#include <cmath>

#include "formats/level/records.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_COPTER = 0x2F;
constexpr std::uint32_t HELICOPTER_ACTOR_FLAGS = 0x00080008;

}  // namespace

float Copter::health_for(std::uint32_t difficulty) {
    switch (difficulty) {
        case 2: return 448.5f;
        case 3: return 598.0f;
        case 4: return 1196.0f;
        default: return 299.0f;
    }
}

std::vector<Copter> Copter::build(std::span<const Placement> placements, std::span<const EnvPath> paths,
                                  std::uint32_t difficulty) {
    std::vector<Copter> out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        // A kind-0x2F placement with parameter 0 set is a path only.
        if (p.kind() != KIND_COPTER || p.param(0) != 0) continue;
        Copter c;
        for (std::size_t j = paths.size(); j-- > 0;)
            if (paths[j].placement == i) {
                c.path = j;
                break;
            }
        c.placement = i;
        c.transform = rotation_from_angles_b(p.angles, p.position);
        c.script_ids = {p.param(4), p.param(5)};
        c.wait_channel = static_cast<std::uint16_t>(p.param(6));
        c.done_channel = static_cast<std::uint16_t>(p.param(7));
        c.delay_channel = static_cast<std::uint16_t>(p.param(8));
        c.delay = static_cast<std::uint16_t>(p.param(9));
        c.health = health_for(difficulty);
        out.push_back(std::move(c));
    }
    return out;
}

void copter_actor_add(NisActors& actors, std::uint64_t placement, std::uint64_t model_id, const Mat4& transform,
                      std::uint16_t channel, const Channels& channels) {
    CharacterInstance c;
    c.placement_index = placement;
    c.model_id = static_cast<std::uint32_t>(model_id);
    c.flags = HELICOPTER_ACTOR_FLAGS;
    c.transform = transform;
    c.previous_transform = transform;
    c.hidden = channel != 0 && (channel >= channels.values.size() || channels.values[channel] == 0);
    actors.push_back(std::move(c));
}

}  // namespace gw::objects
