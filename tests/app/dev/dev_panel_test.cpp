// The developer panel on the kit's level and without one: every page's rows
// for a fixed weapon table, the filter and the list keys, what each action
// answers and asks of the game, the crosshair spawn and the teleport, the
// per-frame cheats and the weapon test driven through the frame update.
#include "app/dev/dev.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dev/dev_commands.hpp"
#include "game/world/world.hpp"
#include "render/draw_list_2d.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::app {
namespace dev_panel_test {

// Weapons share ammunition by n % 34 in this kit: weapon 0x34 (52) draws on kind 18, and 0x35 on
// kind 19.
constexpr std::size_t AMMO_KINDS = 34;
// The last weapon in the table is 0x51, which is 81.
constexpr std::size_t TABLE_SIZE = 82;  // weapons 82 to 94 lie past its end

// What a test compares of a row: the label and the action. The help text is left out, so rewording
// it does not break the page lists.
struct PageRow {
    std::string label;
    DevAction action;
    bool operator==(const PageRow&) const = default;
};
// Lets a failed comparison print readable rows. The payload is not printed, so two rows that look
// alike in the output may still differ in it.
std::ostream& operator<<(std::ostream& os, const PageRow& r) {
    return os << r.label << " [" << static_cast<int>(r.action.kind) << "]";
}

// Asks the panel for its current page with its current filter, so a test sets both first. The game
// may be null.
std::vector<PageRow> rows_of(const DevPanel& panel, const App* game) {
    std::vector<PageRow> out;
    for (const DevEntry& e : panel.build_pages(game)) out.push_back({e.label, e.action});
    return out;
}

// Without a count this equals the action of a weapon page's row; the grenade page sets one.
DevAction give(std::uint8_t id, std::optional<std::uint16_t> count = std::nullopt) {
    return {DevActionKind::Give, DevGive{id, count}};
}
// Callers spell out the payload's integer type: 8 bits for a weapon or an NPC mode, 32 for a level
// or skin, 64 for a page or spot. The type has to agree with the one the panel stores for the rows
// to compare equal.
DevAction act(DevActionKind kind, DevAction::Payload payload = {}) { return {kind, payload}; }

// The kit's level with a weapon table of 82 records and a text table: 1
// without a name, 5 "  Pistol ", 6 all blanks, 0x20 a name the table lacks,
// 0x34 "Frag", 0x35 "Stun", 0x46 nameless with an effect word, 0x47-0x49 and
// 0x5F named (never listed), 0x4A "Tagger", 0x50 nameless but offered per
// level, 0x51 a projectile word 0xFFFFFFFF; the rest without anything. Every
// weapon fires one round a pull from a clip of 8; 5 has a first-person model.
struct PanelKit {
    test::AppKit k;
    // Refers to the panel that the app owns, so it is valid while app.dev_panel is not replaced.
    // It stands after k because its initialiser reaches into k.app.
    DevPanel& panel;

