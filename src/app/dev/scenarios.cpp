/*
 * Sets up named test situations in a loaded level and prints what to watch for. The SCENARIOS
 * table ties each name to a function taking the scene and a print callback. Some of these
 * functions start with place_player_near_guard, which gathers the active guards and lets try_guard
 * look for a standing spot beside one after another. Others place or turn the player themselves,
 * or hand out weapons and items. Changes are written straight into scene.sim, which may be absent,
 * so it is tested before use.
 */
#include "app/dev/scenarios.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "core/console_math.hpp"
#include "core/float_text.hpp"
#include "game/ai/damage.hpp"
#include "game/nav/graph.hpp"
#include "game/objects/searchlights.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/sim_tick_refs.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "scene/scene.hpp"

namespace gw::app {
namespace {

// Turns radians into degrees for the printed yaws; the headings themselves stay in radians.
constexpr float DEGREES = 57.29578f;
// Neighbouring directions are 15 degrees apart, so k = 6 is a quarter turn.
constexpr int ANGLES = 24;
constexpr std::uint32_t SIGHT_FLAGS = 0xA27;
constexpr float OPEN_REACH = 5.0f;
constexpr std::uint32_t FUSEBOX_LEVEL = 0x07000014;
// Indexes into the weapon table and the inventory's lists. Some printed lines give them in
// hexadecimal: 22 is 0x16 and 78 is 0x4E.
constexpr std::uint8_t SHOTGUN = 22, SNIPER = 36, LASER = 78;

// Null when the scene has no sim. The pointer leads into the scene, so it must not outlive the sim
// held there.
sim::Sim* sim_of(scene::Scene& scene) { return scene.sim ? &*scene.sim : nullptr; }

// The heading from a toward b: x difference first, z difference second.
float heading_toward(float ax, float az, float bx, float bz) { return gw::atan2(bx - ax, bz - az); }

// The k-th of the 24 directions round a point, as radians.
float angle_of(int k) { return static_cast<float>(k) * SIN_TWO_PI / static_cast<float>(ANGLES); }

std::string spot_list(Vec3 p) {
    return fmt::format("[{}, {}, {}]", debug_float(p.x), debug_float(p.y), debug_float(p.z));
}

std::string_view truth(bool b) { return b ? "true" : "false"; }

// The directions (±5 along x and along z) in which nothing stands in the way.
int open_directions(const world::World& world, Vec3 from) {
    // The ends lie at the height of the start, so only obstacles at that height count and the
    // floor on the way is not examined. In a corridor along x with walls nearer than 5, both z
    // lines are blocked and the count is 2; at its dead end it is 1.
    const std::array<Vec3, 4> ends{Vec3{from.x + OPEN_REACH, from.y, from.z}, Vec3{from.x - OPEN_REACH, from.y, from.z},
                                   Vec3{from.x, from.y, from.z + OPEN_REACH},
                                   Vec3{from.x, from.y, from.z - OPEN_REACH}};
    int open = 0;
    for (const Vec3& end : ends)
        if (!world.first_hit(from, end)) ++open;
    return open;
}

// A body as the spawn makes one, standing at `p` itself (no floor below is sought).
world::Body fresh_body(Vec3 p, float heading) {
    world::Body b;
    // All three positions start equal, so no movement is carried over from where the player stood
    // before. Whatever is not set here keeps a new body's defaults; a caller that wants a crouch
    // sets it afterwards, as fusebox does.
    b.position = b.spawn_position = b.previous_position = p;
    b.heading = heading;
    return b;
}

// The guard system updates the guards in play: that is its live list.
bool in_live_list(const objects::Drone& g) { return g.in_play != 0; }

// The number is the guard's index in the guards list, and being in either of a spawner's two lists
// is enough. The answer is only printed; it has no part in choosing a guard.
bool held_by_spawner(const sim::Sim& sim, std::uint64_t guard) {
    return std::ranges::any_of(sim.drones.tail.spawners, [&](const ai::Spawner& s) {
        return std::ranges::find(s.candidates, guard) != s.candidates.end() ||
               std::ranges::find(s.guards, guard) != s.guards.end();
    });
}

// Decides which guards place_player_near_guard tries. A health that is not a number fails, since
// the comparison is then false. Wake channel 0 needs nothing more, while any other channel must be
// set in the sim. A guard with in_play 2 would be in the live list and still be refused, because
// exactly 1 is asked for here.
bool active_guard(const sim::Sim& sim, const objects::Drone& g) {
    const std::uint8_t gate = g.wake_channel;
    return g.in_play == 1 && g.awake != 0 && g.dying == 0 && g.health > 0.0f && g.drawn != 0 && in_live_list(g) &&
           (gate == 0 || sim.drones.channels.is_set(gate));
}

// Writes out most of active_guard's conditions one by one, leaving out the wake channel. The index
// is not checked, so it must be a valid one.
std::string guard_status(const sim::Sim& sim, std::uint64_t i) {
    const objects::Drone& g = sim.drones.guards[i];
    return fmt::format(
        "[scenario] guard #{}: placement={} present={} started={} enabled={} alive={} drawn={} in_llist={} "
        "held_by_spawner={} | team={} mode={} anim_set=0x{:x} state=0x{:x} health={:.0f} pos=({:.1f},{:.1f},{:.1f})\n",
        i, g.control_key, truth(g.in_play == 1), truth(g.started != 0), truth(g.awake != 0),
        truth(g.dying == 0 && g.health > 0.0f), truth(g.drawn != 0), truth(in_live_list(g)),
        truth(held_by_spawner(sim, i)), g.team, g.drone_type, g.weapon_class, g.state, g.health, g.pos.x, g.pos.y,
        g.pos.z);
}

std::string no_active_guard_line(const sim::Sim& sim) {
    std::uint64_t present = 0, enabled = 0, drawn = 0, live = 0;
    for (const objects::Drone& g : sim.drones.guards) {
        present += g.in_play;
        // Enabled and drawn are counted among present guards only. Dying, health and the wake
        // channel have no count here, so a single guard that is present, enabled and drawn but
        // dying prints ones throughout and is still not active.
        if (g.in_play == 1) {
            enabled += g.awake != 0 ? 1 : 0;
            drawn += g.drawn != 0 ? 1 : 0;
        }
        live += in_live_list(g) ? 1 : 0;
    }
    return fmt::format(
        "[scenario] ERROR: no ACTIVE guard on this level (present+enabled+alive+drawn+in-llist). {} drones total, {} "
        "present, {} enabled, {} drawn, {} in-llist.\n",
        sim.drones.guards.size(), present, enabled, drawn, live);
}

// One guard's spot search: the player placed beside it, its first spot with
// floor and sight sealed in (which ends the search for that guard), or no spot.
enum class Spot { Placed, Sealed, None };
// Tries the distances in the order given and the 24 directions at each. The caller must have
// checked that sim.world is set and that the index is valid. The player and the guard are written
// to only on the way to Placed; after Sealed or None both are as they were, so the next guard can
// be tried.
Spot try_guard(sim::Sim& sim, std::uint64_t i, std::span<const float> distances, const ScenarioPrint& print) {
    const world::World& world = *sim.world;
    objects::Drone& g = sim.drones.guards[i];
    const Vec3 at = g.pos;
    for (const float d : distances)
        for (int k = 0; k < ANGLES; ++k) {
            const float theta = angle_of(k);
            // Sine goes to x and cosine to z, matching heading_toward: direction 0 lies along +z
            // and direction 6 along +x. At distance 8, k = 6 tries the point 8 further along x at
            // the guard's own z.
            const float cx = at.x + console_sin(theta) * d, cz = at.z + console_cos(theta) * d;
            const std::optional<float> floor = world.ground_below({cx, at.y, cz}, 4.0f);
            // Floors too far from the guard's height are passed over, which keeps the player off
            // another storey. For a guard at height 10, a floor at 7.5 is taken and one at 6.5 is
            // not.
            if (!floor || std::fabs(*floor - at.y) > 3.0f) continue;
            const float h = *floor;
            // The eye is 2 above the floor and so 1 above the point where the body is placed; both
            // the sight test and the open directions start from it.
            const Vec3 eye{cx, h + 2.0f, cz};
            if (!world.segment_clear_simple(eye, {at.x, at.y + 1.5f, at.z}, SIGHT_FLAGS)) continue;
            // The first spot with floor and sight decides for this guard.
            const Vec3 spot{cx, h + 1.0f, cz};
            // One way out is not enough. The return gives up the remaining angles and distances
            // for this guard, and place_player_near_guard goes on to the next one.
            if (open_directions(world, eye) < 2) {
                print(fmt::format("[scenario] guard #{} spot {} rejected: sealed (walkable dirs < 2).\n", i,
                                  spot_list(spot)));
                return Spot::Sealed;
            }
            const std::span<const nav::NavPath> paths = sim.navigation.graph.paths;
            const std::optional<std::uint64_t> guard_path = nav::nearest_nav_node(paths, at);
            const std::optional<std::uint64_t> spot_path = nav::nearest_nav_node(paths, spot);
            // Different nearest paths, or none for either of the two, only bring a warning; the
            // placement goes ahead.
            if (!guard_path || !spot_path || *guard_path != *spot_path)
                print(
                    fmt::format("[scenario] guard #{} spot {}: WARNING \u2014 guard and the player not on the same "
                                "nav path (the guard may not pathfind to the player).\n",
                                i, spot_list(spot)));
            const float player_heading = heading_toward(cx, cz, at.x, at.z);
            sim.local_slot.body = world::Body::spawn(world, spot, player_heading);
            // The goal is set along with the facing, so no older goal is left for the guard to
            // turn back to. The two headings are half a turn apart, which makes guard and player
            // look at each other.
            g.facing = g.facing_goal = heading_toward(at.x, at.z, cx, cz);
            // Height is included, so the printed distance can exceed the one searched: 8 along the
            // ground with the spot 1 higher prints 8.1.
            const float dx = spot.x - at.x, dy = spot.y - at.y, dz = spot.z - at.z;
            print(
                fmt::format("[scenario] player at ({:.1f}, {:.1f}, {:.1f}) facing yaw {:.0f}\u00b0, guard #{} at "
                            "({:.1f}, {:.1f}, {:.1f}), distance {:.1f} m, walkable dirs {}, guard faces the player "
                            "(yaw {:.0f}\u00b0)\n",
                            spot.x, spot.y, spot.z, player_heading * DEGREES, i, at.x, at.y, at.z,
                            std::sqrt(dx * dx + dy * dy + dz * dz), open_directions(world, eye), g.facing * DEGREES));
            print(guard_status(sim, i));
            return Spot::Placed;
        }
    return Spot::None;
}

// Writes into the inventory skip an index past the array and say so: every
// weapon and ammunition kind should have an entry, but the lists come from
// the level's tables.
struct Gift {
    std::uint8_t weapon = 0;
    std::int16_t clip = 0;
    // Empty for a weapon that gets no spare rounds, such as the Laser in fusebox; the rounds field
    // is then ignored.
    std::optional<std::size_t> ammo_kind;
    std::int16_t rounds = 0;
};
void give(sim::Sim& sim, const Gift& gift, const ScenarioPrint& print) {
    objects::Inventory& inv = sim.drones.inventory;
    bool missing = false;
    // Each list is checked on its own, so one write can be skipped while the others stand. Values
    // replace what was there: giving 60 rounds to a player with 100 leaves 60.
    const auto write = [&](auto& list, std::size_t at, auto value) {
        if (at < list.size())
            list[at] = value;
        else
            missing = true;
    };
    write(inv.held, gift.weapon, std::uint8_t{1});
    write(inv.loaded, gift.weapon, gift.clip);
    if (gift.ammo_kind) write(inv.rounds, *gift.ammo_kind, gift.rounds);
    // Printed once however many writes were skipped. It names the weapon even when the ammunition
    // kind was the index past the end.
    if (missing) print(fmt::format("[scenario] the inventory has no entry for weapon {}\n", gift.weapon));
}

// Callers test table_holds first, because the weapon table is dereferenced here. Current and
// requested get the same weapon, so no other weapon stays asked for.
void draw(sim::Sim& sim, std::uint8_t weapon) {
    player::PlayerState& p = sim.player;
    p.weapon.current = weapon;
    p.weapon.requested = weapon;
    // The gun's idle script word is the record's word that the weapon table
    // reads as its clip size; the script then plays from its first frame.
    p.gun = {sim.weapons->clip_size(weapon), 0.0f, 1.0f};
}

// A weapon is handed out only when the table holds its record.
bool table_holds(const sim::Sim& sim, std::uint8_t weapon) {
    // Without a weapon table the answer is false and no size is read. Weapon 22 needs a table of
    // at least 23 records.
    return sim.weapons && sim.weapons->weapons.size() > weapon;
}

void ambush(scene::Scene& scene, const ScenarioPrint& print) {
    const std::optional<std::uint64_t> guard = place_player_near_guard(scene, 8.0f, print);
    if (!guard) return;
    // An index comes back only when the scene has a sim, so no second test is needed before the
    // dereference.
    objects::Drone& g = scene.sim->drones.guards[*guard];
    // Set after the placement, whose status line therefore still shows the mode the guard had
    // before.
    g.drone_type = 0x10;
    g.alert = 1.0f;
    print(
        "[scenario] ambush: the guard is in mode 0x10 (ambush). It should crouch behind cover (state 0x37 -> 0x38) "
        "and attack when the player is within 3 m (0x56). F1 shows the state.\n");
}

void guard_falls_off_ledge(scene::Scene& scene, const ScenarioPrint& print) {
    const std::optional<std::uint64_t> guard = place_player_near_guard(scene, 20.0f, print);
    if (!guard) return;
    objects::Drone& g = scene.sim->drones.guards[*guard];
    // The lift follows the placement, which picked the player's spot by the guard's old height.
    // Clearing the vertical speed lets the fall start from rest.
    g.pos.y += 3.0f;
    g.velocity.y = 0.0f;
    print(
        "[scenario] guard-falls-off-ledge: the guard is lifted 3 m. It should fall under gravity and land on the "
        "floor. F1 shows in_air / on_surface.\n");
}

void door_anti_crush(scene::Scene& scene, const ScenarioPrint& print) {
    // Only success matters here, not which guard it was; a failed placement has already printed
    // why.
    if (!place_player_near_guard(scene, 5.0f, print)) return;
    const sim::Sim* sim = sim_of(scene);
    // A door record names its door entry by its model id; 0 is a record without one.
    const bool doors = sim != nullptr && std::ranges::any_of(sim->drones.doors.doors,
                                                             [](const objects::Door& d) { return d.glist != 0; });
    if (doors) {
        print(
            "[scenario] door-anti-crush: the player near a door. Open it (E), then stand in the doorway -- it "
            "should reverse (anti-crush, sound 284). Watch the door.\n");
        return;
    }
    print("[scenario] ERROR: no doors on this level. Doors are on 07000005.\n");
    print("[scenario] Run: gw-view <iso> 07000005 --dev --scenario door-anti-crush\n");
}

void cutscene_ai_pause(scene::Scene& scene, const ScenarioPrint& print) {
    sim::Sim* sim = sim_of(scene);
    if (sim == nullptr) return;
    const Vec3 plate{100.0f, 28.0f, 108.0f};
    // The heading is all that is kept of the old body. Without a body it is 0, which points along
    // +z.
    const float heading = sim->local_slot.body ? sim->local_slot.body->heading : 0.0f;
    sim->local_slot.body = fresh_body(plate, heading);
    print(
        fmt::format("[scenario] cutscene-ai-pause: the player on the gatehouse plate ({:.1f}, {:.1f}, {:.1f}). The "
                    "cut-scene fires within ~1 s. Guards must NOT fire during it (the guards' AI is paused). "
                    "Control returns after ~15-20 s. Check the nearest guard stands still during the cut-scene.\n",
                    plate.x, plate.y, plate.z));
}

// The scenarios that only place the player beside a guard and say what to watch.
constexpr std::string_view GHOSTLY_WHITE =
    "[scenario] ghostly-white: the non-fogged clear colour is now the game's squeeze-gray. Toggle --no-fog and "
    "--no-tex to isolate fog/texture/vertex colour.\n";
constexpr std::string_view DOOR_TEXTURES =
    "[scenario] door-textures: the player near a door. Open it (E) and watch the door's texture as it "
    "opens/closes.\n";
constexpr std::string_view INVISIBLE_WALLS =
    "[scenario] invisible-walls: the player near the guard. Press C to name what you're touching. Run with "
    "GW_COLL=1 to see collision-only objects.\n";
constexpr std::string_view LEVEL_EXIT =
    "[scenario] level-exit: the player near the guard. When he touches the 0xE8 trigger, the level-exit music "
    "event fires and the next level loads.\n";

// A string_view passed by reference as a template argument must have static storage, so the lines
// are named constants and not literals in the table. Each pair of line and radius becomes a
// function of its own that SCENARIOS can name. The placement's result is dropped, so the line is
// printed after a failed placement too.
template <const std::string_view& LINE, int RADIUS>
void place_and_say(scene::Scene& scene, const ScenarioPrint& print) {
    (void)place_player_near_guard(scene, static_cast<float>(RADIUS), print);
    print(LINE);
}

// Fills the inventory but leaves the weapon in hand alone; the switching is left to the player.
void weapon_switch(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim::Sim* sim = sim_of(scene); sim != nullptr && table_holds(*sim, SHOTGUN)) {
        give(*sim, {SHOTGUN, 30, 5, 60}, print);
        // A table long enough for weapon 36 also holds weapon 22, so nesting this test under the
        // shotgun's misses no case.
        if (table_holds(*sim, SNIPER)) give(*sim, {SNIPER, 5, 7, 25}, print);
    }
    print(
        "[dev] weapon-switch: scroll the mouse wheel (or 1-3) to cycle WEAPONS (PISTOL/SG5/sniper). Gadgets are "
        "disabled (not ported yet). Watch the holster/draw animation and listen for the sounds. Set GW_SOUNDLOG=1 "
        "to see each animation id.\n");
}

void sg5_pickup(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim::Sim* sim = sim_of(scene); sim != nullptr && table_holds(*sim, SHOTGUN)) {
        // Without a body the item is laid out from the world's origin.
        const Vec3 at = sim->local_slot.body ? sim->local_slot.body->position : Vec3{};
        Mat4 placement = scene::IDENTITY;
        // Only the translation changes, so the item is neither turned nor scaled. It lies about
        // 1.8 from the player along the ground, 1 along x and 1.5 along z, whichever way he faces.
        placement[3] = {at.x + 1.0f, at.y + 0.0f, at.z + 1.5f, 1.0f};
        // The same item table the guards' dropped weapons are made from.
        const sim::SimTickRefs refs(*sim);
        // Dereferencing the weapon table relies on table_holds above, which is false without one.
        // When make_pickup gives nothing, no item is added.
        if (std::optional<ai::Pickup> p =
                ai::make_pickup(placement, SHOTGUN, 12, 0, &*sim->weapons, refs.refs().item_models)) {
            p->pick_state = 1;  // present in the level
            sim->drones.pickups.push_back(std::move(*p));
        }
    }
    print(
        "[dev] sg5-pickup: a dropped SG5 Commando is at the player's feet \u2014 walk forward to pick it up, then "
        "scroll to switch to it\n");
}

