// The skin table's template fix-up, which the level reader applies to the
// skins it reads and a merge that adds skins applies to the ones it added.
#pragma once

#include <cstdint>
#include <map>

#include "formats/model/skin.hpp"

namespace gw {

// Skin 0x05000007 is the template of the skins on skeletons 0 and 1: they take
// its records in place of their own, except 0x0500002F, which puts them first.
void apply_skin_template(std::map<std::uint32_t, CharacterSkin>& skins);

}  // namespace gw
