// The order of one combat tick: every projectile, then every thrown object
// and blast, against one state of the targets. The hits are applied by the
// caller afterwards.
#include "game/mp/combat_state.hpp"

#include <utility>

namespace gw::mp {

std::vector<HitRecord> CombatState::resolve_tick(const world::World& world, const WeaponTable& weapons,
                                                 std::span<const ShotTarget> targets,
                                                 const std::optional<ObjectiveSphere>& objective,
                                                 const std::array<LookPair, COMBAT_SLOTS>& looks, Rng& rng,
                                                 std::uint32_t frame, std::vector<Blast> pending) {
    blasts.clear();
    std::vector<Blast> new_blasts;
    std::vector<HitRecord> hits;
    step_projectiles(world, targets, objective, looks, rng, frame, new_blasts, hits);
    step_objects(world, weapons, targets, objective, rng, std::move(pending), new_blasts, hits);
    blasts = std::move(new_blasts);
    return hits;
}

}  // namespace gw::mp
