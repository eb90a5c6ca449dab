// Floats in the text of diagnostic lines.
#pragma once

#include <string>

namespace gw {

// A float as the debug lines write it: the shortest text that reads back to
// the same value, with at least one decimal ("1.0", "-0.25"), or in exponent
// form ("1e-5", "2.5e16") below 0.0001 or from 1e16 on; "NaN", "inf", "-inf".
std::string debug_float(float value);

}  // namespace gw
