// The hasher of the golden values of the tests is the game's own state hash:
// one implementation, so a golden value and a desync check can never disagree
// about how a value is fed.
#pragma once

#include "core/state_hash.hpp"

namespace gw::test {
using StateHasher = gw::StateHash;
}  // namespace gw::test
