/*
 * Builds the level's doors from their placements, then moves them tick by tick along their key
 * paths. Each door's place on its path is pos01, and its transform is sampled from that. Requests
 * by channel, timer, lock or nearness go through react, which picks a direction and starts the
 * motion; tick_door advances it and arrive ends it. step collects the actors touching each door
 * and turns back a door that hits one. DOOR_BUSY holds a door to one handled change until
 * sync_groups copies states within groups and clears the mark. The channel snapshots must be taken
 * before the doors tick.
 */
#include "game/objects/doors.hpp"

#include "game/objects/door_flags.hpp"

#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "formats/level/placement_tags.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/capsule_push.hpp"

namespace gw::objects {

namespace {

constexpr std::uint32_t DOOR_KIND_WORD = 0xDB;
constexpr std::uint32_t DOOR_KIND_MASK = 0xA0FF;  // bits 13 and 15 make a placement no door
constexpr float DEFAULT_KEY_STEP = 0.033333335f;  // 1/30: thirty frames per key

// Bits 8 to 12 and 14 are ignored: 0x01DB is a door, while 0x20DB is not because bit 13 is set.
bool is_door(const Placement& p) { return (p.kind_word & DOOR_KIND_MASK) == DOOR_KIND_WORD; }

// The brackets fix the order of the float additions; regrouping them can change the last bits of a
// result and so the outcome of a close comparison.
float dot3(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
Vec3 axis(const Mat4& m, std::size_t i) { return {m[i][0], m[i][1], m[i][2]}; }
Vec3 translation(const Mat4& m) { return axis(m, 3); }

// Transposes the axes and turns the negated position into them, which is a true inverse only while
// the axes are of unit length and at right angles. With unturned axes and position (5, 0, 0) the
// last row becomes (-5, 0, 0), so the door's own position maps to the origin.
Mat4 inverse_of_pose(const Mat4& ref) {
    const Vec3 c0 = axis(ref, 0), c1 = axis(ref, 1), c2 = axis(ref, 2), t = translation(ref);
    Mat4 m{};
    m[0] = {c0.x, c1.x, c2.x, 0.0f};
    m[1] = {c0.y, c1.y, c2.y, 0.0f};
    m[2] = {c0.z, c1.z, c2.z, 0.0f};
    m[3] = {-dot3(c0, t), -dot3(c1, t), -dot3(c2, t), 1.0f};
    return m;
}

// The door's centre as the door tick forms it: c2·z + c1·y + c0·x + T.
Vec3 tick_centre(const Door& d) {
    // Uses the current transform, so this centre travels with a moving door, unlike sph_pos, which
    // build fixes at the placed pose.
    const Mat4& m = d.transform;
    const Vec3 p = d.local_centre;
    auto c = [&](std::size_t j) { return ((m[2][j] * p.z + m[1][j] * p.y) + m[0][j] * p.x) + m[3][j]; };
    return {c(0), c(1), c(2)};
}

float door_distance2(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return (dx * dx + dy * dy) + dz * dz;
}

// A squared distance, to be compared with door_distance2 without a root. The factor 2 widens the
// reach by about 1.41: radii 0.5 and 1.0 give 4.5, a distance of about 2.12 rather than 1.5.
float near_threshold(float radius, float sph_r) {
    const float r = radius + sph_r;
    return 2.0f * (r * r);
}

// The first actor that is near the centre, skipping ignored ones.
const NearActor* first_near(std::span<const NearActor> near, Vec3 centre, float sph_r) {
    // Takes the first match in list order, not the closest actor. The pointer refers into the
    // caller's span and is good only as long as that is.
    for (const NearActor& a : near)
        if (a.ignore == 0 && door_distance2(centre, a.position) < near_threshold(a.radius, sph_r)) return &a;
    return nullptr;
}

// The opener is the front entry of the list, whatever its distance or ignore mark, so the order of
// the list decides who it is.
std::optional<Vec3> first_position(std::span<const NearActor> near) {
    if (near.empty()) return std::nullopt;
    return near.front().position;
}

// Turns pos01 into a key time and takes the pose there: with last_key 30 and pos01 0.5 it samples
// key 15. Without a path, or when the sample yields nothing, the door keeps the transform it has.
void resample(Door& d, bool smooth) {
    if (!d.path) return;
    if (auto m = d.path->sample(0, d.last_key, static_cast<float>(d.last_key) * d.pos01, smooth)) d.transform = *m;
}

bool spline(const Door& d) { return (d.flags & DOOR_SPLINE) != 0; }

}  // namespace

// Applies the same test in the same order as Doors::build, so entry k is the placement of
// doors[k].
std::vector<std::size_t> door_placement_indices(std::span<const Placement> placements) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (is_door(placements[i])) out.push_back(i);
    return out;
}

Doors Doors::build(std::span<const Placement> placements, std::span<const std::vector<std::uint8_t>> key_path_blocks,
                   const Level& level, std::size_t primary_part) {
    Doors out;
    for (std::size_t index = 0; index < placements.size(); ++index) {
        const Placement& p = placements[index];
        if (!is_door(p)) continue;
        const PlacementTags<12> tags(p);
        Door d;
        d.placement = index;
        // Every door may close a portal: the link step's plane and quad
        // tests decide which one, if any, it stands in.
        d.portal_door = 1;
        auto low16 = [&](std::size_t tag) { return static_cast<std::uint16_t>(tags[tag] & 0xFFFF); };
        d.kind = low16(0);
        d.grp = low16(1);
        d.ch_open = low16(2);
        d.ch_lock = low16(3);
        d.near_open = tags[4] != 0;
        d.snd_open = low16(5);
        d.snd_close = low16(6);
        d.snd_locked = low16(7);
        // Two tags feed one flag word; a bit set in either of them counts.
        d.flags = static_cast<std::uint16_t>((tags[8] | tags[9]) & 0xFFFF);
        d.appr = static_cast<std::uint8_t>(tags[10] & 0xFF);
        d.locked = static_cast<std::uint8_t>(tags[11] & 0xFF);

        const std::uint16_t declared = static_cast<std::uint16_t>(p.key_path_word & 0xFFFF);
        const std::uint16_t frames = static_cast<std::uint16_t>(p.key_path_word >> 16);
        const std::size_t block = p.key_path_index & 0xFFFF;
        // A path needs both a declared key count and a block index within range; otherwise the
        // door has none, and its state can change while its transform stays put.
        if (declared != 0 && block < key_path_blocks.size()) d.path = KeyPath::read_keys(key_path_blocks[block]);

        if (const auto found = resolve_entity(level, primary_part, p)) {
            d.local_centre = found->entity->bounds_centre;
            d.sph_r = found->entity->bounds_radius;
            d.object_flags = found->entity->flags;
            d.glist = found->model_id;
        } else {
            d.local_centre = p.position;
        }
        d.passable = (d.object_flags & 0x60) != 0;

        const Mat4 pose = placed_turn(p.angles, p.position);
        d.transform = pose;
        {
            // Worked out from the placed pose before the path sampling below replaces d.transform.
            // near_open_pass measures from this point, so it does not follow the door as it opens.
            const Vec3 c = d.local_centre;
            auto at = [&](std::size_t j) {
                return ((pose[3][j] + pose[0][j] * c.x) + pose[1][j] * c.y) + pose[2][j] * c.z;
            };
            d.sph_pos = {at(0), at(1), at(2)};
        }
        // The share of the path covered per tick: a frames word of 20 gives 0.05. A word of 0
        // takes the default step, which also keeps the division from running on zero.
        const float s1 = frames != 0 ? 1.0f / static_cast<float>(frames) : DEFAULT_KEY_STEP;
        // With no keys declared this wraps to 65535. Such a door has no path, and the samples that
        // use last_key are taken only with one.
        d.last_key = static_cast<std::uint16_t>(declared - 1);
        const bool starts_open = (d.flags & DOOR_STARTS_OPEN) != 0;
        const float last = static_cast<float>(d.last_key);
        // These doors run from pos01 0 (closed) to 1 (open). Doors of kind 0 in the other branch
        // rest closed at 0.5 and have an open end at both 0 and 1.
        if (d.kind != 0) {
            d.pos01 = starts_open ? 1.0f : 0.0f;
            d.speed = s1;
            if (d.path) {
                if (auto m = d.path->sample(0, d.last_key, last * d.pos01, true)) d.transform = *m;
                // The reference is the closed pose, key 0 here and the middle of the path for kind
                // 0, whatever pose the door starts in.
                if (auto ref = d.path->sample(0, d.last_key, 0.0f, true)) d.ref_inverse = inverse_of_pose(*ref);
            }
        } else {
            d.pos01 = starts_open ? 1.0f : 0.5f;
            // Frames words of 3 or less give q = 0 and an infinite speed: such a
            // door crosses its whole path in one tick.
            const std::int32_t q = saturating_trunc(0.5f / (2.0f * s1));
            d.speed = 0.5f / static_cast<float>(q);
            if (d.path) {
                if (auto ref = d.path->sample(0, d.last_key, last * 0.5f, true)) {
                    d.ref_inverse = inverse_of_pose(*ref);
                    // swing ties the two sides of the closed door to the two ends of its path, by
                    // whether the z axis at key 0 leans against the x axis of the closed pose.
                    // react, open_away and step multiply by it, so they need not know which way
                    // the keys were laid out.
                    if (auto key0 = d.path->sample(0, d.last_key, 0.0f, true))
                        d.swing = dot3(axis(*key0, 2), axis(*ref, 0)) < 0.0f ? 1.0f : -1.0f;
                    if (auto m = d.path->sample(0, d.last_key, last * d.pos01, true)) d.transform = *m;
                }
            }
        }
        d.state = starts_open ? DOOR_OPEN : DOOR_CLOSED;
        d.pos = p.position;
        out.doors.push_back(std::move(d));
    }
    // contacts runs parallel to doors and is indexed by the same number.
    out.contacts.resize(out.doors.size());
    return out;
}

// Run this before the first tick_door: an open door whose channel still reads 0 would be asked to
// close as soon as nobody is near it.
void Doors::set_open_channels(Channels& channels, std::uint32_t frame) const {
    for (const Door& d : doors)
        if ((d.flags & DOOR_STARTS_OPEN) != 0 && d.ch_open != 0) channels.set(d.ch_open, 1, frame);
}

// Call once per tick, before the doors tick. tick_door finds a freshly set lock channel by
// comparing the previous snapshot with the live value; a second call in the same tick would make
// both equal and the unlocking would be missed.
void Doors::snapshot_channels(const Channels& channels) {
    prev_channels = cur_channels;
    for (std::uint32_t c = 0; c < 256; ++c) cur_channels[c] = channels.value(c);
}

void Doors::set_state(std::size_t index, std::uint16_t next, Channels& channels, std::uint32_t frame,
                      std::vector<DoorSound>& sounds) {
    Door& d = doors[index];
    const std::uint16_t old = d.state;
    // The old state is checked too, so a door already opening does not repeat its sound. The
    // closing test below compares next as a number, not as a mask, and so depends on the numeric
    // order of the state constants.
    if ((next & DOOR_OPENING) != 0 && (old & DOOR_OPENING) == 0 && d.snd_open != NO_SOUND)
        sounds.push_back({d.snd_open, d.pos});
    if (next >= DOOR_CLOSING && (old & DOOR_CLOSING) == 0 && d.snd_close != NO_SOUND)
        sounds.push_back({d.snd_close, d.pos});
    // The channel reads open until a closing finishes and closed until an opening finishes.
    if (d.ch_open != 0) channels.set(d.ch_open, (old & DOOR_OPENED) != 0 ? 1 : 0, frame);
    d.state = next;
    d.open_timer = 0;
}

// Chooses the end of the path by the side the opener stands on. With swing 1, an lzr of -0.4 gives
// dir -1 and pos01 falls from 0.5 towards 0; an lzr of 0 or more sends it towards 1.
void Doors::open_away(Door& d, float lzr, std::size_t index, Channels& channels, std::uint32_t frame,
                      std::vector<DoorSound>& sounds) {
    d.dir = lzr < 0.0f ? -d.swing : d.swing;
    set_state(index, DOOR_OPENING, channels, frame, sounds);
}

// Toggles the door and returns true only when a motion was started. The refusals up to the
// approach test leave cooldown and DOOR_BUSY untouched, so the door can be asked again in the same
// tick; past that point both are set even if nothing moved.
bool Doors::react(std::size_t index, std::optional<Vec3> opener, bool respect_lock, Channels& channels,
                  std::uint32_t frame, std::vector<DoorSound>& sounds) {
    Door& d = doors[index];
    if (respect_lock && d.locked != 0) return false;
    // A clear lock channel holds only a shut door; one that stands open may still close. Channel 0
    // means there is no lock.
    if (d.ch_lock != 0 && channels.value(d.ch_lock) == 0 && (d.state & DOOR_SHUT) != 0) {
        if (d.snd_locked != NO_SOUND) sounds.push_back({d.snd_locked, d.pos});
        return false;
    }
    if ((d.flags & DOOR_BUSY) != 0) return false;
    if (d.appr != 0 && opener) {
        const Vec3 c2 = axis(d.transform, 2);
        const Vec3 p = *opener;
        // The offset from the opener to the door along the door's z axis. For a door at z 10
        // facing +z and an opener at z 8, o is 2: appr 1 lets him through and appr 2 refuses with
        // the locked sound.
        const float o = (d.pos.z - p.z) * c2.z + ((d.pos.x - p.x) * c2.x + (d.pos.y - p.y) * c2.y);
        if ((d.appr == 1 && o < 0.0f) || (d.appr == 2 && o > 0.0f)) {
            if (d.snd_locked != NO_SOUND) sounds.push_back({d.snd_locked, d.pos});
            return false;
        }
    }
    // The first request to get this far lifts the approach limit for good, since only build sets
    // it. A request without an opener skips the test and lifts it as well.
    d.appr = 0;

    bool result = false;
    if (d.kind == 1 || d.kind == 2) {
        if ((d.state & DOOR_SHUT) != 0) {
            d.dir = 1.0f;
            set_state(index, DOOR_OPENING, channels, frame, sounds);
            result = true;
        } else if ((d.state & DOOR_OPENED) != 0) {
            d.dir = -1.0f;
            set_state(index, DOOR_CLOSING, channels, frame, sounds);
            result = true;
        }
    } else if (d.kind == 0) {
        // The opener's coordinate along the reference pose's z axis.
        const Vec3 q = opener.value_or(d.pos);
        const Mat4& r = d.ref_inverse;
        const float lzr = ((q.x * r[0][2] + r[3][2]) + q.y * r[1][2]) + q.z * r[2][2];
        if ((d.state & DOOR_OPENED) != 0) {
            // Shifts the blocking zone by 0.3 before measuring. With dir and swing 1 and sph_r 1,
            // lzr 0.1 gives k = -0.2 and the door stays open; lzr 1 gives 0.7 and lzr -2 gives
            // -2.3, which is beyond the radius, so in both cases it closes.
            const float side = d.dir * d.swing >= 0.0f ? -0.3f : 0.3f;
            const float k = (lzr + side) * d.dir * d.swing;
            // The opener stands where the door would swing.
            if (!(k < 0.0f && d.sph_r > std::fabs(k))) {
                // Closing leads back to the middle from whichever end the door stands at.
                d.dir = d.pos01 > 0.5f ? -1.0f : 1.0f;
                set_state(index, DOOR_CLOSING, channels, frame, sounds);
                result = true;
            }
        } else if ((d.state & DOOR_SHUT) != 0) {
            open_away(d, lzr, index, channels, frame, sounds);
            result = true;
        }
    }
    // Reached even when the opener blocked the swing. step ignores contacts until tick_door has
    // counted the cooldown down to 0.
    d.cooldown = 2;
    d.flags |= DOOR_BUSY;
    return result;
}

// The caller must put pos01 on its end value first, because the final pose is sampled from it. The
// channel is written from the moving state, before next replaces it, and the resting pose is
// sampled smooth whatever DOOR_SPLINE says.
void Doors::arrive(Door& d, std::uint16_t next, Channels& channels, std::uint32_t frame) {
    if (d.ch_open != 0) channels.set(d.ch_open, (d.state & DOOR_OPENED) != 0 ? 1 : 0, frame);
    d.state = next;
    d.open_timer = 0;
    resample(d, true);
}

std::vector<DoorSound> Doors::tick_door(std::size_t index, Channels& channels, std::span<const NearActor> near,
                                        std::uint32_t frame) {
    std::vector<DoorSound> sounds;
    Door& d = doors[index];
    // Counted down ahead of the busy test, so a busy door's cooldown still runs out.
    if (d.cooldown > 0) --d.cooldown;
    // A door that already changed, or copied its group, waits for sync_groups; it also adds
    // nothing to group_state in this call.
    if ((d.flags & DOOR_BUSY) != 0) return sounds;
    auto someone_near = [&] { return first_near(near, tick_centre(d), d.sph_r) != nullptr; };
    const std::optional<Vec3> opener = first_position(near);

    // The channel acts as a command only on a door at rest: on opens a closed one, off closes an
    // open one once nobody is near. Passing false for respect_lock bypasses `locked`, but react
    // still checks ch_lock.
    if ((d.state == DOOR_CLOSED || d.state == DOOR_OPEN) && d.ch_open != 0) {
        if (channels.value(d.ch_open) != 0) {
            if (d.state == DOOR_CLOSED) react(index, opener, false, channels, frame, sounds);
        } else if (d.state == DOOR_OPEN) {
            if (!someone_near()) react(index, opener, false, channels, frame, sounds);
            d.open_timer = 0;
        }
    }
    if (d.ch_lock != 0) {
        // A lock channel past the snapshot tables reads 0 there, and live as clear.
        const std::uint8_t before = d.ch_lock < prev_channels.size() ? prev_channels[d.ch_lock] : 0;
        // Only the change from clear to set unlocks. react runs while ch_lock is still in place
        // and passes its lock test because the channel is now on. Zeroing ch_lock afterwards makes
        // the unlocking permanent: clearing the channel later does not lock the door again.
        if (before == 0 && channels.value(d.ch_lock) != 0) {
            messages.push_back({TEXT_DOOR_UNLOCKED, DOOR_MESSAGE_TICKS});
            react(index, opener, false, channels, frame, sounds);
            d.ch_lock = 0;
            d.flags |= DOOR_BUSY;
        }
    }
    if ((d.flags & DOOR_KEEP_OPEN) == 0 && d.state == DOOR_OPEN) {
        // The door asks to close on its 360th tick open. If someone is near then, the timer
        // restarts and the full wait runs again.
        ++d.open_timer;
        if (d.open_timer > 359) {
            if (!someone_near()) react(index, opener, false, channels, frame, sounds);
            d.open_timer = 0;
        }
    }
    // A motion started by react above takes its first step in this same call, since DOOR_BUSY was
    // tested only on entry.
    if ((d.state & DOOR_MOVING) != 0) {
        if (switch_present("GW_DOORTRACE"))
            fmt::print(stderr, "[doortrace] #{} f{} state {:#x} pos01 {:.4f} dir {:.1f} speed {:.4f} flags {:#x}\n",
                       index, frame, d.state, d.pos01, d.dir, d.speed, d.flags);
        // Samples before pos01 advances, so the pose trails the position by one tick until arrive
        // samples the end itself.
        resample(d, spline(d));
        d.pos01 = d.dir * d.speed + d.pos01;
        if (d.kind == 0) {
            // A closing two-way door tests its closed arrival first: with an
            // infinite speed it would otherwise pass an end and arrive open.
            if ((d.state & DOOR_CLOSING) != 0 && d.speed >= std::fabs(0.5f - d.pos01)) {
                d.pos01 = 0.5f;
                arrive(d, DOOR_CLOSED, channels, frame);
            } else if (d.pos01 < 0.0f || d.pos01 > 1.0f) {
                d.pos01 = std::clamp(d.pos01, 0.0f, 1.0f);
                arrive(d, DOOR_OPEN, channels, frame);
            }
        } else if (d.kind == 1 || d.kind == 2) {
            if (d.pos01 < 0.0f) {
                d.pos01 = 0.0f;
                arrive(d, DOOR_CLOSED, channels, frame);
            } else if (d.pos01 > 1.0f) {
                d.pos01 = 1.0f;
                arrive(d, DOOR_OPEN, channels, frame);
            }
        }
    }
    // States are ORed together, so an entry equals DOOR_CLOSED or DOOR_OPEN only if no door of the
    // group added another bit. Bits from an earlier tick stay until the entry is reset.
    if (d.grp >= 1 && d.grp <= 100) group_state[d.grp] |= d.state;
    return sounds;
}

bool CapsulePushShapeTest::touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                                   float margin) const {
    // Works on a capsule of its own and runs through all the triangles with it instead of stopping
    // at the first hit; the caller's points are left alone.
    world::CapsuleState capsule{top, bottom, radius, margin, Vec3{}, false, false};
    bool touched = false;
    for (const world::Triangle& t : triangles)
        if (world::capsule_push_triangle(t, 0, capsule, false, Vec3{})) touched = true;
    return touched;
}

