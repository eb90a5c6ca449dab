/*
 * Drives the local player by script in a network match, so that firing, walking, collecting,
 * weapon changes and gun mounting can be tried without hands on the controls. The switches are
 * held as raw text and parsed where they are used, some behind a per-thread memo. Each tick the
 * aids write into one input record in a fixed order, and a later aid overwrites the movement of an
 * earlier one. Two further entry points nudge the local body at a chosen tick and decide whether a
 * tick is to be captured. Progress along a route and the number of captures live in counters that
 * outlast the tick.
 */
#include "app/online/net_test_aids.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/entry/command_line.hpp"
#include "app/load/loaded_level.hpp"
#include "core/host_libm.hpp"
#include "core/number_text.hpp"
#include "core/short_list.hpp"
#include "core/switches.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/sim.hpp"

namespace gw::app {

namespace {

// The button is down for the first 6 ticks of every 12, which makes separate presses instead of
// one long hold.
constexpr std::uint32_t FIRE_PERIOD = 12;
constexpr std::uint32_t FIRE_ON = 6;
constexpr std::uint32_t PICK_PERIOD = 600;
constexpr std::uint8_t WAITING_TO_RETURN = 2;  // a taken pick-up that respawns, until it does
constexpr std::uint32_t JUMP_PERIOD = 97;
constexpr std::size_t NET_SWITCH_LAST_WEAPON = 113;
// Distances are measured on the ground plane. The seat's limit is much tighter than the
// waypoint's, as a waypoint only has to be passed.
constexpr float WAYPOINT_REACHED = 1.5f;
constexpr float SEAT_NEAR = 0.6f;

// The switches are read every tick and almost never change: each place keeps
// the parsed form of the text it saw last and parses again only when the text
// differs.
template <typename T>
struct Parsed {
    std::string text;
    T value{};
    // Tells "nothing parsed yet" from an empty text, which would otherwise match the initial empty
    // string and never be parsed.
    bool filled = false;