    // Passing false builds an app with texts but without a level, for the answers the panel gives
    // when there is no simulation.
    explicit PanelKit(bool level = true)
        : k(level ? std::optional(test::mission_level()) : std::nullopt),
          panel(*(k.app.dev_panel = std::make_unique<DevPanel>())) {
        test::TextTableBuilder texts;
        const std::uint32_t pistol = texts.add_string("  Pistol ");
        const std::uint32_t blank = texts.add_string("   ");
        const std::uint32_t frag = texts.add_string("Frag");
        const std::uint32_t stun = texts.add_string("Stun");
        const std::uint32_t tagger = texts.add_string("Tagger");
        const std::uint32_t named = texts.add_string("Hidden");
        const std::uint32_t rounds = texts.add_string(" 9mm ");
        texts.fixups({0});
        k.app.text_table = *TextTable::parse(texts.build().bytes);
        // The text table belongs to the app and is set for both kits. The rest is stored in the
        // simulation, which needs a level.
        if (!level) return;
        test::WeaponTableBuilder t(TABLE_SIZE);
        // Each weapon gets a plain record first; the calls after the loop then change single
        // fields. A weapon left with these values alone is not offered by the weapon list.
        for (std::size_t n = 0; n < TABLE_SIZE; ++n)
            t.weapon(n)
                .slot(static_cast<std::uint16_t>(n))
                .ammo_kind(static_cast<std::uint8_t>(n % AMMO_KINDS))
                .clip_size(8)
                .rounds_per_pull(0, 1)
                .model(static_cast<std::uint32_t>(0x0A000000u + n));
        // The level word is what brings nameless weapon 1 into the list; 0x50 below is offered the
        // same way.
        t.weapon(1).level_restricted(1);
        t.weapon(5).name_text(pistol);
        t.ammo_text(5, rounds);
        t.weapon(6).name_text(blank);
        // No string was added under 900, so the lookup fails and the list has to make up a name
        // from the id.
        t.weapon(0x20).name_text(900);
        t.weapon(0x34).name_text(frag);
        t.weapon(0x35).name_text(stun);
        t.weapon(0x46).effect(3);
        for (const std::size_t n : {0x47, 0x48, 0x49}) t.weapon(n).name_text(named);
        t.weapon(0x4A).name_text(tagger);
        t.weapon(0x50).level_restricted(1);
        t.weapon(0x51).projectile_model(0xFFFFFFFFu);
        for (std::size_t kind = 0; kind < AMMO_KINDS; ++kind) t.max_rounds(kind, 100);
        sim().weapons = t.build();
        // Other weapons have no first-person model, hence the "(no fp model)" in the labels of
        // page 1.
        sim().view_model_weapons = {5};
        // The inventory holds 115 weapons, more than the table's 82, so an id may have an
        // inventory entry and still lie past the table.
        sim().drones.inventory = objects::Inventory::empty(115, AMMO_KINDS);
    }
    sim::Sim& sim() { return k.sim(); }
    App& app() { return k.app; }
    // The defaults stand for a camera at the origin, heading 0 and noclip off; a test passes only
    // what its action reads.
    DevActionResult apply(const DevAction& a, Vec3 camera = {}, float heading = 0.0f, bool noclip = false) {
        return panel.apply(k.app, a, camera, heading, noclip);
    }
};

// A weapon is listed for its name or for a field that shows it is used. The name is trimmed; where
// it is blank or not found, the id is printed, as "weapon 0x06" for lower ids and "gadget 0x50"
// from 0x4A up. Weapon 1 reads "Fist" without any text, and 0x47 to 0x49 stay out although they
// have names.
TEST(DevPages, WeaponListTakesNamedOrUsedWeaponsInsideTheTable) {
    PanelKit kit;
    std::vector<std::pair<std::uint8_t, std::string>> got;
    for (const WeaponListEntry& e : weapon_list(kit.app())) got.emplace_back(e.id, e.name);
    const std::vector<std::pair<std::uint8_t, std::string>> want = {
        {1, "Fist"},    {5, "Pistol"},         {6, "weapon 0x06"}, {0x20, "weapon 0x20"}, {0x34, "Frag"},
        {0x35, "Stun"}, {0x46, "weapon 0x46"}, {0x4A, "Tagger"},   {0x50, "gadget 0x50"}, {0x51, "gadget 0x51"},
    };
    EXPECT_EQ(got, want);
    // Kept in a variable because pistol below refers into it.
    const std::vector<WeaponListEntry> list = weapon_list(kit.app());
    const WeaponListEntry& pistol = list[1];
    // The ammunition's name is trimmed like the weapon's: the table holds " 9mm ".
    EXPECT_EQ(pistol.ammo, "9mm");
    EXPECT_TRUE(pistol.fp);
    EXPECT_FALSE(pistol.gadget);
    EXPECT_EQ(pistol.clip, 8);
    EXPECT_TRUE(list[0].sel);
    EXPECT_TRUE(list[7].gadget);
    EXPECT_EQ(list[9].proj, 0u);  // 0xFFFFFFFF reads as 0

    PanelKit bare(false);
    EXPECT_TRUE(weapon_list(bare.app()).empty());
}

// Checks each page's rows with their actions, so a label wired to the wrong action fails as well.
// Pages 0, 7 and 8 come after the loop because they are long or are checked by label.
TEST(DevPages, EveryPageOnTheKitLevel) {
    PanelKit kit;
    // Exactly 1 counts as owned, which gives page 4 its "+ammo" row for weapon 5.
    kit.sim().drones.inventory.held[5] = 1;
    kit.sim().drones.inventory.held[6] = 2;  // not exactly 1: not owned
    // Two entries share skin 0xA1B2, one with slots 0 and 9, the other with slot 2. Slot 0 is
    // taken below, so one of the two is free and the row reads (1/2). Skin 0x77 has slot 1, which
    // is empty, and reads (1/1).
    kit.app().dev_npcs.pool = {{0xA1B2, {}, {0, 9}}, {0x77, {}, {1}}, {0xA1B2, {}, {2}}};
    kit.app().dev_npcs.slots = {GuardSlot{1, 3}, GuardSlot{}, GuardSlot{}};
    const auto spot = [](std::uint64_t i) { return act(DevActionKind::GoToSpot, i); };
    // Weapons below 0x4A are on page 1 and the gadgets on page 2. The two grenades appear on page
    // 3 as well, with a count of five. Page 10 lies past the last one and gets a placeholder that
    // leads back to the menu.
    const std::vector<std::pair<std::uint64_t, std::vector<PageRow>>> pages = {
        {1,
         {{"test weapon (in hand)", act(DevActionKind::TestWeapon)},
          {"level kit", act(DevActionKind::LevelKit)},
          {"0x01 Fist (no fp model)", give(1)},
          {"0x05 Pistol", give(5)},
          {"0x06 weapon 0x06 (no fp model)", give(6)},
          {"0x20 weapon 0x20 (no fp model)", give(0x20)},
          {"0x34 Frag (no fp model)", give(0x34)},
          {"0x35 Stun (no fp model)", give(0x35)},
          {"0x46 weapon 0x46 (no fp model)", give(0x46)}}},
        {2, {{"0x4a Tagger", give(0x4A)}, {"0x50 gadget 0x50", give(0x50)}, {"0x51 gadget 0x51", give(0x51)}}},
        {3, {{"0x34 Frag x5", give(0x34, 5)}, {"0x35 Stun x5", give(0x35, 5)}}},
        {4,
         {{"full health", act(DevActionKind::FullHealth)},
          {"full armour", act(DevActionKind::FullArmour)},
          {"ammo for every owned weapon", act(DevActionKind::AmmoAll)},
          {"+ammo 0x05 Pistol", act(DevActionKind::AmmoFor, std::uint8_t{5})}}},
        {5,
         {{"mode: normal (Enter cycles)", act(DevActionKind::CycleNpcMode)},
          {"spawn at crosshair", act(DevActionKind::SpawnAtCrosshair, std::uint8_t{0})},
          {"skin 0000a1b2 (1/2)", act(DevActionKind::SpawnSkin, std::uint32_t{0xA1B2})},
          {"skin 00000077 (1/1)", act(DevActionKind::SpawnSkin, std::uint32_t{0x77})},
          {"remove spawned NPCs", act(DevActionKind::ClearNpcs)},
          {"arena mode (clear level)", act(DevActionKind::Arena)}}},
        {6,
         {{"teleport: save spot", act(DevActionKind::SaveSpot)},
          {"teleport: load spot", act(DevActionKind::LoadSpot)},
          {"05 Grapnex point (16.50, 29.60, 58.60)", spot(0)},
          {"05 cable (-23.58, 34.00, 2.65)", spot(1)}}},
        {9, {{"screenshot + log spot", act(DevActionKind::Screenshot)}}},
        {10, {{"(empty page)", act(DevActionKind::BackToIndex)}}},
    };
    for (const auto& [page, want] : pages) {
        kit.panel.page = page;
        EXPECT_EQ(rows_of(kit.panel, &kit.app()), want) << "page " << page;
    }
    kit.panel.page = 0;
    const std::vector<PageRow> index = rows_of(kit.panel, &kit.app());
    // The menu has one row for each page from 1 to 9, so row 8 leads to page 9.
    ASSERT_EQ(index.size(), 9u);
    EXPECT_EQ(index[8], (PageRow{"Screenshot", act(DevActionKind::GoToPage, std::uint64_t{9})}));
    kit.panel.page = 7;
    const std::vector<PageRow> levels = rows_of(kit.panel, &kit.app());
    ASSERT_EQ(levels.size(), 34u);
    // Level ids are not consecutive: row 19 is 0x1b, not 0x13. The payload has to come from the
    // row's own id, not from its position.
    EXPECT_EQ(levels[19], (PageRow{"level: 0700001b", act(DevActionKind::JumpToLevel, std::uint32_t{0x0700001B})}));
    EXPECT_EQ(levels[33].label, "level: 0700004b");
    kit.panel.page = 8;
    std::vector<std::string> toggles;
    for (const PageRow& r : rows_of(kit.panel, &kit.app())) toggles.push_back(r.label);
    // The states are those of a new panel, and other tests here rely on infinite ammunition being
    // on from the start. "reload: ON" is the state in which no_reload is off.
    EXPECT_EQ(toggles,
              (std::vector<std::string>{"god: OFF", "ammo: ON", "reload: ON", "rapid fire: OFF", "noclip (N key)",
                                        "AI overlay: OFF (F1)", "portal culling: ON", "interpolation: ON",
                                        "fps display: OFF", "time: 1x", "time: 0.25x", "time: pause"}));
}

// Tells an app without a level from no app at all. With an app, page 1 keeps the two rows that
// need no weapon table; with null, the pages show a single placeholder.
TEST(DevPages, WithoutALevelOrAGame) {
    PanelKit kit(false);
    const std::vector<PageRow> no_level = {{"(no level loaded)", act(DevActionKind::BackToIndex)}};
    const std::vector<PageRow> fixed = {{"test weapon (in hand)", act(DevActionKind::TestWeapon)},
                                        {"level kit", act(DevActionKind::LevelKit)}};
    const std::vector<std::tuple<std::uint64_t, std::vector<PageRow>, std::vector<PageRow>>> pages = {
        {1, fixed, no_level}, {2, {}, no_level}, {3, {}, no_level}};
    for (const auto& [page, with_app, without] : pages) {
        kit.panel.page = page;
        EXPECT_EQ(rows_of(kit.panel, &kit.app()), with_app) << page;
        EXPECT_EQ(rows_of(kit.panel, nullptr), without) << page;
    }
    kit.panel.page = 4;
    // Health, armour and ammunition for all stay; the rows for owned weapons need an inventory.
    EXPECT_EQ(rows_of(kit.panel, &kit.app()).size(), 3u);
    kit.panel.page = 6;
    EXPECT_EQ(rows_of(kit.panel, nullptr).size(), 9u);  // every spot
}

// No label or help names a routine of the game's executable, an address of
// its code or the hero.
TEST(DevPages, TextsNameNoRoutineAddressOrHero) {
    PanelKit kit;
    // One pool entry is enough to have a skin row among the labels that are searched.
    kit.app().dev_npcs.pool = {{0xA1B2, {}, {0}}};
    const std::regex forbidden("Kade|0x1[0-9a-fA-F]{5}|[A-Z][a-z]+_[A-Z][A-Za-z]+");
    // Labels change with the switches, so both states are searched.
    for (const bool on : {false, true}) {
        kit.panel.god = kit.panel.infinite_ammo = kit.panel.no_reload = on;
        for (std::uint64_t page = 0; page <= DEV_LAST_PAGE; ++page) {
            kit.panel.page = page;
            // Null and a loaded app give different rows on many pages, so each page is built both
            // ways.
            for (const App* game : {static_cast<const App*>(&kit.app()), static_cast<const App*>(nullptr)})
                for (const DevEntry& e : kit.panel.build_pages(game)) {
                    EXPECT_FALSE(std::regex_search(e.label, forbidden)) << e.label;
                    // The help is passed as a pair of iterators, which suits a string view as well
                    // as a string.
                    EXPECT_FALSE(std::regex_search(e.help.begin(), e.help.end(), forbidden)) << e.help;
                }
        }
    }
}

// The filter is looked for anywhere in the label without regard to case: "pistol" finds "0x05
// Pistol". The id is part of the label, so "0x3" finds 0x34 and 0x35.
TEST(DevPages, FilterKeepsMatchingRows) {
    PanelKit kit;
    kit.panel.page = 1;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"kit", {"level kit"}},
        {"test", {"test weapon (in hand)"}},
        {"pistol", {"0x05 Pistol"}},
        {"0x3", {"0x34 Frag (no fp model)", "0x35 Stun (no fp model)"}},
    };
    for (const auto& [filter, want] : cases) {
        kit.panel.filter.text = filter;
        std::vector<std::string> got;
        for (const PageRow& r : rows_of(kit.panel, &kit.app())) got.push_back(r.label);
        EXPECT_EQ(got, want) << filter;
    }
    // An empty filter keeps each row, which is how an unfiltered page shows its full list.
    EXPECT_TRUE(filter_matches("", "anything"));
    EXPECT_TRUE(filter_matches("ab", "xABy"));
    EXPECT_FALSE(filter_matches("\xc3\xa9", "\xc3\x89"));  // only A-Z are lowered
}

