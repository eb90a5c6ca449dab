// GCC's maybe-uninitialized analysis raises false alarms inside the standard
// library's pair as CGAL's lazy kernel instantiates it (at -O1, with the
// sanitizers). The pragma comes before the first header so that it covers the
// standard headers too; it holds for this file only.
#if defined(GW_HAVE_CGAL) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "support/game/world/oracles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#if defined(GW_HAVE_CGAL)
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>
#endif

#if defined(GW_HAVE_EMBREE)
#include <embree3/rtcore.h>
#endif

namespace gw::test {

#if defined(GW_HAVE_CGAL)
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using FT = K::FT;
using Point = K::Point_3;
using Segment = K::Segment_3;
using Triangle = K::Triangle_3;

// For thresholds, where double precision is plenty and much faster.
using Fast = CGAL::Exact_predicates_inexact_constructions_kernel;

// Widening a float to double loses nothing, so the kernel point holds precisely the coordinates
// given and no rounding enters before the arithmetic starts.
Point exact(Vec3 p) { return {double{p.x}, double{p.y}, double{p.z}}; }
Fast::Point_3 fast(Vec3 p) { return {double{p.x}, double{p.y}, double{p.z}}; }
Triangle exact(const KitTriangle& t) { return {exact(t.corners[0]), exact(t.corners[1]), exact(t.corners[2])}; }

// Rounds through the exact value: the lazy number's own conversion stops at a
// relative precision of 1e-5.
double to_double(const FT& v) { return CGAL::to_double(CGAL::exact(v)); }

// Edge k runs from corner k to corner (k + 1) % 3, so together they close the boundary. For a
// degenerate triangle some or all of them may have no length, which the callers allow for.
std::array<Segment, 3> edges(const Triangle& t) {
    return {Segment(t[0], t[1]), Segment(t[1], t[2]), Segment(t[2], t[0])};
}

// The point of segment [a, b] closest to q.
Point closest_on_segment(const Point& a, const Point& b, const Point& q) {
    // Without this return the division below would be by a squared length of zero.
    if (a == b) return a;
    const K::Vector_3 ab = b - a;
    // t is the position of q's projection along ab, 0 at a and 1 at b; clamping keeps the result
    // on the segment. With a = (0, 0, 0), b = (4, 0, 0) and q = (6, 1, 0), t = 24 / 16 = 1.5, is
    // cut to 1, and the answer is b.
    FT t = ((q - a) * ab) / ab.squared_length();
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return a + t * ab;
}

// A degenerate triangle covers a segment or a point: its closest point is the
// nearest of its edges' closest points.
Point closest_on_degenerate(const Triangle& t, const Point& q) {
    // The first edge sets the starting candidate and the loop tries the other two. The comparison
    // is strict, so on a tie the earlier edge's point stays. exact_closest_point also uses this on
    // proper triangles, for points whose projection misses the face.
    Point best = closest_on_segment(t[0], t[1], q);
    for (const auto& [a, b] : {std::pair{t[1], t[2]}, std::pair{t[2], t[0]}}) {
        const Point c = closest_on_segment(a, b, q);
        if (CGAL::squared_distance(c, q) < CGAL::squared_distance(best, q)) best = c;
    }
    return best;
}

// Sorts out the degenerate inputs before calling do_intersect, which expects a proper segment and
// a proper triangle. A segment without length is tested as a point, and a collapsed triangle as
// the union of its edges.
bool segment_meets_triangle(const Segment& s, const Triangle& t) {
    if (s.is_degenerate()) {
        const Point& p = s.source();
        if (!t.is_degenerate()) return t.has_on(p);
        for (const Segment& e : edges(t))
            if (e.has_on(p)) return true;
        return false;
    }
    if (!t.is_degenerate()) return CGAL::do_intersect(s, t);
    for (const Segment& e : edges(t)) {
        // s has length here, so an edge that shrank to a point is asked whether it lies on s; the
        // other edges get a real segment-to-segment test.
        if (e.is_degenerate() ? s.has_on(e.source()) : CGAL::do_intersect(s, e)) return true;
    }
    return false;
}

}  // namespace

