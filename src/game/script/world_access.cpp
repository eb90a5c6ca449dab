/*
 * Hands out one shared object answering with the base-class defaults.
 */
#include "game/script/world_access.hpp"

namespace gw::ai {

WorldAccess& WorldAccess::neutral() {
    // Built on the first call; callers must not delete it.
    static WorldAccess none;
    return none;
}

}  // namespace gw::ai