// The length is tested before a character is added, not after: up to 23 bytes one more is taken,
// whatever its size. Single-byte characters therefore stop at 24, while 23 bytes and a four-byte
// character make 27.
TEST(DevPages, FilterInputStopsPastTwentyThreeBytes) {
    DevPanel p;
    p.selection = 4;
    for (int i = 0; i < 30; ++i) p.push_filter_char(U'K');
    EXPECT_EQ(p.filter.text, std::string(24, 'k'));
    // Typing moves the selection back to the top, since the old index may point at another row or
    // past the shorter list.
    EXPECT_EQ(p.selection, 0u);
    p.filter.text = std::string(23, 'a');
    p.push_filter_char(U'\U0001F600');  // 23 bytes still take a 4-byte character
    EXPECT_EQ(p.filter.text.size(), 27u);
    p.push_filter_char(U'b');
    EXPECT_EQ(p.filter.text.size(), 27u);
    // Removing a single byte would leave a broken UTF-8 sequence, so the four bytes go together.
    p.navigate(nullptr, DevNav::Backspace);  // the whole character goes
    EXPECT_EQ(p.filter.text, std::string(23, 'a'));
}

// Uses pages whose rows need no game, so null can be passed for the app.
TEST(DevPages, NavigationWrapsAndEnterActsOnTheLastRowPastTheEnd) {
    DevPanel p;
    p.page = 8;  // twelve rows
    // The selection starts at 0, so Up wraps to the last of twelve rows, 11, and Down brings it
    // back to 0.
    p.navigate(nullptr, DevNav::Up);
    EXPECT_EQ(p.selection, 11u);
    p.navigate(nullptr, DevNav::Down);
    EXPECT_EQ(p.selection, 0u);
    // Enter takes the last row when the selection lies beyond the list: 40 acts as 11, the pause
    // row, whose time scale is 0.
    p.selection = 40;
    EXPECT_EQ(p.navigate(nullptr, DevNav::Enter), act(DevActionKind::SetTimeScale, 0.0f));
    p.page = 9;
    p.filter.text = "x";
    // Page 9 is the last, so the page stays, but the filter is cleared all the same.
    p.navigate(nullptr, DevNav::NextPage);
    EXPECT_EQ(p.page, 9u);
    EXPECT_TRUE(p.filter.text.empty());
    p.page = 4;
    // With an empty filter Backspace leaves the page for the menu; with text in it, it deletes a
    // character, as in the test above.
    p.navigate(nullptr, DevNav::Backspace);
    EXPECT_EQ(p.page, 0u);
    p.navigate(nullptr, DevNav::PreviousPage);
    EXPECT_EQ(p.page, 0u);
}

