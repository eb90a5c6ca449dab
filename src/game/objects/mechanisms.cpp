/*
 * Sorts a level's placements by kind into lists of small channel-driven records and advances them
 * once per tick. Channels are the state they share: the step reads them throughout, but only the
 * channel links write them, so the links run before everything that must see the cleared values.
 * Guns append to the caller's shots and rules write into the caller's table. Marked objects and
 * rules can leave their lists during a step, so positions in those two lists do not last. Key
 * tracks take no part in the step and are sampled on request.
 */
#include "game/objects/mechanisms.hpp"

#include <algorithm>
#include <cmath>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/objects/path_objects.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_SPINNER = 0x71;
constexpr std::uint8_t KIND_CHANNEL_CLEAR = 0x41;
constexpr std::uint8_t KIND_GUN = 0xD2;
constexpr std::uint8_t KIND_MARKED = 0x3B;
constexpr std::uint8_t KIND_TRACK = 0xE7;
constexpr std::uint8_t KIND_RULE = 0xFB;
constexpr std::uint8_t KIND_POINTER = 0xD5;

constexpr std::uint16_t CLASS_DROPPED = 0x3B;  // id_hi of weapons that drop straight down with a tracer
constexpr std::uint16_t ID_LONG_RANGE = 0x6C;
// Two bits that are set together; update() removes them only by putting `flags` back to
// `base_flags`.
constexpr std::uint32_t MARKED_SHOWN = 0x30;
constexpr std::uint16_t RULE_TIMER = 30;
constexpr std::uint32_t RULE_NO_TARGET = 0xFF;

// Column 2 of the rotation rows: the axis the placement points along.
Vec3 column_2(const Mat4& m) { return {m[0][2], m[1][2], m[2][2]}; }

// A channel other than 0 that is set.
bool marked_channel_set(const Channels& channels, std::uint16_t c) { return c != 0 && channels.is_set(c); }

// The marked object's model: the entity's id, or for an entity without one the
// key of the part and index where the entity itself lives.
std::uint32_t marked_model_id(const Level& level, std::size_t primary_part, const Placement& p,
                              const LevelEntity& entity) {
    if (entity.id != -1) return static_cast<std::uint32_t>(entity.id);
    // The placement's own part and index stand unless its entity id resolves to another place, so
    // placements sharing one entity by id get the same key.
    EntityRef ref{primary_part, p.entity_index};
    if (p.entity_id != -1)
        if (const auto r = level.resolve(p.entity_id)) ref = *r;
    // The top bit marks a made-up key: part 2, entity 5 gives 0x80020005. The index must fit in 16
    // bits, or it would run into the part.
    return 0x80000000u | static_cast<std::uint32_t>(ref.part) << 16 | static_cast<std::uint32_t>(ref.entity);
}

}  // namespace

float class_59_range(std::uint16_t id_lo) {
    if (id_lo == ID_LONG_RANGE) return 900.0f;
    // The subtraction is done in int, and the cast back to 16 bits makes it wrap. Id 60 is 1 step
    // and gives 600; id 58 wraps to 65535 steps and gives 19660800.
    const std::uint32_t steps = static_cast<std::uint16_t>(id_lo - CLASS_DROPPED);
    return static_cast<float>(steps * 300u + 300u);
}

