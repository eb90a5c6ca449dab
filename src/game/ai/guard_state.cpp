/*
 * Gives the defaulted copy, move and destruction members of the guard record their single point of
 * definition.
 */
#include "game/ai/guard_state.hpp"

namespace gw::ai {

GuardState::GuardState() = default;
GuardState::GuardState(const GuardState&) = default;
GuardState& GuardState::operator=(const GuardState&) = default;
GuardState::GuardState(GuardState&&) = default;
GuardState& GuardState::operator=(GuardState&&) noexcept = default;
GuardState::~GuardState() = default;

}  // namespace gw::ai