TEST(DevPages, StateNamesAndTextFold) {
    EXPECT_EQ(drone_state_name(0x2C), "SniperReload");
    // State codes are signed bytes: 0x98 arrives as -104 and 0xA5 as -91, and both still have to
    // find a name. 0x98 shares its name with 0x2C.
    EXPECT_EQ(drone_state_name(static_cast<std::int8_t>(0x98)), "SniperReload");
    EXPECT_EQ(drone_state_name(static_cast<std::int8_t>(0xA5)), "HeardNoiseAlert");
    EXPECT_EQ(drone_state_name(0x02), "Unknown");
    // The panel's font has no such characters, so dashes become "-" and the arrow ">". A character
    // without a replacement, such as the multiplication sign, becomes "?".
    EXPECT_EQ(fold_panel_text("no saved spot \u2014 use 'save spot' first", 9999),
              "no saved spot - use 'save spot' first");
    EXPECT_EQ(fold_panel_text("\u2192", 9999), ">");
    EXPECT_EQ(fold_panel_text("a\u2013b\u00d7", 9999), "a-b?");
    // The limit includes the dots: of 10 bytes, 8 are text and 2 are dots. A limit below 2 still
    // gives both dots, as the "abc" case shows.
    EXPECT_EQ(fold_panel_text("teleport: save spot", 10), "teleport..");
    EXPECT_EQ(fold_panel_text("abcdefghijkl", 10), "abcdefgh..");
    EXPECT_EQ(fold_panel_text("abc", 1), "..");
}

// A world point maps to clip space as itself (identity), so each vertex is
// the end point moved 0.004 across the segment.
TEST(DevPages, WorldLinesAndRingsSkipPointsOffScreen) {
    const std::vector<render::HudSprite> sheet{render::HudSprite{render::HUD_TEXT_SHEET, 1, 1}};
    render::DrawList2d list(sheet, 1.0f);
    std::array<float, 16> identity{};
    // Elements 0, 5, 10 and 15 form the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0f;
    const std::array<float, 4> red{1, 0, 0, 1};
    draw_world_line(list, {0, 0, 0}, {0.5f, 0, 0}, red, identity);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].layer, 65);
    // The line runs along x, so its thickness lies in y: the quad reaches 0.004 to each side, with
    // its first and last vertices on opposite sides.
    EXPECT_FLOAT_EQ(list.items[0].vertices[0].y, 0.004f);
    EXPECT_FLOAT_EQ(list.items[0].vertices[5].y, -0.004f);
    // An end at 1.6 lies past the limit of 1.5, and the whole line is dropped rather than
    // shortened.
    draw_world_line(list, {0, 0, 0}, {1.6f, 0, 0}, red, identity);
    EXPECT_EQ(list.items.size(), 1u);  // one end past 1.5
    draw_world_ring(list, {0, 0, 0}, 0.2f, red, identity);
    // The ring adds eight segments to the one line already in the list.
    EXPECT_EQ(list.items.size(), 9u);
    std::array<float, 16> behind = identity;
    // With the last row all zero, w is 0 for the ring's points as well, and clip coordinates could
    // not be divided by it. The count stays at 9.
    behind[15] = 0.0f;  // w is 0 at the origin
    draw_world_ring(list, {0, 0, 0}, 0.2f, red, behind);
    EXPECT_EQ(list.items.size(), 9u);
}

