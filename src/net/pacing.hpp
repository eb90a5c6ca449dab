// How many ticks of an online match this frame runs. A machine slightly
// behind the match clock catches up gently, one far behind at double rate,
// and one more than a second behind (or nearly level with it) takes whole
// steps at the cap; the fractional carry smooths the gentle catch-up over
// frames.
#pragma once

#include <cstdint>

namespace gw::net {

// `target` is the tick the match clock has reached, `next` the next tick to
// simulate, `dt` the frame time in seconds, `cap` the most ticks one frame
// steps; `carry` is the pacing's own fraction, kept by the caller between
// frames.
std::uint32_t net_pacing_ticks(std::uint32_t target, std::uint32_t next, double dt, std::uint32_t cap,
                               double& carry);

}  // namespace gw::net
