/*
 * Defines CombatState's defaulted construction, copying, moving and destruction, all memberwise,
 * so a newly added member needs no edit here.
 */
#include "game/mp/combat_state.hpp"

namespace gw::mp {

CombatState::CombatState() = default;
CombatState::CombatState(const CombatState&) = default;
CombatState& CombatState::operator=(const CombatState&) = default;
CombatState::CombatState(CombatState&&) noexcept = default;
CombatState& CombatState::operator=(CombatState&&) noexcept = default;
CombatState::~CombatState() = default;

}  // namespace gw::mp