// Works in two passes: the first gathers contacts for each door, the second lets doors react. No
// door moves during the first, which is why a door's world triangles can be built once and shared
// by all actors.
std::vector<DoorSound> Doors::step(std::span<const DoorActor> actors, Channels& channels, std::uint32_t frame,
                                   std::optional<DoorShapes> shapes) {
    std::vector<DoorSound> sounds;
    contacts.resize(doors.size());
    for (auto& list : contacts) list.clear();
    shape_known_.assign(doors.size(), 0);
    shape_.resize(doors.size());

    for (const DoorActor& a : actors) {
        const Vec3 s0 = a.sweep_start;
        const Vec3 dv{a.sweep_end.x - s0.x, a.sweep_end.y - s0.y, a.sweep_end.z - s0.z};
        const float length2 = dot3(dv, dv);
        for (std::size_t i = 0; i < doors.size(); ++i) {
            const Door& d = doors[i];
            const Vec3 c = transform_point(d.transform, d.local_centre);
            const float r = d.sph_r * 1.5f + a.sweep_radius;
            float f = 0.0f;
            // Finds the point of the sweep closest to the door's centre. For a sweep from (0,0,0)
            // to (4,0,0) and a centre at (1,2,0), f is 4/16 = 0.25 and the point is (1,0,0). An
            // actor that did not move keeps f at 0, which avoids dividing by zero.
            if (length2 > 0.0f) f = std::clamp(dot3({c.x - s0.x, c.y - s0.y, c.z - s0.z}, dv) / length2, 0.0f, 1.0f);
            const Vec3 q{s0.x + dv.x * f, s0.y + dv.y * f, s0.z + dv.z * f};
            if (!(r * r > door_distance2(q, c))) continue;
            // 0 means not looked up yet, 1 that no triangles were found and the sphere test alone
            // decides, 2 that shape_ holds the door's triangles in world space.
            if (shape_known_[i] == 0) {
                shape_known_[i] = 1;
                shape_[i].clear();
                if (shapes && d.glist != 0) {
                    const auto found = shapes->models.find(d.glist);
                    if (found != shapes->models.end()) {
                        shape_known_[i] = 2;
                        for (const world::Triangle& t : found->second)
                            shape_[i].push_back({transform_point(d.transform, t.a), transform_point(d.transform, t.b),
                                                 transform_point(d.transform, t.c)});
                    }
                }
            }
            if (shape_known_[i] == 2) {
                // A touching actor gets a slightly wider capsule, so contact is kept across a gap
                // of up to 0.02.
                const float ra = a.capsule_radius + (a.touch != 0 ? 0.02f : 0.0f);
                // shapes may be dereferenced here because state 2 is reached only when it was
                // given.
                if (!shapes->test.touches(shape_[i], a.top, a.bottom, ra, ra + 0.1f)) continue;
            }
            contacts[i].push_back({a.position, a.touch, a.push});
        }
    }

    for (std::size_t i = 0; i < doors.size(); ++i) {
        Door& d = doors[i];
        // A door that has just reacted ignores contacts while its cooldown runs, which keeps it
        // from flipping back and forth each tick.
        if (contacts[i].empty() || d.cooldown != 0) continue;
        const DoorContact* contact = nullptr;
        for (const DoorContact& c : contacts[i]) {
            // The first contact in actor order that touches, or has push 1, speaks for the door;
            // the others are ignored.
            if (c.touch != 0 || c.push == 1) {
                contact = &c;
                break;
            }
        }
        if (contact == nullptr) continue;
        const std::int16_t kind = static_cast<std::int16_t>(d.kind);
        // Kind 1 is not turned back by contacts, and kind 2 only while it is closing.
        if (kind == 1) continue;
        if (kind == 2) {
            if (d.state != DOOR_CLOSING) continue;
            d.dir = -d.dir;
            set_state(i, DOOR_OPENING, channels, frame, sounds);
            resample(d, spline(d));
        } else if (kind == 0 && (d.state & DOOR_MOVING) != 0) {
            const Vec3 c2 = axis(d.transform, 2);
            const float lz = dot3(c2, contact->position) - dot3(c2, translation(d.transform));
            // Makes the sign mean the same on both halves of the path: negative is in the way of
            // closing, positive in the way of opening. With swing 1, pos01 0.8 and lz 0.3, f is
            // -0.3, so a closing door turns back and an opening one carries on. Offsets within
            // 0.0002 of the door's plane count for neither.
            float f = lz * d.swing;
            if (d.pos01 > 0.5f) f = -f;
            if (switch_present("GW_DOORTRACE"))
                fmt::print(stderr,
                           "[doorreact] #{} state {:#x} pos01 {:.4f} dir {:.1f} swing {:.1f} lz {:.4f} f {:.4f} hit "
                           "({:.2f},{:.2f},{:.2f})\n",
                           i, d.state, d.pos01, d.dir, d.swing, lz, f, contact->position.x, contact->position.y,
                           contact->position.z);
            if ((d.state & DOOR_CLOSING) != 0 && f < -0.0002f) {
                d.dir = -d.dir;
                set_state(i, DOOR_OPENING, channels, frame, sounds);
            } else if ((d.state & DOOR_OPENING) != 0 && f > 0.0002f) {
                d.dir = -d.dir;
                set_state(i, DOOR_CLOSING, channels, frame, sounds);
            } else {
                // A contact on the harmless side leaves no cooldown, so the door can still react
                // to a real one on the next tick.
                continue;
            }
        }
        // The tail of every handled contact.
        resample(d, spline(d));
        d.cooldown = 2;
        d.flags |= DOOR_BUSY;
    }
    return sounds;
}