// A spot near the wire's end to stand on: the nearest distance that has a
// spot with two open directions, else the first spot with one.
void place_near_wire(sim::Sim& sim, const ScenarioPrint& print) {
    // Needs a world and at least one entry in the placement links; wire_music tests both before
    // the call.
    const world::World& world = *sim.world;
    const Vec3 e = objects::wire_end_points(sim.placement_links.objects.front())[0];
    // The fallback outlives the distance it was found at. A spot at 2 with one open direction is
    // held while 5, 8, 12 and 20 are searched, and gives way to a spot with two found at any of
    // them.
    std::optional<Vec3> taken, fallback;
    for (const float d : {2.0f, 5.0f, 8.0f, 12.0f, 20.0f}) {
        for (int k = 0; k < ANGLES && !taken; ++k) {
            const float theta = angle_of(k);
            // Cosine goes to x here and sine to z, the reverse of try_guard, so direction 0 lies
            // along +x. The circle is the same; only the order differs, and with it which spot
            // comes first.
            const float cx = e.x + console_cos(theta) * d, cz = e.z + console_sin(theta) * d;
            const std::optional<float> floor = world.ground_below({cx, e.y + 1.0f, cz}, 10.0f);
            if (!floor) continue;
            // For a floor at 3 the body stands at 4.1, and the open directions are tested from
            // 5.1.
            const float stand = *floor + 1.1f;
            const int open = open_directions(world, {cx, stand + 1.0f, cz});
            if (open >= 2)
                taken = Vec3{cx, stand, cz};
            else if (open == 1 && !fallback)
                fallback = Vec3{cx, stand, cz};
        }
        if (taken) break;
    }
    const std::optional<Vec3> spot = taken ? taken : fallback;
    if (!spot) {
        print("[dev] wire-music: no walkable spot found near the wire\n");
        return;
    }
    sim.local_slot.body = fresh_body(*spot, heading_toward(spot->x, spot->z, e.x, e.z));
}

