// The build's identity: the release version that the updater compares and
// the source revision that every report and replay names.
#pragma once

#include <string_view>

namespace gw::app {

inline constexpr std::string_view BUILD_VERSION = "0.1.38";

// 40 lower-case hexadecimal digits: the checkout's commit when the build was
// configured, 40 zeros for a build made outside a checkout. Defined in one
// file so that a new commit recompiles only that file.
extern const std::string_view BUILD_COMMIT;

}  // namespace gw::app