void Doors::sync_groups() {
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& leader = doors[i];
        if (leader.grp == 0) continue;
        for (std::size_t j = 0; j < doors.size(); ++j) {
            Door& member = doors[j];
            // Busy members acted this tick and keep their own state. If door 0 is idle and door 1
            // of its group was just opened, the pass with 0 as leader skips 1, and the pass with 1
            // as leader copies the opening to 0.
            if (j == i || member.grp != leader.grp || (member.flags & DOOR_BUSY) != 0) continue;
            member.dir = leader.dir;
            member.pos01 = leader.pos01;
            member.state = leader.state;
            member.open_timer = leader.open_timer;
            member.flags |= DOOR_BUSY;
            // Members share pos01 but sample their own key paths, so each moves in its own place.
            resample(member, spline(member));
        }
    }
    // Frees every door, grouped or not, for the next change; work that relies on the busy marks
    // has to come before this call.
    for (Door& d : doors) d.flags &= static_cast<std::uint16_t>(~DOOR_BUSY);
}

std::vector<DoorSound> Doors::near_open_pass(std::span<const NearActor> near, Channels& channels, std::uint32_t frame) {
    std::vector<DoorSound> sounds;
    if (near.empty()) return sounds;
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& d = doors[i];
        // Only doors with no open channel are handled here; those that have one are driven through
        // tick_door. Kind 0 is left out as well.
        if (d.kind == 0 || !d.near_open || d.state != DOOR_CLOSED || d.ch_open != 0 || d.locked != 0) continue;
        if (d.ch_lock != 0 && channels.value(d.ch_lock) == 0) continue;
        // Any actor in reach triggers the door, but the position handed on for react's approach
        // test is that of the front entry.
        if (first_near(near, d.sph_pos, d.sph_r) != nullptr)
            react(i, near.front().position, true, channels, frame, sounds);
    }
    return sounds;
}