void wire_music(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim::Sim* sim = sim_of(scene); sim != nullptr && sim->world && !sim->placement_links.objects.empty())
        place_near_wire(*sim, print);
    print(
        "[dev] wire-music: the player is near the zip wire \u2014 walk toward it; when close the music changes to "
        "the stealth section, walk away and it returns\n");
}

// The squared horizontal distance as a whole number; a distance past the
// 32-bit range (or not a number) counts as the farthest.
std::uint32_t whole_distance(float squared) {
    // The test is a negated less-than so that a value that is not a number ends up here too. The
    // limit is 2 to the power of 32; converting a float that large to a 32-bit integer would be
    // undefined.
    if (!(squared < 4294967296.0f)) return 0xFFFFFFFFu;
    return squared <= 0.0f ? 0u : static_cast<std::uint32_t>(squared);
}

void autoaim(scene::Scene& scene, const ScenarioPrint& print) {
    sim::Sim* sim = sim_of(scene);
    if (sim == nullptr) {
        print("[dev] autoaim: no sim available.\n");
        return;
    }
    // Starts switched off, so that the first press of T turns it on.
    sim->player.aim_assist = false;
    const Vec3 at = sim->local_slot.body ? sim->local_slot.body->position : Vec3{};
    std::optional<std::uint64_t> nearest;
    std::uint32_t best = 0;
    for (std::uint64_t i = 0; i < sim->drones.guards.size(); ++i) {
        const objects::Drone& g = sim->drones.guards[i];
        // Looser than active_guard: the guard need not be awake or drawn, only in play with health
        // left.
        if (g.in_play != 1 || !(g.health > 0.0f)) continue;
        const float dx = g.pos.x - at.x, dz = g.pos.z - at.z;
        // Height is ignored and fractions are dropped. Squared distances of 25.2 and 25.9 both
        // become 25, and the strict comparison below then keeps the guard with the lower index.
        const std::uint32_t d = whole_distance(dx * dx + dz * dz);
        if (!nearest || d < best) {
            nearest = i;
            best = d;
        }
    }
    if (!nearest) {
        print("[dev] autoaim: no guard found \u2014 press T to toggle auto-aim\n");
        return;
    }
    const Vec3 g = sim->drones.guards[*nearest].pos;
    // Without a body the distances were measured from the origin, and there is nobody to turn.
    if (sim->local_slot.body) sim->local_slot.body->heading = heading_toward(at.x, at.z, g.x, g.z);
    print(
        fmt::format("[dev] autoaim: guard #{} is in view \u2014 press T to toggle auto-aim (the crosshair snaps to "
                    "the guard when on)\n",
                    *nearest));
}

