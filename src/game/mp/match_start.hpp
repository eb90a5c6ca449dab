// The match's settings under the names the game has always used; the record
// itself lives in core, where the network session can carry it too.
#pragma once

#include "core/match_start.hpp"

namespace gw::mp {

using MatchSlot = gw::MatchSlot;
using BotProfile = gw::BotProfile;
using MatchStart = gw::MatchStart;

}  // namespace gw::mp