// Runs single actions on a new kit and checks the answer together with the requests in the result.
// Level, noclip and screenshot are handed back for the caller to carry out; the panel's own
// switches change at once.
TEST(DevActions, MessagesAndRequests) {
    // An empty level or new_noclip means the action must not ask for that change.
    struct Case {
        const char* name;
        DevAction action;
        bool noclip;
        std::string message;
        std::optional<std::uint32_t> level;
        std::optional<bool> new_noclip;
        bool screenshot;
    };
    // Some inputs are brought into range first. Page 12 becomes 9, the screenshot page. A time
    // scale of 0.5 becomes 0.25. Level 0x07F00005 is shown as 07000005.bin, while the request
    // keeps the full id. "ammo for" adds three clips of 8, which is 24.
    const std::vector<Case> cases = {
        {"page past the last",
         act(DevActionKind::GoToPage, std::uint64_t{12}),
         false,
         "page: screenshot",
         {},
         {},
         false},
        {"back", act(DevActionKind::BackToIndex), false, "page: menu", {}, {}, false},
        {"close", act(DevActionKind::Close), false, "menu closed", {}, {}, false},
        {"npc mode", act(DevActionKind::CycleNpcMode), false, "NPC mode: sniper", {}, {}, false},
        {"god", act(DevActionKind::ToggleGod), false, "god mode: ON", {}, {}, false},
        {"ammo", act(DevActionKind::ToggleInfiniteAmmo), false, "infinite ammo: OFF", {}, {}, false},
        {"reload", act(DevActionKind::ToggleNoReload), false, "no reload: ON", {}, {}, false},
        {"overlay", act(DevActionKind::ToggleAiOverlay), false, "AI overlay: ON", {}, {}, false},
        {"culling", act(DevActionKind::TogglePortalCulling), false, "portal culling: OFF", {}, {}, false},
        {"interpolation", act(DevActionKind::ToggleInterpolation), false, "interpolation: OFF", {}, {}, false},
        {"fps", act(DevActionKind::ToggleFps), false, "fps display: ON", {}, {}, false},
        {"quarter", act(DevActionKind::SetTimeScale, 0.25f), false, "time scale: 0.25\u00d7", {}, {}, false},
        {"half", act(DevActionKind::SetTimeScale, 0.5f), false, "time scale: 0.25\u00d7", {}, {}, false},
        {"whole", act(DevActionKind::SetTimeScale, 1.0f), false, "time scale: 1\u00d7", {}, {}, false},
        {"pause", act(DevActionKind::SetTimeScale, 0.0f), false, "time scale: paused (F11=step)", {}, {}, false},
        {"level",
         act(DevActionKind::JumpToLevel, std::uint32_t{0x07F00005}),
         false,
         "loading 07000005.bin ..",
         0x07F00005u,
         {},
         false},
        {"noclip on", act(DevActionKind::ToggleNoclip), false, "noclip: ON \u2014 walk through walls", {}, true, false},
        {"noclip off", act(DevActionKind::ToggleNoclip), true, "noclip: OFF", {}, false, false},
        {"screenshot", act(DevActionKind::Screenshot), false, "screenshot", {}, {}, true},
        {"bad spot", act(DevActionKind::GoToSpot, std::uint64_t{7}), false, "bad spot", {}, {}, false},
        {"no saved spot",
         act(DevActionKind::LoadSpot),
         false,
         "no saved spot \u2014 use 'save spot' first",
         {},
         {},
         false},
        {"no weapon",
         act(DevActionKind::TestWeapon),
         false,
         "no weapon in hand \u2014 give one first (its row on this page)",
         {},
         {},
         false},
        {"force, nobody near", act(DevActionKind::ForceGrenade), false, "no guard within 30 m to force", {}, {}, false},
        {"health", act(DevActionKind::FullHealth), false, "health 100", {}, {}, false},
        {"ammo for", act(DevActionKind::AmmoFor, std::uint8_t{5}), false, "ammo for weapon 0x05: +24", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new kit per case, because many actions flip a switch and the expected word depends on
        // its starting state.
        PanelKit kit;
        // Page and filter start away from their defaults, so the actions are run from an open,
        // filtered page.
        kit.panel.page = 3;
        kit.panel.filter.text = "ab";
        // Nothing in hand and no guard in play are what the "no weapon" and "nobody near" cases
        // need; the others do not depend on them.
        kit.sim().player.weapon.current = 0;
        for (objects::Drone& g : kit.sim().drones.guards) g.in_play = 0;
        const Vec3 before = kit.sim().local_slot.body->position;
        const DevActionResult r = kit.apply(c.action, {}, 0.0f, c.noclip);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.noclip, c.new_noclip);
        EXPECT_EQ(r.screenshot, c.screenshot);
        // None of these cases may move the body or ask for a weapon to be equipped; actions that
        // do are tested separately.
        EXPECT_FALSE(r.moved);
        EXPECT_FALSE(r.equip);
        EXPECT_EQ(kit.sim().local_slot.body->position, before);
    }
    PanelKit kit;
    // The process-wide switch reaches the simulation with the next frame.
    EXPECT_EQ(kit.apply(act(DevActionKind::ToggleRapidFire)).message, "rapid fire: ON");
    // The switch is read when a frame runs, so the simulation's flag is checked after one. Turning
    // it off again below also matters for other tests, since it outlives this kit.
    kit.k.frame(1.0f / 60.0f);
    EXPECT_TRUE(kit.sim().player.rapid_fire);
    EXPECT_EQ(kit.apply(act(DevActionKind::ToggleRapidFire)).message, "rapid fire: OFF");
    kit.k.frame(1.0f / 60.0f);
    EXPECT_FALSE(kit.sim().player.rapid_fire);
    const DevActionResult gift = kit.apply(give(5));
    // The message quotes the name as the text table holds it, blanks included, unlike the trimmed
    // name of the list.
    EXPECT_EQ(gift.message, "gave weapon 0x05 (  Pistol )");
    EXPECT_EQ(gift.equip, 5);
    EXPECT_EQ(kit.apply(give(0x34, 5)).equip, 0x34);
    EXPECT_EQ(kit.sim().drones.inventory.rounds[0x34 % AMMO_KINDS], 24);  // five asked, three clips given

    PanelKit bare(false);
    // Testing a weapon needs a simulation, but saving a spot does not: without a body the camera's
    // position is stored, here the origin.
    EXPECT_EQ(bare.apply(act(DevActionKind::TestWeapon)).message, "no game");
    EXPECT_EQ(bare.apply(act(DevActionKind::SaveSpot)).message, "spot saved at (0.0,0.0,0.0)");
    EXPECT_EQ(bare.panel.saved_spot, Vec3{});
}

// The expected position comes from Body::spawn on the same world, so the test asks that a teleport
// places the body just as a spawn at that point would, with the heading it was given.
TEST(DevActions, TeleportStandsThePlayerOnTheFloor) {
    PanelKit kit;
    const DevActionResult r = kit.apply(act(DevActionKind::GoToSpot, std::uint64_t{1}), {}, 0.75f);
    EXPECT_EQ(r.message, "teleported: 05 cable (-23.58,34.00,2.65)");
    EXPECT_TRUE(r.moved);
    const world::Body want = world::Body::spawn(*kit.sim().world, {-23.58f, 34.0f, 2.65f}, 0.75f);
    EXPECT_EQ(kit.sim().local_slot.body->position, want.position);
    EXPECT_FLOAT_EQ(kit.sim().local_slot.body->heading, 0.75f);

    // Save, move, restore: back where the body stood.
    const Vec3 home = kit.sim().local_slot.body->position;
    // The message rounds to one decimal; the spot itself is compared through the position after
    // loading.
    EXPECT_EQ(kit.apply(act(DevActionKind::SaveSpot)).message,
              fmt::format("spot saved at ({:.1f},{:.1f},{:.1f})", home.x, home.y, home.z));
    // Moves the body elsewhere first, or loading the spot would prove nothing.
    kit.apply(act(DevActionKind::GoToSpot, std::uint64_t{0}));
    const DevActionResult back = kit.apply(act(DevActionKind::LoadSpot));
    EXPECT_TRUE(back.moved);
    // Loading also goes through a spawn, so the expected value is a spawn at the saved point, not
    // the saved point itself.
    EXPECT_EQ(kit.sim().local_slot.body->position, world::Body::spawn(*kit.sim().world, home, 0.0f).position);
}

