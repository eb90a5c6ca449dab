// The match state as the peers' state hash reads it. The hash fixes the order
// and the encoding of its values; this binding fixes which member of the
// match fills which place. The match state is never hashed as raw bytes: its
// lists keep heap pointers and capacities, and its records padding.
#pragma once

#include <cstdint>

#include "core/state_hash.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {

MpStateHashInput mp_state_hash_input(const MpState& mp);

// `state_hash` of the bound values.
std::uint64_t mp_state_hash(const MpState& mp);

}  // namespace gw::mp
