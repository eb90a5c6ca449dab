// Independent answers for the collision world's geometry: CGAL's exact
// arithmetic for crossings, distances and closest points, and Embree's ray
// tracer for the nearest front-facing hit along a segment.
//
// Build. oracles.cpp is compiled apart from the other support files, into a
// library of its own that only the programs using the oracles link (the game
// tests and the game benchmarks), so no other program pulls in GMP, MPFR or
// Embree:
//
//   list(FILTER <the support sources> EXCLUDE REGEX "/support/game/world/oracles\\.cpp$")
//   find_package(CGAL 5 QUIET)      # Debian libcgal-dev; imported target CGAL::CGAL
//   find_package(embree 3 QUIET)    # Debian libembree-dev; imported target embree
//   add_library(gw-test-oracles STATIC tests/support/game/world/oracles.cpp)
//   target_link_libraries(gw-test-oracles PUBLIC gw-test-support PRIVATE gw-build-flags)
//   if(CGAL_FOUND)
//       target_link_libraries(gw-test-oracles PRIVATE CGAL::CGAL)
//       target_compile_definitions(gw-test-oracles PRIVATE GW_HAVE_CGAL)
//   endif()
//   if(embree_FOUND)
//       target_link_libraries(gw-test-oracles PRIVATE embree)
//       target_compile_definitions(gw-test-oracles PRIVATE GW_HAVE_EMBREE)
//   endif()
//
// CGAL::CGAL adds -frounding-math to what links it; linked privately it stays
// inside this one file. Without GW_HAVE_CGAL or GW_HAVE_EMBREE the file still
// compiles, and every call of the missing library returns `Unavailable` with
// the reason, for GTEST_SKIP().
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/console_math.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

struct Unavailable {
    std::string reason;
};
template <class T>
using Oracle = std::expected<T, Unavailable>;

// --- CGAL, exact arithmetic on the given floats ---------------------------------

// A segment against one triangle, decided exactly.
struct ExactCrossing {
    bool intersects = false;    // the closed segment meets the closed triangle
    bool front_facing = false;  // (B − A) × (C − A) · (to − from) < 0: the segment meets the front side
    // The smallest of: the distance from the segment to each of the triangle's
    // three edges and the distance from each end point to the triangle (in
    // double precision). Float tests can only disagree with the exact answer
    // where this is small.
    double clearance = 0;
};
Oracle<ExactCrossing> exact_crossing(Vec3 from, Vec3 to, const KitTriangle& triangle);

// Squared distances, exact, then rounded to double.
Oracle<double> exact_squared_distance(Vec3 point, const KitTriangle& triangle);
Oracle<double> exact_squared_distance(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1);  // segment to segment

// The triangle's point closest to `point`, exact, then rounded to double. A
// degenerate triangle is taken as the segment (or point) that it covers.
Oracle<std::array<double, 3>> exact_closest_point(Vec3 point, const KitTriangle& triangle);

// --- Embree ---------------------------------------------------------------------

struct TracedHit {
    float fraction = 0;        // along from → to, in [0, 1]
    std::size_t triangle = 0;  // index in the traced list
};

// A traced scene of fixed triangles. Only front faces count, as in the world's
// ray test: a triangle is passed over when (B − A) × (C − A) · (to − from) >= 0.
// Embree works in its own single-precision arithmetic, so fractions agree with
// the world's to about 1e-5, not bit for bit.
class TracedScene {
public:
    static Oracle<TracedScene> build(std::span<const KitTriangle> triangles);
    TracedScene(TracedScene&&) noexcept;
    TracedScene& operator=(TracedScene&&) noexcept;
    ~TracedScene();

    // The nearest front-facing hit with fraction in [0, 1], or none. Safe to
    // call from several threads at once.
    std::optional<TracedHit> nearest(Vec3 from, Vec3 to) const;

    struct Impl;  // the device, the scene and the normals its filter reads

private:
    explicit TracedScene(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace gw::test