// The pool entry's slots 1 and 2 lie inside the slot table, only 1 inside
// the auxiliary table, 4 past both.
TEST(DevActions, SpawnAtTheCrosshairFromAFreePoolEntry) {
    // Spawns three times from one pool entry: with the floor in view, with the entry's slots
    // taken, and with nothing in view.
    PanelKit kit;
    for (objects::Drone& g : kit.sim().drones.guards) g.drawn = 0;  // no active skin: the fallback
    DevNpcRecords& r = kit.app().dev_npcs;
    // Skin, its numbers and the slots the entry fills. The spawn has to mark slots 1 and 2 and
    // pass over 4, which lies outside both tables below.
    r.pool = {{0x05000006, {{14, 2}}, {1, 2, 4}}};
    // Valid indices are 0 to 2 here and 0 to 1 in the auxiliary table, so slot 2 is in the first
    // table but not in the second.
    r.slots.assign(3, GuardSlot{});
    r.slot_aux.assign(2, GuardSlotAux{7, 3});
    world::Body& body = *kit.sim().local_slot.body;
    body.pitch = -1.0f;  // straight down: the floor is hit
    const Vec3 eye = body.position;
    const Vec3 v = body.view_dir();
    // The result is a fraction of a 30 m ray, not a distance: 0.1 would mean 3 m.
    const std::optional<float> t = dev_view_ray(*kit.sim().world, eye, v);
    ASSERT_TRUE(t);
    const std::size_t n = kit.sim().drones.guards.size();
    const DevActionResult hit = kit.apply(act(DevActionKind::SpawnAtCrosshair, std::uint8_t{2}), eye);
    // The guard is put one metre above the point that was hit. The same sum is used for the
    // message, so it must round to the same decimals.
    const Vec3 target{eye.x + 30.0f * *t * v.x, eye.y + 30.0f * *t * v.y + 1.0f, eye.z + 30.0f * *t * v.z};
    // Mode 2 is ambush, as 0 is normal and 1 sniper further down. The new guard's number is the
    // old count, because it is added at the end.
    EXPECT_EQ(hit.message,
              fmt::format("guard #{}: spawned (ambush) at ({:.1f},{:.1f},{:.1f})", n, target.x, target.y, target.z));
    ASSERT_EQ(kit.sim().drones.guards.size(), n + 1);
    const objects::Drone& g = kit.sim().drones.guards[n];
    EXPECT_EQ(g.in_play, 1);
    // A spawned guard carries five stun grenades: 0x35 is the weapon named "Stun" in the kit.
    EXPECT_EQ(g.grenade_weapon, 0x35);
    EXPECT_EQ(g.grenades, 5);
    EXPECT_EQ(r.spawned, (std::vector<std::uint64_t>{n}));
    // The slots record the guard that fills them, which is what makes the entry count as taken for
    // the next spawn.
    EXPECT_EQ(r.slots[1].occupied, 1u);
    EXPECT_EQ(r.slots[2].guard, n);
    // Of the auxiliary records only index 1 belongs to the entry; index 0 keeps the 7 it was
    // filled with.
    EXPECT_EQ(r.slot_aux[1].state, 255);
    EXPECT_EQ(r.slot_aux[0].state, 7);  // not the entry's

    // The only entry is taken now.
    const DevActionResult full = kit.apply(act(DevActionKind::SpawnAtCrosshair, std::uint8_t{0}), eye);
    EXPECT_EQ(full.message, "spawn failed (normal) \u2014 no free slot or no sim");

    // Nothing within 30 m: five metres ahead at eye height.
    r.slots.assign(3, GuardSlot{});
    // Far from the level's geometry, so the ray finds nothing and the fixed distance of 5 m
    // applies. The pitch is 0, so the height stays that of the eye and, unlike after a hit, no
    // metre is added.
    const Vec3 far{5000.0f, 10.0f, -40.0f};
    body.pitch = 0.0f;
    const Vec3 ahead = body.view_dir();
    const DevActionResult miss = kit.apply(act(DevActionKind::SpawnAtCrosshair, std::uint8_t{1}), far);
    EXPECT_EQ(miss.message, fmt::format("guard #{}: spawned (sniper) at ({:.1f},{:.1f},{:.1f})", n + 1,
                                        far.x + 5.0f * ahead.x, far.y, far.z + 5.0f * ahead.z));
}