Mechanisms build_mechanisms(std::span<const Placement> placements,
                            std::span<const std::vector<std::uint8_t>> key_path_blocks, const Level& level,
                            std::size_t primary_part) {
    Mechanisms out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        switch (p.kind()) {
            // The placement's angles serve as the turn added per tick, and the turned value starts
            // from zero.
            case KIND_SPINNER: out.spinners.push_back({p.angles, {}, static_cast<std::uint16_t>(p.param(1))}); break;
            case KIND_CHANNEL_CLEAR:
                out.channel_clears.push_back(
                    {static_cast<std::uint16_t>(p.param(0)), static_cast<std::uint16_t>(p.param(1))});
                break;
            case KIND_GUN: {
                const Mat4 m = placed_turn(p.angles, p.position);
                // Filled by member order: the weapon comes from parameter 1 and the channel from
                // parameter 0. Both have the same type, so swapping the two members in the struct
                // would still compile and mix them up.
                out.guns.push_back({p.position, column_2(m), static_cast<std::uint16_t>(p.param(1)),
                                    static_cast<std::uint16_t>(p.param(0)), false});
                break;
            }
            case KIND_MARKED: {
                const PlacementTags<4> tags(p);
                MarkedObject o;
                o.transform = placed_turn(p.angles, p.position);
                o.centre = p.position;
                if (const auto found = resolve_entity(level, primary_part, p)) {
                    o.centre = transform_point(o.transform, found->entity->bounds_centre);
                    o.base_flags = found->entity->flags;
                    o.model_id = marked_model_id(level, primary_part, p, *found->entity);
                }
                // A non-zero tag 0 starts the object with the shown bits. They stay until
                // channel_a is first set, when update() goes back to the base flags.
                o.flags = o.base_flags | (tags[0] != 0 ? MARKED_SHOWN : 0u);
                o.channel_a = static_cast<std::uint16_t>(tags[0]);
                o.channel_b = static_cast<std::uint16_t>(tags[1]);
                o.range = static_cast<std::uint16_t>(tags[2]);
                // Taken before the push, so the first object gets 0. It is not renumbered when
                // others are dropped.
                o.index = static_cast<std::uint16_t>(out.marked.size());
                o.mode = static_cast<std::uint8_t>(tags[3]);
                out.marked.push_back(o);
                break;
            }
            case KIND_TRACK: {
                KeyTrack t;
                const std::size_t item = p.key_path_index & 0xFFFF;
                // An item past the blocks leaves the keys as constructed; the track is still added
                // with its id and length.
                if (item < key_path_blocks.size()) t.keys = path_keys(key_path_blocks[item]);
                t.id = static_cast<std::uint16_t>(p.param(0));
                t.length = static_cast<std::uint16_t>(p.key_path_word);
                t.tag1 = static_cast<std::uint8_t>(p.param(1));
                out.tracks.push_back(std::move(t));
                break;
            }
            case KIND_RULE: {
                const PlacementTags<4> tags(p);
                // A rule without parameters, trigger or target is left out here, so step() needs
                // no test for them.
                if (p.params.empty() || tags[0] == 0 || tags[2] == RULE_NO_TARGET) break;
                ChannelRule r;
                r.target = tags[2];
                r.trigger = static_cast<std::uint16_t>(tags[0]);
                r.stop = static_cast<std::uint16_t>(tags[1]);
                r.latch = static_cast<std::uint8_t>(tags[3]);
                out.rules.push_back(r);
                break;
            }
            case KIND_POINTER: {
                const Mat4 m = placed_turn(p.angles, p.position);
                out.pointers.push_back({p.entity_index, p.position, column_2(m), false});
                break;
            }
            default: break;
        }
    }
    return out;
}

std::optional<Mat4> KeyTrack::sample_phase(float phase) const {
    const std::size_t count = keys.keys.size();
    if (count < 2) return std::nullopt;
    const std::size_t n = length;
    // The last key used is limited by both the key count and the length, and is at least 1 so that
    // two keys always take part. Ten keys with length 6 give 5; four keys with length 0 give 1.
    const std::size_t last = std::max<std::size_t>(std::min(count - 1, n > 0 ? n - 1 : 0), 1);
    // The phase is scaled by the length and not by the last key: 0.5 with length 6 asks for 3.0.
    return keys.sample(0, static_cast<std::uint16_t>(last), phase * static_cast<float>(n), true);
}

void fire_channel_gun(ChannelGun& gun, const Channels& channels, const WeaponTable& weapons, Rng& rng,
                      std::vector<Shot>& shots) {
    // The size test must precede the read of the channel's value. Channel 0 gets no special
    // treatment here, unlike in marked_channel_set.
    if (gun.fired || gun.channel >= channels.values.size() || channels.values[gun.channel] == 0) return;
    // Fired even when the weapon is missing: the gun has had its one chance.
    gun.fired = true;
    if (gun.weapon >= weapons.weapons.size()) return;
    const bool dropped = weapons.id_hi(gun.weapon) == CLASS_DROPPED;
    const std::uint32_t word_68 = weapons.word_68(gun.weapon);
    const std::uint32_t word_70 = weapons.word_70(gun.weapon);
    // A dropped weapon ignores where the gun points and starts from straight down; the spread is
    // applied after that.
    const Vec3 aim = dropped ? Vec3{0.0f, -1.0f, 0.0f} : gun.aim;
    // A weapon without spread still goes through apply_random_spread, with 0, so it uses up the
    // same random draws as the others and later results do not shift.
    const float spread = (word_68 & NO_SPREAD) != 0 ? 0.0f : weapons.spread(gun.weapon);
    const Vec3 direction = apply_random_spread(aim, spread, rng);

    Shot b;
    if (dropped) {
        b.blast = class_59_range(weapons.id_lo(gun.weapon));
        b.homing = 1;
        // The gun's homing direction is its perturbed aim, where a guard's is its origin.
        b.homing_dir = direction;
        b.homing_delay = 100;
    } else {
        b.blast = (word_70 & LONG_RANGE) != 0 ? 300.0f : 210.0f;
    }
    b.owner = -1;
    b.pos = gun.position;
    b.dir = direction;
    b.speed = weapons.damage(gun.weapon);
    b.travelled = 0.0f;
    b.range = weapons.real_1c(gun.weapon);
    b.damage = weapons.real_0c(gun.weapon);
    b.weapon = gun.weapon;
    // The channel gun writes its weapon's no-spread bit into the near-miss byte.
    b.whizz = (word_68 & NO_SPREAD) != 0 ? 1 : 0;
    b.slow_flag = (word_70 & SILENT) != 0 ? 1 : 0;
    b.world_flag = weapons.lacks_flag_6d_3(gun.weapon) ? 1 : 0;
    shots.push_back(b);
}

