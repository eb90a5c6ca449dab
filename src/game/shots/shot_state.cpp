/*
 * Defaults all six special members of ShotState member by member, so a new copyable field needs no
 * edit here.
 */
#include "game/shots/shot_state.hpp"

namespace gw::ai {

ShotState::ShotState() = default;
ShotState::ShotState(const ShotState&) = default;
ShotState& ShotState::operator=(const ShotState&) = default;
ShotState::ShotState(ShotState&&) = default;
ShotState& ShotState::operator=(ShotState&&) noexcept = default;
ShotState::~ShotState() = default;

}  // namespace gw::ai
