// The view from an item lying loose in the level, for the cameras that can
// look through one: the first kind-7 item nobody holds and nobody has taken.
#pragma once

#include <optional>

#include "core/console_math.hpp"

namespace gw::ai {
struct Drones;
}

namespace gw::player {

struct ItemView {
    Vec3 eye;
    Vec3 forward;
    bool operator==(const ItemView&) const = default;
};

// The eye sits a little above and behind the item along its own frame: the
// attached frame while it is valid, else one built from the item's facing.
// None when the level has no such item.
std::optional<ItemView> loose_kind7_item_info(const ai::Drones& d);

}  // namespace gw::player
