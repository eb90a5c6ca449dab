// The host C library's single-precision sine and cosine, for the few places
// where the game used the platform's own routines rather than its tables.
// Kept in one place so that every such call is easy to find and to audit.
#pragma once

#include <cmath>

namespace gw {

inline float host_sinf(float x) { return std::sin(x); }
inline float host_cosf(float x) { return std::cos(x); }

}  // namespace gw