// The flag can come back true at most once per door. A suppressed call does not use up the chance,
// whereas a call on a locked door does, since touched is set before the lock is looked at.
std::pair<bool, std::uint32_t> Doors::first_touch(std::size_t index, bool suppress, const Channels& channels) {
    Door& d = doors[index];
    if (suppress || d.touched) return {false, TEXT_DOOR_FIRST_TOUCH};
    d.touched = true;
    if (d.ch_lock != 0 && channels.value(d.ch_lock) == 0) return {false, TEXT_DOOR_FIRST_TOUCH};
    // Groups above 100 gather no state in tick_door, so they count as not open; testing that first
    // also keeps the index within the range tick_door writes.
    if (d.grp != 0) return {d.grp > 100 || group_state[d.grp] != DOOR_OPEN, TEXT_DOOR_FIRST_TOUCH};
    return {d.state != DOOR_OPEN, TEXT_DOOR_FIRST_TOUCH};
}

void Doors::log_setup(const ModelTriangles* models, std::FILE* out) const {
    if (!switch_present("GW_DOORLOG")) return;
    fmt::print(out, "=== GW_DOORLOG frame: {} doors ===\n", doors.size());
    fmt::print(out,
               "idx placement kind grp ch_open ch_lock flags     appr locked glist        in_shapes state  pos01  "
               "open_timer sph.pos                      sph.r\n");
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& d = doors[i];
        const bool in_shapes = models != nullptr && models->contains(d.glist);
        fmt::print(out,
                   "{:<3} {:<9} {:<4} {:<3} {:<7} {:<7} {:#06x} {:<4} {:<6} {:#010x} {:<9} {:#04x}  {:5.3f} {:<10} "
                   "({:7.2f},{:7.2f},{:7.2f}) {:5.3f}\n",
                   i, d.placement, static_cast<std::int16_t>(d.kind), d.grp, d.ch_open, d.ch_lock, d.flags, d.appr,
                   d.locked, d.glist, in_shapes, d.state, d.pos01, d.open_timer, d.sph_pos.x, d.sph_pos.y, d.sph_pos.z,
                   d.sph_r);
        fmt::print(out, "    bits: keep_open={} spline={} busy={} starts_open={}\n", (d.flags & DOOR_KEEP_OPEN) != 0,
                   (d.flags & DOOR_SPLINE) != 0, (d.flags & DOOR_BUSY) != 0, (d.flags & DOOR_STARTS_OPEN) != 0);
        const Vec3 t = translation(d.transform);
        fmt::print(out, "    matrix row3 ({:.3f},{:.3f},{:.3f}) keys {}\n", t.x, t.y, t.z, d.path ? "yes" : "NONE");
    }
}

