#include "net/pacing.hpp"

#include <algorithm>
#include <cmath>

namespace gw::net {

namespace {
constexpr std::uint32_t MIN_PACED_LAG = 3;   // below: level with the match, take what is due
constexpr std::uint32_t MAX_PACED_LAG = 60;  // above: a second behind, jump at the cap
constexpr std::uint32_t FAST_LAG = 21;       // from here the catch-up doubles
}  // namespace

std::uint32_t net_pacing_ticks(std::uint32_t target, std::uint32_t next, double dt, std::uint32_t cap,
                               double& carry) {
    const std::uint32_t lag = target > next ? target - next : 0;
    if (lag < MIN_PACED_LAG || lag > MAX_PACED_LAG) {
        carry = 0.0;
        return std::min(lag, cap);
    }
    const double rate = lag < FAST_LAG ? 1.25 : 2.0;
    // dt may be anything the caller measured; NaN counts as no time.
    const double seconds = dt > 0.0 ? dt : 0.0;
    // The carry never leaves here negative; a NaN or negative one handed in counts as none.
    const double kept = carry >= 0.0 ? carry : 0.0;
    const double x = std::min(seconds * 60.0 * rate + kept, static_cast<double>(cap));
    const std::uint32_t whole = static_cast<std::uint32_t>(std::floor(x));
    const std::uint32_t count = std::min({whole, lag, cap});
    carry = x - static_cast<double>(count);
    return count;
}

}  // namespace gw::net
