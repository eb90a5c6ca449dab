// A record's link to the sound voice it plays: 1 + the voice's index, 0 none.
#pragma once

#include <cstdint>

namespace gw::objects {
struct SoundEvents;
}  // namespace gw::objects

namespace gw::ai {

// Marks the linked voice as stopping (unless its slot is free) and clears the link.
void stop_voice(objects::SoundEvents& sounds, std::uint32_t& link);

}  // namespace gw::ai
