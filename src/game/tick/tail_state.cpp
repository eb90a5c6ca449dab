/*
 * Gives TailState's memberwise construction, copying, moving and destruction one home, where its
 * member types are complete.
 */
#include "game/tick/tail_state.hpp"

namespace gw::ai {

TailState::TailState() = default;
TailState::TailState(const TailState&) = default;
TailState& TailState::operator=(const TailState&) = default;
TailState::TailState(TailState&&) noexcept = default;
TailState& TailState::operator=(TailState&&) noexcept = default;
TailState::~TailState() = default;

}  // namespace gw::ai
