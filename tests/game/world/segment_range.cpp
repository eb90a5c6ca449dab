/*
 * Builds a world from a table in which each row holds both the wall to make and the answers the
 * queries should give for it. The row's index fixes the wall's place, its model number and its
 * slot in the list of models, so a test can walk all of them with one index. Static rows are
 * placed in the level before the world is built; moving rows enter the level as models and get
 * their place from one update of the finished world.
 */
#include "game/world/segment_range.hpp"

#include "game/world/world_inputs.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

SegmentRange segment_range() {
    namespace key = object_key;
    // The last two columns follow from the material byte and the pass-through marks. In 0x4E the
    // low six bits give 14 and bit 0x40 is set, so both are true; 0x80 has class 0 and no 0x40, so
    // neither is. The flag bits combine likewise: a wall both in the second mesh (0x020) and
    // marked (0x008) has 0x028.
    SegmentRange range;
    // clang-format off
    range.lanes = {
        // name                            material flags   moving key                      clear_under always skip_broken class14 pass
        {"plain wall",                     0x00, 0,      false, 0,                        0,     false, false, false, false},
        {"class 13",                       0x0D, 0,      false, 0,                        0x001, false, false, false, false},
        {"class 14",                       0x0E, 0,      false, 0,                        0x001, false, false, true,  false},
        {"class 16",                       0x10, 0,      false, 0,                        0x002, false, false, false, false},
        {"byte 0x80",                      0x80, 0,      false, 0,                        0x008, false, false, false, false},
        {"pass-through bit",               0x40, 0,      false, 0,                        0x808, false, false, false, true},
        {"class 14 with pass-through bit", 0x4E, 0,      false, 0,                        0x809, false, false, true,  true},
        {"pass-through mark",              0x00, 0x40,   false, 0,                        0x008, false, false, false, true},
        {"second mesh",                    0x00, 0x1000, false, 0,                        0x020, false, false, false, false},
        {"second mesh, marked",            0x00, 0x1040, false, 0,                        0x028, false, false, false, true},
        {"moving",                         0x00, 0,      true,  key::listed(1),           0,     false, false, false, false},
        {"moving twin",                    0x00, 0,      true,  key::listed(2),           0,     false, false, false, false},
        {"moving, exclusion 0x10",         0x00, 0x10,   true,  key::listed(3),           0x004, false, false, false, false},
        {"moving, key bit 45",             0x00, 0,      true,  key::usable(7, true),     0x004, false, false, false, false},
        {"moving, exclusion 0x40",         0x00, 0x40,   true,  key::listed(4),           0x008, false, false, false, false},
        {"moving, exclusion 0x1000",       0x00, 0x1000, true,  key::listed(5),           0x020, false, false, false, false},
        {"moving, exclusion 0x20",         0x00, 0x20,   true,  key::listed(6),           0,     true,  false, false, false},
        {"rigid body, every exclusion",    0x00, 0x1070, true,  key::rigid_body(1),       0,     false, false, false, false},
        // Key bit 42 marks its triangles pass-through; the flag word's 0x008
        // reads marks only in the static meshes.
        {"breakable",                      0x00, 0,      true,  key::breakable(1),        0,     false, true,  false, true},
        {"moving byte 0x80",               0x80, 0,      true,  key::listed(7),           0x008, false, false, false, false},
        {"moving class 14",                0x0E, 0,      true,  key::listed(8),           0x001, false, false, true,  false},
    };
    // clang-format on
    LevelFixture f;
    f.add_part(1, "main");
    std::vector<MovingObject> moving;
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const Lane& lane = range.lanes[i];
        const float x = 2.0f * static_cast<float>(i);
        // Row 0 becomes 1000 and row 10, the first moving one, 2010. The index keeps the numbers
        // distinct within each group.
        const auto id = static_cast<std::int32_t>((lane.moving ? 2000 : 1000) + i);
        // The corners go up first and then across, which turns the front towards -z, where the
        // segments start. In the opposite order the sweeps would meet back faces and report
        // nothing.
        const Triangles wall = quad({x, 0, 0}, {x, 2, 0}, {x + 1, 2, 0}, {x + 1, 0, 0}, lane.material);
        const EntityRef object = f.add_object(0, {lane.name, id, lane.object_flags, wall});
        range.models.push_back(static_cast<std::uint32_t>(id));
        // The wall's corners already hold its place in the world, so both kinds of lane use the
        // identity transform. A moving lane finds its triangles through the model number.
        if (lane.moving)
            moving.push_back({lane.key, static_cast<std::uint32_t>(id), identity_transform()});
        else
            f.add_placed(0, object, 0x8001, identity_transform());
    }
    range.world = built_world(f.level(), f.instances());
    range.world->update_objects(world_objects(moving));
    return range;
}

}  // namespace gw::test