Oracle<ExactCrossing> exact_crossing(Vec3 from, Vec3 to, const KitTriangle& triangle) {
    const Triangle t = exact(triangle);
    const Segment s(exact(from), exact(to));
    ExactCrossing out;
    out.intersects = segment_meets_triangle(s, t);
    const K::Vector_3 normal = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
    // This sign is independent of `intersects`: it can be true for a segment that misses. A
    // segment without length or a degenerate triangle gives a product of zero, hence false.
    out.front_facing = CGAL::sign(normal * (s.target() - s.source())) == CGAL::NEGATIVE;
    const Fast::Triangle_3 ft(fast(triangle.corners[0]), fast(triangle.corners[1]), fast(triangle.corners[2]));
    const Fast::Segment_3 fs(fast(from), fast(to));
    // Works in squared distances and takes a single root at the end. If a segment pierces the face
    // at a right angle, 0.25 from the nearest edge, with both ends 1 away from the triangle, the
    // ends give 1, the edges lower it to 0.0625, and the clearance is 0.25.
    double clearance = std::min(CGAL::squared_distance(fs.source(), ft), CGAL::squared_distance(fs.target(), ft));
    for (int k = 0; k < 3; ++k)
        clearance = std::min(clearance, CGAL::squared_distance(fs, Fast::Segment_3(ft[k], ft[(k + 1) % 3])));
    out.clearance = std::sqrt(clearance);
    return out;
}

Oracle<double> exact_squared_distance(Vec3 point, const KitTriangle& triangle) {
    return to_double(CGAL::squared_distance(exact(point), exact(triangle)));
}

Oracle<double> exact_squared_distance(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1) {
    return to_double(CGAL::squared_distance(Segment(exact(a0), exact(a1)), Segment(exact(b0), exact(b1))));
}

Oracle<std::array<double, 3>> exact_closest_point(Vec3 point, const KitTriangle& triangle) {
    const Triangle t = exact(triangle);
    const Point q = exact(point);
    Point c;
    // Must come first: a triangle without area has no unique supporting plane to project onto.
    if (t.is_degenerate()) {
        c = closest_on_degenerate(t, q);
    } else {
        // The projection is the closest point of the whole plane, so it is the answer whenever the
        // triangle contains it. has_on can be trusted to decide this only because the projection
        // is constructed exactly; a rounded point would usually lie just off the plane. For (0, 0,
        // 0), (4, 0, 0), (0, 0, 4) the query (1, 2, 1) projects to (1, 0, 1), inside, while (5, 2,
        // -1) projects outside and ends at the corner (4, 0, 0).
        const Point projected = t.supporting_plane().projection(q);
        if (t.has_on(projected)) {
            c = projected;
        } else {
            // Outside the face: the closest point lies on the boundary.
            c = closest_on_degenerate(t, q);
        }
    }
    // Each coordinate is rounded on its own and only here, so the returned point may lie off the
    // triangle by a rounding step.
    return std::array<double, 3>{to_double(c.x()), to_double(c.y()), to_double(c.z())};
}

#else

namespace {
Unavailable no_cgal() { return {"CGAL was not found when the tests were built (Debian package libcgal-dev)"}; }
}  // namespace

Oracle<ExactCrossing> exact_crossing(Vec3, Vec3, const KitTriangle&) { return std::unexpected(no_cgal()); }
Oracle<double> exact_squared_distance(Vec3, const KitTriangle&) { return std::unexpected(no_cgal()); }
Oracle<double> exact_squared_distance(Vec3, Vec3, Vec3, Vec3) { return std::unexpected(no_cgal()); }
Oracle<std::array<double, 3>> exact_closest_point(Vec3, const KitTriangle&) { return std::unexpected(no_cgal()); }

#endif

#if defined(GW_HAVE_EMBREE)

// Embree keeps raw pointers to this object, for the error callback and for the filter. It
// therefore lives on the heap behind a unique_ptr: moving a TracedScene moves the pointer and
// leaves the address unchanged.
struct TracedScene::Impl {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    std::vector<std::array<double, 3>> normals;  // front normal per triangle
    std::string error;

    // Either handle may still be null when build returns early. The body runs before the members
    // are destroyed, so `error` still exists if a release reports something.
    ~Impl() {
        if (scene) rtcReleaseScene(scene);
        if (device) rtcReleaseDevice(device);
    }
};

namespace {

// Keeps the first message only, since later errors are often consequences of it. A non-empty
// `error` is also what tells build that something failed.
void record_error(void* user, RTCError, const char* text) {
    auto* impl = static_cast<TracedScene::Impl*>(user);
    if (impl->error.empty()) impl->error = text ? text : "unknown Embree error";
}

// Passes over back faces and edge-on triangles, as the world's ray test does.
void front_faces_only(const RTCFilterFunctionNArguments* args) {
    const auto* impl = static_cast<const TracedScene::Impl*>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        // Zero marks a lane with no hit to judge; its other fields must not be read.
        if (args->valid[i] == 0) continue;
        const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
        const std::array<double, 3>& n = impl->normals[prim];
        const double facing = n[0] * double{RTCRayN_dir_x(args->ray, args->N, i)} +
                              n[1] * double{RTCRayN_dir_y(args->ray, args->N, i)} +
                              n[2] * double{RTCRayN_dir_z(args->ray, args->N, i)};
        // Written as a negation so that a zero or NaN product is rejected too. Clearing the lane
        // makes Embree discard the hit and search on, so a back face in front does not hide a
        // front face behind it.
        if (!(facing < 0)) args->valid[i] = 0;
    }
}

}  // namespace

