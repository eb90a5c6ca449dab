/*
 * Holds the shared default service objects that TickRefs starts out pointing to, and the one
 * player service whose default does real work.
 */
#include "game/ai/tick_refs.hpp"

namespace gw::ai {

GuardSetup& GuardSetup::neutral() {
    // One object serves every caller, so state put in it would be shared between ticks.
    static GuardSetup none;
    return none;
}
std::vector<DynamicPart> PlayerServices::set_dynamic_parts(const TickRefs& refs, std::uint32_t character,
                                                          std::uint32_t object, float frames) {
    if (refs.pose_assets == nullptr) return {};
    // Without the `ai::` the name would find this member instead of the free function.
    return ai::set_dynamic_parts(*refs.pose_assets, character, object, frames);
}
PlayerServices& PlayerServices::neutral() {
    static PlayerServices none;
    return none;
}
MatchServices& MatchServices::neutral() {
    static MatchServices none;
    return none;
}

}  // namespace gw::ai
