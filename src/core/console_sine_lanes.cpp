// The constants of the sine's fast lanes live in a file of their own: where
// their values are visible, the compiler builds each pair by a load and a
// shuffle instead of folding one 16-byte load into the instruction that uses
// it, and the sine is short enough for that to show.
#include "core/console_math.hpp"

#include <cstdint>

namespace gw::detail {

#if defined(__SSE2__)
namespace {

constexpr LanePair pair(double d) { return {d, d}; }
constexpr LanePair pair_bits(std::uint64_t p) { return pair(double_from_bits(p)); }

}  // namespace

const SineLaneConstants SINE_LANE_CONSTANTS = {
    pair(-0.0), pair(SIN_PI), pair(SIN_TWO_PI), pair(3.0 * SIN_PI), pair(-3.0 * SIN_PI), pair(HALF_PI),
    pair(3.0 * HALF_PI), pair(5.0 * HALF_PI), pair(SIN_FAST_FLOOR), pair_bits(SINGLE_PRECISION_MASK),
    pair(SIN_C1), pair(SIN_C2), pair(SIN_C3), pair(SIN_C4),
    pair(1.0), pair_bits(0xFFFFFFFFF0000000u), pair(4.0), pair(8.0), pair_bits(std::uint64_t{1} << 29),
    pair_bits(std::uint64_t{1} << 30), pair(16.0),
};
#endif

}  // namespace gw::detail
