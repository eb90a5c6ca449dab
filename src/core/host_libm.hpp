// The host C library's maths, for the few places where the game used its
// platform library rather than its own routines. Every call of the host libm
// goes through this one module, so the list of them stays short and known, and
// no call is folded at compile time: each compiler folds with its own
// arithmetic (g++ exactly rounded, clang through the double routine), which
// need not give the library's answer at run time.
#pragma once

namespace gw {

// The standard single-precision arctangent of y/x in [-π, π].
float host_atan2f(float y, float x);
// The standard single-precision sine and cosine.
float host_sinf(float x);
float host_cosf(float x);
// The standard single-precision arc sine.
float host_asinf(float x);
// The standard single-precision arctangent.
float host_atanf(float x);
// The standard single-precision tangent.
float host_tanf(float x);
// The standard single-precision rounding to the nearest integer, halves away from zero.
float host_roundf(float x);
// The standard single-precision exponential.
float host_expf(float x);
// The standard double-precision cube root.
double host_cbrt(double x);

}  // namespace gw
