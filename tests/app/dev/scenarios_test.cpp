// The developer scenarios on the scenario sk's level and without a
// simulation: the table and its lookup, the guard placement's distances and
// search, every scenario's lines and what it changes, and the words no line
// may carry.
#include "app/dev/scenarios.hpp"

#include <bit>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/float_text.hpp"
#include "game/objects/searchlights.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"
#include "support/scene/scenario_kit.hpp"

namespace gw::app {
namespace scenarios_test {

namespace sk = test::scenario;

// Gathers what a scenario prints, one entry per call of the callback. The text is kept with its
// newline, so a message split over two calls would show up as two entries and fail the comparisons
// of whole lists.
struct ScenarioLines {
    std::vector<std::string> lines;
    // The callback holds a pointer to this object, not a copy of the list, so the object must stay
    // alive and in place until the scenario has returned. The tests keep it as a local variable
    // and pass the callback straight into the call.
    ScenarioPrint print() {
        return [this](std::string_view text) { lines.emplace_back(text); };
    }
};

// Runs a scenario through the same lookup the table test checks and returns its lines. The scene
// is taken by reference, so the changes stay in it for the caller to inspect. An unknown name
// records a non-fatal failure and gives an empty list, which keeps the null pointer from being
// followed while the test carries on.
std::vector<std::string> run_named(std::string_view name, scene::Scene& scene) {
    const Scenario* s = scenario_by_name(name);
    if (s == nullptr) ADD_FAILURE() << "no scenario " << name;
    ScenarioLines out;
    if (s != nullptr) s->run(scene, out.print());
    return out.lines;
}

// Square brackets with debug_float are the form of the raw spot messages; the player and head
// messages use round brackets and one decimal. The difference shows in small values: a height of
// 0.01 stays 0.01 here but would read 0.0 with one decimal.
std::string spot_text(Vec3 p) {
    return fmt::format("[{}, {}, {}]", debug_float(p.x), debug_float(p.y), debug_float(p.z));
}

// The first spot the search tries round a guard at distance d: straight
// ahead of it (+z), one metre above the floor.
Vec3 first_spot(std::uint64_t guard, float d) {
    // At angle 0 the sine goes to x and the cosine to z, so the offset is along z: for the open
    // guard at (10, 0) in x and z, d = 8 gives (10, 1, 8). The console functions are called rather
    // than replaced by 0 and 1, so any rounding of theirs is part of the expected value too.
    const Vec3 g = sk::GUARD_AT[guard];
    return {g.x + console_sin(0.0f) * d, 1.0f, g.z + console_cos(0.0f) * d};
}

// The sealed guard's first spot at distance d; `index` is where it stands in the guard list.
std::string sealed_spot_line(float d, std::uint64_t index = sk::SEALED_GUARD) {
    // The position comes from the sealed guard's entry in the kit, while the number printed is its
    // current place in the scene's list. The two part when guards before it are erased: with guard
    // 0 gone the same guard is reported as #0.
    return fmt::format("[scenario] guard #{} spot {} rejected: sealed (walkable dirs < 2).\n", index,
                       spot_text(first_spot(sk::SEALED_GUARD, d)));
}

// The lines of a placement beside the open guard at distance d.
std::vector<std::string> placed_beside_open_guard(float d, std::uint8_t mode = sk::GUARD_MODE, float y = 1.0f) {
    // Four lines in print order: the sealed guard's rejection, the nav path warning, the
    // placement, then the guard's state. With d = 20 the rejected spot is the one at 8, with d = 3
    // the one at 3, but the accepted spot is at d both times. The guard stands at z = 0, so the
    // player's z doubles as the printed distance. The state line is printed before a scenario
    // alters the guard, which is why the ledge scenario still expects a height of 1.0 although it
    // then lifts the guard.
    const Vec3 s = first_spot(sk::OPEN_GUARD, d);
    return {sealed_spot_line(d < 8.0f ? d : 8.0f),
            fmt::format("[scenario] guard #2 spot {}: WARNING \u2014 guard and the player not on the same nav path "
                        "(the guard may not pathfind to the player).\n",
                        spot_text(s)),
            fmt::format("[scenario] player at (10.0, 1.0, {:.1f}) facing yaw 180\u00b0, guard #2 at (10.0, {:.1f}, "
                        "0.0), distance {:.1f} m, walkable dirs 4, guard faces the player (yaw 0\u00b0)\n",
                        s.z, y, s.z),
            fmt::format("[scenario] guard #2: placement=42 present=true started=true enabled=true alive=true "
                        "drawn=true in_llist=true held_by_spawner=false | team=1 mode={} anim_set=0x1a state=0x21 "
                        "health=75 pos=(10.0,1.0,0.0)\n",
                        mode)};
}

std::vector<std::string> joined_lines(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The hero's name, the game's own routine and class names (Word_Word, A::b)
// and its work log never reach a line.
const std::regex& forbidden_words() {
    // Static, so the pattern is compiled once and the returned reference stays valid. The middle
    // part wants a capital, small letters, an underscore and another capital, so names such as
    // GW_COLL, in_llist and anim_set pass, while Word_Word is caught.
    static const std::regex words("Kade|KADE|[A-Z][a-z]+_[A-Z][A-Za-z]+|::|WORKLOG");
    return words;
}

// Needs a scene with a simulation and a local body, since both are followed unchecked. The result
// refers to the live body: a test that wants the state from before a run has to copy it first.
const world::Body& player_body(scene::Scene& scene) { return *scene.sim->local_slot.body; }
// Comparing bit patterns tells 0.0 from -0.0, which a plain float comparison treats as equal.
std::uint32_t float_word(float f) { return std::bit_cast<std::uint32_t>(f); }

// Pins the order as well as the names. The misses differ from a real name by case, by a space at
// either end or by a lost last letter, so a lookup that trims, folds case or accepts a prefix
// would fail here.
TEST(Scenarios, AreListedInTableOrderAndFoundOnlyByTheirExactName) {
    const std::vector<std::string> names = scenario_names();
    EXPECT_EQ(names,
              (std::vector<std::string>{"ambush", "guard-falls-off-ledge", "door-anti-crush", "cutscene-ai-pause",
                                        "ghostly-white", "door-textures", "invisible-walls", "level-exit",
                                        "weapon-switch", "sg5-pickup", "wire-music", "autoaim", "sniper-scope",
                                        "shotgun-reload", "fusebox-07000014", "searchlight-tracks-player"}));
    for (const std::string& n : names) EXPECT_FALSE(std::regex_search(n, forbidden_words())) << n;
    const Scenario* ambush = scenario_by_name("ambush");
    ASSERT_NE(ambush, nullptr);
    EXPECT_EQ(ambush->title, "Ambush (0x37/0x38)");
    EXPECT_EQ(scenario_by_name("searchlight-tracks-player")->title, "Searchlight tracks the player (07000006)");
    for (const std::string_view miss : {"Ambush", "ambush ", " ambush", "AMBUSH", "", "ambus"})
        EXPECT_EQ(scenario_by_name(miss), nullptr) << "'" << miss << "'";
}

TEST(Scenarios, SearchTheClampedRadiusThenTheStandardDistancesAwayFromIt) {
    struct Row {
        float radius;
        std::vector<float> distances;
    };
    // The requested radius comes first and 35 is cut to 30. A standard distance too near the first
    // one is left out: 8 disappears beside 8.0 and beside 8.4, but stays beside 2 and 30, and 10
    // stays beside 8.4. This keeps the search from trying nearly the same ring twice.
    const Row rows[] = {
        {2.0f, {2, 8, 10, 12, 14, 16, 18, 20}},
        {8.0f, {8, 10, 12, 14, 16, 18, 20}},
        {8.4f, {8.4f, 10, 12, 14, 16, 18, 20}},
        {35.0f, {30, 8, 10, 12, 14, 16, 18, 20}},
    };
    for (const Row& row : rows) EXPECT_EQ(placement_distances(row.radius), row.distances) << row.radius;
}

TEST(Scenarios, PrintTheirLinesOnTheKitLevel) {
    const std::string ambush_line =
        "[scenario] ambush: the guard is in mode 0x10 (ambush). It should crouch behind cover (state 0x37 -> 0x38) "
        "and attack when the player is within 3 m (0x56). F1 shows the state.\n";
    struct Row {
        std::string_view name;
        std::vector<std::string> lines;
    };
    // Rows built with joined_lines expect the four placement lines and then the scenario's
    // instruction; the distance passed is the radius that scenario asks for. The other rows search
    // for no spot beside a guard. The searchlight row covers three kinds of head: one with a
    // usable spot, one without a link and one whose spot lies at -10000. Its part counts add up: 1
    // + 3 + 2 + 1 + 1 = 8.
    const Row rows[] = {
        {"ambush", joined_lines(placed_beside_open_guard(8.0f), {ambush_line})},
        {"guard-falls-off-ledge",
         joined_lines(
             placed_beside_open_guard(20.0f),
             {"[scenario] guard-falls-off-ledge: the guard is lifted 3 m. It should fall under gravity and land on "
              "the floor. F1 shows in_air / on_surface.\n"})},
        {"door-anti-crush",
         joined_lines(
             placed_beside_open_guard(5.0f),
             {"[scenario] door-anti-crush: the player near a door. Open it (E), then stand in the doorway -- it "
              "should reverse (anti-crush, sound 284). Watch the door.\n"})},
        {"cutscene-ai-pause",
         {"[scenario] cutscene-ai-pause: the player on the gatehouse plate (100.0, 28.0, 108.0). The cut-scene fires "
          "within ~1 s. Guards must NOT fire during it (the guards' AI is paused). Control returns after ~15-20 s. "
          "Check the nearest guard stands still during the cut-scene.\n"}},
        {"ghostly-white",
         joined_lines(placed_beside_open_guard(10.0f),
                      {"[scenario] ghostly-white: the non-fogged clear colour is now the game's squeeze-gray. Toggle "
                       "--no-fog and --no-tex to isolate fog/texture/vertex colour.\n"})},
        {"door-textures", joined_lines(placed_beside_open_guard(3.0f),
                                       {"[scenario] door-textures: the player near a door. Open it (E) and watch the "
                                        "door's texture as it opens/closes.\n"})},
        {"invisible-walls", joined_lines(placed_beside_open_guard(10.0f),
                                         {"[scenario] invisible-walls: the player near the guard. Press C to name what "
                                          "you're touching. Run with GW_COLL=1 to see collision-only objects.\n"})},
        {"level-exit", joined_lines(placed_beside_open_guard(2.0f),
                                    {"[scenario] level-exit: the player near the guard. When he touches the 0xE8 "
                                     "trigger, the level-exit music event fires and the next level loads.\n"})},
        {"weapon-switch",
         {"[dev] weapon-switch: scroll the mouse wheel (or 1-3) to cycle WEAPONS (PISTOL/SG5/sniper). Gadgets are "
          "disabled (not ported yet). Watch the holster/draw animation and listen for the sounds. Set GW_SOUNDLOG=1 "
          "to see each animation id.\n"}},
        {"sg5-pickup",
         {"[dev] sg5-pickup: a dropped SG5 Commando is at the player's feet \u2014 walk forward to pick it up, then "
          "scroll to switch to it\n"}},
        {"wire-music",
         {"[dev] wire-music: the player is near the zip wire \u2014 walk toward it; when close the music changes to "
          "the stealth section, walk away and it returns\n"}},
        {"autoaim",
         {"[dev] autoaim: guard #1 is in view \u2014 press T to toggle auto-aim (the crosshair snaps to the guard "
          "when on)\n"}},
        {"sniper-scope",
         {"[dev] sniper-scope: the player has the sniper rifle. Hold RIGHT MOUSE to zoom \u2014 the FOV narrows and "
          "the sensitivity drops. Release to return to normal.\n"}},
        {"shotgun-reload",
         {"[dev] shotgun-reload: the player has the SG5 Commando (0x16) with an empty clip. Press R to reload (loads "
          "all rounds at once \u2014 the shell-by-shell loop needs a shotgun 0x1c which is not in this level's "
          "archive).\n"}},
        {"fusebox-07000014",
         {"[scenario] fusebox-07000014: this scenario is 07000014-only (the fusebox sabotage level).\n",
          "[scenario] Run: gw-view <iso> 07000014 --dev --scenario fusebox-07000014\n"}},
        {"searchlight-tracks-player",
         {"[scenario] searchlights: 8 parts (mounts=1, heads=3, spots=2, beams=1, coronas=1)\n",
          "[scenario] head #1 at (0.0,10.0,20.0) state=3 mid=0.50 \u2192 spot at (0.0,0.0,25.0)\n",
          "[scenario] head #5 at (5.0,10.0,20.0) state=3 \u2014 NO linked spot (cannot track)\n",
          "[scenario] head #6 at (-5.0,10.0,20.0) state=3 \u2014 spot at \u221210000 (beam misses)\n",
          "[scenario] searchlight-tracks-player: the player at the spot (0.0, 0.0, 25.0) of head #1 at "
          "(0.0,10.0,20.0). The beam is on him \u2014 it should track (state 1, sound 0xE5 relay). Move and watch "
          "the beam follow.\n"}},
    };
    // Ties the rows to the table, so a scenario added without its expected lines stops the test
    // here.
    ASSERT_EQ(std::size(rows), SCENARIO_COUNT);
    std::vector<std::string> every;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene per row, because scenarios move the player, change guards and fill the
        // inventory; a shared one would make the lines depend on the row order.
        scene::Scene scene = test::scenario_scene();
        const std::vector<std::string> lines = run_named(row.name, scene);
        EXPECT_EQ(lines, row.lines);
        every.insert(every.end(), lines.begin(), lines.end());
    }
    // Checks the lines really printed, gathered over the whole loop, so a forbidden word is
    // reported even if the expected text above contains it too.
    for (const std::string& line : every) EXPECT_FALSE(std::regex_search(line, forbidden_words())) << line;
}

// A default scene stands for a level without a simulation. Scenarios missing from the map must
// print nothing at all, for example ambush and cutscene-ai-pause, which have nothing to say until
// the player has been moved.
TEST(Scenarios, PrintOnlyWhatNeedsNoSimulationWithoutOne) {
    // The lines per scenario: its instruction, unless it needs the simulation first.
    const std::map<std::string_view, std::size_t> counts{{"ghostly-white", 1},
                                                         {"door-textures", 1},
                                                         {"invisible-walls", 1},
                                                         {"level-exit", 1},
                                                         {"weapon-switch", 1},
                                                         {"sg5-pickup", 1},
                                                         {"wire-music", 1},
                                                         {"autoaim", 1},
                                                         {"sniper-scope", 1},
                                                         {"shotgun-reload", 1},
                                                         {"searchlight-tracks-player", 2}};
    for (const Scenario& s : SCENARIOS) {
        SCOPED_TRACE(s.name);
        scene::Scene scene;
        const std::vector<std::string> lines = run_named(s.name, scene);
        const auto count = counts.find(s.name);
        // The assertion must come before the indexing below: it guarantees one line for autoaim
        // and two for the searchlight scenario.
        ASSERT_EQ(lines.size(), count != counts.end() ? count->second : 0u);
        if (s.name == "autoaim") {
            EXPECT_EQ(lines[0], "[dev] autoaim: no sim available.\n");
        } else if (s.name == "searchlight-tracks-player") {
            EXPECT_EQ(lines[1], "[scenario] Run: gw-view <iso> 07000006 --dev --scenario searchlight-tracks-player\n");
        } else if (!lines.empty()) {
            EXPECT_NE(lines[0].find(std::string(s.name) + ": "), std::string::npos) << lines[0];
        }
    }
}

TEST(Scenarios, PlaceThePlayerFacingTheGuardAndTurnTheGuardToHim) {
    scene::Scene scene = test::scenario_scene();
    ScenarioLines out;
    EXPECT_EQ(place_player_near_guard(scene, 8.0f, out.print()), sk::OPEN_GUARD);
    // The player at z = 8 looks at a guard with the same x and z = 0, so the direction is (0, -8)
    // and the heading atan2(0, -8), the 180 degrees of the printed line. The arguments are x
    // first, then z.
    const Vec3 spot = first_spot(sk::OPEN_GUARD, 8.0f);
    // The body stands as the spawn stands it, 1.1 above the floor below the spot.
    EXPECT_EQ(player_body(scene), world::Body::spawn(*scene.sim->world, spot, gw::atan2(0.0f, -spot.z)));
    const objects::Drone& g = scene.sim->drones.guards[sk::OPEN_GUARD];
    // Turning back to the player gives the direction (0, 8) and so a facing of 0. Both the current
    // facing and its goal are set; with a different goal the guard would have somewhere else to
    // turn to.
    EXPECT_EQ(float_word(g.facing), float_word(0.0f));
    EXPECT_EQ(float_word(g.facing_goal), float_word(0.0f));
    EXPECT_EQ(g.pos, sk::GUARD_AT[sk::OPEN_GUARD]);
    EXPECT_EQ(scene.sim->drones.guards[sk::SEALED_GUARD].facing, 0.0f);

    // A guard a spawner lists is held by it; one whose present byte is not 1
    // still counts in the live list but is no candidate.
    scene::Scene held = test::scenario_scene();
    // Being listed by a spawner changes the printed flag but does not rule the guard out: it is
    // still the one chosen.
    held.sim->drones.tail.spawners.emplace_back().candidates = {sk::OPEN_GUARD};
    held.sim->drones.guards[sk::SEALED_GUARD].in_play = 2;
    ScenarioLines held_out;
    EXPECT_EQ(place_player_near_guard(held, 8.0f, held_out.print()), sk::OPEN_GUARD);
    // Three lines, not the usual four. The sealed guard is no longer a candidate, so its rejection
    // is missing and the state line moves from index 3 to index 2.
    ASSERT_EQ(held_out.lines.size(), 3u);
    EXPECT_NE(held_out.lines[2].find("in_llist=true held_by_spawner=true |"), std::string::npos) << held_out.lines[2];
}

TEST(Scenarios, TakeOnlyGuardsThatAreActiveAndSayWhyNoneIs) {
    struct Row {
        const char* name;
        std::vector<std::uint64_t> removed;  // guards taken out of the level, highest first
        bool gate_open;
        std::optional<std::uint64_t> placed;
        std::vector<std::string> lines;
    };
    // The first two failures are distinct. With no active guard the message counts what the level
    // has, and no spot is tried; with an active guard but no usable spot the rejection is printed
    // first and the error follows. In the third row the set channel makes guard 0 active and it is
    // taken, although the open guard is also there.
    const Row rows[] = {
        {"only the gated guard, its channel clear",
         {2, 1},
         false,
         std::nullopt,
         {"[scenario] ERROR: no ACTIVE guard on this level (present+enabled+alive+drawn+in-llist). 1 drones total, 1 "
          "present, 1 enabled, 1 drawn, 1 in-llist.\n"}},
        {"only the sealed guard",
         {2, 0},
         false,
         std::nullopt,
         {sealed_spot_line(8.0f, 0),
          "[scenario] ERROR: no valid placement for any active guard (no LOS, no floor, sealed spot, or guard off "
          "the nav network). Tried 1 guards \u00d7 24 angles \u00d7 8 distances.\n"}},
        {"the gate's channel set", {}, true, sk::GATED_GUARD, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene::Scene scene = test::scenario_scene();
        std::vector<objects::Drone>& guards = scene.sim->drones.guards;
        // Highest index first, because erasing shifts the later guards down. Taking out 2 and then
        // 1 leaves guard 0; in the opposite order index 2 would already lie past the end of the
        // two that remain.
        for (const std::uint64_t i : row.removed) guards.erase(guards.begin() + static_cast<std::ptrdiff_t>(i));
        if (row.gate_open) scene.sim->drones.channels.values[sk::GATE_CHANNEL] = 1;
        ScenarioLines out;
        EXPECT_EQ(place_player_near_guard(scene, 8.0f, out.print()), row.placed);
        // An empty list means the lines are not compared, not that none are expected.
        if (!row.lines.empty()) {
            EXPECT_EQ(out.lines, row.lines);
        }
    }
    // Ambush stops after the placement's error line.
    scene::Scene scene = test::scenario_scene();
    // Leaves just guard 0, whose gate channel is clear, so the placement finds no active guard.
    // The single line is its error, and the unchanged mode shows that the scenario did not go on
    // to alter a guard.
    scene.sim->drones.guards.resize(1);
    EXPECT_EQ(run_named("ambush", scene).size(), 1u);
    EXPECT_EQ(scene.sim->drones.guards[0].drone_type, sk::GUARD_MODE);
}

TEST(Scenarios, ChangeTheGuardTheyPlacedThePlayerBeside) {
    scene::Scene ambush = test::scenario_scene();
    run_named("ambush", ambush);
    const objects::Drone& a = ambush.sim->drones.guards[sk::OPEN_GUARD];
    EXPECT_EQ(a.drone_type, 0x10);
    EXPECT_EQ(a.alert, 1.0f);

    scene::Scene ledge = test::scenario_scene();
    // A falling speed is set beforehand so that the reset is visible: without it a scenario that
    // left the velocity alone would pass as well.
    ledge.sim->drones.guards[sk::OPEN_GUARD].velocity.y = -2.0f;
    run_named("guard-falls-off-ledge", ledge);
    const objects::Drone& l = ledge.sim->drones.guards[sk::OPEN_GUARD];
    EXPECT_EQ(l.pos.y, sk::GUARD_AT[sk::OPEN_GUARD].y + 3.0f);
    EXPECT_EQ(l.velocity.y, 0.0f);
    EXPECT_EQ(player_body(ledge).position.z, first_spot(sk::OPEN_GUARD, 20.0f).z);
}

// Clearing the first door's glist is enough for the level to count as having none. The guard
// placement has run by then, so its four lines come first, and the error and the command to run
// take the place of the usual instruction.
TEST(Scenarios, SayWhereTheDoorsAreOnALevelWithout) {
    scene::Scene scene = test::scenario_scene();
    scene.sim->drones.doors.doors.front().glist = 0;
    const std::vector<std::string> lines = run_named("door-anti-crush", scene);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "[scenario] ERROR: no doors on this level. Doors are on 07000005.\n");
    EXPECT_EQ(lines[5], "[scenario] Run: gw-view <iso> 07000005 --dev --scenario door-anti-crush\n");
}

TEST(Scenarios, GiveAndDrawTheirWeapons) {
    struct Held {
        std::uint8_t weapon;
        std::int16_t clip;
        std::size_t ammo_kind;
        std::int16_t rounds;
    };
    struct Row {
        std::string_view name;
        std::vector<Held> given;
        // Giving and drawing are separate: weapon-switch fills the inventory but leaves the hand
        // as it was, while the other two also put the weapon in it.
        std::uint8_t in_hand;  // 0: the hand stays empty
    };
    const Row rows[] = {
        {"weapon-switch", {{22, 30, 5, 60}, {36, 5, 7, 25}}, 0},
        {"sniper-scope", {{36, 5, 7, 25}}, 36},
        {"shotgun-reload", {{22, 0, 22 % sk::AMMO_KINDS, 60}}, 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene::Scene scene = test::scenario_scene();
        run_named(row.name, scene);
        const sim::Sim& sim = *scene.sim;
        const objects::Inventory& inv = sim.drones.inventory;
        std::size_t held = 0;
        // Adds up the held entries to catch extra weapons. With the total equal to the number of
        // rows in given and each of those entries checked to be 1, no other weapon can be marked
        // as held.
        for (const std::uint8_t h : inv.held) held += h;
        EXPECT_EQ(held, row.given.size());
        for (const Held& h : row.given) {
            EXPECT_EQ(inv.held[h.weapon], 1);
            EXPECT_EQ(inv.loaded[h.weapon], h.clip);
            EXPECT_EQ(inv.rounds[h.ammo_kind], h.rounds);
        }
        // Current and requested have to match; otherwise the weapon in hand would differ from the
        // one asked for. The gun script is compared just for a drawn weapon, as an empty hand has
        // no idle script to expect.
        EXPECT_EQ(sim.player.weapon.current, row.in_hand);
        EXPECT_EQ(sim.player.weapon.requested, row.in_hand);
        if (row.in_hand != 0) {
            EXPECT_EQ(sim.player.gun, (player::GunScriptPlayer{sk::idle_script_of(row.in_hand), 0.0f, 1.0f}));
        }
    }
}

TEST(Scenarios, SkipInventoryWritesPastTheListsAndSaySo) {
    scene::Scene scene = test::scenario_scene();
    objects::Inventory& inv = scene.sim->drones.inventory;
    // The three lists are cut at different lengths to show that each write is checked against its
    // own list. Weapon 36 lies past the 30 held entries and its ammo kind 7 past the 6 rounds, yet
    // its clip fits in the 37 loaded entries and is written. Weapon 22 with ammo kind 5 fits in
    // all three.
    inv.held.resize(30);
    inv.loaded.resize(37);
    inv.rounds.resize(6);
    const std::vector<std::string> lines = run_named("weapon-switch", scene);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[scenario] the inventory has no entry for weapon 36\n");
    // The sizes must not change: a list that is too short is left as it is, not grown to take the
    // entry.
    EXPECT_EQ(inv.held.size(), 30u);
    EXPECT_EQ(inv.held[22], 1);
    EXPECT_EQ(inv.loaded[22], 30);
    EXPECT_EQ(inv.loaded[36], 5);
    EXPECT_EQ(inv.rounds[5], 60);
    EXPECT_EQ(inv.rounds.size(), 6u);
}

TEST(Scenarios, NeedAWeaponTableLongEnoughForTheirWeapons) {
    scene::Scene scene = test::scenario_scene();
    // Thirty entries cover weapon 22 but not 36. Both scenarios run on the same scene:
    // weapon-switch still gives 22, and sniper-scope neither gives nor draws its rifle, so the
    // hand stays at 0.
    scene.sim->weapons->weapons.resize(30);
    run_named("weapon-switch", scene);
    run_named("sniper-scope", scene);
    const objects::Inventory& inv = scene.sim->drones.inventory;
    EXPECT_EQ(inv.held[22], 1);
    EXPECT_EQ(inv.held[36], 0);
    EXPECT_EQ(scene.sim->player.weapon.current, 0);
}

TEST(Scenarios, MoveThePlayerToTheirFixedPoints) {
    scene::Scene cutscene = test::scenario_scene();
    cutscene.sim->local_slot.body->heading = 1.25f;
    run_named("cutscene-ai-pause", cutscene);
    world::Body plate;
    // The three positions are set together, so neither the spawn point nor the previous position
    // still refers to where the player stood before. The odd heading of 1.25 shows that this
    // scenario moves him without turning him.
    plate.position = plate.spawn_position = plate.previous_position = {100.0f, 28.0f, 108.0f};
    plate.heading = 1.25f;
    EXPECT_EQ(player_body(cutscene), plate);

    scene::Scene vent = test::scenario_scene(sk::FUSEBOX_LEVEL);
    const std::vector<std::string> lines = run_named("fusebox-07000014", vent);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "[scenario] fusebox-07000014: the player crouched INSIDE the vent at (41.0, 2.45, 62.0), facing the "
              "drop (south). Hold C to stay crouched and W to crawl south to the vent drop; the chain then runs to "
              "the generator room. The Laser (0x4E) is out \u2014 burn the fusebox wires with left mouse.\n");
    world::Body crouched;
    crouched.position = crouched.spawn_position = crouched.previous_position = {41.0f, 2.45f, 62.0f};
    // Given as a bit pattern so that the whole-body comparison does not depend on how a decimal is
    // rounded. Crouching shows in two fields, the flag and the lowered eye height, and both must
    // be set.
    crouched.heading = float_from_bits(0x40490FDBu);
    crouched.crouched = true;
    crouched.eye_height = 0.55f;
    EXPECT_EQ(player_body(vent), crouched);
    // Weapon 78 is the 0x4E named in the printed line.
    EXPECT_EQ(vent.sim->player.weapon.current, 78);
    EXPECT_EQ(vent.sim->drones.inventory.loaded[78], 100);

    // Elsewhere the player stays where he is.
    scene::Scene other = test::scenario_scene();
    // A copy, not a reference, since player_body returns the live body and would otherwise be
    // compared with itself.
    const world::Body before = player_body(other);
    run_named("fusebox-07000014", other);
    EXPECT_EQ(player_body(other), before);
}

TEST(Scenarios, StandThePlayerByTheWireOnTheOnlySideWithFloor) {
    scene::Scene scene = test::scenario_scene();
    const Vec3 end = objects::wire_end_points(scene.sim->placement_links.objects.front())[0];
    EXPECT_EQ(end, (Vec3{62.0f, 3.0f, 0.0f}));
    EXPECT_EQ(run_named("wire-music", scene).size(), 1u);
    // Every spot in the pocket is open only back along the wire (-x): the
    // first of them, 2 ahead of the end, is kept.
    world::Body expected;
    // This search starts along +x, not along +z as the one round a guard does: the end at x = 62
    // plus 2 gives 64. The player then looks back at the wire's end, hence the direction (-2, 0)
    // for the heading.
    expected.position = expected.spawn_position =
        expected.previous_position = {end.x + console_cos(0.0f) * 2.0f, 1.1f, 0.0f};
    expected.heading = gw::atan2(-2.0f, 0.0f);
    EXPECT_EQ(player_body(scene), expected);

    // With no floor near the end the player stays; with no wire nothing else is said.
    scene::Scene lost = test::scenario_scene();
    // Moving the centre carries the wire's ends away from the floor, so the search runs but finds
    // nothing, unlike the case below where there is no wire to search round.
    lost.sim->placement_links.objects.front().centre = {200.0f, 3.0f, 0.0f};
    const world::Body before = player_body(lost);
    EXPECT_EQ(run_named("wire-music", lost).front(), "[dev] wire-music: no walkable spot found near the wire\n");
    EXPECT_EQ(player_body(lost), before);
    scene::Scene none = test::scenario_scene();
    none.sim->placement_links.objects.clear();
    EXPECT_EQ(run_named("wire-music", none).size(), 1u);
}

TEST(Scenarios, TurnThePlayerToTheNearestGuardAndClearTheAutoAim) {
    scene::Scene scene = test::scenario_scene();
    // Switched on first, so that the check below proves the scenario clears it.
    scene.sim->player.aim_assist = true;
    run_named("autoaim", scene);
    EXPECT_FALSE(scene.sim->player.aim_assist);
    // Guards 1 and 2 are both 10 away; the first of them wins.
    EXPECT_EQ(player_body(scene).heading, gw::atan2(-10.0f, 0.0f));

    scene::Scene empty = test::scenario_scene();
    // Zero health rules a guard out, which leaves the list full but without a target.
    for (objects::Drone& g : empty.sim->drones.guards) g.health = 0.0f;
    EXPECT_EQ(run_named("autoaim", empty),
              (std::vector<std::string>{"[dev] autoaim: no guard found \u2014 press T to toggle auto-aim\n"}));
}

TEST(Scenarios, StandThePlayerOnTheLowestLitSpotOrSayWhyNot) {
    scene::Scene scene = test::scenario_scene();
    run_named("searchlight-tracks-player", scene);
    // The spot is at z = 25 and the head at z = 20 with the same x, so the player faces the head
    // along (0, -5).
    EXPECT_EQ(player_body(scene), world::Body::spawn(*scene.sim->world, {0.0f, 0.0f, 25.0f}, gw::atan2(0.0f, -5.0f)));

    const std::string failure =
        "[scenario] ERROR: no searchlight head (or no ground spot) on this level. Run it on 07000006: all four "
        "courtyard heads have linked spots.\n";
    scene::Scene missed = test::scenario_scene();
    // Now no head has a usable spot. The count and the three head lines fill indices 0 to 3, so
    // the reason is at index 4 and the general error at index 5.
    missed.sim->drones.searchlights.lights[sk::SPOT_A].position = {-10000.0f, -10000.0f, -10000.0f};
    const std::vector<std::string> lines = run_named("searchlight-tracks-player", missed);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "[scenario] head #1 at (0.0,10.0,20.0) state=3 \u2014 spot at \u221210000 (beam misses)\n");
    EXPECT_EQ(lines[4],
              "[scenario] no searchlight head has a populated spot (every beam misses the ground). "
              "Searchlights may be unported or placed wrong.\n");
    EXPECT_EQ(lines[5], failure);

    scene::Scene off = test::scenario_scene();
    // This spot counts as lit, since its height is not the -10000 of a missed beam, but there is
    // no floor beneath it. It fails at a later step than the case above and gives a different
    // reason before the same error.
    off.sim->drones.searchlights.lights[sk::SPOT_A].position = {100.0f, 0.01f, 25.0f};
    const std::vector<std::string> no_floor = run_named("searchlight-tracks-player", off);
    ASSERT_EQ(no_floor.size(), 7u);
    EXPECT_EQ(no_floor[4],
              "[scenario] head #1 spot at [100.0, 0.01, 25.0] but no floor 4 m below \u2014 can't place "
              "the player there.\n");
    EXPECT_EQ(no_floor[5], failure);
}

TEST(Scenarios, DropNoPickupWithoutTheLevelsItemTable) {
    scene::Scene scene = test::scenario_scene();
    // The scenario still prints its usual instruction on this level, so the pickup count is what
    // shows that nothing was dropped.
    const std::size_t before = scene.sim->drones.pickups.size();
    run_named("sg5-pickup", scene);
    EXPECT_EQ(scene.sim->drones.pickups.size(), before);
}

}  // namespace scenarios_test
}  // namespace gw::app