// Follows one frame's worth of actions, choosing among guards in play within 30 m.
TEST(DevActions, GuardKindsActOnTheNearestGuard) {
    PanelKit kit;
    auto& guards = kit.sim().drones.guards;
    for (objects::Drone& g : guards) g.in_play = 0;
    const Vec3 p = kit.sim().local_slot.body->position;
    guards[2].in_play = 1;
    // Fifty metres up but 3 m away on the ground: it counts as near, though guard 4 at 2 m comes
    // first.
    guards[2].pos = {p.x + 3.0f, p.y + 50.0f, p.z};  // height does not count
    guards[4].in_play = 1;
    guards[4].pos = {p.x + 2.0f, p.y, p.z};
    // Starts without grenades to show that the forced throw hands it five before asking for the
    // throw.
    guards[4].grenades = 0;
    EXPECT_EQ(kit.apply(act(DevActionKind::ForceGrenade)).message,
              "guard #4: forced grenade throw \u2014 watch the lob");
    EXPECT_EQ(guards[4].state, 0x2D);
    EXPECT_EQ(guards[4].grenades, 5);
    EXPECT_EQ(guards[4].throw_request, 1);
    EXPECT_EQ(kit.apply(act(DevActionKind::HopImpulse)).message, "guard #4: impulse applied \u2014 watch the hop");
    EXPECT_FLOAT_EQ(guards[4].velocity.y, 8.0f);
    // A dying guard is passed over, so the next action falls to guard 2.
    guards[4].dying = 1;
    EXPECT_EQ(kit.apply(act(DevActionKind::SpecialDeath)).message,
              "guard #2: SpecialDeath triggered \u2014 watch the fall");
    guards[2].in_play = 0;
    // Nobody left, but this frame already acted on guard 2.
    EXPECT_EQ(kit.apply(act(DevActionKind::HopImpulse)).message, "guard #2: impulse applied \u2014 watch the hop");
    // The per-frame step clears the list of guards acted on, and from then on an empty level is
    // reported as such.
    kit.panel.apply_cheats(kit.app());
    EXPECT_TRUE(kit.panel.touched.empty());
    EXPECT_EQ(kit.apply(act(DevActionKind::HopImpulse)).message, "no guard within 30 m to impulse");
}

// Damage goes in between frames and has to be gone after the next one. It is dealt at frames 50,
// 150 and so on up to 550, six times in all.
TEST(DevCheats, GodHoldsHealthAndArmourThroughTheFrames) {
    PanelKit kit;
    kit.panel.god = true;
    // Above 50 on purpose: the cheat sets armour to 50 rather than just raising it, so 80 comes
    // down.
    kit.sim().drones.player_health.armour = 80.0f;
    Rng rng{0, 1, 2};
    for (int f = 0; f < 600; ++f) {
        if (f % 100 == 50) {
            kit.sim().drones.player_health.damage(rng, 40.0f, 0, kit.app().level_id, 0.5f);
            // Makes sure the damage really landed; otherwise the full health after the frame would
            // show nothing.
            EXPECT_LT(kit.sim().drones.player_health.health, 100.0f);
        }
        kit.k.frame(1.0f / 60.0f);
        EXPECT_EQ(kit.sim().drones.player_health.health, 100.0f);
        EXPECT_EQ(kit.sim().drones.player_health.armour, 50.0f);
        EXPECT_EQ(kit.sim().drones.player_health.pain, 0.0f);
    }
    // The frame count proves that the simulation ran, so the health did not just stay put in a
    // game that was standing still.
    EXPECT_GE(kit.sim().drones.frame, 600u);
}

// The panel remembers the highest counts it has seen for each owned weapon and brings them back on
// ticks that divide by 30. Infinite ammunition is on in a new panel, so it is not set here.
TEST(DevCheats, InfiniteAmmoRefillsFromTheSnapshotEveryThirtyTicks) {
    PanelKit kit;
    objects::Inventory& inv = kit.sim().drones.inventory;
    kit.sim().player.weapon.current = 0;  // nothing in hand: only the refill acts
    inv.held[5] = 1;
    inv.loaded[5] = 8;
    inv.loaded[6] = 8;  // not owned
    inv.rounds[5] = 24;
    // Sets the tick by hand and runs just the cheats, so nothing else in the game changes the
    // counts between two calls.
    const auto frame = [&](std::uint32_t tick) {
        kit.sim().drones.frame = tick;
        kit.panel.apply_cheats(kit.app());
    };
    // The first refill tick has nothing to restore and records 8 loaded and 24 in reserve.
    frame(30);
    inv.loaded[5] = 5;  // firing between refills
    inv.loaded[6] = 2;
    inv.rounds[5] = 20;
    // Tick 31 does not divide by 30, so the 5 stays until tick 60 brings back 8.
    frame(31);
    EXPECT_EQ(inv.loaded[5], 5);
    frame(60);
    EXPECT_EQ(inv.loaded[5], 8);
    // Weapon 6 is not owned, so it was not recorded and keeps its 2.
    EXPECT_EQ(inv.loaded[6], 2);
    EXPECT_EQ(inv.rounds[5], 24);
    inv.loaded[5] = 12;  // fuller than seen: the snapshot follows
    // The 12 is above the recorded 8 and replaces it, so tick 120 restores 12, not 8.
    frame(90);
    inv.loaded[5] = 1;
    frame(120);
    EXPECT_EQ(inv.loaded[5], 12);

    // Another level: the snapshots start again.
    kit.sim().drones.level_id = 0x07000002;
    // With the old record still in use, tick 150 would lift this 3 to 12.
    inv.loaded[5] = 3;
    frame(150);
    EXPECT_EQ(inv.loaded[5], 3);
    EXPECT_EQ(kit.panel.snapshot_level, 0x07000002u);
}

