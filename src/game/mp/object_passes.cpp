#include "game/mp/combat_state.hpp"

namespace gw::mp {

// replaced by the object passes
void CombatState::step_objects(const world::World&, const WeaponTable&, std::span<const ShotTarget>,
                               const std::optional<ObjectiveSphere>&, Rng&, std::vector<Blast>, std::vector<Blast>&,
                               std::vector<HitRecord>&) {}

}  // namespace gw::mp