void sniper_scope(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim::Sim* sim = sim_of(scene); sim != nullptr && table_holds(*sim, SNIPER)) {
        give(*sim, {SNIPER, 5, 7, 25}, print);
        draw(*sim, SNIPER);
    }
    print(
        "[dev] sniper-scope: the player has the sniper rifle. Hold RIGHT MOUSE to zoom \u2014 the FOV narrows and "
        "the sensitivity drops. Release to return to normal.\n");
}

void shotgun_reload(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim::Sim* sim = sim_of(scene); sim != nullptr && table_holds(*sim, SHOTGUN)) {
        // An empty clip with 60 spare rounds leaves something to reload. The ammunition kind comes
        // from the weapon's own record, so the rounds go under the kind the table names.
        give(*sim, {SHOTGUN, 0, sim->weapons->ammo_type(SHOTGUN), 60}, print);
        // The gun's first word comes from the table's clip size, so it does not follow the empty
        // clip given above.
        draw(*sim, SHOTGUN);
    }
    print(
        "[dev] shotgun-reload: the player has the SG5 Commando (0x16) with an empty clip. Press R to reload (loads "
        "all rounds at once \u2014 the shell-by-shell loop needs a shotgun 0x1c which is not in this level's "
        "archive).\n");
}

void fusebox(scene::Scene& scene, const ScenarioPrint& print) {
    sim::Sim* sim = sim_of(scene);
    if (sim == nullptr) return;
    // Tested before anything is changed, because the coordinates below belong to this one level.
    if (sim->drones.level_id != FUSEBOX_LEVEL) {
        print("[scenario] fusebox-07000014: this scenario is 07000014-only (the fusebox sabotage level).\n");
        print("[scenario] Run: gw-view <iso> 07000014 --dev --scenario fusebox-07000014\n");
        return;
    }
    // fresh_body keeps the height of 2.45 as given instead of seeking a floor. By heading_toward's
    // convention half a turn points along -z, which the printed line calls south.
    world::Body body = fresh_body({41.0f, 2.45f, 62.0f}, SIN_PI);
    body.crouched = true;
    // Goes with the crouched flag: with the flag alone, the eye would stay at a new body's height.
    body.eye_height = world::CROUCHED_EYE_HEIGHT;
    sim->local_slot.body = std::move(body);
    if (table_holds(*sim, LASER)) {
        give(*sim, {LASER, 100, std::nullopt, 0}, print);
        draw(*sim, LASER);
    }
    print(
        "[scenario] fusebox-07000014: the player crouched INSIDE the vent at (41.0, 2.45, 62.0), facing the drop "
        "(south). Hold C to stay crouched and W to crawl south to the vent drop; the chain then runs to the "
        "generator room. The Laser (0x4E) is out \u2014 burn the fusebox wires with left mouse.\n");
}

