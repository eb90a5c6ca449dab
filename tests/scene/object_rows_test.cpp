/*
 * Checks the matrices that place a scene's objects: billboards, searchlights with their coronas,
 * world objects, turning items and the attachments marked for view wrapping. Small scenes are
 * filled by hand and each row is compared with a matrix worked out in the test, or with the parked
 * row where nothing should show. The functions that answer one row at a time are checked first.
 * Their answers then serve as the reference for the writers that fill whole ranges, and at the end
 * for the skin palette, which joins the ranges at offsets given by its layout.
 */
#include "scene/object_rows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "core/host_libm.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "support/scene/palette_kit.hpp"

namespace gw::scene {
namespace {

using test::IsParkedRow;

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and a
// not-a-number equals itself if its bits agree.
std::array<std::uint32_t, 16> object_row_bits(const Mat4& m) { return std::bit_cast<std::array<std::uint32_t, 16>>(m); }

// A recognisable matrix per object.
Mat4 object_marker(float n) {
    // The number goes into both the axes and the position, so a row that took only one of them
    // from the right object still fails. Marker 2 has 2 in its first axis and stands at (2, 2.5,
    // -2).
    Mat4 m = IDENTITY;
    m[0][1] = n;
    m[3] = {n, n + 0.5f, -n, 1.0f};
    return m;
}

// The axes have lengths 2 and 3 on purpose. Billboards must bring them to unit length, while
// coronas must keep them, and unit axes would hide the difference.
ViewRecord tilted_view() {
    ViewRecord v;
    v.camera_right = {2.0f, 0.0f, 0.0f};
    v.camera_up = {0.0f, 0.0f, -3.0f};
    return v;
}

// The mix as a 64-bit model that keeps only the low 32 bits after each step.
std::uint32_t mix_model(std::uint64_t x) {
    // The product of two 32-bit values fits in 64 bits, so masking it gives exactly what wrapping
    // 32-bit arithmetic should give.
    constexpr std::uint64_t low = 0xFFFFFFFFu;
    x ^= x >> 16;
    x = (x * 0x7FEB352Du) & low;
    x ^= x >> 15;
    x = (x * 0x846CA68Bu) & low;
    // The value is below 2^32 here, so the result is below 2^24. The flicker scale relies on that
    // when it multiplies by 2^-24 to get a fraction below 1.
    return static_cast<std::uint32_t>((x >> 8) ^ (x >> 24));
}

TEST(ObjectRowsBillboard, TheFlickerMixMatchesAWideModel) {
    // A fixed seed gives the same 100000 values on every run, so a failure can be repeated.
    std::mt19937 random(139);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t seed = static_cast<std::uint32_t>(random());
        ASSERT_EQ(flicker_mix(seed), mix_model(seed)) << seed;
    }
    // Zero stays zero through the shifts and products, which makes a flicker scale of exactly 1
    // possible.
    EXPECT_EQ(flicker_mix(0), 0u);
}

TEST(ObjectRowsBillboard, FlickerScalesChangeOncePerTickPerBillboardAndStayBelowFivePercent) {
    for (const float t : {0.0f, 3.5f, 1e12f, -4.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(billboard_scales(3, false, t), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));

    // Within a tick the scales hold; a negative or non-number time counts as tick 0.
    EXPECT_EQ(billboard_scales(2, true, 7.0f), billboard_scales(2, true, 7.9f));
    EXPECT_EQ(billboard_scales(2, true, -3.0f), billboard_scales(2, true, 0.0f));
    EXPECT_EQ(billboard_scales(2, true, std::numeric_limits<float>::quiet_NaN()), billboard_scales(2, true, 0.0f));
    // The scales depend on the whole tick and on the billboard's index, so stepping either one
    // changes them.
    EXPECT_NE(billboard_scales(2, true, 7.0f), billboard_scales(2, true, 8.0f));
    EXPECT_NE(billboard_scales(2, true, 7.0f), billboard_scales(3, true, 7.0f));

    for (std::uint64_t j = 0; j < 50; ++j)
        for (float t = 0.0f; t < 200.0f; t += 1.0f)
            for (const float s : billboard_scales(j, true, t)) {
                // The lower bound includes 1.0, since the mix can be 0. The upper one is open
                // because the mix divided by 2^24 never reaches 1.
                ASSERT_GE(s, 1.0f);
                ASSERT_LT(s, 1.05f);
            }

    // One scale worked by hand: tick 1, billboard 0 gives h = 0x9E3779B9.
    const float expected = 1.0f + static_cast<float>(mix_model(0x9E3779B9u)) * 0.05f * 0x1p-24f;
    EXPECT_EQ(billboard_scales(0, true, 1.0f)[0], expected);
}

TEST(ObjectRowsBillboard, FacesTheCameraWithUnitAxesAndAZeroAxisGivesAZeroColumn) {
    Scene scene;
    scene.fc_positions = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
    // The first billboard is steady and the second flickers, so one scene covers both.
    scene.fc_flags = {0, 1};
    const std::optional<Mat4> m = billboard_matrix(scene, 0, 9.0f, tilted_view());
    ASSERT_TRUE(m.has_value());
    // Length 2 along x becomes 1, and length 3 along -z becomes -1. The third axis is their cross
    // product, (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
    EXPECT_EQ((*m)[0], (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ((*m)[1], (std::array<float, 4>{0.0f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ((*m)[2], (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));  // right x up
    EXPECT_EQ((*m)[3], (std::array<float, 4>{1.0f, 2.0f, 3.0f, 1.0f}));

    const std::array<float, 3> scales = billboard_scales(1, true, 9.0f);
    const std::optional<Mat4> flickering = billboard_matrix(scene, 1, 9.0f, tilted_view());
    // Each scale belongs to one axis, and with this view each axis has a single nonzero element,
    // so that element shows the scale directly. The up axis points along -z, hence the minus.
    EXPECT_EQ((*flickering)[0][0], scales[0]);
    EXPECT_EQ((*flickering)[1][2], -scales[1]);
    EXPECT_EQ((*flickering)[2][1], scales[2]);

    // The up axis stays zero. Dividing by its length would give not-a-number values, so it must
    // come out as zeros, and so must the cross product built from it.
    ViewRecord flat;
    flat.camera_right = {1.0f, 0.0f, 0.0f};
    const std::optional<Mat4> degenerate = billboard_matrix(scene, 0, 0.0f, flat);
    EXPECT_EQ((*degenerate)[1], (std::array<float, 4>{}));
    EXPECT_EQ((*degenerate)[2], (std::array<float, 4>{}));

    // Index 2 is just past the two positions and gives no matrix at all. Turning that into a
    // parked row is left to the caller.
    EXPECT_FALSE(billboard_matrix(scene, 2, 0.0f, flat).has_value());
}

// Six searchlights: 0 plain, 1 with a second row (list A), 2 a glare with a
// corona row (list B), 3 switched off, 4 a glare without a corona row, 5 a
// head that list B names all the same.
struct SearchlightScene {
    Scene scene;
    SearchlightScene() {
        sim::Sim& s = scene.sim.emplace();
        for (int i = 0; i < 6; ++i) {
            objects::Searchlight light;
            light.transform = object_marker(static_cast<float>(i + 1));
            light.position = {static_cast<float>(10 * i), 1.0f, 2.0f};
            // Each light has its own size, so a corona built from the wrong light is noticed.
            // Light 2 gets 0.5 * 3 = 1.5.
            light.glare_size = 0.5f * static_cast<float>(i + 1);
            light.switched_off = i == 3;
            light.role = i == 2 || i == 4 ? objects::SEARCHLIGHT_GLARE : objects::SEARCHLIGHT_HEAD;
            s.drones.searchlights.lights.push_back(light);
        }
        // The rows follow the lights: 0 to 5 are the lights themselves, 6 is the one entry of list
        // A, and 7 and 8 are the two of list B. Adding an entry to list A would move the corona
        // rows along.
        scene.companion_owners = {1};
        scene.type4_owners = {2, 5};
    }
    const objects::Searchlight& light(std::size_t i) const { return scene.sim->drones.searchlights.lights[i]; }
};

TEST(ObjectRowsLevelObjects, SearchlightsTheirSecondRowsAndCoronas) {
    SearchlightScene s;
    const ViewRecord view = tilted_view();
    const Mat4 corona = camera_quad(s.light(2).glare_size, s.light(2).position, view);
    // Size 1.5 times the axis of length 2 gives 3. A billboard would have used the axis at length
    // 1.
    EXPECT_EQ(corona[0], (std::array<float, 4>{1.5f * 2.0f, 0.0f, 0.0f, 0.0f}));  // the axis as given
    const Mat4 own_corona = camera_quad(s.light(4).glare_size, s.light(4).position, view);
    const Mat4 head_corona = camera_quad(s.light(5).glare_size, s.light(5).position, view);
    struct Row {
        const char* name;
        std::uint64_t object;
        std::optional<Mat4> shown;  // none: parked
    };
    // An entry in list A or B parks the owner's own row, so the object isn't shown twice. The
    // exception is light 5: as a head it keeps its matrix on row 5 and also has a corona on row 8.
    const Row rows[] = {
        {"a plain searchlight", 0, s.light(0).transform},
        {"a searchlight that shows its second row instead", 1, std::nullopt},
        {"a corona searchlight that shows its corona row instead", 2, std::nullopt},
        {"a switched-off searchlight", 3, std::nullopt},
        {"a glare without a corona row shows its corona on its own row", 4, own_corona},
        {"a head keeps its matrix on its own row though list B names it", 5, s.light(5).transform},
        {"the second row", 6, s.light(1).transform},
        {"the corona row", 7, corona},
        {"the corona row of the head", 8, head_corona},
        {"past list B", 9, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Mat4 m = level_object_row(s.scene, row.object, view);
        if (row.shown) EXPECT_EQ(object_row_bits(m), object_row_bits(*row.shown));
        else EXPECT_THAT(m, IsParkedRow());
    }

    // A switched-off owner parks its second and corona rows too.
    s.scene.sim->drones.searchlights.lights[1].switched_off = true;
    s.scene.sim->drones.searchlights.lights[2].switched_off = true;
    EXPECT_THAT(level_object_row(s.scene, 6, view), IsParkedRow());
    EXPECT_THAT(level_object_row(s.scene, 7, view), IsParkedRow());
    // A list entry that names no searchlight parks its row.
    s.scene.companion_owners = {9};
    EXPECT_THAT(level_object_row(s.scene, 6, view), IsParkedRow());
}

TEST(ObjectRowsProps, HeadAndPropMatricesAndTheShownPart) {
    SecurityCamera camera;
    camera.head = {1.0f, 2.0f, 3.0f};
    // Both heading parts are still zero, so there is no direction to bring to unit length. The two
    // turned axes come out as zeros and the position is kept.
    const Mat4 still = camera_head(camera);
    EXPECT_EQ(still[0], (std::array<float, 4>{}));
    EXPECT_EQ(still[2], (std::array<float, 4>{}));
    EXPECT_EQ(still[3], (std::array<float, 4>{1.0f, 2.0f, 3.0f, 1.0f}));
    // Heading (3, 4) has length 5, so the forward axis is (0.6, 0, 0.8) and the side axis, at
    // right angles to it, is (0.8, 0, -0.6).
    camera.heading_x = 3.0f;
    camera.heading_z = 4.0f;
    const Mat4 turned = camera_head(camera);
    EXPECT_EQ(turned[0], (std::array<float, 4>{0.8f, 0.0f, -0.6f, 0.0f}));
    EXPECT_EQ(turned[2], (std::array<float, 4>{0.6f, 0.0f, 0.8f, 0.0f}));

    // The two angles 0.5 and 0.25 add up to the yaw of 0.75; the pitch is the separate -0.3.
    const TurningProp prop{{1.0f, 2.0f, 3.0f}, 0.5f, 0.25f, -0.3f, 0};
    const Mat4 m = prop_yaw_pitch(prop);
    // The expected values use the project's own sine and cosine, because the comparison is exact
    // and another implementation might differ in the last bit.
    const float sy = host_sinf(0.75f), cy = host_cosf(0.75f), sq = host_sinf(-0.3f), cq = host_cosf(-0.3f);
    EXPECT_EQ(m[1], (std::array<float, 4>{sy * sq, cq, cy * sq, 0.0f}));
    EXPECT_EQ(m[2], (std::array<float, 4>{sy * cq, -sq, cy * cq, 0.0f}));
    EXPECT_EQ(yaw_matrix(0.75f, prop.position)[0], (std::array<float, 4>{cy, 0.0f, -sy, 0.0f}));

    // Indexed by state. Several states share a part: 5 and 6 both show part 4, and 7 to 10 show
    // part 5. State 12 and the states beyond the table show none.
    const std::array<std::optional<std::uint8_t>, 13> parts{0, 1, 2, 3, 0, 4, 4, 5, 5, 5, 5, 6, std::nullopt};
    for (std::uint8_t v = 0; v < parts.size(); ++v) EXPECT_EQ(prop_shown_part(v), parts[v]) << int{v};
    EXPECT_EQ(prop_shown_part(255), std::nullopt);
}

// Every world-object range with at least one shown and one parked row.
struct WorldObjectScene {
    Scene scene;
    WorldObjectScene() {
        sim::Sim& s = scene.sim.emplace();
        auto& d = s.drones;
        for (int i = 0; i < 2; ++i) {
            objects::Door door;
            door.transform = object_marker(1.0f + static_cast<float>(i));
            // Placements 40 and 41 come back as the keys of the two door rows, by which a
            // cut-scene can hide a door.
            door.placement = 40u + static_cast<std::uint64_t>(i);
            d.doors.doors.push_back(door);
        }
        d.path_movers.movers.resize(1);
        d.path_movers.movers[0].transform = object_marker(3.0f);
        d.breakables.items.resize(3);
        for (int i = 0; i < 3; ++i) d.breakables.items[static_cast<std::size_t>(i)].transform = object_marker(4.0f + static_cast<float>(i));
        d.breakables.items[1].broken = 1;
        d.breakables.items[2].entity_flagged = 1;
        // Each lock takes two rows, one for closed and one for open. Lock 0 shows its first row,
        // lock 1 with state 1 its second, and the third lock parks both.
        scene.transforms_2e = {object_marker(7.0f), object_marker(7.5f), object_marker(7.75f)};
        d.locks.locks.resize(2);  // the third lock has no simulation record
        d.locks.locks[1].state = 1;
        scene.count_34 = 2;
        d.turrets.resize(1);  // the second prop has no simulation record
        d.turrets[0].pos = {1.0f, 2.0f, 3.0f};
        d.turrets[0].aim_yaw = 0.4f;
        d.turrets[0].aim_pitch = 0.2f;
        // A prop takes eight rows: the base, then one for each of parts 0 to 6. State 5 shows part
        // 4, so the row at offset 1 + 4 = 5 is filled and the other part rows are parked.
        d.turrets[0].state = 5;  // shows part 4
        d.path_rotators.rotators.resize(3);
        for (int i = 0; i < 3; ++i) {
            objects::PathRotator& r = d.path_rotators.rotators[static_cast<std::size_t>(i)];
            r.transform = object_marker(8.0f + static_cast<float>(i));
            // Length 2 makes the stretch of the beam visible: with a beam length of 6 the axis
            // becomes 12.
            r.transform[2] = {0.0f, 0.0f, 2.0f, 0.0f};
            r.position = {0.0f, 1.0f, static_cast<float>(i)};
            r.beam_length = 6.0f;
        }
        // A camera takes three rows: its mount, its head and its beam. Camera 0 shows them all.
        // Camera 1 has the beam mode set too, but being off it parks just the beam.
        d.path_rotators.rotators[0].beam_mode = 1;
        d.path_rotators.rotators[1].beam_mode = 1;
        d.path_rotators.rotators[1].state = objects::RotatorState::Off;
        d.monitors.list.resize(1);
        d.monitors.list[0].state = 2;
        // The monitor looks through camera 2, so all three rows of that camera are parked.
        d.monitors.list[0].camera = 2;
        scene.transforms_3b = {object_marker(11.0f), object_marker(12.0f), object_marker(13.0f)};
        d.mechanisms.marked.resize(2);
        // The records name objects by index, not by their place in the list. Object 0 is shown,
        // object 1 has no record and object 2 is hidden by flag 0x10; the last two are parked.
        d.mechanisms.marked[0].index = 0;
        d.mechanisms.marked[1].index = 2;
        d.mechanisms.marked[1].flags = 0x10;
        scene.poses_71 = {Pose71{{0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}}, Pose71{{}, {2.0f, 2.0f, 2.0f}}};
        d.mechanisms.spinners.resize(1);
        scene.placements_d8 = {17, 18};
        world::RigidBody body;
        // The body names a placement, not a row. Placement 18 is second in the list, so the second
        // row shows the body and the first, for 17, is parked.
        body.placement_index = 18;
        body.rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        body.position = {5.0f, 6.0f, 7.0f};
        d.rigid_bodies.bodies.push_back(body);
        scene.records_fe = {{60, object_marker(14.0f)}, {61, object_marker(15.0f)}, {62, object_marker(16.0f)}};
        d.triangle_objects.objects.resize(2);
        // Here a row without a record keeps its placed matrix instead of being parked, as 62
        // shows. Placement 60 is raised to 9.5 and 61 is hidden by its flag.
        d.triangle_objects.objects[0].placement = 60;
        d.triangle_objects.objects[0].height = 9.5f;
        d.triangle_objects.objects[1].placement = 61;
        d.triangle_objects.objects[1].flag = 1;
    }
};

TEST(ObjectRowsWorldObjects, EveryRangeRowBySlotAgainstAReferenceWalk) {
    WorldObjectScene w;
    const auto& d = w.scene.sim->drones;
    const TurningProp prop{d.turrets[0].pos, 0.4f, 0.0f, 0.2f, 5};
    Mat4 beam = d.path_rotators.rotators[0].transform;
    beam[2] = {0.0f, 0.0f, 12.0f, 0.0f};
    Mat4 lifted = object_marker(14.0f);
    // A lift replaces just the height of the placed matrix; the axes and the other two coordinates
    // stay.
    lifted[3][1] = 9.5f;
    Mat4 rigid{};
    rigid[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    rigid[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
    rigid[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    rigid[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    const std::optional<Mat4> parked;
    // Slot by slot, in range order.
    const std::vector<std::optional<Mat4>> expected{
        object_marker(1.0f), object_marker(2.0f),                                 // doors
        object_marker(3.0f),                                                      // path mover
        object_marker(4.0f), parked, parked,                                      // breakables: shown, broken, flagged
        object_marker(7.0f), parked, parked, object_marker(7.5f), parked, parked, // locks: closed, open, no record
        yaw_matrix(0.4f, prop.position), parked, parked, parked, parked, prop_yaw_pitch(prop), parked, parked,
        parked, parked, parked, parked, parked, parked, parked, parked,           // a prop without its record
        d.path_rotators.rotators[0].transform, camera_head({d.path_rotators.rotators[0].transform, 0.0f, 2.0f,
                                                            {0.0f, 1.0f, 0.0f}, 1, 6.0f, 0}),
        beam,                                                                     // a camera with its beam
        d.path_rotators.rotators[1].transform, camera_head({d.path_rotators.rotators[1].transform, 0.0f, 2.0f,
                                                            {0.0f, 1.0f, 1.0f}, 1, 6.0f, 3}),
        parked,                                                                   // a switched-off camera
        parked, parked, parked,                                                   // the camera the monitor shows
        object_marker(11.0f), parked, parked,                                     // bound: shown, no record, hidden
        rotation_from_angles({0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}), parked,     // placed: with and without a record
        parked, rigid,                                                            // rigid: no body, a body
        lifted, parked, object_marker(16.0f),                                     // lifted: raised, removed, no record
        parked, parked,                                                           // past the last range
    };
    for (std::uint64_t j = 0; j < expected.size(); ++j) {
        SCOPED_TRACE(j);
        const WorldObjectRow row = world_object_row(w.scene, j);
        if (expected[j]) EXPECT_EQ(object_row_bits(row.row), object_row_bits(*expected[j]));
        else EXPECT_THAT(row.row, IsParkedRow());
        // Rows 0 and 1 are the doors. Any other row must carry no key, or a cut-scene that hides
        // doors could hide it as well.
        EXPECT_EQ(row.door_key, j < 2 ? std::optional<std::uint64_t>{40 + j} : std::nullopt);
    }
    EXPECT_EQ(active_monitor_camera(*w.scene.sim), std::optional<std::uint64_t>{2});

    w.scene.sim.reset();
    EXPECT_THAT(world_object_row(w.scene, 0).row, IsParkedRow());
}

// Records looked up by key whose keys are out of order or repeated: the
// first record in list order is the one a row shows, row by row and when the
// palette writes the ranges whole.
TEST(ObjectRowsWorldObjects, RecordsWithKeysOutOfOrderOrRepeatedAreFoundFirstInListOrder) {
    WorldObjectScene w;
    auto& d = w.scene.sim->drones;
    // Index 0 is there twice, hidden first and visible second. The first one counts, so the row is
    // parked; a search that kept the last match would show it.
    d.mechanisms.marked.assign(3, {});
    d.mechanisms.marked[0].index = 2;
    d.mechanisms.marked[1].index = 0;
    d.mechanisms.marked[1].flags = 0x10;
    d.mechanisms.marked[2].index = 0;
    d.rigid_bodies.bodies.assign(3, {});
    for (std::size_t b = 0; b < 3; ++b) {
        d.rigid_bodies.bodies[b].rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        d.rigid_bodies.bodies[b].position = {static_cast<float>(b), 0.0f, 0.0f};
    }
    // Each body's x is its place in the list. Placement 17 finds body 1, and 18 finds body 0, not
    // the later body 2.
    d.rigid_bodies.bodies[0].placement_index = 18;
    d.rigid_bodies.bodies[1].placement_index = 17;
    d.rigid_bodies.bodies[2].placement_index = 18;
    d.triangle_objects.objects.assign(3, {});
    // Placement 60 comes up twice: the first record lifts it to 2 and the second would hide it.
    // The row must be lifted.
    d.triangle_objects.objects[0].placement = 62;
    d.triangle_objects.objects[0].height = 1.0f;
    d.triangle_objects.objects[1].placement = 60;
    d.triangle_objects.objects[1].height = 2.0f;
    d.triangle_objects.objects[2].placement = 60;
    d.triangle_objects.objects[2].flag = 1;
    const auto body_at = [](float x) {
        Mat4 m = IDENTITY;
        m[3] = {x, 0.0f, 0.0f, 1.0f};
        return m;
    };
    const auto lifted_to = [](float marker, float height) {
        Mat4 m = object_marker(marker);
        m[3][1] = height;
        return m;
    };
    const std::optional<Mat4> parked;
    const std::vector<std::optional<Mat4>> expected{
        parked, parked, object_marker(13.0f),                           // bound: the hidden 0 first, none, 2
        rotation_from_angles({0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}), parked,  // placed, as before
        body_at(1.0f), body_at(0.0f),                                   // rigid: 17, the first 18
        lifted_to(14.0f, 2.0f), object_marker(15.0f), lifted_to(16.0f, 1.0f),  // lifted: the first 60, none, 62
    };
    // The ranges before it take 2 door rows, 1 mover, 3 breakables, 6 for locks, 16 for props and
    // 9 for cameras: 37 together. The check below fails first if the scene's counts change.
    const std::uint64_t first = 37;  // the bound range's first row in this scene
    ASSERT_EQ(world_object_slot(w.scene, first), (WorldObjectSlot{WorldRange::Bound, 0, 0}));
    std::vector<Mat4> written(first + expected.size());
    const ViewRecord view;
    // The writer always starts at row 0, so the buffer also covers the 37 rows before the ones
    // compared. The last two arguments mean that no cut-scene hides a door.
    write_world_object_rows(object_row_frame(w.scene, 0.0f, view), written, false, {});
    for (std::uint64_t j = 0; j < expected.size(); ++j) {
        SCOPED_TRACE(j);
        const Mat4 row = world_object_row(w.scene, first + j).row;
        if (expected[j]) EXPECT_EQ(object_row_bits(row), object_row_bits(*expected[j]));
        else EXPECT_THAT(row, IsParkedRow());
        EXPECT_EQ(object_row_bits(written[first + j]), object_row_bits(row));
    }
}

// Records whose keys strictly ascend, asked for by keys that repeat, go
// back, skip ahead and name no record: each row the range writer walks to
// is the one the row-by-row search finds.
TEST(ObjectRowsWorldObjects, AscendingRecordsAskedInAnyOrderGiveTheRowByRowAnswer) {
    Scene scene;
    auto& lifts = scene.sim.emplace().drones.triangle_objects.objects;
    lifts.assign(4, {});
    for (std::size_t i = 0; i < lifts.size(); ++i) {
        lifts[i].placement = 10 * (i + 1);  // 10, 20, 30, 40
        lifts[i].height = static_cast<float>(i) + 0.25f;
    }
    lifts[2].flag = 1;  // 30 hides its row
    // The keys make a forward walk through the records stay, go back and jump ahead. 5 lies before
    // the first record, 11 and 35 between two, and 50 after the last.
    const std::vector<std::uint64_t> keys{20, 20, 10, 40, 35, 40, 30, 50, 10, 11, 20, 30, 40, 40, 5};
    for (std::size_t k = 0; k < keys.size(); ++k)
        scene.records_fe.emplace_back(keys[k], object_marker(static_cast<float>(k)));
    const ViewRecord view;
    // Taken once the records are filled in, because the frame notes whether their keys ascend.
    const ObjectRowFrame frame = object_row_frame(scene, 0.0f, view);
    // Without this the writer might search in another way and the test would no longer cover the
    // walk over ascending keys.
    ASSERT_TRUE(frame.lifts_ascending);
    // Starts as identity, which is neither a parked row nor one of the markers, so a row the
    // writer skipped is noticed.
    std::vector<Mat4> written(keys.size(), IDENTITY);
    write_world_object_rows(frame, written, false, {});
    for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(k);
        const Mat4 row = world_object_row(frame, k).row;
        EXPECT_EQ(object_row_bits(written[k]), object_row_bits(row));
    }
    // The answers themselves: lifted, hidden and left as placed.
    EXPECT_EQ(written[0][3][1], 1.25f);
    EXPECT_THAT(written[6], IsParkedRow());
    EXPECT_EQ(object_row_bits(written[4]), object_row_bits(object_marker(4.0f)));
}

// The range writers against the row-by-row answers, for spans that end
// inside a range, inside a many-row object and past the last range, with a
// cut-scene hiding a marked door.
TEST(ObjectRowsWorldObjects, TheRangeWritersWriteWhatEachRowAnswersForEverySpanLength) {
    WorldObjectScene w;
    // Key 41 is the second door, so row 1 is parked while the cut-scene runs and row 0 stays.
    const std::set<std::uint64_t> marked{41};
    const ViewRecord view = tilted_view();
    const ObjectRowFrame frame = object_row_frame(w.scene, 3.0f, view);
    // The scene fills rows 0 to 46. Length 7 ends between the two rows of the first lock, 13 after
    // a prop's base, 29 and 36 inside a camera, and 47 exactly at the end; 49 and 52 go past it.
    for (const std::size_t length : {0, 1, 2, 7, 10, 13, 20, 29, 36, 40, 47, 49, 52}) {
        SCOPED_TRACE(length);
        std::vector<Mat4> rows(length, IDENTITY);
        write_world_object_rows(frame, rows, true, marked);
        // The single-row answer knows nothing of the cut-scene, so the hiding is applied to it
        // here before the comparison.
        for (std::size_t j = 0; j < length; ++j)
            ASSERT_EQ(object_row_bits(rows[j]),
                      object_row_bits(shown_world_object(world_object_row(frame, j), true, marked)))
                << j;
    }

    Scene billboards;
    for (int i = 0; i < 5; ++i) billboards.fc_positions.push_back({static_cast<float>(i), 1.0f, -2.0f});
    billboards.fc_flags = {1, 0, 1, 2};  // the last billboard has no flag
    const ObjectRowFrame lit = object_row_frame(billboards, 77.5f, view);
    for (const std::size_t length : {0, 3, 5, 8}) {
        std::vector<Mat4> rows(length, IDENTITY);
        write_billboard_rows(lit, rows);
        // Length 3 stops before the end of the list, while 8 asks for three rows past the five
        // billboards. Those have no matrix and must be written as parked.
        for (std::size_t j = 0; j < length; ++j)
            ASSERT_EQ(object_row_bits(rows[j]), object_row_bits(billboard_matrix(lit, j).value_or(PARKED_ROW)))
                << length << " " << j;
    }
}

// An item's script object with two attachments that show it.
struct ItemYawScene {
    Scene scene;
    Mat4 object = object_marker(2.0f);
    ItemYawScene() {
        sim::Sim& s = scene.sim.emplace();
        script::ActorEntity actor;
        actor.matrix = object;
        actor.script_id = 0x6000050;
        actor.stream = 1;
        actor.id = 9;
        // Items count script objects from 1: 1 is this camera entity, 2 the actor after it, 3 is
        // past the end and 0 means none. The rows of the test use all four.
        s.drones.script_scene.entities.push_back({script::CameraEntity{}});
        s.drones.script_scene.entities.push_back({actor});
        for (int i = 0; i < 3; ++i) {
            SceneInstance a;
            a.script_bound = 1;
            a.script_id = 0x6000050;
            a.stream = 1;
            // An attachment shows the object if its script id, stream and model all agree. The
            // third differs in the model alone, so it must not turn.
            a.script_model = i == 2 ? 10 : 9;  // the last one shows another object
            scene.instances.push_back(a);
        }
    }
};

TEST(ObjectRowsItemYaw, TurnsOnlyRowsThatStillShowTheScriptObject) {
    const float yaw = 0.6f;
    const float c = host_cosf(yaw), s = host_sinf(yaw);
    struct Row {
        const char* name;
        ItemYaw item;
        float drift;
        std::array<bool, 3> turned;
    };
    const Row rows[] = {
        {"a turning item", {0, 1, 2, yaw}, 0.0f, {true, true, false}},
        {"a row that drifted just within the match", {0, 1, 2, yaw}, 0.9e-4f, {true, true, false}},
        {"a row that drifted away", {0, 1, 2, yaw}, 2e-4f, {false, true, false}},
        {"a taken item", {1, 1, 2, yaw}, 0.0f, {false, false, false}},
        {"an item in another state", {0, 2, 2, yaw}, 0.0f, {false, false, false}},
        {"an item on the camera entity", {0, 1, 1, yaw}, 0.0f, {false, false, false}},
        {"an item past the object list", {0, 1, 3, yaw}, 0.0f, {false, false, false}},
        {"an item without a script object", {0, 1, 0, yaw}, 0.0f, {false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ItemYawScene w;
        std::vector<Mat4> pal(5, w.object);
        // The attachments' rows start at 2, so the drift touches just the first of them. The limit
        // lies between 0.9e-4 and 2e-4, and a row beyond it no longer counts as showing the
        // object. The second attachment still turns.
        pal[2][3][0] += row.drift;
        const std::vector<Mat4> before = pal;
        const ItemYaw items[] = {row.item};
        apply_item_yaw_from(w.scene, items, 2, pal);
        // The two rows before the base belong to something else and must stay as they were.
        EXPECT_EQ(object_row_bits(pal[0]), object_row_bits(before[0]));
        EXPECT_EQ(object_row_bits(pal[1]), object_row_bits(before[1]));
        for (std::size_t a = 0; a < 3; ++a) {
            const Mat4& was = before[2 + a];
            Mat4 want = was;
            if (row.turned[a])
                for (std::size_t e = 0; e < 4; ++e) {
                    // Both new axes come from the old ones. Reusing the turned first axis for the
                    // second would skew the result. The third axis and the position are left
                    // alone, so the item turns on the spot.
                    want[0][e] = c * was[0][e] + s * was[1][e];
                    want[1][e] = c * was[1][e] - s * was[0][e];
                }
            EXPECT_EQ(object_row_bits(pal[2 + a]), object_row_bits(want)) << a;
        }
    }
}

TEST(ObjectRowsWrapMarks, FarValuesDistanceAndTheMarkedAttachments) {
    // Three levels have a far value of their own. The other ids, 0 among them, share 419423.2.
    const std::pair<std::uint32_t, float> levels[] = {{0x7000002, 998751.2f}, {0x7000005, 1911852.0f},
                                                      {0x700000D, 1970783.2f}, {0x7000001, 419423.2f},
                                                      {0x700000E, 419423.2f},  {0, 419423.2f}};
    for (const auto& [id, far] : levels) EXPECT_EQ(level_far_value(id), far) << id;
    const double d = wrap_distance(419423.2f);
    // Repeats the formula in double precision. For 419423.2 the quotient is about 6.71e8, and
    // 16777216 divided by that is about 0.025. A larger far value makes the distance larger.
    EXPECT_EQ(d, 16777216.0 / (281474840815207.22 / static_cast<double>(419423.2f) + 1.0));
    EXPECT_GT(d, 0.02);

    Scene scene;
    // Without a level state there are no marks and the distance is 0, not the one for the default
    // far value.
    EXPECT_TRUE(view_wrap_marks(scene).attachments.empty());
    EXPECT_EQ(view_wrap_marks(scene).distance, 0.0f);
    sim::Sim& s = scene.sim.emplace();
    s.drones.level_id = 0x7000005;
    for (const std::uint32_t model : {0x6000044u, 0x6000046u, 0x6000045u, 0x6000044u}) {
        SceneInstance a;
        // The first instance is added while the list is empty and so stays bound. The last one has
        // the same model but is unbound, which must keep it out of the marks.
        a.script_bound = model == 0x6000044u && !scene.instances.empty() ? 0 : 1;  // the last one is not keyed
        a.script_id = model;
        scene.instances.push_back(a);
    }
    const float far_distance = static_cast<float>(wrap_distance(1911852.0f));
    ASSERT_GT(far_distance, 0.1f);
    // No loose kind-7 item: nothing is marked.
    WrapMarks marks = view_wrap_marks(scene);
    EXPECT_TRUE(marks.attachments.empty());
    EXPECT_EQ(marks.distance, far_distance);

    s.drones.items.resize(2);
    s.drones.items[1].kind = 7;
    marks = view_wrap_marks(scene);
    // Models 0x6000044 and 0x6000045 are marked, at places 0 and 2. 0x6000046 is not, nor is the
    // unbound copy at 3.
    EXPECT_EQ(marks.attachments, (std::vector<std::uint64_t>{0, 2}));
    // Holder 0 is a real holder, so the item is no longer loose and the marks go away. A check
    // that took 0 for none would keep them.
    s.drones.items[1].holder = 0;
    EXPECT_TRUE(view_wrap_marks(scene).attachments.empty());
}

// The skin palette fills the level-object and world-object rows from the
// builders; they end where the billboards and pick-ups begin.
TEST(ObjectRowsPalette, TheSkinPaletteFillsTheObjectRangesFromTheirBuilders) {
    SearchlightScene s;
    WorldObjectScene w;
    s.scene.sim = std::move(w.scene.sim);
    // The level state just moved in came from the other scene and has no lights, so a fresh copy
    // of the six is put back. The owner lists in this scene still refer to them by index.
    s.scene.sim->drones.searchlights.lights = SearchlightScene().scene.sim->drones.searchlights.lights;
    s.scene.transforms_2e = w.scene.transforms_2e;
    s.scene.count_34 = w.scene.count_34;
    s.scene.transforms_3b = w.scene.transforms_3b;
    s.scene.poses_71 = w.scene.poses_71;
    s.scene.placements_d8 = w.scene.placements_d8;
    s.scene.records_fe = w.scene.records_fe;
    s.scene.fc_positions = {{1.0f, 1.0f, 1.0f}};
    s.scene.fc_flags = {1};
    // Six lights, one entry in list A and two in list B make 9 rows, so the billboards begin at
    // row 9.
    s.scene.fixture_row_base = 9;
    // Both counts are larger than needed. Of the 11 object rows the last has no billboard, and of
    // the 50 world rows the last three lie past the 47 the scene fills. The palette must park
    // these too.
    const PaletteLayout layout = test::layout_for(s.scene, {.objects = 11, .world_objects = 50, .pickups = 0});
    const ViewRecord view = tilted_view();
    std::vector<Mat4> pal;
    std::vector<PaletteColour> cols;
    s.scene.skin_palette(layout, 0, 0, 4.0f, view, pal, cols);
    for (std::uint64_t j = 0; j < 9; ++j)
        EXPECT_EQ(object_row_bits(pal[layout.object_row_base + j]),
                  object_row_bits(level_object_row(s.scene, j, view)))
            << j;
    EXPECT_EQ(object_row_bits(pal[layout.object_row_base + 9]),
              object_row_bits(*billboard_matrix(s.scene, 0, 4.0f, view)));
    EXPECT_THAT(pal[layout.object_row_base + 10], IsParkedRow());
    // No cut-scene hides a door here, so the plain row answers can be compared directly.
    for (std::uint64_t j = 0; j < 50; ++j)
        EXPECT_EQ(object_row_bits(pal[layout.world_row_base + j]), object_row_bits(world_object_row(s.scene, j).row))
            << j;
}

}  // namespace
}  // namespace gw::scene
