/*
 * Checks how a placement finds its level entity and model id, and how placement parameters are
 * read by tag. A placement id of -1 selects by index in the part passed to resolve_entity; other
 * ids go through the level's id map.
 */
#include "game/world/entity_lookup.hpp"

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

LevelEntity entity(std::int32_t id) {
    LevelEntity e;
    e.id = id;
    return e;
}

TEST(ResolveEntity, FindsEntitiesByIdOrIndexAndFormsTheirModelIds) {
    Level level;
    level.parts.resize(3);
    level.parts[0].entities = {entity(40), entity(-1)};
    level.parts[2].kind = 1;
    // Six entities, so index 5 is the last valid one and 6 is the first refused.
    level.parts[2].entities = {entity(7), entity(-1), entity(-1), entity(-1), entity(-1), entity(-1)};
    level.entity_index[500] = {0, 0};
    level.entity_index[501] = {0, 1};

    struct Row {
        const char* name;
        std::int32_t placement_id;
        std::uint16_t entity_index;
        const LevelEntity* entity;  // nullptr: none
        std::uint32_t model_id;
    };
    // The rows keep pointers into the level, so its parts must not be resized from here on. An
    // entity with id -1 gets a formed model id: part 2, index 5 gives 0x80020005.
    const Row rows[] = {
        {"own id by index", -1, 0, &level.parts[2].entities[0], 7},
        {"no own id by index", -1, 5, &level.parts[2].entities[5], 0x80000000u | 2u << 16 | 5u},
        {"index equal to the count", -1, 6, nullptr, 0},
        {"own id through the id map", 500, 3, &level.parts[0].entities[0], 40},
        // The id map's part and index are not the key: the primary part and the placement's index are.
        {"no own id through the id map", 501, 3, &level.parts[0].entities[1], 0x80000000u | 2u << 16 | 3u},
        {"id without an entry", 502, 0, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Placement p;
        p.entity_id = row.placement_id;
        p.entity_index = row.entity_index;
        const auto r = resolve_entity(level, 2, p);
        if (row.entity == nullptr) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        // Compares addresses, since the entities without an id look alike and only their place
        // tells them apart.
        EXPECT_EQ(r->entity, row.entity);
        EXPECT_EQ(r->model_id, row.model_id);
    }
}

TEST(PlacementTags, ReadTheFirstOccurrenceAndZeroWhenMissing) {
    Placement p;
    p.params = {{3, 10}, {4, 20}, {3, 30}};
    EXPECT_EQ(p.param(3), 10u);
    EXPECT_EQ(p.param(4), 20u);
    // A missing tag reads the same as one that stores 0.
    EXPECT_EQ(p.param(9), 0u);
}

}  // namespace
}  // namespace gw::objects