// The shared ending of the failing paths in searchlight_tracks_player; where a more exact reason
// is known, it is printed first.
void searchlight_failure(const ScenarioPrint& print) {
    print(
        "[scenario] ERROR: no searchlight head (or no ground spot) on this level. Run it on 07000006: all four "
        "courtyard heads have linked spots.\n");
    print("[scenario] Run: gw-view <iso> 07000006 --dev --scenario searchlight-tracks-player\n");
}

// Picks the head whose spot lies lowest and stands the player on the floor under that spot, turned
// toward the head. Each head gets a line with its outcome along the way, so the output shows why a
// level offers none.
void searchlight_tracks_player(scene::Scene& scene, const ScenarioPrint& print) {
    if (sim_of(scene) == nullptr) {
        searchlight_failure(print);
        return;
    }
    // The heads aim their beams and the spots land during the first ticks.
    for (int t = 0; t < 8; ++t) {
        // Made anew for each of the eight ticks, so nothing carries over from one tick's input to
        // the next.
        sim::TickInput input{};
        scene.step(input, 0, 0, 0);
    }
    sim::Sim& sim = *scene.sim;
    // A reference to the sim's own list, not a copy, so the scene must not be stepped while it is
    // in use.
    const std::vector<objects::Searchlight>& parts = sim.drones.searchlights.lights;
    // Indexed by role, 0 to 4. A part with a higher role is missing from these counts but included
    // in the printed total.
    std::array<std::uint64_t, 5> counts{};
    for (const objects::Searchlight& s : parts)
        if (s.role < counts.size()) ++counts[s.role];
    print(fmt::format("[scenario] searchlights: {} parts (mounts={}, heads={}, spots={}, beams={}, coronas={})\n",
                      parts.size(), counts[0], counts[1], counts[2], counts[3], counts[4]));
    std::optional<std::uint64_t> chosen_head;
    Vec3 chosen;
    for (std::uint64_t i = 0; i < parts.size(); ++i) {
        const objects::Searchlight& head = parts[i];
        if (head.role != objects::SEARCHLIGHT_HEAD) continue;
        const Vec3 h = head.position;
        const std::optional<std::uint64_t> link = head.links[objects::SEARCHLIGHT_SPOT];
        // The link is an index into the same list; an absent one and one past the end are reported
        // alike.
        if (!link || *link >= parts.size()) {
            print(
                fmt::format("[scenario] head #{} at ({:.1f},{:.1f},{:.1f}) state={} \u2014 NO linked spot (cannot "
                            "track)\n",
                            i, h.x, h.y, h.z, head.state));
            continue;
        }
        const Vec3 s = parts[*link].position;
        // A beam that misses the ground has its spot far out along negative x, as the line below
        // says. An x of -1000 or less, or one that is not a number, counts as a miss.
        if (!(s.x > -1000.0f)) {
            print(
                fmt::format("[scenario] head #{} at ({:.1f},{:.1f},{:.1f}) state={} \u2014 spot at \u221210000 "
                            "(beam misses)\n",
                            i, h.x, h.y, h.z, head.state));
            continue;
        }
        print(
            fmt::format("[scenario] head #{} at ({:.1f},{:.1f},{:.1f}) state={} mid={:.2f} \u2192 spot at "
                        "({:.1f},{:.1f},{:.1f})\n",
                        i, h.x, h.y, h.z, head.state, head.yaw_centre, s.x, s.y, s.z));
        // The first usable head is taken without a comparison, since chosen holds nothing
        // meaningful until then. Later only a strictly lower spot replaces it: heights 6, 2 and 2
        // select the second.
        if (!chosen_head || s.y < chosen.y) {
            chosen_head = i;
            chosen = s;
        }
    }
    if (!chosen_head) {
        print(
            "[scenario] no searchlight head has a populated spot (every beam misses the ground). Searchlights may "
            "be unported or placed wrong.\n");
        searchlight_failure(print);
        return;
    }
    const Vec3 h = parts[*chosen_head].position;
    // No world means no floor, so a floor found here also vouches for the world dereferenced in
    // the spawn below.
    const std::optional<float> floor = sim.world ? sim.world->ground_below(chosen, 4.0f) : std::nullopt;
    if (!floor) {
        print(
            fmt::format("[scenario] head #{} spot at {} but no floor 4 m below \u2014 can't place the player "
                        "there.\n",
                        *chosen_head, spot_list(chosen)));
        searchlight_failure(print);
        return;
    }
    const Vec3 stand{chosen.x, *floor, chosen.z};
    sim.local_slot.body = world::Body::spawn(*sim.world, stand, heading_toward(stand.x, stand.z, h.x, h.z));
    print(
        fmt::format("[scenario] searchlight-tracks-player: the player at the spot ({:.1f}, {:.1f}, {:.1f}) of head "
                    "#{} at ({:.1f},{:.1f},{:.1f}). The beam is on him \u2014 it should track (state 1, sound 0xE5 "
                    "relay). Move and watch the beam follow.\n",
                    stand.x, stand.y, stand.z, *chosen_head, h.x, h.y, h.z));
}

}  // namespace