// Checks the weapon in hand, whose clip is kept in two places, the inventory and the player's
// weapon state. Either cheat fills both to the clip size of 8; other weapons wait for the refill
// tick.
TEST(DevCheats, TheHeldClipIsToppedUpEveryFrame) {
    struct Case {
        const char* name;
        bool infinite, no_reload;
        std::uint8_t held;
        bool zoomed;
        std::int16_t clip_after, other_after;
        std::uint32_t gun_clip_after;
    };
    // Weapon 0x32 is not topped up while zoomed: its inventory count stays at 3, and the weapon
    // state takes that 3 instead of 8. With neither cheat on, the two copies are left as they
    // were, 3 and 0.
    const std::vector<Case> cases = {
        {"infinite ammunition", true, false, 5, false, 8, 2, 8},
        {"no reload alone", false, true, 5, false, 8, 2, 8},
        {"neither", false, false, 5, false, 3, 2, 0},
        {"zoomed special view", true, false, 0x32, true, 3, 2, 3},
        {"special view weapon unzoomed", true, false, 0x32, false, 8, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelKit kit;
        kit.panel.infinite_ammo = c.infinite;
        kit.panel.no_reload = c.no_reload;
        objects::Inventory& inv = kit.sim().drones.inventory;
        // Not a multiple of 30, so any change comes from the top-up alone.
        kit.sim().drones.frame = 31;  // no refill
        inv.loaded[c.held] = 3;
        inv.loaded[6] = 2;
        // Reserve rounds are stored by ammunition kind, not by weapon: 0x32 is 50, and 50 % 34 is
        // kind 16.
        inv.rounds[c.held % AMMO_KINDS] = 7;
        player::WeaponState& gun = kit.sim().player.weapon;
        gun.current = c.held;
        gun.clip = 0;
        gun.reserve = 0;
        // Set for each case, but it takes zoom_active as well to count as zoomed, as the last case
        // shows.
        kit.sim().player.zoom = 2.0f;
        kit.sim().player.zoom_active = c.zoomed ? 1 : 0;
        WeaponRecord& rec = kit.sim().weapons->weapons[0x32];
        const std::uint32_t word = float_bits(2.0f);
        // Gives weapon 0x32 the same 2.0 as the player's zoom. The record is raw bytes, so the
        // value goes in as its bit pattern.
        std::memcpy(rec.data() + 0xB0, &word, 4);
        kit.panel.apply_cheats(kit.app());
        EXPECT_EQ(inv.loaded[c.held], c.clip_after);
        EXPECT_EQ(inv.loaded[6], c.other_after);
        EXPECT_EQ(gun.clip, c.gun_clip_after);
        // With a cheat on, the weapon state also takes its reserve from the inventory, here 7;
        // with neither it keeps 0.
        EXPECT_EQ(gun.reserve, c.infinite || c.no_reload ? 7u : 0u);
    }
}

// The test's own inputs draw, fire and reload the weapon through the frame
// update; its status lines follow.
struct WeaponTestRun {
    // Must come before the statuses are read: the run looks at the panel inside this kit after
    // each frame.
    PanelKit kit;
    std::vector<std::string> statuses;

    // The clip's size is set before the weapon is given; a reload script the
    // level lacks makes the reload last 60 ticks.
    WeaponTestRun(std::uint8_t weapon, std::uint16_t clip) {
        // The record has to be changed before the weapon is given, since giving fills the clip
        // from it.
        WeaponRecord& record = kit.sim().weapons->weapons[weapon];
        std::memcpy(record.data() + 0x92, &clip, 2);
        const std::uint32_t missing_script = 0x06FFFFFF;
        std::memcpy(record.data() + 0xA4, &missing_script, 4);
        // Infinite ammunition would refill the clip each frame, so it would not run empty and
        // there would be nothing to reload.
        kit.panel.infinite_ammo = false;
        (void)kit.apply(give(weapon));
        // Drops any pending weapon choice and puts the weapon straight into the player's hand, so
        // the test starts with a known weapon.
        kit.app().input.weapon_select_request.reset();
        kit.sim().player.weapon.current = weapon;
    }
    // Stops early once the weapon test ends, so the frame count is an upper limit. It stores a
    // status when it differs from the last one stored, so a line shown over many frames is kept
    // once.
    void run(std::uint32_t frames) {
        for (std::uint32_t f = 0; f < frames && kit.panel.test.running(); ++f) {
            kit.k.frame(1.0f / 60.0f);
            if (kit.panel.status && (statuses.empty() || statuses.back() != *kit.panel.status))
                statuses.push_back(*kit.panel.status);
        }
    }
};

// A clip of three: the third shot empties it and the gun reloads itself.
TEST(DevWeaponTest, AWeaponThatFiresDrawsFiresAndReloads) {
    WeaponTestRun t(5, 3);
    EXPECT_EQ(t.kit.apply(act(DevActionKind::TestWeapon)).message,
              "testing weapon 0x05: draw \u2192 3 shots \u2192 reload (close the menu, or use the dev window, and "
              "watch the game window)");
    // 1000 frames are over 16 seconds of game time, far above what draw, three shots and a 60-tick
    // reload take. A test that hangs is caught by the next check.
    t.run(1000);
    EXPECT_FALSE(t.kit.panel.test.running());
    // Drawing, firing, reloading and the result make four lines at the least; the firing line
    // changes with the count.
    ASSERT_GE(t.statuses.size(), 4u);
    EXPECT_EQ(t.statuses.front(), "testing 0x05: drawing\u2026");
    // The middle lines are searched for rather than expected at an index, since the number of
    // firing lines before them is not fixed.
    EXPECT_NE(std::ranges::find(t.statuses, "testing 0x05: firing (2/3 shot ticks)\u2026"), t.statuses.end());
    EXPECT_NE(std::ranges::find(t.statuses, "testing 0x05: reloading\u2026"), t.statuses.end());
    EXPECT_EQ(t.statuses.back(), "test weapon 0x05: draw ok, 3 shot ticks, reload ok");
    // The result line is set for 540 ticks, one of which is used up in the frame that ends the
    // test.
    EXPECT_EQ(t.kit.panel.status_timer, 539u);  // the ending frame's tick counted down
}

// Covers a weapon that gives the test nothing to see: the firing phase ends without a shot, and
// the wait for a reload has to end by itself.
TEST(DevWeaponTest, AGadgetThatNeverReloadsTimesOut) {
    WeaponTestRun t(0x4A, 8);
    // Without rounds it never fires and never reloads.
    t.kit.sim().weapons->weapons[0x4A][0x90] = 0;
    // Giving the gadget may have filled it, so the clip is emptied here, after the constructor.
    t.kit.sim().drones.inventory.loaded[0x4A] = 0;
    (void)t.kit.apply(act(DevActionKind::TestWeapon));
    std::uint32_t frames = 0;
    while (t.kit.panel.test.running() && t.kit.panel.test.phase < 2 && frames++ < 1000) t.run(1);
    EXPECT_EQ(t.kit.panel.test.shots, 0u);
    // Counted one frame at a time from the start of phase 2, with a limit so that a missing
    // timeout fails the test instead of looping for good.
    std::uint32_t reload_ticks = 0;
    while (t.kit.panel.test.running() && reload_ticks < 1000) {
        t.run(1);
        ++reload_ticks;
    }
    // The wait lasts 300 ticks, and the frame after them ends the test.
    EXPECT_EQ(reload_ticks, 301u);
    EXPECT_EQ(t.statuses.back(),
              "test weapon 0x4a: draw ok, 0 shot ticks, reload did not start (clip full or gadget?) (timed out)");
}

}  // namespace dev_panel_test
}  // namespace gw::app
