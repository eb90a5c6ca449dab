#include "core/rng.hpp"

#include <bit>
#include <cmath>

namespace gw {

Rng Rng::from_seed(std::uint32_t seed) {
    Rng rng;
    rng.a = (seed * 0x9E3779B9u) ^ 0x06595ADBu;
    rng.b = seed ^ 0x208A5DE8u;
    return rng;
}

float Rng::unit() const {
    std::uint32_t w = ((a & 0xFFFFu) << 16) | (b & 0xFFFFu);
    // Only the 24 leading bits survive; the truncated word converts exactly.
    const int length = static_cast<int>(std::bit_width(w));
    if (length > 24) w &= ~((std::uint32_t{1} << (length - 24)) - 1u);
    return static_cast<float>(w) * 0x1p-32f;
}

float Rng::below(float x) { return rtz_mul(next_unit(), x); }

// The differences are exact sums rounded toward zero, without the alignment
// of the console's adder.
float Rng::centered(float x) {
    const float p = rtz_mul(next_unit(), x);
    return rtz_add(p, flip_sign(rtz_mul(x, 0.5f)));
}

float Rng::range(float scale, float offset) {
    const float p = rtz_mul(next_unit(), scale);
    return rtz_add(p, flip_sign(offset));
}

std::uint32_t Rng::below_int(std::uint32_t n) {
    step();
    return ((b & 0xFFFFu) * n) >> 16;
}

std::uint32_t Rng::coin() {
    step();
    return (b >> 15) & 1u;
}

namespace {

// Plain single-precision normalisation; a zero vector stays as it is.
Vec3 normalised_by_division(Vec3 v) {
    const float length2 = (v.x * v.x + v.y * v.y) + v.z * v.z;
    if (!(length2 > 0.0f)) return v;
    const float length = std::sqrt(length2);
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Vec3 apply_random_spread(Vec3 dir, float spread, Rng& rng) {
    const float u1 = rng.next_unit();
    const float u2 = rng.next_unit();
    const float u3 = rng.next_unit();
    // The doubling and the subtraction are plain steps; the products are the console's.
    const float s = rtz_mul(rtz_mul(u1, spread + spread) - spread, 0.0014f);
    const float a = rtz_mul(u2, SIN_TWO_PI);
    const float b = rtz_mul(u3, SIN_PI);
    // Each pair in one evaluation, with the bits of the separate calls.
    const SineCosine turn = console_sin_cos(a), tilt = console_sin_cos(b);
    const Vec3 offset{rtz_mul(rtz_mul(s, turn.sin), tilt.cos), rtz_mul(rtz_mul(s, turn.cos), tilt.cos),
                      rtz_mul(s, tilt.sin)};
    const Vec3 n = normalised_by_division(dir);
    return normalised_by_division({n.x + offset.x, n.y + offset.y, n.z + offset.z});
}

}  // namespace gw
