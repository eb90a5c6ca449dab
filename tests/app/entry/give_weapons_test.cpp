// --give on the demo level: each item's line, what the inventory gets, and
// which weapon is drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/game_main.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace give_weapons_test {

// The demo level as the start-up loads it; the weapons in `models` have their
// first-person models in the level.
LoadedLevel demo_level(const test::TempDir& dir, std::initializer_list<std::uint8_t> models) {
    const std::expected<LoadedLevel, Error> level =
        load_level_default(test::write_demo_disc(dir), test::demo::LEVEL, false);
    EXPECT_TRUE(level) << level.error().message();
    LoadedLevel loaded = std::move(const_cast<LoadedLevel&>(*level));
    loaded.scene.sim->view_model_weapons.insert(models.begin(), models.end());
    return loaded;
}

TEST(GiveWeapons, PrintsALinePerItemAndDrawsTheFirstGoodOne) {
    test::TempDir dir;
    struct Row {
        const char* name;
        std::vector<std::string> items;
        std::string out;
        std::uint8_t drawn;
    };
    const std::vector<Row> rows = {
        {"bad ids are skipped",
         {"bad", "114", "0x72", "5"},
         "--give: bad id bad\n--give: bad id 114\n--give: bad id 0x72\n--give: equipped 0x05\n", 5},
        {"an owned weapon is drawn when it comes first",
         {"2", "0x5"},
         "--give: 0x02 already owned — drawing it\n--give: equipped 0x05\n", 2},
        {"a refused weapon is not drawn", {"9", "5"}, "--give: 0x09 refused (no first-person model)\n--give: equipped 0x05\n", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedLevel level = demo_level(dir, {5});
        std::string out;
        give_weapons(level, row.items, [&out](std::string_view text) { out += text; });
        EXPECT_EQ(out, row.out);
        EXPECT_EQ(level.scene.sim->player.weapon.requested, row.drawn);
        EXPECT_EQ(level.switch_request, row.drawn);
    }
}

TEST(GiveWeapons, ANewWeaponGetsItsClipAndThreeClipsOfSpareRounds) {
    test::TempDir dir;
    LoadedLevel level = demo_level(dir, {5});
    const sim::Sim& sim = *level.scene.sim;
    const WeaponTable& table = *sim.weapons;
    const objects::Inventory before = sim.drones.inventory;
    give_weapons(level, std::vector<std::string>{"5"}, [](std::string_view) {});
    const objects::Inventory& after = sim.drones.inventory;
    const std::int32_t base = std::max<std::uint16_t>(table.word_92(5), 1);
    const std::size_t kind = table.ammo_type(5);
    EXPECT_EQ(after.held[table.id_hi(5)], 1);
    EXPECT_EQ(after.loaded[table.base_of(5)], table.word_92(5));
    // Beyond what the gift itself brings (its clip's surplus), three clips of spare rounds.
    objects::Inventory gift_only = before;
    ASSERT_TRUE(gift_only.give(table, 5, static_cast<std::int16_t>(base), true));
    EXPECT_EQ(after.rounds[kind], std::min<std::int32_t>(gift_only.rounds[kind] + 3 * base, table.max_rounds(kind)));
    // The snapshot is the inventory as given.
    EXPECT_EQ(loadout_snapshot(level)->inventory, after);
    EXPECT_EQ(loadout_snapshot(level)->held_weapon, 5);
}

}  // namespace give_weapons_test
}  // namespace gw::app
