// A match's settings as bytes, the form in which they travel between the
// machines of an online match: the host encodes them when it starts the match
// and every peer decodes what arrives, so decoding checks every length.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buf.hpp"
#include "game/mp/match_start.hpp"

namespace gw::mp {

// Names longer than 31 bytes and bot lists longer than 16 are cut.
std::vector<std::uint8_t> encode_match_record(const MatchStart& setup);
FormatResult<MatchStart> decode_match_record(Bytes bytes);

}  // namespace gw::mp