Oracle<TracedScene> TracedScene::build(std::span<const KitTriangle> triangles) {
    auto impl = std::make_unique<Impl>();
    // One build thread: the scenes are small and the tests run side by side.
    impl->device = rtcNewDevice("threads=1,verbose=0");
    if (!impl->device) return std::unexpected(Unavailable{"Embree could not create a device on this machine"});
    // Installed before any other call on the device, because the steps below report their failures
    // through this callback.
    rtcSetDeviceErrorFunction(impl->device, record_error, impl.get());
    impl->scene = rtcNewScene(impl->device);
    // Robust mode avoids the shortcuts in traversal that can lose hits near edges, where the
    // tests' rays often pass.
    rtcSetSceneFlags(impl->scene, RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(impl->scene, RTC_BUILD_QUALITY_HIGH);
    // An empty list adds no geometry; the scene is still committed, and nearest then finds
    // nothing.
    if (!triangles.empty()) {
        RTCGeometry geometry = rtcNewGeometry(impl->device, RTC_GEOMETRY_TYPE_TRIANGLE);
        const std::size_t n = triangles.size();
        // Every triangle gets three vertices of its own, with no sharing, which keeps the indexing
        // trivial. Embree owns both buffers.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                      RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n));
        auto* indexes = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
        if (!vertices || !indexes) {
            // Not attached yet, so the scene does not hold the geometry and it must be released by
            // hand; `impl` releases the scene and device.
            rtcReleaseGeometry(geometry);
            return std::unexpected(Unavailable{"Embree could not allocate the scene: " + impl->error});
        }
        impl->normals.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                const Vec3& p = triangles[i].corners[c];
                // Corner c of triangle i is vertex 3i + c and starts at float 9i + 3c. For i = 2,
                // c = 1 that is vertex 7, floats 21 to 23.
                vertices[9 * i + 3 * c + 0] = p.x;
                vertices[9 * i + 3 * c + 1] = p.y;
                vertices[9 * i + 3 * c + 2] = p.z;
                indexes[3 * i + c] = static_cast<unsigned>(3 * i + c);
            }
            // Pushed in list order, so the primitive number Embree reports indexes both `normals`
            // and the caller's triangles.
            impl->normals.push_back(front_normal(triangles[i]));
        }
        rtcSetGeometryUserData(geometry, impl.get());
        rtcSetGeometryIntersectFilterFunction(geometry, front_faces_only);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(impl->scene, geometry);
        // Attaching gave the scene its own reference; this drops the one from rtcNewGeometry.
        rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(impl->scene);
    if (!impl->error.empty()) return std::unexpected(Unavailable{"Embree failed to build the scene: " + impl->error});
    return TracedScene(std::move(impl));
}

std::optional<TracedHit> TracedScene::nearest(Vec3 from, Vec3 to) const {
    // The direction is left unnormalised so that ray distance 1 falls on `to` and the hit distance
    // is already the fraction. From x = 2 to x = 10, a hit at x = 4 gives 0.25.
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // A segment without length meets no front face.
    if (dx == 0 && dy == 0 && dz == 0) return std::nullopt;
    RTCRayHit rh{};
    rh.ray.org_x = from.x;
    rh.ray.org_y = from.y;
    rh.ray.org_z = from.z;
    rh.ray.dir_x = dx;
    rh.ray.dir_y = dy;
    rh.ray.dir_z = dz;
    rh.ray.tnear = 0;
    rh.ray.tfar = 1;
    rh.ray.mask = 0xFFFFFFFFu;
    // The miss marker has to be set before tracing: the zero left by rh{} would read as a hit on
    // geometry 0.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcIntersect1(impl_->scene, &context, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return std::nullopt;
    // On a hit Embree shortens tfar to the hit distance.
    return TracedHit{rh.ray.tfar, rh.hit.primID};
}

#else

// Empty, but it must be defined for the unique_ptr's destructor below to compile.
struct TracedScene::Impl {};

Oracle<TracedScene> TracedScene::build(std::span<const KitTriangle>) {
    return std::unexpected(Unavailable{"Embree was not found when the tests were built (Debian package libembree-dev)"});
}

std::optional<TracedHit> TracedScene::nearest(Vec3, Vec3) const { return std::nullopt; }

#endif

TracedScene::TracedScene(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The special members are defaulted here, where Impl is complete, as deleting it requires. A
// moved-from scene holds no Impl, so nearest must not be called on it.
TracedScene::TracedScene(TracedScene&&) noexcept = default;
TracedScene& TracedScene::operator=(TracedScene&&) noexcept = default;
TracedScene::~TracedScene() = default;

}  // namespace gw::test
