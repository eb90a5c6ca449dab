// Which switch a run of the switch suites has on: CTest runs those suites once
// more per switch, naming it in GW_TEST_SWITCHES_ON.
#pragma once

#include <cstdlib>
#include <string_view>

namespace gw::world {

inline bool expected_on(std::string_view name) {
    const char* on = std::getenv("GW_TEST_SWITCHES_ON");
    return on != nullptr && std::string_view(on) == name;
}

}  // namespace gw::world
