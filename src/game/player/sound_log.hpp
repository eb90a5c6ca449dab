// The GW_SOUNDLOG lines of the weapon switch and the gun scripts: written to
// the standard error stream only while the switch is on.
#pragma once

#include <fmt/core.h>

#include <cstdio>
#include <utility>

#include "core/switches.hpp"

namespace gw::player {

template <class... Args>
void sound_log(fmt::format_string<Args...> format, Args&&... args) {
    if (!sound_log_on()) return;
    fmt::print(stderr, format, std::forward<Args>(args)...);
}

}  // namespace gw::player