void MarkedObject::update(Vec3 point, const Channels& channels) {
    if (channel_a != 0) {
        // Until channel_a is set the whole object is frozen, its fade included.
        if (!marked_channel_set(channels, channel_a)) return;
        flags = base_flags;
    }
    if (mode != 0) {
        // In this mode the shown bits follow channel_b from tick to tick. With mode 0 a set
        // channel_b instead latches the object for good, and step() drops it. A channel_b of 0
        // counts as not set in both.
        if (marked_channel_set(channels, channel_b))
            flags |= MARKED_SHOWN;
        else
            flags = base_flags;
    } else if (marked_channel_set(channels, channel_b)) {
        latch = true;
    }
    if (range != 0) {
        const float dx = centre.x - point.x, dy = centre.y - point.y, dz = centre.z - point.z;
        const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
        const float r = static_cast<float>(range);
        // At or beyond the range the last fade is kept, not reset.
        if (d < r) {
            // Zero up to half the range, then rising to the edge: with range 100, a distance of 50
            // gives 0 and 75 gives 127.
            const float v = std::clamp(2.0f * std::max(d / r - 0.5f, 0.0f) * 255.0f, 0.0f, 255.0f);
            fade = static_cast<std::uint8_t>(v);
        }
    }
}

void Mechanisms::step(Channels& channels, const WeaponTable& weapons, Rng& rng, std::vector<Shot>& shots, Vec3 point,
                      std::uint32_t source, std::array<std::int32_t, RULE_TABLE_SIZE>& table) {
    // Links run in list order on the live channels, so one that clears a later link's watched
    // channel stops that link in the same tick.
    for (const ChannelClear& c : channel_clears)
        if (channels.is_set(c.watch) && c.clear != 0) channels.set(c.clear, 0, source);
    for (Spinner& s : spinners)
        if (!channels.is_set(s.stop_channel))
            s.value = {s.value.x + s.rate.x, s.value.y + s.rate.y, s.value.z + s.rate.z};
    for (ChannelGun& g : guns) fire_channel_gun(g, channels, weapons, rng, shots);
    for (MarkedObject& m : marked) m.update(point, channels);
    // Dropped only after the loop, since erasing inside it would invalidate the iteration.
    std::erase_if(marked, [](const MarkedObject& m) { return m.latch; });
    for (Pointer& p : pointers) {
        const Vec3 off{p.position.x - point.x, p.position.y - point.y, p.position.z - point.z};
        // `off` runs from the point to the pointer, so the result is true when the point lies on
        // the side the direction points to. A pointer at the origin facing +z with the point at z
        // = 5 gives -5, hence true.
        p.behind = (off.x * p.direction.x + off.y * p.direction.y) + off.z * p.direction.z < 0.0f;
    }
    for (ChannelRule& r : rules) {
        // Each clause runs in turn; a rule marked done still counts down this tick and leaves after it.
        if (channels.is_set(r.stop)) r.done = true;
        // Each tick with the trigger set restarts the count. A trigger set only at tick 10 writes
        // the table at ticks 10 to 39, 30 times in all.
        if (channels.is_set(r.trigger)) r.timer = RULE_TIMER;
        if (r.timer != 0) {
            --r.timer;
            // The target comes from level data unchecked, so it is bounded here; a rule outside
            // the table still counts down.
            if (r.target < RULE_TABLE_SIZE) table[r.target] = 2;
            // A latched rule acts for one tick and is then removed, whatever is left on its timer.
            if (r.latch != 0) r.done = true;
        }
    }
    std::erase_if(rules, [](const ChannelRule& r) { return r.done; });
}

Mechanisms::Mechanisms() = default;
Mechanisms::Mechanisms(const Mechanisms&) = default;
Mechanisms& Mechanisms::operator=(const Mechanisms&) = default;
Mechanisms::Mechanisms(Mechanisms&&) noexcept = default;
Mechanisms& Mechanisms::operator=(Mechanisms&&) noexcept = default;
Mechanisms::~Mechanisms() = default;

}  // namespace gw::objects
