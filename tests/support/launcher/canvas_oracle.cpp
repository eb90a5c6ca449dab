/*
 * Computes what one canvas pixel becomes, with no state kept between calls. The shapes drawn over
 * a pixel return it unchanged outside their box; inside, the pixel centre (i + 0.5, j + 0.5) gives
 * a weight, and the colour is blended by mix or added by plus. Results may pass 1 between shapes,
 * so calls must follow the drawing order, with oracle_byte clamping and dithering at the end.
 */
#include "support/launcher/canvas_oracle.hpp"

#include <cmath>

namespace gw::test {
namespace {

// A NaN operand loses to the other one, so c01 turns NaN into 0 and a NaN coverage draws nothing.
double mn(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : (a < b ? a : b); }
double mx(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : (a > b ? a : b); }
double c01(double v) { return mn(mx(v, 0.0), 1.0); }
// The edges may run downwards: smooth(1, 0.82, 0.91) divides -0.09 by -0.18, so s and the result
// are both 0.5. Equal edges would divide by zero.
double smooth(double e0, double e1, double v) {
    // The edge difference as the canvas takes it, in single precision.
    const double diff = static_cast<double>(static_cast<float>(e1) - static_cast<float>(e0));
    const double s = c01((v - e0) / diff);
    return s * s * (3 - 2 * s);
}

Px mix(Px p, Px q, double c) {
    if (!(c > 0)) return p;
    const double m = mn(c, 1.0);
    for (std::size_t k = 0; k < 3; ++k) p[k] = p[k] + (q[k] - p[k]) * m;
    return p;
}
// Unlike mix, this has no upper cap on the weight, and before_truncation later clamps sums above
// 1.
Px plus(Px p, Px q, double c) {
    if (!(c > 0)) return p;
    for (std::size_t k = 0; k < 3; ++k) p[k] = p[k] + c * q[k];
    return p;
}

// Distance d and the reduced radius r of a pixel centre to a rounded rect.
struct Dist {
    double d, r;
};
// The signed distance to the outline is d - r, negative inside. For a 10 by 10 rect at the origin
// with radius 2, the point (5, 5) gives ax = ay = d = -3, which is 5 inside the outline.
Dist dist(double px, double py, ORect q, double radius) {
    const double hw = q.w / 2, hh = q.h / 2, cx = q.x + hw, cy = q.y + hh;
    const double r = mn(mn(radius, hw), hh);
    const double ax = std::fabs(px - cx) + (r - hw), ay = std::fabs(py - cy) + (r - hh);
    return {std::hypot(mx(ax, 0.0), mx(ay, 0.0)) + mn(mx(ax, ay), 0.0), r};
}

// Whether (i, j) lies in the box from lo to hi (exclusive), the bounds
// taken as whole numbers with NaN as 0 (clipping to the canvas changes
// nothing for a pixel on it).
bool in_box(int i, int j, double x_lo, double x_hi, double y_lo, double y_hi) {
    const auto whole = [](double v) { return std::isnan(v) ? 0.0 : v; };
    return i >= whole(x_lo) && i < whole(x_hi) && j >= whole(y_lo) && j < whole(y_hi);
}
bool in_grown(int i, int j, ORect r, double grow) {
    return in_box(i, j, std::floor(r.x - grow), std::ceil(r.x + r.w + grow), std::floor(r.y - grow),
                  std::ceil(r.y + r.h + grow));
}

}  // namespace

Px oracle_fill(int i, int j, Px p, ORect r, double radius, Px colour, double alpha) {
    if (!in_grown(i, j, r, 1)) return p;
    const Dist s = dist(i + 0.5, j + 0.5, r, radius);
    // Coverage ramps over one pixel: 0.5 for a centre on the outline, 1 from half a pixel inside,
    // 0 from half a pixel outside.
    return mix(p, colour, c01(s.r - s.d + 0.5) * alpha);
}

Px oracle_gradient(int i, int j, Px p, ORect r, double radius, Px top, Px bottom, double alpha) {
    const double t = c01((j + 0.5 - r.y) / mx(r.h, 1.0));
    Px colour;
    for (std::size_t k = 0; k < 3; ++k) colour[k] = top[k] + (bottom[k] - top[k]) * t;
    return oracle_fill(i, j, p, r, radius, colour, alpha);
}

Px oracle_stroke(int i, int j, Px p, ORect r, double radius, double line, Px colour, double alpha) {
    if (!in_grown(i, j, r, 1 + line)) return p;
    const Dist s = dist(i + 0.5, j + 0.5, r, radius);
    // The stroke's middle runs line / 2 inside the outline. With line = 2, signed distance -1
    // gives full coverage, 0 and -2 give 0.5.
    return mix(p, colour, c01(line / 2 + 0.5 - std::fabs(s.d - s.r + line / 2)) * alpha);
}

Px oracle_glow(int i, int j, Px p, ORect r, double radius, double spread, Px colour, double alpha) {
    if (!in_grown(i, j, r, spread)) return p;
    const Dist s = dist(i + 0.5, j + 0.5, r, radius);
    const double o = s.d - s.r;
    if (!(o > 0)) return p;
    const double t = 1 - mn(o / spread, 1.0);
    return plus(p, colour, alpha * t * t);
}

Px oracle_fade_rule(int i, int j, Px p, ORect r, Px colour, double alpha) {
    if (!in_grown(i, j, r, 1)) return p;
    // The share of the pixel row that the rule overlaps: height 1 at y = 10.25 gives 0.75 to row
    // 10 and 0.25 to row 11.
    const double row = c01(mn(j + 1.0, r.y + r.h) - mx(r.y, static_cast<double>(j))) * alpha;
    const double l = (i + 0.5 - r.x) / r.w;
    if (l < 0 || l > 1) return p;
    return mix(p, colour, smooth(0, 0.18, l) * smooth(1, 0.82, l) * row);
}

Px oracle_sweep(int i, int j, Px p, ORect q, double radius, double band_x, double half_width, double alpha, int width,
                int height) {
    // The visited columns and rows: truncated, not rounded outwards.
    if (!in_box(i, j, std::trunc(mx(q.x, 0.0)), mn(width, std::trunc(q.x + q.w)), std::trunc(mx(q.y, 0.0)),
                mn(height, std::trunc(q.y + q.h))))
        return p;
    const double px = i + 0.5, py = j + 0.5, r = radius;
    // A pixel is either in or out here: two crossing bands, then a disc at each corner. Unlike
    // dist, this takes the radius as given.
    bool in = (q.x + r <= px && px < q.x + q.w - r && q.y <= py && py < q.y + q.h) ||
              (q.x <= px && px < q.x + q.w && q.y + r <= py && py < q.y + q.h - r);
    const double cx[2] = {q.x + r, q.x + q.w - r}, cy[2] = {q.y + r, q.y + q.h - r};
    for (const double a : cx)
        for (const double b : cy) in = in || (px - a) * (px - a) + (py - b) * (py - b) <= r * r;
    if (!in) return p;
    // The band leans: its centre moves 0.45 pixels left per row, so 10 pixels below q.y it sits at
    // band_x - 4.5.
    const double d = std::fabs(px - band_x + (py - q.y) * 0.45) / half_width;
    if (!(d < 1)) return p;
    return plus(p, Px{1.0, 0.97, 0.88}, alpha * (1 - d) * (1 - d));
}

Px oracle_emblem(int i, int j, Px p, double cx, double cy, double radius, double t, Px rim, Px core) {
    const double ex = cx - 1.4 * radius, ey = cy - 1.4 * radius;
    if (!in_box(i, j, std::floor(ex - 2), std::ceil(ex + 2.8 * radius + 2), std::floor(ey - 2),
                std::ceil(ey + 2.8 * radius + 2)))
        return p;
    const double pi = 3.14159265358979323846;
    const double pulse = 0.88 + 0.12 * std::sin(1.1 * t), turn = 0.12 * t;
    const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
    const double rho = std::hypot(dx, dy) / radius, theta = std::atan2(dy, dx);
    // The rim's outer limit as the canvas computes it, in single precision.
    const double edge = static_cast<double>(1.07f + 0.5f / static_cast<float>(radius));
    if (rho > edge) {
        const double c = c01((rho - 1.07) / -0.4 + 1);
        return plus(p, rim, 0.05 * c * c * c * pulse);
    }
    if (rho >= 1) {
        const double light = std::pow(0.5 + 0.5 * std::cos(theta + 2.36), 1.5);
        const double q = c01((rho - 1) / 0.07);
        const double profile = 0.55 + 0.45 * std::pow(mx(0.0, 1 - 2 * std::fabs(q - 0.5)), 0.4);
        // The first factor dims the rim to 0.6 at both borders over one pixel; the second fades
        // its outer border, reaching 0 at about edge.
        const double weight = (0.6 + 0.4 * mn(c01((1 - q) * 0.07 * radius), c01(q * 0.07 * radius))) *
                              c01((1.07 - rho) * radius + 0.5);
        const double m = (0.22 + 0.5 * light) * profile;
        return mix(p, Px{rim[0] * m, rim[1] * m, rim[2] * m}, weight);
    }
    const double shade = 1 - 0.45 * smooth(0.95, 1.0, rho);
    const double lamp = 0.75 + 0.25 * std::cos(theta + 2.36);
    const double rs = mx(rho, 0.001), inv = 1 / rs;
    // The high power leaves thin rings at rho = 1/1.5, 1/2.5 and so on; detail fades out the
    // crowded inner ones.
    const double rings = std::pow(std::fabs(std::sin(pi * inv)), 30);
    // Eight blades per turn: where theta jumps by 2 pi, v jumps by 8, so its fraction f shows no
    // seam.
    const double v = 8 * (theta + 0.16 * (inv - 1) + turn) / (2 * pi);
    const double f = v - std::floor(v);
    const double blade = 0.26 * smooth(0.40, 0.47, f) * smooth(0.53, 0.47, f) +
                         0.12 * smooth(0.05, 0.42, f) * smooth(0.5, 0.44, f) -
                         0.05 * smooth(0.55, 0.62, f) * smooth(1.0, 0.92, f);
    const double detail =
        std::pow(rs, 1.35) * (0.08 * rings * smooth(0.35, 0.8, rho) + blade * smooth(0.05, 0.22, rho) + 0.1);
    const double glow = pulse * std::pow(mn(1.0, mx(0.0, 1 - rho / 0.3)), 3);
    const double centre = 0.75 * pulse * std::pow(mn(1.0, mx(0.0, 1 - rho / 0.07)), 2);
    return Px{shade * (centre + 0.75 * glow * core[0] + detail * lamp),
              shade * (centre + 0.75 * glow * core[1] + 0.86 * detail * lamp),
              shade * (centre + 0.75 * glow * core[2] + 0.62 * detail * lamp)};
}

Px oracle_backdrop(int i, int j, int width, int height, double gx, double gy, double scale) {
    const double fx = i + 0.5, fy = j + 0.5;
    const double v = fy / height, u = fx / width - 0.5;
    const double k = 1 - 0.55 * (1.2 * u * u + 1.6 * (v - 0.5) * (v - 0.5));
    const double dx = (fx - gx) / scale, dy = (fy - gy) / scale;
    const double fall = mx(1 - std::sqrt(dx * dx + dy * dy) / 520, 0.0);
    const double g = fall * fall * 0.05;
    // A hash in 32-bit wrapping arithmetic, held in 64 bits: both factors of the last product are
    // below 2^32, so it can't overflow. Its top 8 bits give a grain from -0.006 to 0.006.
    const std::uint64_t n = ((static_cast<std::uint64_t>(i) * 73856093u % 4294967296u) ^
                             (static_cast<std::uint64_t>(j) * 19349663u % 4294967296u)) *
                            2654435761u % 4294967296u;
    const double grain = (static_cast<double>(n >> 24) / 255 - 0.5) * 0.012;
    return Px{(201.0 / 255 * g + 15.0 / 255 - 10.0 / 255 * v) * k + grain,
              (161.0 / 255 * g + 14.0 / 255 - 9.0 / 255 * v) * k + grain,
              (74.0 / 255 * g + 12.0 / 255 - 7.0 / 255 * v) * k + grain};
}

namespace {
// Ordered dithering over a 4 by 4 tile; i and j must not be negative, since they index M.
// Component 0.5 gives 127.5, which floors to 127 at (0, 0) but reaches 128 at (1, 0), where M is
// 8. The cap keeps a full component within a byte.
double before_truncation(int i, int j, double component) {
    static constexpr int M[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return mn(255.0, c01(component) * 255 + M[(j % 4) * 4 + (i % 4)] / 16.0);
}
}  // namespace

std::uint8_t oracle_byte(int i, int j, double component) {
    return static_cast<std::uint8_t>(std::floor(before_truncation(i, j, component)));
}

double oracle_step_distance(int i, int j, double component) {
    const double v = before_truncation(i, j, component);
    return std::fabs(v - std::round(v));
}

}  // namespace gw::test
