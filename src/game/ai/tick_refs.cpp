#include "game/ai/tick_refs.hpp"

namespace gw::ai {

GuardSetup& GuardSetup::neutral() {
    static GuardSetup none;
    return none;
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
