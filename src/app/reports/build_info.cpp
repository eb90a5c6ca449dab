/*
 * Fixes the build's commit id at compile time and rejects one of the wrong length.
 */
#include "app/reports/build_info.hpp"

#ifndef GW_BUILD_COMMIT
#define GW_BUILD_COMMIT "0000000000000000000000000000000000000000"
#endif

namespace gw::app {

const std::string_view BUILD_COMMIT = GW_BUILD_COMMIT;
static_assert(std::string_view(GW_BUILD_COMMIT).size() == 40, "a commit id has 40 hexadecimal digits");

}  // namespace gw::app