// One row too many does not compile, but one too few leaves an empty entry at the end, so
// SCENARIO_COUNT must change with the rows. Three of the names also appear in the printed "Run:"
// lines and have to stay the same there.
const std::array<Scenario, SCENARIO_COUNT> SCENARIOS{{
    {"ambush", "Ambush (0x37/0x38)", ambush},
    {"guard-falls-off-ledge", "Guard falls off a ledge", guard_falls_off_ledge},
    {"door-anti-crush", "Door anti-crush", door_anti_crush},
    {"cutscene-ai-pause", "Cut-scene AI pause (guards don't fire)", cutscene_ai_pause},
    {"ghostly-white", "Ghostly white (clear colour check)", place_and_say<GHOSTLY_WHITE, 10>},
    {"door-textures", "Door texture state", place_and_say<DOOR_TEXTURES, 3>},
    {"invisible-walls", "Invisible walls (GW_COLL)", place_and_say<INVISIBLE_WALLS, 10>},
    {"level-exit", "Level exit trigger", place_and_say<LEVEL_EXIT, 2>},
    {"weapon-switch", "Weapon switch (PISTOL/SG5/sniper)", weapon_switch},
    {"sg5-pickup", "SG5 pickup", sg5_pickup},
    {"wire-music", "Wire music (event 0xD)", wire_music},
    {"autoaim", "Auto-aim (T)", autoaim},
    {"sniper-scope", "Sniper scope (right mouse)", sniper_scope},
    {"shotgun-reload", "Shotgun reload (R, shell-by-shell)", shotgun_reload},
    {"fusebox-07000014", "Fusebox sabotage (07000014, crouched in the vent)", fusebox},
    {"searchlight-tracks-player", "Searchlight tracks the player (07000006)", searchlight_tracks_player},
}};

