// The read-only views of script objects: sphere lists, use spheres, bound
// points and matrices, actor ids, the camera, playing and the script points.
#include <gtest/gtest.h>

#include <random>

#include "game/shots/gun_case_queries.hpp"
#include "game/script/script_player.hpp"
#include "game/script/script_queries.hpp"
#include "game/script/sphere_visit.hpp"
#include "support/game/script/script_world_fake.hpp"

namespace gw::script {
namespace {

// Matrices here act on row vectors: the scale sits on the diagonal and the position in row 3.
Mat4 scaled_at(float s, Vec3 at) {
    Mat4 m = IDENTITY_MATRIX;
    for (int r = 0; r < 3; ++r) m[r][r] = s;
    m[3] = {at.x, at.y, at.z, 1.0f};
    return m;
}

ScriptEntity actor(std::uint32_t id, const Mat4& m) {
    ActorEntity a;
    a.id = id;
    a.matrix = m;
    return {a};
}

// The entity is an index into the scene's list and is not checked here; a test below binds 9, past
// the end.
StreamState bound_to(std::uint64_t entity, std::uint8_t role) {
    StreamState s;
    s.entity = entity;
    s.role = role;
    return s;
}

// Only slot 0 is filled. The default delay of 1 makes the script count as waiting, which the
// damageable spheres require; 0 does not.
ScriptObject object_with(std::uint64_t placement, std::vector<StreamState> streams, std::int32_t delay = 1) {
    ScriptObject o;
    o.placement = placement;
    ScriptPlayer p;
    p.streams = std::move(streams);
    p.delay = delay;
    o.slots[0] = std::move(p);
    return o;
}

// Entity 0: actor 7 scaled by 2 at (1, 2, 3) with a table sphere of 0.5 at
// (0, 1, 0); entity 1: actor 8 at (5, 0, 0) without a table sphere;
// entity 2: an animated object 30 whose parent pose lifts it by 4.
struct Scene {
    ScriptScene scene;
    test::FakeScriptWorld world;
    Scene() {
        world.record = false;
        scene.entities.push_back(actor(7, scaled_at(2.0f, {1, 2, 3})));
        scene.entities.push_back(actor(8, scaled_at(1.0f, {5, 0, 0})));
        AnimEntity an;
        // The two ids serve different lookups: the sphere is found under 30 and the parent pose
        // under 31.
        an.value = 30;
        an.object_id = 31;
        scene.entities.push_back({an});
        world.spheres[7] = {0.0f, 1.0f, 0.0f, 0.5f};
        world.spheres[30] = {0.0f, 0.0f, 0.0f, 0.25f};
        world.parent_matrices[31] = scaled_at(1.0f, {0, 4, 0});
    }
};

TEST(ScriptObjectQueries, SphereListsScaleActorsAndDefaultMissingSpheres) {
    Scene s;
    std::vector<ScriptObject> objects;
    // The first three streams give a sphere each. Entity 9 is past the end of the scene, and a
    // sound stream gives none even though entity 0 is an actor.
    objects.push_back(object_with(1, {bound_to(0, ROLE_ACTOR), bound_to(1, ROLE_ANIM), bound_to(2, ROLE_ANIM),
                                      bound_to(9, ROLE_ACTOR), bound_to(0, ROLE_SOUND)}));
    objects.push_back(object_with(2, {bound_to(0, ROLE_ACTOR)}, 0));  // not waiting
    objects.back().damage_threshold = 5.0f;
    objects.push_back(object_with(3, {bound_to(0, ROLE_ACTOR)}));
    objects.back().finished = true;

    const std::vector<ObjectSphere> all = script_object_spheres(objects, s.scene, s.world);
    ASSERT_EQ(all.size(), 4u);
    // The matrix takes (0, 1, 0) to (1, 2 + 2 * 1, 3), and the radius grows with the scale from
    // 0.5 to 1.0.
    EXPECT_EQ(all[0].centre, (Vec3{1.0f, 4.0f, 3.0f}));
    EXPECT_EQ(all[0].radius, 1.0f);
    EXPECT_EQ(all[0].keyed, 1u);
    EXPECT_EQ(all[0].id, 7u);
    EXPECT_EQ(all[1].centre, (Vec3{5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(all[1].radius, 0.1f);
    EXPECT_EQ(all[2].centre, (Vec3{0.0f, 4.0f, 0.0f}));
    EXPECT_EQ(all[2].radius, 0.25f);
    EXPECT_EQ(all[2].keyed, 0u);
    // This is the index in the object list, not the placement, which is 2. The object is listed
    // although it is not waiting; the finished third one is not.
    EXPECT_EQ(all[3].object, 1u);
    // Visited one at a time: the same spheres in the same order.
    std::vector<ObjectSphere> visited;
    for_each_script_object_sphere(objects, s.scene, s.world, [&](const ObjectSphere& o) { visited.push_back(o); });
    EXPECT_EQ(visited, all);

    // Damageable needs both a threshold and a waiting script: the first object was given no
    // threshold, and the second has a delay of 0 until the next line.
    EXPECT_TRUE(script_object_spheres_damageable(objects, s.scene, s.world).empty());
    objects[1].slots[0]->delay = 3;
    EXPECT_EQ(script_object_spheres_damageable(objects, s.scene, s.world).size(), 1u);

    // The use spheres know only actors the table knows, unscaled.
    const std::vector<UseSphere> use = script_object_use_spheres(objects[0], s.scene, s.world);
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(use[0].radius, 0.5f);
    EXPECT_EQ(use[0].position, (Vec3{1.0f, 2.0f, 3.0f}));
    // The axis equals row 2 of the actor's matrix, so it keeps the scale of 2.
    EXPECT_EQ(use[0].axis, (Vec3{0.0f, 0.0f, 2.0f}));
}

TEST(ScriptObjectQueries, BoundPointsAndMatricesAnswerActorsWithoutAPlayer) {
    Scene s;
    std::vector<ScriptObject> objects;
    objects.push_back(object_with(4, {bound_to(2, ROLE_ANIM)}));
    objects.back().finished = true;
    objects.push_back(object_with(5, {bound_to(2, ROLE_ANIM)}));
    // Requests keep their place: the answer to request i is bit i of the mask and entry i of the
    // points, and request 3 stays empty.
    EntityRequests req{};
    req[0] = EntityRequest{0, 7};
    req[1] = EntityRequest{0, 8};  // wrong id for the entity
    req[2] = EntityRequest{2, 30};
    req[4] = EntityRequest{99, 7};  // outside the list

    EXPECT_EQ(script_object_points(objects, s.scene, 4, req, s.world).mask, 0);  // its only object is finished
    BoundPoints p = script_object_points(objects, s.scene, 5, req, s.world);
    // Requests 1 and 4 fail, on the id and on the index, which leaves bits 0 and 2.
    EXPECT_EQ(p.mask, 0b101);
    EXPECT_EQ(p.points[0], (BoundPoint{{1.0f, 4.0f, 3.0f}, 0.5f}));  // not scaled here
    EXPECT_EQ(p.points[2], (BoundPoint{{0.0f, 4.0f, 0.0f}, 0.25f}));
    const BoundMatrices m = script_object_matrices(objects, s.scene, 5, req, s.world);
    EXPECT_EQ(m.matrices[0], scaled_at(2.0f, {1, 2, 3}));
    EXPECT_FALSE(m.matrices[1]);

    objects[1].slots[0].reset();  // an empty slot: the animated object is absent, the actor is answered
    p = script_object_points(objects, s.scene, 5, req, s.world);
    EXPECT_EQ(p.mask, 0b1);
    EXPECT_EQ(script_object_actor_ids(objects, s.scene, 5), std::vector<std::uint32_t>{});
    EXPECT_EQ(script_object_actor_ids(objects, s.scene, 4), std::vector<std::uint32_t>{});
    // What the stream is bound to decides, not its role: a sound stream on actor 8 still gives the
    // id.
    objects[0].slots[0]->streams.push_back(bound_to(1, ROLE_SOUND));
    EXPECT_EQ(script_object_actor_ids(objects, s.scene, 4), std::vector<std::uint32_t>{8});  // finished counts too
}

TEST(ScriptObjectQueries, CameraPlayingAndPoints) {
    ScriptScene scene;
    EXPECT_FALSE(active_script_camera(scene));
    CameraEntity a, b;
    a.parameter = 1.0f;
    b.parameter = 2.0f;
    PointEntity lit, dark;
    lit.updated = 1;
    lit.x = 3.0f;
    // With two cameras in the scene the later one is active, and a point that was not updated is
    // left out.
    scene.entities = {{a}, {lit}, {b}, {dark}};
    ASSERT_TRUE(active_script_camera(scene));
    EXPECT_EQ(active_script_camera(scene)->parameter, 2.0f);
    const std::vector<ScriptPoint> pts = script_points(scene);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].position.x, 3.0f);

    std::vector<ScriptObject> objects{object_with(1, {})};
    objects[0].state = 2;
    const std::pair<std::uint8_t, bool> rows[] = {{STATE_PLAYING, true},
                                                  {STATE_PLAYING | STATE_END, false},
                                                  {STATE_PLAYING | STATE_END | STATE_LOOPING, true},
                                                  {0, false}};
    for (const auto& [bits, playing] : rows) {
        objects[0].slots[0]->state = bits;
        EXPECT_EQ(script_objects_playing(objects), playing) << int{bits};
    }
    // The object must be in state 2 as well; a slot that is flagged as playing does not count in
    // state 1.
    objects[0].state = 1;
    objects[0].slots[0]->state = STATE_PLAYING;
    EXPECT_FALSE(script_objects_playing(objects));
}

TEST(ScriptObjectQueries, CentresMatchADoublePrecisionMatrixProduct) {
    std::mt19937 gen(51);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int n = 0; n < 200; ++n) {
        Mat4 m{};
        for (auto& row : m)
            for (float& v : row) v = u(gen);
        const float x = u(gen), y = u(gen), z = u(gen);
        const Vec3 c = through(m, x, y, z);
        for (int k = 0; k < 3; ++k) {
            const double exact = double{x} * m[0][k] + double{y} * m[1][k] + double{z} * m[2][k] + m[3][k];
            // The tolerance grows with the result, and the added 1.0 keeps it from shrinking to
            // nothing when the terms cancel near zero.
            EXPECT_NEAR((k == 0 ? c.x : k == 1 ? c.y : c.z), exact, 1e-5 * (1.0 + std::fabs(exact)));
        }
    }
}

TEST(GunCaseQueries, SpheresComeFromTheTableOnlyAndSkipRemovedCases) {
    Scene sc;
    sc.scene.entities.push_back(actor(8, scaled_at(1.0f, {5, 0, 0})));  // entity 3: not in the table
    std::vector<ScriptObject> objects;
    objects.push_back(object_with(1, {bound_to(0, ROLE_ACTOR), bound_to(3, ROLE_ANIM), bound_to(2, ROLE_ANIM)}));
    objects.push_back(object_with(2, {bound_to(0, ROLE_ACTOR)}));
    objects.back().finished = true;
    GunCaseView live;
    live.owner = 0x55;
    live.script_objects = {0, 1};  // the second is finished
    GunCaseView removed = live;
    // A copy of the live case with only the flag changed, so the flag alone keeps its sphere out.
    removed.removed = 1;
    GunCaseView stale;
    stale.script_objects = {9, std::nullopt};  // past the object list
    const GunCaseView cases[] = {live, removed, stale};
    // This table, not the fake world, supplies the spheres, and an id it lacks gets no default.
    // Row 30 exists, so the animated object is left out for its type and not for want of a row.
    const std::map<std::uint32_t, ai::SphereRow> table{{7, {{0.0f, 1.0f, 0.0f}, 0.5f}}, {30, {{}, 1.0f}}};
    const std::vector<ai::GunCaseSphere> s = gun_case_hit_spheres(cases, objects, sc.scene, &table);
    ASSERT_EQ(s.size(), 1u);                                                    // the animated object is no actor
    EXPECT_EQ(s[0], (ai::GunCaseSphere{0, 0, 0x55, 0, {1.0f, 4.0f, 3.0f}, 0.5f}));  // not scaled
    EXPECT_TRUE(gun_case_hit_spheres(cases, objects, sc.scene, nullptr).empty());
    // The copy keeps the given order and does not sort.
    const std::uint64_t active[] = {3, 1};
    EXPECT_EQ(gun_case_list_copy(active), (std::vector<std::uint64_t>{3, 1}));
}

}  // namespace
}  // namespace gw::script