    // The reference points into the memo, so its contents change on the next call with a different
    // text.
    template <typename Parse>
    const T& of(const std::string& now, Parse parse) {
        if (!filled || now != text) {
            value = parse(std::string_view(now));
            text = now;
            filled = true;
        }
        return value;
    }
};

// Place is only a tag that gives each switch its own static memo. With one shared memo, two
// switches with different texts would push each other out and parse again on every tick. The tags
// are never instantiated, so declaring them is enough.
template <typename Place>
std::optional<TickRange> range_of(const std::optional<std::string>& text) {
    static thread_local Parsed<std::optional<TickRange>> memo;
    return text ? memo.of(*text, parse_tick_range) : std::nullopt;
}
struct AutofirePlace;
struct AutomovePlace;
struct AutopickPlace;
struct AutomountPlace;

float horizontal_distance(Vec3 a, Vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The heading that walks from `from` towards `to` (heading 0 faces +z).
float heading_to(Vec3 from, Vec3 to) { return std::atan2(to.x - from.x, to.z - from.z); }

// Brings an angle into -pi to pi so that a turn takes the short way: from heading 3.0 to -3.0 the
// difference is -6.0, which becomes about 0.28.
float wrapped(float a) {
    constexpr float PI = std::numbers::pi_v<float>;
    while (a > PI) a -= 2.0f * PI;
    while (a < -PI) a += 2.0f * PI;
    return a;
}

float gun_heading(const ai::MountedGun& gun) { return gun.base_yaw + gun.yaw; }

// Height is kept, and a negative distance gives a point behind.
Vec3 ahead(Vec3 p, float heading, float distance) {
    return {p.x + distance * host_sinf(heading), p.y, p.z + distance * host_cosf(heading)};
}

// Replaces all four axes at once, so the last aid to call it in a tick decides the whole movement;
// buttons set by earlier aids stay.
void set_move(sim::TickInput& in, float forward, float strafe, float yaw, float pitch) {
    in.analog = {forward, strafe, yaw, pitch};
}

// A left button that is really held takes precedence, and the aid then adds nothing.
void autofire(const NetAidSwitches& sw, const NetAidTick& t, sim::TickInput& in) {
    const std::optional<TickRange> r = range_of<AutofirePlace>(sw.autofire);
    if (!r || t.left_button_held || !r->holds(t.net_tick)) return;
    // Counted from the start of the range: with a first tick of 100 the button is down on 100 to
    // 105, up on 106 to 111 and down again on 112.
    if ((t.net_tick - r->first) % FIRE_PERIOD < FIRE_ON) in.button_bytes[sim::TickInput::FIRE] = 1;
}

void automove(const NetAidSwitches& sw, const NetAidTick& t, sim::TickInput& in) {
    const std::optional<TickRange> r = range_of<AutomovePlace>(sw.automove);
    if (!r || !r->holds(t.net_tick)) return;
    // The slot's offset keeps players from moving in step. Slot 1 at tick 110 has m = 207: it
    // walks backward (207 of 240), does not strafe (57 of 150), turns at 0.03 (27 of 180) and
    // leaves the pitch alone (87 of 120).
    const std::uint32_t m = t.net_tick + 97u * t.local_slot;
    const float forward = m % 240 > 199 ? -0.5f : 1.0f;
    const std::uint32_t s = m % 150;
    const float strafe = s <= 29 ? 0.8f : s <= 44 ? -0.8f : 0.0f;
    const std::uint32_t y = m % 180;
    const float yaw = y <= 59 ? 0.03f : y <= 89 ? -0.02f : 0.0f;
    const std::uint32_t p = m % 120;
    const float pitch = p <= 19 ? 0.01f : p <= 39 ? -0.01f : 0.0f;
    set_move(in, forward, strafe, yaw, pitch);
    // The two periods share no factor, so after m = 0 jump and crouch next fall on the same tick
    // at m = 64777.
    if (m % 211 == 0) in.button_bytes[sim::TickInput::SPACE] = 1;
    if (m % 307 == 0) in.button_bytes[sim::TickInput::CROUCH] = 1;
}

void autopick(const NetAidSwitches& sw, const NetAidTick& t, const sim::Sim& sim, sim::TickInput& in) {
    const std::optional<TickRange> r = range_of<AutopickPlace>(sw.autopick);
    if (!r || !r->holds(t.net_tick) || !sim.local_slot.body) return;
    const world::Body& body = *sim.local_slot.body;
    std::vector<std::pair<float, Vec3>> items;
    for (const Vec3& at : autopick_targets(sim.drones.pickups)) items.emplace_back(horizontal_distance(body.position, at), at);
    if (items.empty()) return;
    // A stable sort keeps pick-ups at equal distance in list order, so the choice is repeatable.
    std::ranges::stable_sort(items, {}, &std::pair<float, Vec3>::first);
    const std::size_t choices = std::min<std::size_t>(items.size(), 3);
    // Slots spread over up to three nearest items and move on every 600 ticks. Slot 1 at tick 1300
    // computes 1 + 2 = 3, which is the nearest of three items or the second of two. The early
    // return on an empty list keeps the divisor above 0.
    const Vec3 target = items[(t.local_slot + t.net_tick / PICK_PERIOD) % choices].second;
    const float a = wrapped(heading_to(body.position, target) - body.heading);
    // More than 0.8 radians off course it creeps at 0.2 while turning, so it does not run wide of
    // the item. The turn is capped at 0.08 a tick, and the pitch is eased back to level.
    set_move(in, std::abs(a) < 0.8f ? 1.0f : 0.2f, 0.0f, std::clamp(a, -0.08f, 0.08f),
             std::clamp(-body.pitch, -0.05f, 0.05f));
    if (t.net_tick % JUMP_PERIOD == 0) in.button_bytes[sim::TickInput::SPACE] = 1;
}

}  // namespace

// Leaves out items that are gone and items still waiting to respawn, as walking to those would
// collect nothing.
std::vector<Vec3> autopick_targets(std::span<const ai::Pickup> pickups) {
    std::vector<Vec3> targets;
    for (const ai::Pickup& p : pickups)
        if (p.gone == 0 && p.pick_state != WAITING_TO_RETURN) short_list_push(targets, p.position());
    return targets;
}

namespace {

// Entries have the form tick:weapon, separated by commas. A malformed one is skipped without
// ending the list, and if two name the same tick the later one decides the requested weapon.
void weapon_switches(const NetAidSwitches& sw, const NetAidTick& t, sim::Sim& sim, sim::TickInput& in,
                     std::string& lines) {
    if (!sw.weapon_switch || !sim.weapons) return;
    const WeaponTable& table = *sim.weapons;
    TextPieces entries(*sw.weapon_switch, ',');
    while (const std::optional<std::string_view> entry = next_text_piece(entries)) {
        const std::size_t colon = entry->find(':');
        if (colon == std::string_view::npos) continue;
        TextPieces halves(*entry, ':');
        const std::optional<NumberResult<std::uint32_t>> tick = next_trimmed_integer(halves);
        if (!tick || !*tick || **tick != t.net_tick) continue;
        std::string_view weapon_text = entry->substr(colon + 1);
        while (!weapon_text.empty() && (weapon_text.front() == ' ' || weapon_text.front() == '\t'))
            weapon_text.remove_prefix(1);
        while (!weapon_text.empty() && (weapon_text.back() == ' ' || weapon_text.back() == '\t'))
            weapon_text.remove_suffix(1);
        const NumberResult<std::uint64_t> weapon = parse_weapon_id(weapon_text);
        // The check comes before the narrowing, so a large number cannot wrap round into a valid
        // id.
        if (!weapon || *weapon > NET_SWITCH_LAST_WEAPON) continue;
        const auto id = static_cast<std::uint8_t>(*weapon);
        // A table entry of 0 still gives one round.
        const auto clip = static_cast<std::int16_t>(std::max<std::uint16_t>(table.word_92(id), 1));
        sim.drones.inventory.give(table, id, clip, true);
        // Three clips are computed in 32 bits because the result may not fit 16: a clip of 30
        // gives 90 spare rounds, while 11000 would give 33000, over 32767, so a single clip is
        // added instead.
        const std::int32_t spare = 3 * std::int32_t{clip};
        sim.drones.inventory.add_ammo(table, id, spare <= 0x7FFF ? static_cast<std::int16_t>(spare) : clip);
        // The weapon is already in the inventory when the request goes into the input, so the
        // switch has something to select.
        in.button_bytes[sim::TickInput::WEAPON_REQUEST] = 1;
        in.button_bytes[sim::TickInput::WEAPON_ID] = id;
        lines += fmt::format("[net] test switch to {:#04x} at tick {}\n", id, t.net_tick);
    }
}

// Reads x and z in turn: "1;2;3;4" gives (1,2) and (3,4). One bad number drops the whole route,
// since skipping it would pair up the wrong coordinates; a last number without a partner is
// ignored.
std::vector<std::pair<float, float>> waypoints(const std::optional<std::string>& text) {
    std::vector<std::pair<float, float>> out;
    if (!text) return out;
    std::vector<float> numbers;
    TextPieces pieces(*text, ';');
    while (const std::optional<NumberResult<float>> n = next_trimmed_float(pieces)) {
        if (!*n) return {};
        numbers.push_back(**n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) out.emplace_back(numbers[i], numbers[i + 1]);
    return out;
}

// Picks a gun, walks the route's remaining waypoints and then the seat, and there turns to the gun
// and presses use. The watch variant goes to a point behind the first gun and never presses.
void automount(const NetAidSwitches& sw, NetAidCounters& counters, const NetAidTick& t, const sim::Sim& sim,
               ReplayRecord& rec, std::string& lines) {
    const std::optional<TickRange> r = range_of<AutomountPlace>(sw.automount);
    const auto& guns = sim.drones.mounted_guns;
    if (!r || !r->holds(t.net_tick) || guns.empty() || !sim.local_slot.body) return;
    const world::Body& body = *sim.local_slot.body;
    sim::TickInput& in = rec.input;

    std::optional<std::size_t> gun_index;
    Vec3 seat;
    if (sw.automount_watch) {
        // Watching takes the first gun even when it is in use; the other branch considers only
        // free guns and gives up for this tick if there are none.
        gun_index = 0;
        seat = mount_watch_point(guns.front());
    } else {
        std::optional<MountPick> best;
        for (std::size_t i = 0; i < guns.size(); ++i)
            if (guns[i].in_use == 0) best = nearest_mount_point_step(best, i, guns[i], body.position, false);
        if (!best) return;
        gun_index = best->gun;
        seat = best->seat;
    }
    const ai::MountedGun& gun = guns[*gun_index];

    const std::vector<std::pair<float, float>> route = waypoints(sw.automount_via);
    // The counter carries over from tick to tick, so a waypoint once reached is not walked to
    // again. One tick may pass several that lie close together.
    while (counters.waypoint < route.size()) {
        const auto [wx, wz] = route[counters.waypoint];
        if (horizontal_distance(body.position, Vec3{wx, body.position.y, wz}) >= WAYPOINT_REACHED) break;
        ++counters.waypoint;
    }
    Vec3 steer = seat;
    if (counters.waypoint < route.size())
        steer = Vec3{route[counters.waypoint].first, body.position.y, route[counters.waypoint].second};

    const float d = horizontal_distance(body.position, steer);
    // True only at the seat: a waypoint still being steered to is at least 1.5 away, well over
    // this limit.
    const bool near = d < SEAT_NEAR;
    // At the seat the heading aims at the gun's pivot, because the direction to a point almost
    // underfoot would swing wildly.
    const float error = wrapped(heading_to(body.position, near ? gun.pivot : steer) - body.heading);
    // Speed drops to 0.1 while the heading is off by 0.6 or more and to 0.3 within 2 units of the
    // goal, so the body does not overshoot or circle it.
    const float forward = near ? 0.0f : std::abs(error) >= 0.6f ? 0.1f : d < 2.0f ? 0.3f : 1.0f;
    // The view is eased toward a slight pitch of -0.15; a watcher at its point levels it instead.
    float pitch = std::clamp(-0.15f - body.pitch, -0.05f, 0.05f);
    std::uint8_t press = 0;
    if (near) {
        if (sw.automount_watch)
            pitch = std::clamp(-body.pitch, -0.05f, 0.05f);
        else if (std::abs(error) < 0.15f && t.net_tick % 20 == 0)
            press = 1;
    } else if (t.net_tick % JUMP_PERIOD == 0) {
        in.button_bytes[sim::TickInput::SPACE] = 1;
    }
    set_move(in, forward, 0.0f, std::clamp(error, -0.08f, 0.08f), pitch);
    if (press != 0) rec.e_press = 1;
    // A line is written on each press and otherwise only every 60 ticks, which keeps the log
    // readable.
    if (press != 0 || t.net_tick % 60 == 0) {
        const Vec3 p = body.position;
        lines += fmt::format(
            "[net] automount tick {} pos ({:.2f},{:.2f},{:.2f}) seat ({:.2f},{:.2f},{:.2f}) gun ({:.2f},{:.2f},{:.2f}) "
            "dist {:.2f} press {}\n",
            t.net_tick, p.x, p.y, p.z, steer.x, steer.y, steer.z, gun.pivot.x, gun.pivot.y, gun.pivot.z, d, press);
    }
}

// Only ever sets the press, so one already made by the mount aid in the same tick survives.
// Entries that do not parse are left out of the list.
void use_presses(const NetAidSwitches& sw, const NetAidTick& t, ReplayRecord& rec) {
    if (!sw.use_at) return;
    static thread_local Parsed<std::vector<std::uint32_t>> memo;
    const std::vector<std::uint32_t>& ticks = memo.of(*sw.use_at, [](std::string_view text) {
        std::vector<std::uint32_t> out;
        TextPieces pieces(text, ',');
        while (const std::optional<NumberResult<std::uint32_t>> n = next_trimmed_integer(pieces))
            if (*n) out.push_back(**n);
        return out;
    });
    if (std::ranges::find(ticks, t.net_tick) != ticks.end()) rec.e_press = 1;
}

}  // namespace

// Splits at the first dash, so "100-200" gives 100 and 200. A text without a dash is no range;
// single ticks are handled by the caller that accepts them.
std::optional<TickRange> parse_tick_range(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const NumberResult<std::uint32_t> a = parse_u32(text.substr(0, dash));
    const NumberResult<std::uint32_t> b = parse_u32(text.substr(dash + 1));
    if (!a || !b) return std::nullopt;
    return TickRange{*a, *b};
}

NetAidSwitches NetAidSwitches::from_environment() {
    NetAidSwitches s;
    s.autofire = switch_text("GW_NET_AUTOFIRE");
    s.automove = switch_text("GW_NET_AUTOMOVE");
    s.autopick = switch_text("GW_NET_AUTOPICK");
    s.weapon_switch = switch_text("GW_NET_SWITCH");
    s.automount = switch_text("GW_NET_AUTOMOUNT");
    s.automount_watch = switch_present("GW_NET_AUTOMOUNT_WATCH");
    s.automount_via = switch_text("GW_NET_AUTOMOUNT_VIA");
    s.use_at = switch_text("GW_NET_USE_AT");
    s.perturb_at = switch_text("GW_NET_PERTURB_AT");
    s.shot = switch_text("GW_NET_SHOT");
    s.shot_fx = switch_text("GW_NET_SHOT_FX");
    return s;
}

// One set for the whole process: nothing here resets it, so route progress and the capture count
// carry on from one match to the next.
NetAidCounters& net_aid_counters() {
    static NetAidCounters counters;
    return counters;
}

// One step of a search that the caller runs over its guns, passing the previous answer back in. On
// equal distance the earlier gun is kept.
std::optional<MountPick> nearest_mount_point_step(std::optional<MountPick> best, std::size_t index,
                                                  const ai::MountedGun& gun, Vec3 player, bool far) {
    // With a seat radius of 1 the point lies 1.3 from the pivot, or 5 when far is set.
    const float reach = far ? 4.0f + gun.seat_radius : 1.3f * gun.seat_radius;
    const Vec3 seat = ahead(gun.pivot, gun_heading(gun), reach);
    const float d = horizontal_distance(player, seat);
    if (best && best->distance <= d) return best;
    return MountPick{index, seat, d};
}

// Four units behind the gun and one seat radius to the side. For a gun at the origin with heading
// 0 and radius 1 this is (1, 0, -4).
Vec3 mount_watch_point(const ai::MountedGun& gun) {
    const float h = gun_heading(gun);
    const Vec3 back = ahead(gun.pivot, h, -4.0f);
    // The side step of a heading: (cos h, 0, -sin h).
    return {back.x + gun.seat_radius * host_cosf(h), back.y, back.z - gun.seat_radius * host_sinf(h)};
}

// The order sets the priority: picking up overrides the scripted walk, and mounting overrides
// both. Without a simulation only the aids that need no world state run.
void apply_input_aids(const NetAidSwitches& sw, NetAidCounters& counters, const NetAidTick& tick, sim::Sim* sim,
                      ReplayRecord& rec, std::string& lines) {
    autofire(sw, tick, rec.input);
    automove(sw, tick, rec.input);
    if (sim != nullptr) {
        autopick(sw, tick, *sim, rec.input);
        weapon_switches(sw, tick, *sim, rec.input, lines);
        automount(sw, counters, tick, *sim, rec, lines);
    }
    use_presses(sw, tick, rec);
}

void apply_perturb_aid(const NetAidSwitches& sw, std::uint32_t net_tick, sim::Sim& sim, std::string& lines) {
    if (!sw.perturb_at || !sim.local_slot.body) return;
    const NumberResult<std::uint32_t> at = parse_u32(*sw.perturb_at);
    if (!at || *at != net_tick) return;
    // Only this machine's copy of the body moves, so its state differs from that of the other
    // machines from this tick on.
    sim.local_slot.body->position.x += 0.01f;
    lines += fmt::format("[net] test aid: perturbed this machine's body at net tick {}\n", net_tick);
}

// Both switches are evaluated on every call, so a capture for a shot uses up its allowance even
// when a tick range already asked for that tick.
bool capture_aids(const NetAidSwitches& sw, NetAidCounters& counters, std::uint32_t net_tick, const sim::Sim& sim,
                  std::string& lines) {
    bool capture = false;
    if (sw.shot) {
        // A single tick n is kept as the range n-n.
        static thread_local Parsed<std::vector<TickRange>> memo;
        const std::vector<TickRange>& ranges = memo.of(*sw.shot, [](std::string_view text) {
            std::vector<TickRange> out;
            TextPieces entries(text, ',');
            while (const std::optional<std::string_view> entry = next_text_piece(entries)) {
                if (entry->find('-') != std::string_view::npos) {
                    if (const std::optional<TickRange> r = parse_tick_range(*entry)) out.push_back(*r);
                } else if (const NumberResult<std::uint32_t> n = parse_u32(*entry)) {
                    out.push_back({*n, *n});
                }
            }
            return out;
        });
        for (const TickRange& r : ranges)
            if (r.holds(net_tick)) capture = true;
    }
    if (sw.shot_fx) {
        const NumberResult<std::uint32_t> limit = parse_u32(*sw.shot_fx);
        // With a limit of 3, the first three calls that find shots present ask for a capture and
        // later ones do not. A limit that does not parse captures nothing.
        if (limit && !sim.combat.shots.empty() && counters.fx_captures < *limit) {
            ++counters.fx_captures;
            lines += fmt::format("[mpfx] capture at frame {} (a remote slot fired)\n", sim.drones.frame);
            capture = true;
        }
    }
    return capture;
}

}  // namespace gw::app