// The whole name must match, case included. The pointer leads into the table itself, so it stays
// valid while the program runs; an unknown name gives null.
const Scenario* scenario_by_name(std::string_view name) {
    const auto found = std::ranges::find(SCENARIOS, name, &Scenario::name);
    return found != SCENARIOS.end() ? &*found : nullptr;
}

std::vector<std::string> scenario_names() {
    std::vector<std::string> names;
    for (const Scenario& s : SCENARIOS) names.emplace_back(s.name);
    return names;
}

void print_scenario_line(std::string_view text) {
    // Written by length, because a string_view need not end in a zero byte. No line break is
    // added; the scenarios' lines bring their own.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The distance asked for leads, held between 2 and 30, and the fixed ones follow from near to far.
// Those within 0.5 of the radius are left out as repeats: a radius of 10 gives 10, 8, 12, 14, 16,
// 18, 20, while 5 gives 5 and then all seven.
std::vector<float> placement_distances(float radius) {
    std::vector<float> out{std::clamp(radius, 2.0f, 30.0f)};
    for (const float d : {8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f})
        if (std::fabs(d - radius) > 0.5f) out.push_back(d);
    return out;
}

// Returns the index of the guard the player now stands beside, for the caller to change further.
// Guards are tried in list order and the first that can be placed wins, whatever its distance from
// the player's old position. A missing sim returns none silently; the other failures print a line
// first.
std::optional<std::uint64_t> place_player_near_guard(scene::Scene& scene, float radius, const ScenarioPrint& print) {
    sim::Sim* sim = sim_of(scene);
    if (sim == nullptr) return std::nullopt;
    // Collected before any guard is tried, so a level without active guards gets a different
    // message from one where no spot was found.
    std::vector<std::uint64_t> active;
    for (std::uint64_t i = 0; i < sim->drones.guards.size(); ++i)
        if (active_guard(*sim, sim->drones.guards[i])) active.push_back(i);
    if (active.empty()) {
        print(no_active_guard_line(*sim));
        return std::nullopt;
    }
    // try_guard dereferences the world, so without one the search is skipped and the error below
    // is printed.
    if (sim->world) {
        const std::vector<float> distances = placement_distances(radius);
        for (const std::uint64_t i : active)
            if (try_guard(*sim, i, distances, print) == Spot::Placed) return i;
    }
    print(
        fmt::format("[scenario] ERROR: no valid placement for any active guard (no LOS, no floor, sealed spot, or "
                    "guard off the nav network). Tried {} guards \u00d7 24 angles \u00d7 8 distances.\n",
                    active.size()));
    return std::nullopt;
}

}  // namespace gw::app