void Doors::log_table(std::span<const NearActor> near, std::uint32_t frame, std::FILE* out) const {
    // Prints on every 60th frame and leaves out frame 0.
    if (!switch_present("GW_DOORLOG") || frame == 0 || frame % 60 != 0) return;
    fmt::print(out, "=== GW_DOORLOG @ frame {} ({} doors; {} actors) ===\n", frame, doors.size(), near.size());
    fmt::print(out,
               "idx placement state  pos01  open_timer keep_open blocked blocked_by                     sph.pos        "
               "               sph.r   closest_actor (d² / thresh)\n");
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& d = doors[i];
        const Vec3 c = tick_centre(d);
        const NearActor* blocker = first_near(near, c, d.sph_r);
        const std::string blocked_by = blocker != nullptr
                                           ? fmt::format("({:7.2f},{:7.2f},{:7.2f}) r={:.2f}", blocker->position.x,
                                                         blocker->position.y, blocker->position.z, blocker->radius)
                                           : "-";
        // This is the nearest actor not ignored, whereas the blocker above is the first one in
        // list order, so the two columns may name different actors.
        const NearActor* closest = nullptr;
        float best = 0.0f;
        for (const NearActor& a : near) {
            if (a.ignore != 0) continue;
            const float d2 = door_distance2(c, a.position);
            if (closest == nullptr || d2 < best) {
                closest = &a;
                best = d2;
            }
        }
        std::string closest_text;
        if (closest != nullptr) {
            const float d2 = door_distance2(d.sph_pos, closest->position);
            const float thresh = near_threshold(closest->radius, d.sph_r);
            closest_text =
                fmt::format("({:7.2f},{:7.2f},{:7.2f}) d²={:6.2f} thresh={:6.2f}{}", closest->position.x,
                            closest->position.y, closest->position.z, d2, thresh, d2 < thresh ? " [BLOCKS]" : "");
        }
        fmt::print(out,
                   "{:<3} {:<9} {:#04x}  {:5.3f} {:<10} {:<8} {:<7} {:<30} ({:7.2f},{:7.2f},{:7.2f}) {:5.3f}  {}\n", i,
                   d.placement, d.state, d.pos01, d.open_timer, (d.flags & DOOR_KEEP_OPEN) != 0, blocker != nullptr,
                   blocked_by, d.sph_pos.x, d.sph_pos.y, d.sph_pos.z, d.sph_r, closest_text);
    }
}

std::vector<std::uint8_t> flags_from_ids(const Doors& doors) {
    std::vector<std::uint8_t> out;
    out.reserve(doors.doors.size());
    for (const Door& door : doors.doors) {
        bool shut = false;
        // Kind 1 shuts its portals even while it stands open, and this is tested before the group
        // so that membership cannot change it.
        if (door.kind == 1)
            shut = true;
        else if (door.grp != 0)
            shut = door.grp < doors.group_state.size() && doors.group_state[door.grp] == DOOR_CLOSED;
        else
            shut = door.state == DOOR_CLOSED;
        out.push_back(shut ? 1 : 0);
    }
    return out;
}

}  // namespace gw::objects
