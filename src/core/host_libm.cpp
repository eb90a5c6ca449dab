/*
 * Passes each argument unchanged to the C library; the bodies stay out of the header, where a
 * compiler could fold calls with constant arguments.
 */
#include "core/host_libm.hpp"

#include <math.h>

namespace gw {

float host_atan2f(float y, float x) { return ::atan2f(y, x); }

float host_sinf(float x) { return ::sinf(x); }

float host_cosf(float x) { return ::cosf(x); }

float host_asinf(float x) { return ::asinf(x); }

float host_atanf(float x) { return ::atanf(x); }

float host_tanf(float x) { return ::tanf(x); }

float host_roundf(float x) { return ::roundf(x); }

float host_expf(float x) { return ::expf(x); }

double host_cbrt(double x) { return ::cbrt(x); }

}  // namespace gw
