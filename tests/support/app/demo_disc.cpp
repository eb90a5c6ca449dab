/*
 * Builds small synthetic discs for tests: level archives of box rooms, a matching executable with
 * its tables, texts and a sound bank. level_bytes turns a LevelShape into one archive, the
 * functions that return DemoDiscParts gather archives and texts, and demo_disc_builder lays them
 * out as disc files for the write functions. Levels, skins and the executable's tables refer to
 * each other only by number, so an id changed in one must be changed in the others.
 */
#include "support/app/demo_disc.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <tuple>

#include "app/load/load_records.hpp"
#include "formats/level/levelbin.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/kit/exe_kit.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/kit/patrol_kit.hpp"
#include "support/game/player/pad_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/level/archive_builder.hpp"
#include "support/sound/sound_builders.hpp"

namespace gw::test {
namespace {

using namespace demo;

constexpr std::uint32_t ROOM_KIND = 0xC023, DOOR_KIND = 0xDB, PICKUP_KIND = 0xF0, SWITCH_KIND = 232;
// Model ids. Doors, boxes and crates are placed by these numbers, while rooms have none and are
// placed by their entity index.
constexpr std::int32_t DOOR_MODEL = 0x50, PICKUP_MODEL = 0x51, EXIT_MODEL = 0x52, CRATE_MODEL = 0x53;
// A solid of the primary part, in the collision world and drawn where it stands.
constexpr std::uint32_t COVER_KIND = 0xD5;
// Half a crate's edge: the box runs from -0.75 to 0.75 in x and z and from 0 to 1.5 in y, so it
// stands on its origin.
constexpr float CRATE_HALF = 0.75f;
constexpr std::uint32_t WOMAN_TEXTURE = 0x030000DA, WOMAN_PICTURE = 0x030000DB;
constexpr std::uint32_t SCRIPT_ID = 0x060005E5;
// The match skins of the executable's table, one per character.
constexpr std::size_t MATCH_SKINS = 29;
// Character 0 wears the guard's own skin number, character 3 the number three above it.
constexpr std::uint32_t match_skin(std::size_t character) { return GUARD_SKIN + static_cast<std::uint32_t>(character); }
// The level bank's key: the key the sound tables give level 07000001.
constexpr std::uint32_t LEVEL_BANK_KEY = 1;

// The kind word is the character's ASCII code, 0x24 for '$' and 0x2D for '-'; every character but
// '$' is taken as '-'.
std::uint32_t kind_word(char kind) { return kind == '$' ? 0x24u : 0x2Du; }

// Holds the animation data of all the demo levels in one kit. level_extras and sequence_archive
// each build it again and take different entry kinds from it, so the scripts in a level and the
// sequences in its companion archive agree on their numbers.
kit::AnimKit level_anims() {
    kit::AnimKit anim;
    const kit::SkeletonDesc body = kit::character_skeleton(SKELETON);
    anim.skeleton(body);
    // The script below names this sequence by its number 0x31 and is six long like it, so these
    // values change together. The channel count comes from the same skeleton the skins use.
    anim.sequence({.number = 0x31, .frame_count = 6, .skeleton = SKELETON, .channels = kit::channel_count(body)});
    anim.script({.id = SCRIPT_ID, .length = 6, .steps = {kit::sequence_step(1, 6, 0x31)}});
    // The guard's standing and walking bodies, one script per calm state.
    kit::add_guard_bodies(anim, SKELETON);
    // The skins of weapons 1 and 2, so the level offers those two weapons,
    // and the guard's, whose one part is its body (a missing skin would
    // build the process's skin-carrier table from this disc).
    for (const std::uint32_t n : {1u, 2u}) anim.skin(kit::chain_skin(WEAPON_MODEL_BASE + n, body));
    kit::SkinDesc guard = kit::chain_skin(GUARD_SKIN, body);
    guard.parts = {GUARD_BODY_MODEL};
    anim.skin(guard);
    return anim;
}

// What one level of the disc holds besides its rooms.
struct LevelShape {
    std::size_t rooms = 1;
    std::vector<DemoStart> starts;
    bool guard = false;
    bool pickup = false;
    bool exit = false;
    // Pairs of entry kind and contents, kept in this order behind the kit's own entries.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> extra{};  // appended to the directory
    // Called with the kit and its main part before the rooms are added, so it can't rely on any
    // room or door being there yet. Left empty, it is skipped.
    std::function<void(kit::LevelKit&, std::size_t)> more{};
    std::vector<MapSound> sounds{};
};

// Twelve blocks of the square wave, 336 samples: seven whole periods, looped
// from the first block.
ByteVec square_tone() {
    ByteVec out;
    constexpr std::size_t BLOCKS = 12, HALF_PERIOD = 24;
    for (std::size_t k = 0; k < BLOCKS; ++k) {
        std::array<std::uint8_t, 28> nibbles{};
        // Samples are counted across blocks, as a block of 28 is no multiple of the half period of
        // 24: samples 0 to 23 get 0x7, 24 to 47 get 0x9, and the second block starts 4 samples
        // into the low half. As signed four-bit values these are 7 and -7.
        for (std::size_t n = 0; n < 28; ++n) nibbles[n] = (k * 28 + n) / HALF_PERIOD % 2 == 0 ? 0x7 : 0x9;
        // The first block marks the loop's start and the last one ends it and jumps back. 336
        // samples are exactly 7 periods of 48, so the wave joins itself without a break.
        const std::uint8_t flags = k == 0 ? 0x04 : k + 1 == BLOCKS ? 0x03 : 0x00;
        const auto b = adpcm_block(0, 0, flags, nibbles);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// The guard's body, the model its skin names, drawn only through the skin.
void add_guard_body(kit::LevelKit& kit, std::size_t main) {
    // The id is the one that level_anims and arena_extras write into their skins' parts. No
    // placement is made here, so the body never stands in the level by itself.
    kit.model(main, {.name = "guard body",
                     .id = static_cast<std::int32_t>(GUARD_BODY_MODEL),
                     .flags = object_flag::NOT_STATIC,
                     .bounds_centre = {0, 0.7f, 0},
                     .bounds_radius = 1.0f,
                     .box_min = {-GUARD_HALF_WIDTH, GUARD_FEET, -GUARD_HALF_WIDTH},
                     .box_max = {GUARD_HALF_WIDTH, GUARD_TOP, GUARD_HALF_WIDTH},
                     .graphics = guard_body_graphics()});
}

// A moving model drawn as a box of one colour, and its one placement.
struct BoxModel {
    std::string name;
    std::int32_t id = -1;
    // Corners in the model's own space. place_box puts the bounding centre at x and z zero, so the
    // box has to be symmetrical about the y axis.
    Vec3 lo, hi;
    // Bounding radius, set by hand, that has to reach the corners from the middle of the box: the
    // exit panel's half sizes 0.1, 0.6 and 0.5 give 0.79, just inside its 0.8.
    float radius = 1;
    Colour colour{};
};

void place_box(kit::LevelKit& kit, std::size_t main, const BoxModel& box, kit::PlacementDesc at) {
    kit.model(main, {.name = box.name,
                     .id = box.id,
                     .flags = object_flag::NOT_STATIC,
                     .bounds_centre = {0, (box.lo.y + box.hi.y) / 2, 0},
                     .bounds_radius = box.radius,
                     .box_min = box.lo,
                     .box_max = box.hi,
                     .graphics = box_graphics(box.lo, box.hi, box.colour)});
    // Callers leave the entity id out of the placement. Setting it here, on the function's own
    // copy, keeps the placement and the model on one id.
    at.entity_id = box.id;
    kit.place(main, at);
}

// The level's rooms in a row along x, joined by portals with a door in each,
// and what `shape` adds: the guard on its patrol loop, the weapon pick-up,
// the exit switch and the starts.
std::vector<std::uint8_t> level_bytes(const LevelShape& shape) {
    kit::LevelKit kit;
    const std::size_t main = kit.part(1, "main");
    if (shape.more) shape.more(kit, main);
    const std::size_t rooms = shape.rooms;
    // Entity index of each room's model, in row order. The room placements and the two sides of
    // each portal are looked up here.
    std::vector<std::size_t> models;
    for (std::size_t r = 0; r < rooms; ++r) {
        const float x0 = static_cast<float>(r) * ROOM_WIDTH;
        const Vec3 lo{x0, 0, -ROOM_HALF_DEPTH}, hi{x0 + ROOM_WIDTH, ROOM_HEIGHT, ROOM_HALF_DEPTH};
        // Only walls between two rooms get a door opening. With two rooms, room 0 opens to the
        // east and room 1 to the west; the door loop below uses the same bounds, so openings and
        // doors match.
        const RoomShape room{.x0 = x0, .index = r, .west_door = r > 0, .east_door = r + 1 < rooms};
        models.push_back(kit.model(main, {.name = "room",
                                          .box_min = lo,
                                          .box_max = hi,
                                          .collision = room_collision(room),
                                          .graphics = room_graphics(room)})
                             .entity);
    }
    // The door is centred on its origin in x and z and stands on y 0. Its bounding centre and
    // radius are plain numbers, not derived from these sizes, so they have to follow a change of
    // the door's size by hand.
    const Vec3 door_lo{-DOOR_HALF_THICKNESS, 0, -DOOR_HALF_WIDTH}, door_hi{DOOR_HALF_THICKNESS, DOOR_HEIGHT,
                                                                           DOOR_HALF_WIDTH};
    // Added even when a single room leaves no door to place. The arena's hill item also uses this
    // model.
    kit.model(main, {.name = "door",
                     .id = DOOR_MODEL,
                     .flags = object_flag::NOT_STATIC,
                     .bounds_centre = {0, 1.5f, 0},
                     .bounds_radius = 1.8f,
                     .box_min = door_lo,
                     .box_max = door_hi,
                     .collision = box(door_lo, door_hi, Facing::Outside),
                     .graphics = box_graphics(door_lo, door_hi, DOOR_COLOUR)});
    for (std::size_t r = 0; r < rooms; ++r)
        kit.place(main, {.kind_word = ROOM_KIND, .entity_index = static_cast<std::uint16_t>(models[r])});
    // One door fewer than rooms, each on the wall shared by rooms r and r + 1. Tag 1 numbers the
    // doors from 1: the first stands at x = ROOM_WIDTH and gets 1.
    for (std::size_t r = 0; r + 1 < rooms; ++r) {
        const float x = static_cast<float>(r + 1) * ROOM_WIDTH;
        kit.place(main, {.kind_word = DOOR_KIND,
                         .position = {x, 0, 0},
                         .entity_id = DOOR_MODEL,
                         .params = {{0, 1}, {1, static_cast<std::uint32_t>(r + 1)}, {2, 10}}});
        Portal p;
        // The corners go round the opening in one direction: floor at +z, up, across to -z, and
        // down. The room to the west is cel_a and the one to the east cel_b.
        p.corners = {Vec3{x, 0, DOOR_HALF_WIDTH}, Vec3{x, DOOR_HEIGHT, DOOR_HALF_WIDTH},
                     Vec3{x, DOOR_HEIGHT, -DOOR_HALF_WIDTH}, Vec3{x, 0, -DOOR_HALF_WIDTH}};
        p.cel_a = static_cast<std::uint16_t>(models[r]);
        p.cel_b = static_cast<std::uint16_t>(models[r + 1]);
        kit.portal(main, p);
    }
    if (shape.guard) {
        add_guard_body(kit, main);
        // The guard stands on the first node of a closed loop and, standing
        // watch with the path property, walks it.
        kit::AiPathDesc loop{.name = "patrol", .flags = kit::ai_path_flag::CLOSED};
        for (const std::array<float, 3>& n : PATROL_NODES) loop.nodes.push_back({.position = {n[0], n[1], n[2]}});
        // Each node links to the next, and the remainder takes the last one back to node 0; with
        // four nodes, 3 would link to 0. This matches the path's CLOSED flag.
        for (std::size_t k = 0; k < PATROL_NODES.size(); ++k)
            loop.links.emplace_back(static_cast<std::uint16_t>(k),
                                    static_cast<std::uint16_t>((k + 1) % PATROL_NODES.size()));
        kit.ai_path(main, loop);
        // Its x and z are the first node's, but its height is fixed at 0.2 and doesn't follow the
        // node's. Tag 0 names the skin that level_anims adds to the level.
        kit.guard({PATROL_NODES[0][0], 0.2f, PATROL_NODES[0][2]}, GUARD_HEADING,
                  {{15, 0},
                   {17, 0x10001},
                   {20, 0x20002},
                   {0, GUARD_SKIN},
                   {3, 0x100},
                   {5, 100},
                   {9, 1},
                   {kit::PATH_PROPERTY_TAG, kit::PATH_PROPERTY_BITS}});
    }
    if (shape.pickup)
        // Weapon PICKUP_WEAPON with PICKUP_ROUNDS rounds (class 0), lying on its own model.
        place_box(kit, main, {.name = "pickup", .id = PICKUP_MODEL, .lo = {-0.3f, 0, -0.1f}, .hi = {0.3f, 0.2f, 0.1f},
                              .radius = 0.4f, .colour = PICKUP_COLOUR},
                  {.kind_word = PICKUP_KIND,
                   .position = {PICKUP_AT[0], PICKUP_AT[1], PICKUP_AT[2]},
                   .params = {{0, 0}, {1, PICKUP_WEAPON}, {2, PICKUP_ROUNDS}}});
    for (const MapSound& m : shape.sounds) kit.map_sound(main, m);
    if (shape.exit)
        // A panel on the last room's east wall; using it is the level exit,
        // which starts the level again.
        place_box(kit, main, {.name = "exit", .id = EXIT_MODEL, .lo = {-0.1f, 0, -0.5f}, .hi = {0.1f, 1.2f, 0.5f},
                              .radius = 0.8f, .colour = EXIT_COLOUR},
                  {.kind_word = SWITCH_KIND,
                   .position = {EXIT_AT[0], EXIT_AT[1], EXIT_AT[2]},
                   .params = {{0, LEVEL_ID}, {2, EXIT_CHANNEL}}});
    // Starts are placed last and in the order given. All stand at height 1 on the row's centre
    // line, so only x sets their positions apart; the gate goes into tag 0 and the start kind into
    // tag 3.
    for (const DemoStart& s : shape.starts)
        kit.place(main, {.kind_word = kind_word(s.kind),
                         .position = {s.x, 1, 0},
                         .angles = {0, START_YAW, 0},
                         .params = {{0, s.gate}, {3, s.start_kind}}});
    // The HUD's sheets, all white and opaque: the font sheet, the
    // crosshair, the message boxes, the bullet column and the health panel.
    for (const auto& [id, w, h] : {std::tuple{hud_kit::FONT_SHEET, 128u, 64u}, std::tuple{hud_kit::CROSSHAIR, 64u, 32u},
                                   std::tuple{hud_kit::BOXES, 256u, 128u}, std::tuple{hud_kit::BULLETS, 16u, 16u},
                                   std::tuple{hud_kit::PANEL, 4u, 4u}}) {
        TextureSpec t;
        t.width = w;
        t.height = h;
        t.id = id;
        // Sixteen entries are the full palette of a four-bit texture, and alpha 128 is full
        // opacity on the PlayStation 2. All indices are 0, so only the first entry shows.
        t.stored_palette.assign(16, {255, 255, 255, 128});
        t.indices.assign(std::size_t{w} * h, 0);
        kit.texture(main, t);
    }
    // The woman picture's texture and the picture it is drawn into.
    for (const auto& [id, side] : {std::pair{WOMAN_TEXTURE, 8u}, std::pair{WOMAN_PICTURE, 128u}}) {
        // Both textures go into every level, also into those whose extras leave out the picture's
        // run-length data. Only their sizes and ids are set: 8 by 8 for the source and 128 by 128
        // for the picture.
        TextureSpec t;
        t.eight_bit = true;
        t.width = side;
        t.height = side;
        t.id = id;
        kit.texture(main, t);
    }

    // The finished archive is taken apart and built again so that entries of other kinds can
    // follow the kit's own. Those keep their order, names and kinds. The entries' bytes are looked
    // up in `plain`, which therefore has to last until the loop has copied them.
    const std::vector<std::uint8_t> plain = kit.archive();
    const auto dir = BinArchive::parse(plain);
    BinArchiveBuilder out;
    for (const BinEntry& e : dir->entries) {
        const Bytes bytes = BinArchive::entry_bytes(plain, e);
        out.add(e.name, e.kind, {bytes.begin(), bytes.end()});
    }
    // The added entries are named extra0, extra1 and so on.
    std::size_t n = 0;
    for (const auto& [kind, bytes] : shape.extra) out.add("extra" + std::to_string(n++), kind, bytes);
    return out.build().bytes;
}

// Takes entry kinds 3, 5 and 6 for the level's own archive; sequences, kind 4, are left to
// sequence_archive. An entry of another kind added to level_anims would reach neither archive
// until one of the two conditions names it.
std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> level_extras(bool woman) {
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> extra;
    const kit::AnimKit anim = level_anims();
    for (const kit::AnimKit::Entry& e : anim.entries())
        if (e.kind == 6 || e.kind == 5 || e.kind == 3) extra.emplace_back(e.kind, e.bytes);
    // The woman picture's run-length data.
    if (woman) extra.emplace_back(16, std::vector<std::uint8_t>{1, 0, 0, 0, 0x80, 0x40, 0, 0});
    return extra;
}

// One result serves as the companion of every demo level, since the extras of each start from the
// same level_anims. All its entries share the name "seq" and differ only in their contents.
std::vector<std::uint8_t> sequence_archive() {
    BinArchiveBuilder out;
    const kit::AnimKit anim = level_anims();
    for (const kit::AnimKit::Entry& e : anim.entries())
        if (e.kind == 4) out.add("seq", 4, e.bytes);
    return out.build().bytes;
}

// Works in two stages: the kit is filled with weapons, guard types and sounds, then kit.elf()
// turns it into an ElfBuilder to which the remaining tables are appended. Of `parts`, only
// guard_anim_tables is read.
ElfBuilder demo_executable(const DemoDiscParts& parts) {
    kit::ExeKit kit;
    if (parts.guard_anim_tables) {
        // The guards' state machine: every calm state plays a standing or walking body.
        const DroneAnimTables anims = kit::looping_anim_tables();
        // Records and their tables are parallel lists paired by index, so `tables` needs at least
        // as many elements as `info`.
        for (std::size_t k = 0; k < anims.info.size(); ++k) kit.anim_record(anims.info[k], anims.tables[k]);
        for (std::size_t s = 0; s < anims.states.size(); ++s)
            kit.anim_state(s, anims.states[s].anim_set, anims.states[s].transitions);
    } else {
        kit.without_anim_tables();
    }
    // Weapon 0 gets no model. The others are numbered from the same base as the weapon skins in
    // level_anims, so weapon 2 finds the skin WEAPON_MODEL_BASE + 2 there; weapons above 2 have a
    // number here but no skin from that function.
    for (std::size_t n = 1; n < WEAPON_COUNT; ++n)
        kit.weapons.weapon(n).model(WEAPON_MODEL_BASE + static_cast<std::uint32_t>(n));
    kit.weapons.weapon(1).clip_size(8).slot(1);
    kit.weapons.weapon(2).clip_size(12).slot(2);
    kit.weapons.weapon(71).slot(0);
    for (std::size_t k = 0; k < 4; ++k) kit.weapons.max_rounds(k, 100);
    // Guard type 0 stands watch, so the guard on its loop, whose placement
    // gives it the path property, walks it.
    kit.drone_type(0, kit::STAND_WATCH, "DroneInit");
    const DroneTypes properties = kit::tag_property_types();
    kit.drone_bits(properties.bit_descs, properties.bit_masks);
    for (std::size_t s = 0; s < 8; ++s) kit.sfx_output(s, {.noise_a = 2, .noise_b = 8, .noise_c = 1});
    // Events 0 to 7 get sounds 0x10 to 0x17, and events 333 to 342 below get 0x44D to 0x456. No
    // two share a number, so a sound leads back to one event.
    for (std::size_t e = 0; e < 8; ++e)
        kit.drone_sfx(e, {.sound = 0x10 + static_cast<std::uint32_t>(e), .repeat_gap = 30});
    // The hurt and death lines a match's bots speak.
    for (std::size_t e = 333; e < 343; ++e)
        kit.drone_sfx(e, {.sound = 0x300 + static_cast<std::uint32_t>(e), .repeat_gap = 30});
    ElfBuilder b = kit.elf();
    std::vector<EffectInfoFields> effects(16);
    for (std::size_t k = 0; k < effects.size(); ++k) {
        // Effect 3, for example, gets sounds 0x23 and 0x43 and step effects 4 and 5. The two sound
        // ranges, 0x20 to 0x2F and 0x40 to 0x4F, don't overlap, so a mix-up of the fields shows.
        effects[k].sound_a = static_cast<std::uint16_t>(0x20 + k);
        effects[k].sound_b = static_cast<std::uint16_t>(0x40 + k);
        effects[k].step_effects = {static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>(k + 2)};
    }
    b.append_table("EffectInfo", effect_info_records(effects));
    b.append_table("Snd2Lbl", snd2lbl_records(std::vector<std::array<std::uint32_t, 2>>{{1, 0x01000001}}));
    // The same four bones fill both tables below, so their contents don't tell one table from the
    // other.
    std::vector<CollisionBone> bones;
    for (int i = 0; i < 4; ++i)
        bones.push_back(
            {static_cast<float>(i), 0.5f, -1.5f, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    b.append_table("HumanCollisionBones", bone_table(bones), 4);
    b.append_table("AstronautCollisionBones", bone_table(bones), 4);
    // Only the ids of the demo level and the front end get a record; its other fields keep their
    // defaults.
    std::vector<MapMusicRecord> music(2);
    music[0].level_id = LEVEL_ID;
    music[1].level_id = FRONT_END_ID;
    const std::vector<MapDroneDataEntry> drones{{LEVEL_ID, 0, 1.5f, 2, 3}};
    b.append_table("MapMusic", map_music_records(music));
    b.append_table("MapDroneData", map_drone_records(drones));
    HudElfBuilder{demo_hud_tables()}.add_to(b);
    std::vector<std::array<std::uint32_t, 10>> anims(16);
    // A word is its record times 16 plus its column, save for one zero whose column moves with the
    // record. Record 7 holds 0x70 to 0x79 with a zero in column 2 + 7 % 5 = 4.
    for (std::size_t r = 0; r < anims.size(); ++r)
        for (std::size_t w = 0; w < 10; ++w) anims[r][w] = w == 2 + r % 5 ? 0 : static_cast<std::uint32_t>(r * 16 + w);
    // The zero bytes in front put the first record at 0x002B9000 + 0x1B0 = 0x002B91B0. Changing
    // the padding or the load address moves all the records.
    std::vector<std::uint8_t> anim_segment(0x1B0);
    const std::vector<std::uint8_t> anim_records = mp_anim_records(anims);
    anim_segment.insert(anim_segment.end(), anim_records.begin(), anim_records.end());
    b.add_load(0x002B9000, anim_segment, 0x1000);
    // One 16-byte record per character, 464 bytes in all, with the skin in the first word and the
    // rest zero; character 3's skin is at byte 48.
    std::vector<std::uint8_t> skins(MATCH_SKINS * 16);
    for (std::size_t k = 0; k < MATCH_SKINS; ++k) put_u32_at(skins, k * 16, match_skin(k));
    b.append_table("MP_skins", skins);
    // The sticks' response curve, so that a gamepad plays the demo.
    append_stick_mapping(b, stick_curve());
    return b;
}

std::vector<std::uint8_t> demo_texts() {
    kit::ExeKit kit;
    kit.text(0x00000001, "Glasswing");
    kit.text(0x00000002, "Demo");
    return kit.text_bytes();
}

// The arena's own placements: spawn points (kind 0x25, side in tag 0) in
// both rooms, a hill item (kind 0x26, type 9) on the door model's box, and
// the HUD textures but the last.
void arena_placements(kit::LevelKit& kit, std::size_t main) {
    // level_bytes adds this body only for a level with a guard. The arena has none, yet the skins
    // from arena_extras name it.
    add_guard_body(kit, main);
    // Cover: crates standing in both rooms between the two sides' spawn points.
    const Vec3 lo{-CRATE_HALF, 0, -CRATE_HALF}, hi{CRATE_HALF, 2 * CRATE_HALF, CRATE_HALF};
    // Unlike the doors and boxes, the crate doesn't carry NOT_STATIC. Its radius of 1.8 * 0.75 =
    // 1.35 covers the half diagonal of about 1.30.
    kit.model(main, {.name = "crate",
                     .id = CRATE_MODEL,
                     .bounds_centre = {0, CRATE_HALF, 0},
                     .bounds_radius = 1.8f * CRATE_HALF,
                     .box_min = lo,
                     .box_max = hi,
                     .collision = box(lo, hi, Facing::Outside),
                     .graphics = box_graphics(lo, hi, CRATE_COLOUR)});
    for (const std::array<float, 3>& at : ARENA_COVER)
        kit.place(main, {.kind_word = COVER_KIND, .position = {at[0], at[1], at[2]}, .entity_id = CRATE_MODEL});
    for (std::size_t k = 0; k < ARENA_SPAWNS; ++k) {
        // Spawn points stand 6 apart along x and change sides in turn. Point 0 is at x 3, z -6
        // with heading 0 for side 0; point 1 is at x 9, z 6, turned half round, for side 1. The
        // last x has to stay inside the second room.
        const float x = 3.0f + 6.0f * static_cast<float>(k);
        kit.place(main, {.kind_word = 0x25,
                         .position = {x, 1.5f, k % 2 == 0 ? -6.0f : 6.0f},
                         .angles = {0, k % 2 == 0 ? 0.0f : 3.1415927f, 0},
                         .params = {{0, static_cast<std::uint32_t>(k % 2)}}});
    }
    // The door model isn't in the kit yet, as level_bytes calls this function first. The placement
    // names it by id, not by index.
    kit.place(main, {.kind_word = 0x26, .position = {30, 0, 0}, .entity_id = DOOR_MODEL, .params = {{0, 9}, {1, 0}}});
    // White and opaque like the HUD sheet, so a test knows each pixel the
    // match's HUD draws with them; the radar is the size it is probed at.
    for (std::size_t t = 0; t + 1 < ARENA_HUD_TEXTURE_IDS.size(); ++t) {
        TextureSpec spec;
        spec.width = spec.height = ARENA_HUD_TEXTURE_IDS[t] == ARENA_RADAR ? ARENA_RADAR_SIZE : 4;
        spec.id = ARENA_HUD_TEXTURE_IDS[t];
        // All sixteen entries are the same, so each pixel has this colour whatever its index, and
        // the indices need not be set.
        spec.stored_palette.assign(16, HUD_SHEET_TEXEL);
        kit.texture(main, spec);
    }
}

// Adds to the common extras one skin per distinct character model, all drawn with the guard's
// body, and the match script.
std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> arena_extras() {
    auto extra = level_extras(false);
    // The model of every match character wears the guard's body, so each
    // player and bot is drawn whatever its character.
    kit::AnimKit anim;
    const kit::SkeletonDesc body = kit::character_skeleton(SKELETON);
    std::vector<std::uint32_t> models(app::CHARACTER_MODEL_IDS.begin(), app::CHARACTER_MODEL_IDS.end());
    // Sorting brings equal ids together, which unique needs, as it drops only neighbouring
    // repeats. The ids 5, 3, 5 become 3, 5, 5 and then 3, 5, so a model shared by several
    // characters gets one skin.
    std::ranges::sort(models);
    const auto [first, last] = std::ranges::unique(models);
    models.erase(first, last);
    for (const std::uint32_t id : models) {
        kit::SkinDesc skin = kit::chain_skin(id, body);
        skin.parts = {GUARD_BODY_MODEL};
        anim.skin(skin);
    }
    for (const kit::AnimKit::Entry& e : anim.entries())
        if (e.kind == 3) extra.emplace_back(e.kind, e.bytes);
    // The script is given a length but no steps, and goes straight into the extras without passing
    // through a kit.
    extra.emplace_back(5, kit::script_bytes({.id = MATCH_SCRIPT, .length = MATCH_SCRIPT_LENGTH}));
    return extra;
}

// The exit level's placements: the all-of trigger (kind 236, its channel in
// tag 0, no channels listed) and the switch (kind 232: message in tag 0, use
// channel in tag 2, no channel needed).
void exit_placements(kit::LevelKit& kit, std::size_t main) {
    // EXIT_USE_CHANNEL joins the two placements, so it has to be the same in both. Neither is
    // given a position or a model.
    kit.place(main, {.kind_word = 236, .params = {{0, EXIT_USE_CHANNEL}}});
    kit.place(main, {.kind_word = 232, .params = {{0, LEVEL_ID}, {2, EXIT_USE_CHANNEL}}});
}

}  // namespace

// A single room with one ungated start; the exit comes from exit_placements, not from the wall
// panel that `exit` would add.
std::vector<std::uint8_t> demo_exit_archive() {
    return level_bytes({.starts = {{.x = OPEN_X}}, .extra = level_extras(false), .more = exit_placements});
}

DemoDiscParts demo_exit_disc_parts() {
    DemoDiscParts p = demo_disc_parts();
    // The level and its sequences are separate files, so both have to be added.
    p.extra_archives.emplace_back(EXIT_LEVEL, demo_exit_archive());
    p.extra_archives.emplace_back(EXIT_LEVEL_SEQUENCES, sequence_archive());
    return p;
}

std::vector<std::uint8_t> demo_arena_archive() {
    return level_bytes({.rooms = 2, .starts = {{.x = OPEN_X}}, .extra = arena_extras(), .more = arena_placements});
}

// The same parts as the plain demo disc, since demo_disc_parts already includes the arena and its
// sequences.
DemoDiscParts demo_arena_disc_parts() { return demo_disc_parts(); }

namespace {

using LevelMore = std::function<void(kit::LevelKit&, std::size_t)>;

// The one description of the demo level behind its plain, HUD sheet and menu forms, which differ
// only in the starts and in what `more` adds.
std::vector<std::uint8_t> demo_level_with(const std::vector<DemoStart>& starts, LevelMore more) {
    return level_bytes({.rooms = LEVEL_ROOMS,
                        .starts = starts,
                        .guard = true,
                        .pickup = true,
                        .exit = true,
                        .extra = level_extras(true),
                        .more = std::move(more),
                        .sounds = {MapSound{TONE_SOUND, {TONE_AT[0], TONE_AT[1], TONE_AT[2], 0, TONE_FAR, 0}}}});
}

const std::vector<DemoStart>& demo_starts() {
    // The gated start comes before the open one, so code that took the first start without looking
    // at its gate would land at GATED_X instead of OPEN_X.
    static const std::vector<DemoStart> starts{{.x = GATED_X, .gate = GATE}, {.x = OPEN_X}, {.x = MARKER_X, .kind = '-'}};
    return starts;
}

}  // namespace

std::vector<std::uint8_t> demo_level_archive(const std::vector<DemoStart>& starts, bool hud_sheet) {
    // The empty braces make an empty function, which level_bytes tests for before calling it.
    if (!hud_sheet) return demo_level_with(starts, {});
    return demo_level_with(starts, [](kit::LevelKit& kit, std::size_t main) {
        TextureSpec sheet;
        sheet.eight_bit = true;
        sheet.width = sheet.height = 4;
        sheet.id = HUD_SHEET;
        sheet.stored_palette.assign(256, HUD_SHEET_TEXEL);
        sheet.indices.assign(16, 0);
        kit.texture(main, sheet);
    });
}

DemoDiscParts demo_menu_disc_parts(const std::vector<std::pair<std::uint32_t, std::string>>& more_texts,
                                   const std::vector<std::uint32_t>& white_sprites) {
    // Starts from the complete demo disc and replaces only the level and the texts.
    DemoDiscParts p = demo_disc_parts();
    // Capturing by reference is sound here because level_bytes calls the function before
    // demo_level_with returns.
    p.level = demo_level_with(demo_starts(), [&](kit::LevelKit& kit, std::size_t main) {
        TextureSpec sheet;
        sheet.eight_bit = true;
        sheet.width = sheet.height = demo::MENU_SHEET_SIZE;
        sheet.id = HUD_SHEET;
        sheet.stored_palette.assign(256, HUD_SHEET_TEXEL);
        // Entry 1 is the one transparent colour. The loops below give it to a square in the
        // sheet's first rows and columns, while the rest keeps index 0.
        sheet.stored_palette[1] = {0, 0, 0, 0};
        sheet.indices.assign(std::size_t{demo::MENU_SHEET_SIZE} * demo::MENU_SHEET_SIZE, 0);
        // Indices run row by row, so x 2, y 1 is element MENU_SHEET_SIZE + 2. MENU_SHEET_CLEAR
        // must not exceed MENU_SHEET_SIZE, or the writes would spill into the next row and past
        // the end.
        for (std::uint32_t y = 0; y < demo::MENU_SHEET_CLEAR; ++y)
            for (std::uint32_t x = 0; x < demo::MENU_SHEET_CLEAR; ++x) sheet.indices[y * demo::MENU_SHEET_SIZE + x] = 1;
        kit.texture(main, sheet);
        TextureSpec title;
        title.eight_bit = true;
        title.width = title.height = 4;
        title.id = demo::TITLE_SHEET;
        title.stored_palette.assign(256, HUD_SHEET_TEXEL);
        title.indices.assign(16, 0);
        kit.texture(main, title);
        // Each extra sprite is the title sheet under another id, with the same size and colour.
        for (const std::uint32_t id : white_sprites) {
            title.id = id;
            kit.texture(main, title);
        }
    });
    // This text file replaces the one from demo_texts, so that function's two strings have to be
    // repeated here.
    kit::ExeKit texts;
    texts.text(0x00000001, "Glasswing").text(0x00000002, "Demo");
    for (const auto& [id, text] : demo::MENU_TEXTS) texts.text(id, std::string(text));
    for (const auto& [id, text] : more_texts) texts.text(id, text);
    p.texts = texts.text_bytes();
    return p;
}

DemoDiscParts demo_hud_sheet_disc_parts() {
    DemoDiscParts p = demo_disc_parts();
    p.level = demo_level_archive(demo_starts(), true);
    return p;
}

// The base that the exit, arena, menu and HUD sheet variants start from. Switches such as
// `executable` and `sound_bank` aren't set here and keep the defaults of DemoDiscParts.
DemoDiscParts demo_disc_parts() {
    DemoDiscParts p;
    p.level = demo_level_archive(demo_starts());
    p.sequences = sequence_archive();
    p.front_end = level_bytes({.starts = {{.x = OPEN_X}}, .extra = level_extras(false)});
    p.front_end_sequences = sequence_archive();
    p.texts = demo_texts();
    p.extra_archives.emplace_back(ARENA, demo_arena_archive());
    p.extra_archives.emplace_back(ARENA_SEQUENCES, sequence_archive());
    return p;
}

LoaderDiscBuilder demo_disc_builder(const DemoDiscParts& parts) {
    LoaderDiscBuilder disc;
    disc.archive_file(LEVEL, parts.level)
        .archive_file(SEQUENCES, parts.sequences)
        .archive_file(FRONT_END, parts.front_end)
        .archive_file(FRONT_END_SEQUENCES, parts.front_end_sequences);
    // Clearing `texts` leaves the text file off the disc altogether instead of writing an empty
    // one.
    if (!parts.texts.empty()) disc.archive_file("USATxt.dat", parts.texts);
    for (const auto& [name, bytes] : parts.extra_archives) disc.archive_file(name, bytes);
    if (parts.executable)
        disc.executable(demo_executable(parts));
    else
        disc.without_executable();
    if (parts.sound_bank) {
        // The key stands in slot 0, the same number that the three bank paths below are given.
        const std::vector<std::uint32_t> slots{LEVEL_BANK_KEY};
        disc.disc_file("/PS2/SBINFO.SBI", words_file(slots));
        ByteVec sbf{0, 0xA5, 0x5A, 0};
        // Sample 0 is the four bytes above, padded so that the tone starts at byte 16, the offset
        // its header states. The tone has to be appended after this padding.
        sbf.resize(16);
        const ByteVec tone = square_tone();
        const std::array<ShfHeader, 2> headers{
            ShfHeader{.flags = 1, .sbf_offset = 0, .sbf_size = 4, .pitch = 1},
            ShfHeader{.flags = 1, .sbf_offset = 16, .sbf_size = static_cast<std::uint32_t>(tone.size()), .pitch = 0x1000}};
        sbf.insert(sbf.end(), tone.begin(), tone.end());
        SfxParams at_its_place;
        at_its_place.kind = 2;
        at_its_place.word8 = 0;
        // The same TONE_FAR goes into the map sound that demo_level_with places.
        at_its_place.word12 = static_cast<std::uint32_t>(TONE_FAR);
        at_its_place.word40 = 100;
        // Sample 1 is the second header, the square tone.
        at_its_place.voices = {SfxVoiceParams{.sample = 1, .volume = 100}};
        const std::array<std::pair<std::uint32_t, ByteVec>, 2> effects{
            std::pair{1u, ByteVec(80)}, std::pair{TONE_SOUND, sfx_block(at_its_place, 0)}};
        disc.disc_file(english_bank_path(0, "SHF"), shf_file(headers))
            .disc_file(english_bank_path(0, "SFX"), sfx_file(effects).bytes)
            .disc_file(english_bank_path(0, "SBF"), sbf);
    }
    return disc;
}

std::filesystem::path write_demo_disc(const TempDir& dir, const DemoDiscParts& parts, std::string_view name) {
    return demo_disc_builder(parts).write(dir, name);
}

std::filesystem::path write_launchable_demo_disc(const TempDir& dir, std::string_view name) {
    LoaderDiscBuilder disc = demo_disc_builder(demo_disc_parts());
    // BOOT2 names the file added below, so the two names change together. That file holds 3000
    // equal filler bytes, not a program.
    const std::string cnf = "BOOT2 = cdrom0:\\SLUS_286.41;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";
    disc.volume("GLASSWING")
        .disc_file("/SYSTEM.CNF", std::vector<std::uint8_t>(cnf.begin(), cnf.end()))
        .disc_file("/SLUS_286.41", std::vector<std::uint8_t>(3000, 0x5a));
    return disc.write(dir, name);
}

const std::filesystem::path& shared_demo_disc() {
    // The directory is declared before the path because the disc is written into it. Both are made
    // once, on the first call, and last until the process ends, so the returned reference stays
    // valid; callers share one file and must not change it.
    static const TempDir dir;
    static const std::filesystem::path iso = write_demo_disc(dir);
    return iso;
}

const std::filesystem::path& shared_demo_arena_disc() {
    // A file of its own in a separate directory, though its parts equal those of shared_demo_disc.
    static const TempDir dir;
    static const std::filesystem::path iso = write_demo_disc(dir, demo_arena_disc_parts());
    return iso;
}

}  // namespace gw::test
