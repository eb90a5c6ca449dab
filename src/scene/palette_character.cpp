/*
 * Works out the matrices of the palette items that hang on a character's bones. An item first gets
 * its place from its own transform, the bone and the character's root; clock hands are then
 * turned, and gates for digits, rounds, counters and muzzle flashes decide whether it shows. A
 * piece that fails its gate is collapsed at its own position. The gates read the simulation's
 * player, inventory and shot ticks and change nothing. Flashes draw their variation from a hash of
 * ticks and item index, so the same state gives the same picture.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/console_convert.hpp"
#include "core/host_libm.hpp"
#include "formats/exe/weapon.hpp"
#include "game/sim/sim.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {

namespace {

// The golden-ratio multiplier that spreads item indices and ticks over the
// flash keys.
constexpr std::uint32_t KEY_SPREAD = 0x9E3779B9u;

// Angles a clock hand turns per hundredth of a second: a turn in 12 hours,
// an hour and a minute.
constexpr std::array<float, 3> HAND_RATE{SIN_TWO_PI / 4320000.0f, SIN_TWO_PI / 360000.0f, SIN_TWO_PI / 6000.0f};

// The weapon whose pieces show its rounds, and the two whose pieces count
// the idle player's fidgets.
constexpr std::size_t COUNTED_WEAPON = 17;
constexpr std::uint8_t FIDGET_WEAPON = 26;
constexpr std::uint8_t SECOND_FIDGET_WEAPON = 27;

Vec3 translation_of(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

std::uint32_t low_word(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// r(h): the top 24 bits of a hash word as a fraction in [0, 1).
float unit_fraction(std::uint32_t h) { return static_cast<float>(h >> 8) * 0x1p-24f; }

float length_of_components(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The length is held to at least 1e-9, so a zero row gives zeros and no division by zero.
Vec3 unit_row(const Mat4& m, std::size_t row) {
    const float len = std::max(length_of_components(m[row][0], m[row][1], m[row][2]), 1e-9f);
    return {m[row][0] / len, m[row][1] / len, m[row][2] / len};
}

// The guard a character draws for, while the browse mode is off; the table
// must cover the character and the guard must be in the guard list.
std::optional<std::uint64_t> guard_of(const ItemContext& context, std::uint64_t character) {
    // The scene must be set, as it is read without a test. A result other than none also tells the
    // callers that there is a simulation and that the number is a valid index into its guards.
    const Scene& scene = *context.frame.scene;
    if (context.frame.browse != 0 || !scene.sim) return std::nullopt;
    const sim::Sim& sim = *scene.sim;
    const std::optional<std::uint64_t> guard =
        sim.character_guards[checked_index(character, sim.character_guards.size(), "character-to-guard table")];
    if (!guard) return std::nullopt;
    return checked_index(*guard, sim.drones.guards.size(), "guard list");
}

// A weapon beyond the end of the list counts as empty.
std::int32_t clip_count(const sim::Sim& sim, std::size_t weapon) {
    const std::vector<std::int16_t>& loaded = sim.drones.inventory.loaded;
    return weapon < loaded.size() ? loaded[weapon] : 0;
}

const WeaponTable* weapon_table(const sim::Sim& sim) { return sim.weapons ? &*sim.weapons : nullptr; }

// A digit of the player's four-character display.
bool digit_gate(const sim::Sim& sim, std::size_t place, std::uint8_t digit) {
    // Places count from the right, so place 0 reads the last of the four characters. The caller
    // must keep the place below 4, or the subtraction wraps. A piece for digit 7 shows just while
    // that character is '7'.
    return sim.player.digit_display[3 - place] == static_cast<std::uint8_t>('0' + digit);
}

// A piece that shows the rounds of the counted weapon, counting the round
// that a running fire script has just spent and, late in a reload, the clip
// the reload is about to fill.
bool ammo_gate(const sim::Sim& sim, std::uint8_t kind) {
    const WeaponTable* table = weapon_table(sim);
    const player::WeaponState& w = sim.player.weapon;
    // Pieces of this kind are hidden while another weapon is in use, whatever its clip holds.
    if (table == nullptr || table->id_hi(w.current) != COUNTED_WEAPON) return false;
    std::int32_t n = clip_count(sim, COUNTED_WEAPON);
    if (w.fired) {
        // With one round left after the shot, n is 2 while the fire script runs, so the second
        // piece stays; the first is hidden by its own test until the script ends.
        n += 1;
    } else if (w.gun_phase != 0 && sim.player.gun.time > 80.0f) {
        const std::vector<std::int16_t>& rounds = sim.drones.inventory.rounds;
        const std::size_t ammo = table->ammo_type(COUNTED_WEAPON);
        const std::int32_t reserve = ammo < rounds.size() ? rounds[ammo] : 0;
        // The clip cannot take more than the reserve has: room for 7 with 2 in reserve gives 2,
        // which shows the first two pieces and hides the third.
        n = std::min<std::int32_t>(table->word_92(COUNTED_WEAPON), reserve);
    }
    switch (kind) {
        case 4: return n > 0 && !w.fired;
        case 5: return n > 1;
        default: return n > 2;
    }
}

// The idle and blink pieces of the fidget weapons.
bool counter_gate(const sim::Sim& sim, std::uint8_t kind) {
    const player::PlayerState& p = sim.player;
    const std::uint8_t held = p.weapon.current;
    const std::uint16_t idle = p.idle_ticks;
    // Two different limits share the number 45: idle ticks while the fidget weapon is held, and
    // that weapon's loaded count while another one is.
    if (held == FIDGET_WEAPON ? idle > 45 : clip_count(sim, FIDGET_WEAPON) > 45) return false;
    // Ten beats per six ticks; 32-bit like the frame counter it comes from.
    const std::uint32_t beat = sim.drones.frame_counter * 10u / 6u;
    switch (kind) {
        // Steady for the first 16 idle ticks, then on for 21 beats out of 40, a cycle of 24 ticks.
        case 8: return idle < 16 || beat % 40 < 21;
        case 9: return p.busy_timer != 0;
        case 10:
        case 11: {
            const std::uint8_t k = kind == 10 ? SECOND_FIDGET_WEAPON : FIDGET_WEAPON;
            const std::int32_t count = clip_count(sim, k);
            if (count == 0) return false;
            // The piece is steady while its weapon is not the one held or its count is high
            // enough: 3 for kind 10, 7 for kind 11. A lower count that is not zero goes on to
            // blink.
            if (held != k || count >= (kind == 10 ? 3 : 7)) return true;
            // The blink was timed with the platform library's sine, not the console's.
            const float wave = host_sinf(static_cast<float>(beat) * 0.01f * SIN_TWO_PI + HALF_PI);
            // This maps the sine from -1..1 to 0.5..1, so the limit of 0.75 is passed when the
            // sine is 0 or less. The piece shows for about half of a 100-beat cycle, or 60 ticks,
            // and starts it hidden.
            return ((wave + 1.0f) * 0.5f + 1.0f) * 0.5f <= 0.75f;
        }
        default: return true;
    }
}

// The muzzle flash of the item: the player's own shot, a match slot's shot,
// a guard's shot, or else the view's flicker. None: the flash is not drawn.
std::optional<Mat4> flash_gate(const ItemContext& context, std::uint64_t v, std::uint64_t character, const Mat4& l,
                               bool held_character) {
    const Scene& scene = *context.frame.scene;
    const sim::Sim* sim = scene.sim ? &*scene.sim : nullptr;
    const std::uint32_t spread_v = low_word(v) * KEY_SPREAD;
    // The held character exists only with a simulation, so sim is not null in this branch.
    if (held_character) {
        const std::optional<std::uint32_t> shot = sim->player.last_shot_tick;
        const std::uint32_t frame = sim->drones.frame_counter;
        // A shot on tick 100 flashes on ticks 100 and 101. A shot tick ahead of the frame counter
        // counts as fresh, where a plain unsigned subtraction would wrap to a huge age.
        if (!shot || (frame > *shot ? frame - *shot : 0u) >= 2) return std::nullopt;
        return player_flash_matrix(l, (*shot * KEY_SPREAD) ^ frame);
    }
    if (v <= std::numeric_limits<std::uint32_t>::max()) {
        const auto entry = scene.slot_weapon_instances.find(low_word(v));
        // An entry with a slot number outside the slot table is passed over, and the item goes on
        // to the guard and view cases.
        if (entry != scene.slot_weapon_instances.end() && entry->second.first < sim::SLOT_COUNT) {
            if (!sim) return std::nullopt;
            const std::optional<std::uint32_t> tick = sim->slot_shot_ticks[entry->second.first];
            if (!tick || sim->drones.frame_counter - *tick > 1) return std::nullopt;
            // The key leaves out the frame counter, so the flash keeps one shape for both of its
            // ticks, while the player's own changes between them.
            return flash_matrix(l, spread_v ^ *tick);
        }
    }
    if (const std::optional<std::uint64_t> guard = guard_of(context, character)) {
        const std::vector<objects::FlashRecord>& shots = sim->drones.guards[*guard].flash_records;
        // Walked from the back, so the record added last wins when several are fresh. The angles
        // come from that record and not from the hash.
        for (auto shot = shots.rbegin(); shot != shots.rend(); ++shot)
            if (sim->drones.frame_counter - shot->tick <= 1)
                return guard_flash_matrix(l, shot->rotation, shot->offsets[0], shot->offsets[1]);
        return std::nullopt;
    }
    // Counts in cycles of eight, lit when the count modulo 8 is 0 or 1. Character 0 flashes at
    // times 8 and 9 and is dark from 10 to 15; the factor 3 shifts its neighbours. The count
    // divided by 8 gives each cycle a new shape.
    const std::uint32_t u = saturate_u32(context.frame.frame_time) + 3u * low_word(character);
    if ((u & 6u) != 0 || context.frame.view.flashes_on == 0) return std::nullopt;
    return flash_matrix(l, (u >> 3) ^ spread_v);
}

}  // namespace

Mat4 character_item_matrix(const ItemContext& context, std::uint64_t v, const SceneInstance& item) {
    const Scene& scene = *context.frame.scene;
    const std::size_t x = checked_index(item.owner, scene.skinned_models.size(), "character list");
    const SkinnedModel& character = scene.skinned_models[x];
    // Collapsed at the character's placement and not at the item's bone, so the pose is not looked
    // up for a hidden character.
    if (frame_character_hidden(context.frame, character, x)) return collapsed_at(translation_of(character.transform));
    return bone_item_matrix(context, v, item);
}

Mat4 bone_item_matrix(const ItemContext& context, std::uint64_t v, const SceneInstance& item) {
    const Scene& scene = *context.frame.scene;
    const std::size_t x = checked_index(item.owner, scene.skinned_models.size(), "character list");
    const SkinnedModel& character = scene.skinned_models[x];
    const CharPose& pose = context.characters[checked_index(x, context.characters.size(), "character poses")];
    const auto bone = static_cast<std::uint64_t>(item.bone);

    Mat4 l;
    // Matrices apply from left to right: the item's transform places it on the bone, the bone
    // within the body, and the root in the world.
    if (pose.posed()) {
        const Mat4& b = pose.bones[checked_index(bone, pose.bones.size(), "bone list")];
        l = console_mat4_mul(console_mat4_mul(item.transform, b), pose.root);
    } else {
        // Without a pose the bone stands at its rest offset from the placement.
        checked_index(bone, character.skin.bone_map.size(), "bone list");
        // The stored bone pose is negated to give the bone's offset. A bone that is in the bone
        // map but has no stored pose keeps the identity and stands at the character's origin.
        Mat4 rest = IDENTITY;
        if (bone < character.skin.bone_poses.size())
            for (std::size_t c = 0; c < 3; ++c) rest[3][c] = flip_sign(character.skin.bone_poses[bone][c]);
        l = console_mat4_mul(console_mat4_mul(item.transform, rest), character.transform);
    }

    if (item.spinner != 0) {
        // The hand starts a quarter turn back and its angle falls as the clock runs.
        const float a =
            NEG_HALF_PI - clock_hand_turn(level_clock(scene.sim ? &*scene.sim : nullptr), item.spinner_index);
        const float s = console_sin_cos(a).sin, c = console_cos(a);
        Mat4 turn = IDENTITY;
        turn[1] = {0.0f, c, s, 0.0f};
        turn[2] = {0.0f, flip_sign(s), c, 0.0f};
        // Multiplied in front, so the hand turns about its own first axis before the bone carries
        // it along.
        l = console_mat4_mul(turn, l);
    }

    const Vec3 at = translation_of(l);
    // A guard whose held weapon is below 2 has its bone items collapsed here, before the gates are
    // asked.
    if (const std::optional<std::uint64_t> guard = guard_of(context, x))
        if (scene.sim->drones.guards[*guard].held_weapon < 2) return collapsed_at(at);

    const sim::Sim* sim = scene.sim ? &*scene.sim : nullptr;
    const std::optional<std::uint64_t> held = held_item_entry(scene, sim);
    // True for items of the view model that the player's current weapon uses. It implies a
    // simulation, so the gates below may read through sim.
    const bool held_character = held && *held == x;
    // The first kind that is set decides: a digit piece is not tested as a round piece or a flash
    // as well.
    if (item.digit != 0) {
        const std::size_t place = checked_index(item.digit_position, 4, "digit places");
        return held_character && digit_gate(*sim, place, item.digit_value) ? l : collapsed_at(at);
    }
    if (item.load_marker != 0) return held_character && ammo_gate(*sim, item.load_marker_point) ? l : collapsed_at(at);
    if (item.ammo_marker != 0)
        return held_character && counter_gate(*sim, item.ammo_marker_point) ? l : collapsed_at(at);
    if (item.flash != 0) return flash_gate(context, v, x, l, held_character).value_or(collapsed_at(at));
    return l;
}

float clock_hand_turn(float clock, std::uint8_t hand) {
    // fmod keeps the sign of the clock, so a negative angle is brought up by one turn. At 3240000
    // hundredths the hour hand, number 0, stands at three quarters of a turn, which is nine
    // o'clock.
    const float w = std::fmod(clock * HAND_RATE[checked_index(hand, HAND_RATE.size(), "clock hands")], SIN_TWO_PI);
    return w < 0.0f ? w + SIN_TWO_PI : w;
}

// The first word only seeds the chain, and the others each follow from the one before, so the
// flashes read words 1 to 3. The unsigned arithmetic wraps on purpose.
std::array<std::uint32_t, 4> flash_hash(std::uint32_t key) {
    std::array<std::uint32_t, 4> h{};
    h[0] = key * 747796405u + 2891336453u;
    for (std::size_t i = 1; i < h.size(); ++i) {
        std::uint32_t x = h[i - 1];
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        h[i] = x;
    }
    return h;
}

Mat4 player_flash_matrix(const Mat4& l, std::uint32_t key) {
    const std::array<std::uint32_t, 4> h = flash_hash(key);
    const float roll = unit_fraction(h[1]) * SIN_TWO_PI;
    const float s = 0.9f + 0.2f * unit_fraction(h[2]);
    const SineCosine r = console_sin_cos(roll);
    const Vec3 x = unit_row(l, 0), y = unit_row(l, 1), z = unit_row(l, 2);
    Mat4 m{};
    m[0] = {s * (r.sin * y.x + r.cos * x.x), s * (r.sin * y.y + r.cos * x.y), s * (r.sin * y.z + r.cos * x.z), 0.0f};
    m[1] = {s * (r.cos * y.x - r.sin * x.x), s * (r.cos * y.y - r.sin * x.y), s * (r.cos * y.z - r.sin * x.z), 0.0f};
    m[2] = {s * z.x, s * z.y, s * z.z, 0.0f};
    m[3] = {l[3][0], l[3][1], l[3][2], 1.0f};
    return m;
}

namespace {

// The two angles that turn a flash to the first row of L, and that row's length.
struct FlashAim {
    // Zero for a level first row; one that points straight up gives minus a quarter turn.
    float pitch = 0.0f;
    // Zero when the first row points along minus z. Both flash matrices add a quarter turn to it.
    float yaw = 0.0f;
    float length = 0.0f;
};
FlashAim flash_aim(const Mat4& l) {
    const std::array<float, 4>& f = l[0];
    return {gw::atan2(flip_sign(f[1]), std::sqrt(f[0] * f[0] + f[2] * f[2])),
            gw::atan2(flip_sign(f[0]), flip_sign(f[2])), length_of_components(f[0], f[1], f[2])};
}

}  // namespace

Mat4 flash_matrix(const Mat4& l, std::uint32_t key) {
    const std::array<std::uint32_t, 4> h = flash_hash(key);
    const FlashAim aim = flash_aim(l);
    // The first angle is spread over a whole turn, while the other two vary by at most 0.1 radians
    // either way.
    const Vec3 angles{aim.pitch + unit_fraction(h[1]) * SIN_TWO_PI,
                      aim.yaw + HALF_PI + 0.2f * (unit_fraction(h[2]) - 0.5f),
                      aim.length + 0.2f * (unit_fraction(h[3]) - 0.5f)};
    return rotation_from_angles(angles, translation_of(l));
}

// The variation comes from the caller and not from a hash, so a guard's flash looks the same for
// as long as its record is shown.
Mat4 guard_flash_matrix(const Mat4& l, float a, float b, float c) {
    const FlashAim aim = flash_aim(l);
    return rotation_from_angles({aim.pitch + a, aim.yaw + b + HALF_PI, aim.length + c}, translation_of(l));
}

// In hundredths of a second since midnight, as the hand rates expect: 3240000 is 9:00, 7020000 is
// 19:30 and 8100000 is 22:30. Levels outside the listed ranges start at midnight, and without a
// simulation the clock stands at 0.
float level_clock(const sim::Sim* sim) {
    if (sim == nullptr) return 0.0f;
    const std::uint32_t level = sim->drones.level_id;
    float start = 0.0f;
    if (level >= 0x07000001 && level <= 0x07000004)
        start = 3240000.0f;
    else if (level >= 0x07000005 && level <= 0x07000008)
        start = 7020000.0f;
    else if (level >= 0x07000009 && level <= 0x0700000B)
        start = 8100000.0f;
    else if (level == 0x0700000C || level == 0x0700000D)
        start = 2880000.0f;
    else if ((level >= 0x07000011 && level <= 0x07000013) || level == 0x0700004A)
        start = 2160000.0f;
    else if (level >= 0x07000014 && level <= 0x07000016)
        start = 1440000.0f;
    // A float holds whole numbers exactly up to 16777216, and a day has 8640000 hundredths, so the
    // sum keeps single hundredths for well over a day.
    return static_cast<float>(sim->drones.tail.statistics.clock_elapsed) + start;
}

// The entry found is a character index, which bone_item_matrix compares with the item's owner.
// None without a simulation or when the current weapon has no view model.
std::optional<std::uint64_t> held_item_entry(const Scene& scene, const sim::Sim* sim) {
    if (sim == nullptr) return std::nullopt;
    const auto entry = scene.view_models.find(sim->player.weapon.current);
    if (entry == scene.view_models.end()) return std::nullopt;
    return entry->second;
}

}  // namespace gw::scene
