#include "game/sim/anim_tables.hpp"

namespace gw::sim {

AnimIndex build_anim_index(const AnimBanks&) { return {}; }
world::AnimationTable build_anim_table(const AnimBanks&) { return {}; }
std::vector<ResolvedAnimRef> resolve_anim_ref(std::span<const AnimRef>, const AnimIndex&, std::uint8_t) { return {}; }

}  // namespace gw::sim
