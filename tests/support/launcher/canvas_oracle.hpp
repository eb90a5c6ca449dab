// The launcher canvas's pixel formulas written again in double precision,
// each straight from its description and sharing nothing with the program:
// the yardstick of its canvas tests. Every function takes a pixel's column
// and row and its value before the shape, and gives its value after.
#pragma once

#include <array>
#include <cstdint>

namespace gw::test {

using Px = std::array<double, 3>;

struct ORect {
    double x, y, w, h;
};

Px oracle_fill(int i, int j, Px p, ORect r, double radius, Px colour, double alpha);
Px oracle_gradient(int i, int j, Px p, ORect r, double radius, Px top, Px bottom, double alpha);
Px oracle_stroke(int i, int j, Px p, ORect r, double radius, double line, Px colour, double alpha);
Px oracle_glow(int i, int j, Px p, ORect r, double radius, double spread, Px colour, double alpha);
Px oracle_fade_rule(int i, int j, Px p, ORect r, Px colour, double alpha);
// The canvas's width and height bound its truncated box.
Px oracle_sweep(int i, int j, Px p, ORect r, double radius, double band_x, double half_width, double alpha, int width,
                int height);
Px oracle_emblem(int i, int j, Px p, double cx, double cy, double radius, double t, Px rim, Px core);
Px oracle_backdrop(int i, int j, int width, int height, double gx, double gy, double scale);
// The byte of one component at pixel (i, j), and how far the value before
// truncation lies from the nearest whole number (a byte the two precisions
// may round apart when it is tiny).
std::uint8_t oracle_byte(int i, int j, double component);
double oracle_step_distance(int i, int j, double component);

}  // namespace gw::test
