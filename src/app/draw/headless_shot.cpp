/*
 * Runs a loaded level for a number of ticks without a window and renders one picture of it into a
 * file. run_headless_shot leads: it applies the scenario and the options, lets run_shot_ticks step
 * the simulation with inputs built from switches or taken from a replay, prints the reports, then
 * settles the camera and the overlay and calls the offscreen renderer. For a front-end page the
 * overlay comes from a menu state that prepare_front_end_shot sets up as if the page had been
 * opened. Everything works on the one LoadedLevel in place, so the order of the stages decides
 * what the picture shows.
 */
#include "app/draw/headless_shot.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/entry/game_main.hpp"
#include "app/draw/loading_screen.hpp"
#include "app/draw/screen_cover.hpp"
#include "app/draw/keypad_aid.hpp"
#include "app/draw/mp_harness.hpp"
#include "app/draw/shot_hud.hpp"
#include "app/entry/startup_services.hpp"
#include "app/draw/window_tables.hpp"
#include "app/draw/mission_end_menu.hpp"
#include "app/draw/pause_list.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_tick.hpp"
#include "ui/movie_source.hpp"
#include "ui/option_pages.hpp"
#include "ui/page_switch.hpp"
#include "core/host_libm.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/mp/mp_state.hpp"
#include "game/shots/bullets.hpp"
#include "game/sim/weapon_upkeep.hpp"
#include "game/world/body.hpp"
#include "formats/disc/filelist.hpp"
#include "render/interpolation.hpp"
#include "render/offscreen_shot.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::app {

std::uint32_t shot_tick_count(double frame) {
    // The value arrives as a float widened to a double; the cut-off is the
    // largest float below 2^32.
    if (!(frame > 0.0)) return 0;
    if (frame >= 4294967040.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(frame);
}

namespace {

// Targets are checked against this before they are narrowed to a byte, which keeps the narrowing
// exact.
constexpr std::uint32_t CHANNEL_COUNT = 256;

std::vector<std::uint32_t> tick_list(const char* name) {
    std::vector<std::uint32_t> out;
    const std::optional<std::string> text = switch_text(name);
    if (!text) return out;
    TextPieces pieces(*text, ',');
    // The outer optional ends the walk and the inner result says whether the piece could be read.
    // A bad piece is passed over and the rest kept: "5,x,9" gives 5 and 9.
    while (const std::optional<NumberResult<std::uint32_t>> n = next_trimmed_integer(pieces))
        if (*n) out.push_back(**n);
    return out;
}

bool listed(const std::vector<std::uint32_t>& ticks, std::uint64_t tick) {
    return std::ranges::find(ticks, tick) != ticks.end();
}

void set_channel(sim::Sim& sim, std::uint32_t channel) {
    // Channel 0 and numbers past the level's own table are ignored without a message, so callers
    // may pass whatever the user typed.
    if (channel == 0 || channel >= sim.drones.channels.values.size()) return;
    sim.drones.channels.set(channel, 1, sim.drones.frame);
}

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at each call so that these lines keep their order beside what goes to the standard
    // error stream.
    std::fflush(stdout);
}

}  // namespace

namespace {

// Reads "tick:target" pairs: "30:4,50:7" gives tick 30 with target 4 and tick 50 with target 7. A
// pair that lacks a half, or has one that cannot be read, is dropped and the others stay.
std::vector<TickTarget> tick_targets(const char* name) {
    std::vector<TickTarget> out;
    const std::optional<std::string> text = switch_text(name);
    if (!text) return out;
    TextPieces pieces(*text, ',');
    while (const std::optional<std::string_view> entry = next_text_piece(pieces)) {
        TextPieces halves(*entry, ':');
        const auto tick = next_trimmed_integer(halves);
        const auto target = next_trimmed_integer(halves);
        if (tick && *tick && target && *target) out.push_back({**tick, **target});
    }
    return out;
}

// The whole text has to be one number. None means the switch has no say, which shot_tick_input
// tells apart from a value of 0.
std::optional<std::int32_t> signed_switch(const char* name) {
    const std::optional<std::string> text = switch_text(name);
    if (!text) return std::nullopt;
    const NumberResult<std::int32_t> n = parse_i32(trim_white_space(*text));
    return n ? std::optional<std::int32_t>(*n) : std::nullopt;
}

// Takes exactly "from,to,step". "10,20,-5" sweeps from tick 10 to tick 20 with a step of -5; a
// missing, unreadable or fourth piece, or a negative tick, drops the whole sweep instead of
// running a part of it.
std::optional<AimSweep> aim_sweep_switch() {
    const std::optional<std::string> text = switch_text("GW_AIM_SWEEP");
    if (!text) return std::nullopt;
    TextPieces pieces(*text, ',');
    std::array<std::int32_t, 3> v{};
    for (std::int32_t& n : v) {
        const std::optional<std::string_view> piece = next_text_piece(pieces);
        if (!piece) return std::nullopt;
        const NumberResult<std::int32_t> parsed = parse_i32(trim_white_space(*piece));
        if (!parsed) return std::nullopt;
        n = *parsed;
    }
    if (next_text_piece(pieces) || v[0] < 0 || v[1] < 0) return std::nullopt;
    return AimSweep{static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]), v[2]};
}

}  // namespace

// Reads the environment once, before the ticks, so the loop works from plain lists. Targets that
// index the simulation's own tables are not checked here, since the sizes are known only at the
// tick.
ShotTickSwitches ShotTickSwitches::from_environment() {
    ShotTickSwitches s;
    s.use_at = tick_list("GW_USE_AT");
    s.jump_at = tick_list("GW_JUMP_AT");
    s.kill_at = tick_list("GW_KILL_AT");
    // Without the bound the cast would wrap, and a typed 300 would quietly become channel 44.
    for (const TickTarget& t : tick_targets("GW_CH_AT"))
        if (t.target < CHANNEL_COUNT) s.channel_at.emplace_back(t.tick, static_cast<std::uint8_t>(t.target));
    for (const std::uint32_t c : tick_list("GW_CH_HOLD"))
        if (c < CHANNEL_COUNT) s.channel_hold.push_back(static_cast<std::uint8_t>(c));
    s.guard_down_at = tick_targets("GW_GUARD_DOWN_AT");
    s.install_at = tick_targets("GW_INSTALL_AT");
    s.unlock_at = tick_targets("GW_UNLOCK_AT");
    s.break_at = tick_targets("GW_BREAK_AT");
    s.emitter_at = tick_targets("GW_EMITTER_AT");
    s.forward = signed_switch("GW_FWD");
    s.turn = signed_switch("GW_TURN");
    s.aim_sweep = aim_sweep_switch();
    s.laser_at = tick_list("GW_LASER_AT");
    if (const std::optional<std::string> text = switch_text("GW_LASER_FLOAT"))
        if (const NumberResult<std::vector<float>> v = parse_float_list(*text); v && (v->size() == 3 || v->size() == 4))
            s.laser_float = SatchelCharge{{(*v)[0], (*v)[1], (*v)[2]}, v->size() == 4 ? (*v)[3] : 600.0f};
    s.list_breaks = switch_present("GW_LIST_BREAKS");
    s.searchlight_log = switch_present("GW_SL_LOG");
    if (const std::optional<std::string> keys = switch_text("GW_HUD_PROBE")) {
        TextPieces pieces(*keys, ',');
        while (const std::optional<std::string_view> key = next_text_piece(pieces))
            if (!trim_white_space(*key).empty()) s.hud_probe.emplace_back(trim_white_space(*key));
    }
    return s;
}

ShotInputAids ShotInputAids::from_options(const GameOptions& options) {
    ShotInputAids aids;
    if (options.pull) aids.pull = *options.pull;
    if (options.mode) aids.mode = *options.mode;
    aids.zoom_hold = options.zoom_hold;
    aids.strafe = options.strafe_hold ? 1.0f : 0.0f;
    return aids;
}

// Depends on nothing but its arguments, so the same switches give the same input at the same tick
// in every run.
sim::TickInput shot_tick_input(std::uint64_t tick, const ShotInputAids& aids, const ShotTickSwitches& switches) {
    sim::TickInput input;
    // The switches are whole numbers in different scales: a forward value of 50 becomes 0.5, a
    // turn value of 50 becomes 0.05. Both hold for every tick of the run.
    if (switches.forward) input.analog[0] = static_cast<float>(*switches.forward) / 100.0f;
    input.analog[1] = aids.strafe;
    if (switches.turn) input.analog[2] = static_cast<float>(*switches.turn) / 1000.0f;
    // Both ends are included, so a sweep from 10 to 20 acts on 11 ticks.
    if (const std::optional<AimSweep>& sweep = switches.aim_sweep; sweep && tick >= sweep->from && tick <= sweep->to)
        input.analog[3] = static_cast<float>(sweep->step) / 1000.0f;
    // The input is made afresh for each tick, so a listed press lasts one tick; holding a button
    // takes a run of consecutive ticks in the list.
    if (listed(switches.jump_at, tick)) input.button_bytes[sim::TickInput::SPACE] = 1;
    if (listed(aids.pull, tick)) input.button_bytes[sim::TickInput::FIRE] = 1;
    if (listed(aids.mode, tick)) input.buttons |= 1u << sim::weapon_control::SECOND_SWITCH;
    if (aids.zoom_hold) {
        input.button_bytes[sim::TickInput::AIM] = 1;
        input.button_bytes[sim::TickInput::AIM + 1] = 1;
    }
    return input;
}

namespace {

// The switches that act on the simulation at their tick, before its step.
void act_at_tick(sim::Sim& sim, std::uint64_t tick, const ShotTickSwitches& switches,
                 const std::function<void(std::string_view)>& print) {
    // Written before the step, so the tick's own step is the first to find the health at zero.
    if (listed(switches.kill_at, tick)) sim.drones.player_health.health = 0.0f;
    // A channel given here is set once, at its tick. The held ones below are set again before
    // every step, so they return even if the level clears them.
    for (const auto& [at, channel] : switches.channel_at)
        if (at == tick) set_channel(sim, channel);
    for (const std::uint8_t channel : switches.channel_hold) set_channel(sim, channel);
    for (const TickTarget& t : switches.guard_down_at) {
        if (t.tick != tick || t.target >= sim.drones.guards.size()) continue;
        objects::Drone& guard = sim.drones.guards[t.target];
        print(fmt::format("[guard-down] drone {} at {}\n", t.target, tick));
        // The guard goes down through a state request, with the state chosen by its type; no shot
        // is fired and no damage is worked out here.
        ai::request_state(guard, ai::hit_death_state(guard.drone_type));
    }
    for (const TickTarget& t : switches.install_at) {
        // Channel 0 is refused here as well as in set_channel, so that no line announces an
        // install that would not happen.
        if (t.tick != tick || t.target == 0 || t.target >= CHANNEL_COUNT) continue;
        print(fmt::format("[install] install started on tick {}: PC ch {:#}\n", tick, t.target));
        set_channel(sim, t.target);
    }
    // Opens the lock directly; no digits are entered, unlike the --keypad option, which goes
    // through press_keypad.
    for (const TickTarget& t : switches.unlock_at)
        if (t.tick == tick && t.target < sim.drones.locks.locks.size()) sim.drones.locks.locks[t.target].opened = true;
    for (const TickTarget& t : switches.break_at) {
        if (t.tick != tick || t.target >= sim.drones.breakables.items.size()) continue;
        objects::Breakables& b = sim.drones.breakables;
        // The corners are copied before the hit, which works on the same list of items.
        const Vec3 lo = b.items[t.target].box_min, hi = b.items[t.target].box_max;
        // A shot straight down through the middle of its box.
        const Vec3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        // The line starts one unit above the box and ends one below it. A box from y 0 to y 2 is
        // crossed from 3 down to -1, so the shot enters through the top face whatever the box's
        // height.
        b.hit(t.target, {centre.x, hi.y + 1.0f, centre.z}, {centre.x, lo.y - 1.0f, centre.z}, sim.drones.rng,
              std::nullopt);
    }
    if (sim.local_slot.body)
        for (const TickTarget& t : switches.emitter_at) {
            if (t.tick != tick) continue;
            const world::Body& body = *sim.local_slot.body;
            // A heading of 0 points along +z: its sine is 0 and its cosine 1. The effect starts at
            // the body's position and is tied to nothing.
            const Vec3 forward{host_sinf(body.heading), 0.0f, host_cosf(body.heading)};
            sim.drones.effects.spawn(body.position, forward, t.target, objects::FreeAttachment{});
        }
}

// The cutting laser's sweep: straight down through the charge, from a unit
// above it to a unit below, in one step.
void cut_satchel_charge(sim::Sim& sim, std::uint64_t tick) {
    // Only the first live charge is cut; when none is left the tick goes by without a shot.
    const objects::Shot* charge = first_satchel_charge(sim);
    if (charge == nullptr) return;
    ai::PlayerBullet laser;
    laser.pos = {charge->pos.x, charge->pos.y + 1.0f, charge->pos.z};
    laser.dir = {0.0f, -1.0f, 0.0f};
    laser.speed = 2.0f;
    laser.range = 2.0f;
    laser.weapon = CUTTING_LASER;
    laser.fired_tick = static_cast<std::uint32_t>(tick);
    // Queued before the tick's step, so that the same step can carry the bullet through the
    // charge.
    sim.drones.player_bullets.push_back(laser);
}

void log_satchel_charge(const sim::Sim& sim, std::uint64_t tick, const std::function<void(std::string_view)>& print) {
    const objects::Shot* charge = first_satchel_charge(sim);
    // The lines stop once the charge is no longer live, so the last one printed shows its state a
    // tick before it went.
    if (charge == nullptr) return;
    print(fmt::format("[satchel-laser] t{} burn {} defused {} fuse {:.0f} digits {}{} weapon {:#} emitters {}\n", tick,
                      charge->homing_delay, charge->fuse_hold, charge->blast, charge->fuse_tens, charge->fuse_units,
                      charge->weapon, sim.drones.world_fx.emitters.size()));
}

// What the tick broke, for GW_LIST_BREAKS: the pieces the tick added are the
// broken objects' (the first broken object of a tick is given them all).
void list_breaks(const sim::Sim& sim, std::uint64_t tick, std::span<const std::uint8_t> broken_before,
                 std::size_t debris_before, std::size_t shards_before, const std::function<void(std::string_view)>& print) {
    const objects::Breakables& b = sim.drones.breakables;
    // Pieces can also leave the lists during a step, so the difference is guarded against
    // wrapping. 10 before and 14 after count as 4 new ones; 10 before and 8 after count as none.
    std::size_t debris = b.debris.size() > debris_before ? b.debris.size() - debris_before : 0;
    std::size_t shards = b.shards.size() > shards_before ? b.shards.size() - shards_before : 0;
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        // Reports an object only in the tick that broke it. One with no entry in the earlier list
        // counts as unbroken before.
        if (b.items[i].broken == 0 || (i < broken_before.size() && broken_before[i] != 0)) continue;
        print(fmt::format("[breaks] #{} killed: {} — {} debris, {} shards\n", i, tick, debris, shards));
        debris = shards = 0;
    }
}

void log_searchlights(const sim::Sim& sim, std::uint64_t tick, const std::function<void(std::string_view)>& print) {
    const std::vector<objects::Searchlight>& lights = sim.drones.searchlights.lights;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const objects::Searchlight& l = lights[i];
        print(fmt::format("[searchlight] t{} #{} role {} yaw {:.3f} pitch {:.3f} at [{:.2f}, {:.2f}, {:.2f}] visible {} "
                          "off {} unlit {} glare {}\n",
                          tick, i, l.role, l.yaw, l.pitch, l.position.x, l.position.y, l.position.z, l.visible,
                          l.switched_off, l.unlit, l.glare_visible));
    }
}

}  // namespace

bool lay_satchel_charge(sim::Sim& sim, const SatchelCharge& charge) {
    // The weapon is searched for by its class, because its row depends on the level's table; the
    // first match is used. False means there is no table or no such weapon in it, and nothing has
    // been added.
    const std::optional<WeaponTable>& table = sim.weapons;
    if (!table) return false;
    for (std::size_t w = 0; w < table->weapons.size(); ++w) {
        if (table->id_hi(w) != SATCHEL_CLASS) continue;
        objects::Shot shot;
        shot.homing = 1;
        shot.pos = charge.at;
        // The fuse travels in `blast` for this kind of shot, and log_satchel_charge reads it back
        // from there.
        shot.blast = charge.fuse;
        shot.weapon = static_cast<std::uint16_t>(w);
        shot.homing_delay = 100;
        shot.slow_flag = (table->word_70(w) & 0x200) != 0 ? 1 : 0;
        // Laid: it rests where it is, its fuse burning, and it can be cut.
        shot.live = 1;
        shot.flight = 1;
        sim.drones.shots.push_back(shot);
        return true;
    }
    return false;
}

// The result points into the simulation's list of shots, so it must not be kept across a step or
// an add to that list. A charge that is no longer live is skipped.
const objects::Shot* first_satchel_charge(const sim::Sim& sim) {
    const WeaponTable* table = sim.weapons ? &*sim.weapons : nullptr;
    for (const objects::Shot& s : sim.drones.shots)
        if (s.live != 0 && WeaponTable::id_hi(table, s.weapon) == SATCHEL_CLASS) return &s;
    return nullptr;
}

// Each tick runs in a fixed order: build or fetch the input, record it, note what stood before,
// let the switches act, step the scene, then report. Ticks count from 1, so a switch set for tick
// 0 never acts, and one for tick 1 acts before the first step.
void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks, const ShotTickSwitches& switches,
                    const ShotInputAids& aids, const std::function<void(std::string_view)>& print_line,
                    ShotReplay* replay) {
    if (!level.scene.sim) return;
    const std::function<void(std::string_view)> out = print_line ? print_line : std::function<void(std::string_view)>(print);
    // Either laser switch turns the per-tick report on, so a charge the level already had can be
    // followed without laying a new one.
    const bool laser_test = switches.laser_float || !switches.laser_at.empty();
    if (laser_test) {
        sim::Sim& sim = *level.scene.sim;
        if (switches.laser_float && !lay_satchel_charge(sim, *switches.laser_float))
            out("[satchel-laser] the weapon table has no timed charge\n");
        const auto spark = sim.drones.world_fx.defs.find(LASER_SPARK_EFFECT);
        // The sparks' definition by its particle count, "none" when the level lacks it.
        out(spark == sim.drones.world_fx.defs.end()
                ? std::string("[satchel-laser] spark def none\n")
                : fmt::format("[satchel-laser] spark def {}\n", spark->second.count));
    }
    // The counter is wider than `ticks` on purpose: with 32 bits and a count of 0xFFFFFFFF the
    // condition could never become false.
    for (std::uint64_t tick = 1; tick <= ticks; ++tick) {
        sim::Sim& sim = *level.scene.sim;
        sim::TickInput input = shot_tick_input(tick, aids, switches);
        std::uint8_t use = listed(switches.use_at, tick) ? 1 : 0, second = 0, third = 0;
        // A replay's tick replaces the whole input, the presses of GW_USE_AT included. The
        // switches of act_at_tick still act. When the replay runs out the loop ends, whatever the
        // count says.
        if (replay && replay->playback) {
            const std::optional<ReplayTick> next = replay->playback->take();
            if (!next) break;
            const ReplayRecord r = replay_record_of(*next);
            input = r.input;
            use = r.e_press;
            second = r.r_press;
            third = next->use_press ? 1 : 0;
        }
        // Comes after the playback, so a run that plays and records at once writes down the input
        // that is really used.
        if (replay && replay->recorder)
            replay->recorder->header.ticks.push_back(replay_tick_from(input, use != 0, second != 0, third != 0));
        // What stood before the switches acted: a break they cause is listed too.
        std::vector<std::uint8_t> broken_before;
        const std::size_t debris_before = sim.drones.breakables.debris.size();
        const std::size_t shards_before = sim.drones.breakables.shards.size();
        if (switches.list_breaks)
            for (const objects::Breakable& b : sim.drones.breakables.items) broken_before.push_back(b.broken);
        // Must come before the step: the step is what turns the state changed here into what the
        // reports and the picture show.
        act_at_tick(sim, tick, switches, out);
        if (listed(switches.laser_at, tick)) cut_satchel_charge(sim, tick);
        level.scene.step(input, use, second, third);
        const sim::Sim& after = *level.scene.sim;
        if (laser_test) log_satchel_charge(after, tick, out);
        if (switches.list_breaks) list_breaks(after, tick, broken_before, debris_before, shards_before, out);
        if (switches.searchlight_log) log_searchlights(after, tick, out);
    }
}

std::string replay_state_line(const sim::Sim& sim) {
    const ReplayTraceEntry e = replay_trace_entry(sim);
    // The position and the angles are printed as the bits of their floats, so two runs can be
    // compared exactly where rounded decimals would hide a small drift. A coordinate of 1.0 reads
    // 0x3f800000.
    return fmt::format("[replay] end: tick {} rng ({:#x},{:#x}) player [{:#010x}, {:#010x}, {:#010x}] yaw {:#010x} "
                       "pitch {:#010x} weapon {:#04x} clip {} spare {}\n",
                       e.tick, e.rng_a, e.rng_b, std::bit_cast<std::uint32_t>(e.player_pos[0]),
                       std::bit_cast<std::uint32_t>(e.player_pos[1]), std::bit_cast<std::uint32_t>(e.player_pos[2]),
                       std::bit_cast<std::uint32_t>(e.yaw), std::bit_cast<std::uint32_t>(e.pitch), e.weapon, e.clip,
                       e.spare);
}

std::string hud_probe_lines(const sim::Sim& sim, std::span<const std::string> keys) {
    std::string out;
    // One line per key in the order asked; an unknown key gets a line of its own and does not stop
    // the rest.
    for (const std::string& key : keys) {
        if (key == "health")
            out += fmt::format("[hud] health {}\n", sim.drones.player_health.health);
        else if (key == "armour")
            out += fmt::format("[hud] armour {}\n", sim.drones.player_health.armour);
        else if (key == "weapon")
            out += fmt::format("[hud] weapon {:#04x}\n", sim.player.shown_weapon);
        else if (key == "ammo")
            out += fmt::format("[hud] ammo {}\n", sim.player.shown_ammo);
        else
            out += fmt::format("GW_HUD_PROBE: unknown key {}\n", key);
    }
    return out;
}

std::vector<std::uint32_t> debris_probe_models(const std::optional<std::string>& text) {
    std::vector<std::uint32_t> models;
    if (text) {
        TextPieces pieces(*text, ',');
        while (const std::optional<std::string_view> piece = next_text_piece(pieces)) {
            const NumberResult<std::uint32_t> id = parse_hex_value(*piece);
            if (!id) {
                // One unreadable piece throws the whole list away and the four default models are
                // used, unlike the tick lists, which skip what they cannot read.
                models.clear();
                break;
            }
            models.push_back(*id);
        }
    }
    if (models.empty()) models = {0x02000414, 0x02000415, 0x02000416, 0x0200041B};
    return models;
}

std::uint8_t debris_probe_fade(const std::optional<std::string>& text) {
    if (!text) return 255;
    const NumberResult<std::uint8_t> fade = parse_u8(*text);
    // Text that parse_u8 refuses gives 255, the same as no text at all.
    return fade ? *fade : 255;
}

void place_debris_probe(sim::Sim& sim, Vec3 at, std::span<const std::uint32_t> models, std::uint8_t fade) {
    for (std::size_t i = 0; i < models.size(); ++i) {
        objects::Debris d;
        // The pieces stand in a row along x, 0.3 apart. With four models the offsets are -0.45,
        // -0.15, 0.15 and 0.45, so the row is centred on the point; more models carry on to the +x
        // side.
        d.position = {at.x - 0.45f + 0.3f * static_cast<float>(i), at.y, at.z};
        d.scale = 1.0f;
        d.model = models[i];
        d.life = 0xFFFF;
        d.alpha = fade;
        sim.drones.effects.debris.push_back(d);
    }
}

// Runs before the first tick, so that the opening step already finds these changes. With a tick
// count of 0 they go into the picture as they are set here.
void apply_shot_aids(LoadedLevel& level, const GameOptions& options) {
    if (!level.scene.sim) return;
    sim::Sim& sim = *level.scene.sim;
    if (options.channels)
        for (std::uint32_t c = 1; c < CHANNEL_COUNT; ++c) set_channel(sim, c);
    if (options.set_channel) set_channel(sim, *options.set_channel);
    if (options.player_at && sim.world) {
        const PlayerAtValue& at = *options.player_at;
        // The old body is replaced by a newly spawned one rather than moved, and this needs the
        // level's world. A missing yaw or pitch is 0. The pitch is given as the view's and has to
        // be converted to the body's.
        world::Body body = world::Body::spawn(*sim.world, {at.x, at.y, at.z}, at.yaw.value_or(0.0f));
        body.pitch = body_pitch_of_view(at.pitch.value_or(0.0f));
        sim.local_slot.body = body;
    }
    if (options.draw && *options.draw < LOADOUT_ITEM_COUNT)
        sim.player.weapon.requested = static_cast<std::uint8_t>(*options.draw);
    if (options.debris_probe) {
        const auto& p = *options.debris_probe;
        place_debris_probe(sim, {p[0], p[1], p[2]}, debris_probe_models(switch_text("GW_DEBRIS_PROBE_MODEL")),
                           debris_probe_fade(switch_text("GW_DEBRIS_PROBE_FADE")));
    }
    if (options.hold_npcs) sim.drones.guards_held = 1;
    if (options.goggles) sim.player.vision_mode = *options.goggles;
    // Kept between 0 and the option's maximum, so a mistyped amount cannot leave the range.
    if (options.armour) sim.drones.player_health.armour = std::clamp(*options.armour, 0.0f, option_text::MAX_ARMOUR);
}

CameraState shot_camera(const CameraState& start, const GameOptions& options) {
    CameraState camera = start;
    if (options.shot_cam) {
        // Place and angles are replaced; the field of view stays that of the starting camera.
        const CameraValue& c = *options.shot_cam;
        camera.position = {c.x, c.y, c.z};
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
    }
    return camera;
}

void animate_page_picture(LoadedLevel& level, std::string_view page, std::uint32_t steps) {
    // These are the pages whose picture is stepped; for other names the level is left untouched.
    if (page != "results" && page != "failed" && page != "pause") return;
    if (!level.woman) return;
    // One step per tick of the shot, so the picture is as far along as the ticks the simulation
    // will run.
    for (std::uint32_t i = 0; i < steps; ++i) level.woman->step();
    const std::vector<std::uint8_t> rgba = level.woman->to_rgba();
    for (auto& [id, texture] : level.scene.named_textures)
        if (id == render::WOMAN_TEXTURE_ID && texture.pixels.size() == rgba.size()) texture.pixels = rgba;
}

std::expected<std::uint32_t, Error> select_dev_page(std::optional<std::uint32_t> found, std::string_view name) {
    if (found) return *found;
    // An unknown name answers with every page there is, joined by commas, so the caller can show
    // the user what to type.
    std::string names;
    for (const std::string_view n : DEV_PAGES) names += fmt::format("{}{}", names.empty() ? "" : ", ", n);
    return std::unexpected(Error(fmt::format("{}{} (one of: {})", UNKNOWN_DEV_PAGE, name, names)));
}

std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks) {
    if (!level.scene.sim) return {};
    const sim::Sim& sim = *level.scene.sim;
    std::string out;
    if (sim.local_slot.body) {
        const Vec3 p = sim.local_slot.body->position;
        // A precision without a type means significant digits, not decimals: 12.3456 prints as
        // 12.3 and 1234.5 as 1.23e+03.
        out += fmt::format("player at [{:.3}, {:.3}, {:.3}]{}, health {}\n", p.x, p.y, p.z,
                           fmt::format(" after {} ticks", ticks), sim.drones.player_health.health);
    } else {
        out += fmt::format("player at nowhere{}, health {}\n", fmt::format(" after {} ticks", ticks),
                           sim.drones.player_health.health);
    }
    if (!sim.drones.guards.empty()) {
        // Only the first guard is reported, as a sample of what the AI is doing.
        const objects::Drone& guard = sim.drones.guards.front();
        out += fmt::format("AI: a drone in state {:#}, {} shots, clip {}\n", guard.state, guard.shot_ticks.size(),
                           guard.clip);
    }
    return out;
}

namespace {

// A camera at `eye` looking at `target`.
CameraState camera_toward(const CameraState& base, Vec3 eye, Vec3 target) {
    CameraState c = base;
    c.position = eye;
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Yaw 0 looks along +z and pitch is positive upwards. From an eye at (0, 1, -2) to a target at
    // the origin the yaw is 0 and the pitch is asin(-1 / 2.236), about -0.46.
    c.yaw = std::atan2(dx, dz);
    // Rounding can push the quotient just past 1, where asin gives NaN, hence the clamp. An eye
    // standing on its target has no direction and gets pitch 0.
    c.pitch = length > 0.0f ? std::asin(std::clamp(dy / length, -1.0f, 1.0f)) : 0.0f;
    return c;
}

std::string position_text(Vec3 p) { return fmt::format("[{:.3}, {:.3}, {:.3}]", p.x, p.y, p.z); }

// GW_INTERP_SHOT: the palettes of ticks n and n + 1 (the level first run on
// to tick n with no input when it is behind), blended half way.
std::string interpolation_check(LoadedLevel& level, std::int32_t n, std::uint32_t ticks_run, bool plain) {
    scene::Scene& scene = level.scene;
    sim::TickInput idle;
    // The signed wide counter makes a negative n run no steps. A level already past n is not taken
    // back; the pair compared is then its present tick and the next one.
    for (std::int64_t t = ticks_run; t < n; ++t) scene.step(idle, 0, 0, 0);
    const scene::PaletteLayout layout = scene.palette_layout();
    const scene::ViewRecord view{};
    const std::uint32_t evicted_before = scene.sim->drones.effects.evictions;
    const scene::SkinPalette before = scene.palette_for_app(layout, 0, 0, static_cast<float>(std::max(n, 0)), view);
    // This step stays in the level, so a picture rendered afterwards shows the later tick.
    scene.step(idle, 0, 0, 0);
    const scene::SkinPalette after = scene.palette_for_app(layout, 0, 0, static_cast<float>(std::max(n, 0) + 1), view);
    const std::uint32_t evicted_after = scene.sim->drones.effects.evictions;

    // The two palettes can differ in length when something appears or goes between the ticks, so
    // only the rows both have are compared.
    const std::size_t rows = std::min(before.pal.size(), after.pal.size());
    std::vector<std::uint32_t> changed;
    std::size_t holes = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        bool hole = false;
        for (const auto& row : after.pal[i])
            for (const float v : row) hole = hole || !std::isfinite(v);
        // A row counts as one hole however many of its values are not finite.
        holes += hole ? 1 : 0;
        if (before.pal[i] != after.pal[i]) changed.push_back(static_cast<std::uint32_t>(i));
    }
    // The blend starts as a copy of the later tick and rewrites rows on top of it. A row that
    // still equals the later tick afterwards was therefore not blended, which is what the count
    // below relies on.
    std::vector<Mat4> blended(after.pal.begin(), after.pal.begin() + static_cast<std::ptrdiff_t>(rows));
    if (!plain)
        render::interpolate_transforms(blended, std::span(before.pal).first(rows), std::span(after.pal).first(rows),
                                       changed, {}, 0.5f);
    // A changed row that the blend left at the current tick jumped.
    std::size_t snapped = 0;
    // With 40 changed rows of which 3 stay equal, the line reads "40 moving entries, 3 snapped".
    // In plain mode no blend is run, so the changed rows still equal the later tick and count as
    // snapped.
    for (const std::uint32_t i : changed) snapped += blended[i] == after.pal[i] ? 1 : 0;
    return fmt::format("GW_INTERP_SHOT {}: {} holes, evicted {} -> {}, {} moving entries, {} snapped\n", n, holes,
                       evicted_before, evicted_after, changed.size(), snapped);
}

// The body the scene draws for a match slot: a person's own, a bot's the
// bot record's.
const world::Body* drawn_slot_body(const sim::Sim& sim, std::uint64_t slot) {
    // A person's body wins over a bot's in the same slot. The result points into the simulation,
    // so it does not outlast a step; null means there is nobody to look at.
    if (slot < sim.slots.size() && sim.slots[slot].body) return &*sim.slots[slot].body;
    if (!sim.mp) return nullptr;
    const auto bot = std::ranges::find(sim.mp->bots, slot, &mp::MpBot::slot);
    return bot != sim.mp->bots.end() ? &bot->body : nullptr;
}

// --mp-look: behind the slot's body at `distance`, `height` above it, turned
// by `angle` (radians) from its heading, looking at it.
std::expected<CameraState, Error> mp_look_camera(const sim::Sim& sim, const MpLookValue& look, const CameraState& base) {
    // The bound is tested before the search, because drawn_slot_body would also find a bot whose
    // slot number lies past the list of slots.
    const world::Body* drawn = look.slot < sim.slots.size() ? drawn_slot_body(sim, look.slot) : nullptr;
    if (drawn == nullptr) return std::unexpected(Error("--mp-look: that slot has no drawn body"));
    const world::Body& body = *drawn;
    const float distance = look.distance.value_or(3.0f), height = look.height.value_or(1.0f);
    const float heading = body.heading + look.angle.value_or(0.0f);
    // The eye goes back along the heading. With heading 0, distance 3, height 1 and a body at the
    // origin it stands at (0, 1, -3) and looks towards +z; an angle of pi puts it in front of the
    // body.
    const Vec3 eye{body.position.x - distance * std::sin(heading), body.position.y + height,
                   body.position.z - distance * std::cos(heading)};
    print(fmt::format("--mp-look: slot {} body at {} yaw {:.2} held {}\n", look.slot, position_text(body.position),
                      body.heading, sim.slot_weapons[look.slot]));
    return camera_toward(base, eye, body.position);
}

// GW_SHOT_AT_PICKUP: from 2 units behind the pick-up (along -z) and 1 above.
std::optional<CameraState> pickup_camera(const sim::Sim& sim, std::string_view id_text, const CameraState& base) {
    // Text that is no number leaves the camera alone without a word; a number past the list says
    // so.
    const NumberResult<std::uint32_t> id = parse_u32(trim_white_space(id_text));
    if (!id) return std::nullopt;
    if (*id >= sim.drones.pickups.size()) {
        print("GW_SHOT_AT_PICKUP: no such pickup\n");
        return std::nullopt;
    }
    const ai::Pickup& p = sim.drones.pickups[*id];
    // The place is read from the fourth row of the drawing matrix, so the camera aims at where the
    // pick-up is drawn.
    const Vec3 at{p.matrix[3][0], p.matrix[3][1], p.matrix[3][2]};
    print(fmt::format("GW_SHOT_AT_PICKUP {}: drawn at {}, weapon {:#}, hidden {} gone {}\n", *id, position_text(at),
                      p.weapon, p.hidden, p.gone));
    return camera_toward(base, {at.x, at.y + 1.0f, at.z - 2.0f}, at);
}

// --loading: the level's loading picture and the overlay frame of the shot.
struct LoadingCover {
    LoadingPicture picture;
    render::DrawFrame2d overlay;
};
std::optional<LoadingCover> loading_cover(const std::filesystem::path& image, const LoadedLevel& level,
                                          std::uint32_t level_id, double frame) {
    std::optional<std::vector<std::uint8_t>> bytes = read_files_bin_entry(image, LOADING_ARCHIVE);
    LoadingCover cover;
    const std::uint32_t picture_level = loading_picture_level(level_id);
    // The phase moves on every 11 ticks and goes round after 12 phases: frame 130 gives 11, and
    // frame 132 is back at 0.
    const auto phase = static_cast<std::uint32_t>((shot_tick_count(frame) / 11) % 12);
    cover.overlay = draw_menu_overlay(&level.scene, level.text_table ? &*level.text_table : nullptr, 16.0f / 9.0f,
                                      picture_level, phase);
    // The overlay is returned even when the archive cannot be read. The picture then stays empty,
    // and run_headless_shot tests for that before it uses it.
    if (!bytes) return cover;
    LoadingPictures pictures = load_loading_screen_owned(std::move(*bytes));
    if (const auto found = pictures.find(level_backdrop_texture(picture_level)); found != pictures.end())
        cover.picture = std::move(found->second);
    return cover;
}

}  // namespace

std::optional<FrontEndPage> front_end_page(std::string_view name) {
    using ui::Page;
    struct Named {
        std::string_view name;
        Page page;
    };
    // Several names may open one page. The count has to match the rows: too small does not
    // compile, and too large leaves rows with an empty name at the end.
    static constexpr std::array<Named, 43> PAGES = {{
        {"start", Page::Start},           {"title", Page::Start},
        {"main", Page::Main},             {"codename", Page::Codename},
        {"difficulty", Page::Difficulty}, {"missions", Page::MissionSelect},
        {"single", Page::MissionSelect},  {"dossier", Page::Dossier},
        {"records", Page::Records},       {"rewards", Page::Rewards},
        {"gadgets", Page::Gadgets},       {"weapons", Page::Weapons},
        {"pause", Page::Pause},           {"results", Page::Results},
        {"failed", Page::Results},        {"complete", Page::Results},
        {"cnselect", Page::CnSelect},     {"cnmenu", Page::CnMenu},
        {"controls", Page::CnControls},   {"cnname", Page::CnName},
        {"cncheat", Page::CnName},        {"advanced", Page::CnAdvanced},
        {"mpoptions", Page::CnMp},        {"avoptions", Page::CnAv},
        {"screenadjust", Page::ScreenAdjust}, {"mpjoin", Page::MpJoin},
        {"mpscenario", Page::MpScenario}, {"mpmap", Page::MpMap},
        {"mpscenopts", Page::MpOptions},  {"mprules", Page::MpRules},
        {"mpplayermods", Page::MpPlayerMods}, {"mpenviromods", Page::MpEnviroMods},
        {"mpbots", Page::MpBots},         {"mpbotchoose", Page::MpBotChoose},
        {"mpbotsetup", Page::MpBotSetup}, {"mpsetup", Page::MpSetup},
        {"mpconfirm", Page::MpConfirm},   {"mpdebrief", Page::MpDebriefing},
        {"mplobby", Page::MpOnlineLobby}, {"credits", Page::Credits},
        {"parisenum", Page::ParisEnum},   {"gwbonus", Page::GwBonus},
        {"intro", Page::Intro},
    }};
    static constexpr std::array<Named, 2> LATE = {{{"wingame", Page::WinGame}, {"cheatmedal", Page::CheatMedal}}};
    for (const auto& list : {std::span<const Named>(PAGES), std::span<const Named>(LATE)})
        for (const Named& n : list)
            if (n.name == name) return FrontEndPage{n.page, name == "results" || name == "failed"};
    return std::nullopt;
}

namespace {

constexpr float SHOT_ASPECT = 16.0f / 9.0f;
constexpr std::uint64_t DEFAULT_MOVIE_FRAME = 12;
constexpr std::uint32_t INTRO_MOVIE = 0x07370048, INTRO_MOVIE_SECOND = 0x07380048;
constexpr std::uint32_t FAILED_RESULTS_SCREEN = 0x40000042;
constexpr std::uint32_t NAME_SCREEN = 0x4000001B, CHEAT_SCREEN = 0x4000001D;
constexpr std::uint32_t SETUP_MAP = 0x07000024, DEBRIEF_MAP = 0x07000023;
constexpr std::uint32_t TEAM_SCENARIO = 0x20000002;
constexpr std::uint32_t BONUS_MISSION = 0x07000005;
constexpr std::uint32_t PAUSE_LEVEL = 0x07000005;
constexpr std::uint32_t GENERAL_HINT_TEXT = 797;
constexpr std::uint8_t HINT_SOUND_MASK = 9;
constexpr std::uint16_t HELD_LOWER = 64, HELD_HIGHER = 128;
constexpr std::uint32_t DEBRIEF_PLAYERS = 4;
constexpr std::uint32_t CREDITS_STEPS = 1200, CREDITS_STEPS_MOST = 8400;
constexpr std::uint32_t CREDITS_RETURN_VALUE = 100;
constexpr std::uint32_t PARIS_STEPS = 16;
constexpr std::uint8_t PARIS_BOX_SHOWN = 11;
constexpr std::uint32_t FLOW_RUNS = 3;

// Unsigned decimal with an optional "+"; none when there is no text or it
// does not read as one.
std::optional<std::uint32_t> number_of(std::optional<std::string_view> text) {
    // Missing text and unreadable text look the same to the caller, which then uses its own
    // default through value_or.
    if (!text) return std::nullopt;
    const NumberResult<std::uint32_t> n = parse_u32(*text);
    return n ? std::optional<std::uint32_t>(*n) : std::nullopt;
}

// An option's number, none when the option, its value or the reading is missing.
std::optional<std::uint32_t> option_number(const GameArgs& args, std::string_view option) {
    return number_of(args.value(option));
}

// A test switch's number, the same way.
std::optional<std::uint32_t> switch_number(const char* name) {
    const std::optional<std::string> text = switch_text(name);
    return text ? number_of(*text) : std::nullopt;
}

void prepare_screen_adjust(ui::MenuState& menu) {
    menu.screen_offset_entry = menu.screen_offset;
    const std::optional<std::string> held = switch_text("GW_SA_HELD");
    // An absent switch compares unequal to each of these texts, so neither direction is held then.
    if (held == "h-") menu.adjust_held[0] = HELD_LOWER;
    if (held == "h+") menu.adjust_held[0] = HELD_HIGHER;
    if (held == "v-") menu.adjust_held[1] = HELD_LOWER;
    if (held == "v+") menu.adjust_held[1] = HELD_HIGHER;
}

// Used by the set-up page and the confirm page alike, so both show the same sample match: one
// joined player, and with GW_CONFIRM_TEAM a team scenario with three bots.
void prepare_match_setup(ui::MenuState& menu) {
    ui::LocalPlayer& first = menu.local_players[0];
    first.joined = 1;
    first.join_state = ui::JOINED_STATE;
    first.skin = 0;
    menu.mp_setup.map = SETUP_MAP;
    if (switch_present("GW_CONFIRM_TEAM")) {
        menu.mp_setup.scenario = TEAM_SCENARIO;
        first.team = 1;
        for (std::size_t b = 0; b < 3; ++b) {
            menu.mp_setup.bots[b].enabled = 1;
            menu.mp_setup.bots[b].skin_flag = b == 0 ? 1 : 0;
        }
    } else {
        menu.mp_setup.scenario = 1;
    }
    menu.mp_setup.page_mode = switch_number("GW_SETUP_STATE").value_or(ui::CHOOSE_TEAM);
}

void prepare_debriefing(ui::MenuState& menu) {
    // The lower bound of 1 matters: the bots are n - 1, which would wrap for 0. The default of 4
    // makes one person and three bots.
    const std::uint32_t n =
        std::clamp<std::uint32_t>(switch_number("GW_DEBRIEF_N").value_or(DEBRIEF_PLAYERS), 1, mp::MpState::SLOT_COUNT);
    mp::MatchStart setup = mp::MatchStart::defaults();
    setup.arena = DEBRIEF_MAP;
    setup.humans = 1;
    setup.human_count = 1;
    setup.bots = n - 1;
    setup.player_total = n;
    setup.slots[0].name = "Agent";
    // The bots take characters 6, 7, 8 and 9 in turn, and the fifth bot starts again at 6.
    for (std::uint32_t k = 1; k < n; ++k) setup.slots[k].character = 6 + (k - 1) % 4;
    mp::MpState match = mp::MpState::create(std::move(setup));
    match.reset_clock();
    ui::menu_debrief_enter(menu, match);
}

void prepare_lobby(ui::MenuState& menu) {
    menu.hosting = 1;
    auto& players = menu.lobby.players;
    players[0] = {};
    players[0].name = "Agent 1";
    players[0].ready = 1;
    players[0].present = 1;
    players[1] = {};
    players[1].name = "Agent 2";
    players[1].ping_ms = 23;
    players[1].present = 1;
    const std::optional<std::string> text = switch_text("GW_LOBBY_PLAYERS");
    const NumberResult<std::uint64_t> m =
        text ? parse_u64_radix(*text, 10) : NumberResult<std::uint64_t>(std::unexpected(NumberError{}));
    // Without a readable number the two players above are the whole lobby. They stay for 0 or 1 as
    // well, because the loop starts at the third slot.
    if (!m) return;
    // The limit is applied in 64 bits, before the narrowing, so a huge number fills the lobby
    // instead of wrapping.
    const std::size_t last = static_cast<std::size_t>(std::min<std::uint64_t>(*m, ui::LOBBY_SLOTS));
    for (std::size_t slot = 2; slot < last; ++slot) {
        ui::LobbyPlayer& p = players[slot];
        p.present = 1;
        // With GW_LOBBY_PLAYERS=5 the loop adds Agent 3, 4 and 5 with pings of 34, 41 and 48 ms.
        // Every third slot number is not ready, here slot 3, which is Agent 4, so both states are
        // in the picture.
        p.ready = slot % 3 != 0 ? 1 : 0;
        p.name = fmt::format("Agent {}", slot + 1);
        p.ping_ms = static_cast<std::uint32_t>(7 * slot + 20);
    }
}

void prepare_credits(ui::MenuState& menu, const GameArgs& args) {
    // The roll opens as the audio-and-picture page's credits row opens it.
    ui::open_credits_from_options(menu, ui::page_screen(ui::Page::CnAv), CREDITS_RETURN_VALUE,
                                  switch_present("GW_CREDITS_BONUS") ? 1 : 0);
    // The roll is over at tick 8377; steps past the cap change nothing.
    const std::uint32_t steps = std::min(option_number(args, "--roll").value_or(CREDITS_STEPS), CREDITS_STEPS_MOST);
    for (std::uint32_t i = 0; i < steps; ++i) ui::credits_step(menu);
}

void prepare_paris(ui::MenuState& menu) {
    // Stops as soon as the box shows its code, and after 16 rounds at the latest, so a phase that
    // never gets there cannot hang the shot.
    for (std::uint32_t i = 0; i < PARIS_STEPS && menu.paris.box_code != PARIS_BOX_SHOWN; ++i) {
        ui::paris_step(menu.paris);
        ui::paris_follow_phase(menu.paris);
    }
    menu.paris_shown = 1;
    menu.paris_shown_ticks = switch_present("GW_PARIS_FIRST") ? 1 : 2;
}

void prepare_bonus(ui::MenuState& menu) {
    const auto found = std::ranges::find(ui::MISSION_LEVELS, BONUS_MISSION);
    // A mission missing from the list falls back to row 0, so the table is never read past its
    // rows by a failed search.
    const std::size_t row = found == ui::MISSION_LEVELS.end() ? 0 : static_cast<std::size_t>(found - ui::MISSION_LEVELS.begin());
    const auto& entries = ui::bonus_table[row];
    ui::BonusState bonus;
    // The texts are listed in the order 0, 3, 2, 1, while the entries below keep the table's
    // order; the two lists must not be matched by position.
    for (const std::size_t i : {0u, 3u, 2u, 1u}) bonus.text_ids.push_back(entries[i].text);
    bonus.has_picture = 1;
    bonus.picture = entries[0].picture;
    for (std::size_t i = 0; i < entries.size(); ++i) bonus.entries[i] = {entries[i].text, entries[i].picture, 1};
    bonus.mission_id = BONUS_MISSION;
    bonus.active = 1;
    menu.bonus = std::move(bonus);
}

void prepare_pause(ui::MenuState& menu, const GameArgs& args, const LoadedLevel* level) {
    // A page shot without a loaded level still needs a mission to show, so a fixed one is filled
    // in.
    if (menu.flow.current_level == 0) {
        menu.flow.current_level = PAUSE_LEVEL;
        menu.mission = 1;
    }
    if (level && level->scene.sim) {
        const sim::Sim& sim = *level->scene.sim;
        const LevelProgress progress = level_progress(sim.drones.missions.mission, sim.drones.level_id);
        for (const PauseListItem& item : pause_list_items(progress.item, progress.count))
            menu.pause_list.push_back({item.first, static_cast<std::int32_t>(item.second), item.done ? 1u : 0u});
        menu.mission_result = mission_statistics(level->mission_counters);
    }
    // Needs the scroll and the tab from the command line, so prepare_front_end_shot must have
    // stored both before it calls this. Outside tab 1, or with an empty list, the hint option does
    // nothing.
    const bool hint = args.has("--pause-hint-again") || args.has("--pause-hint");
    if (hint && menu.pause_tab == 1 && !menu.pause_list.empty()) {
        // A scroll past the end shows the last entry: with 5 entries a scroll of 9 opens entry 4.
        // The test for an empty list above keeps the subtraction from wrapping.
        const ui::PauseEntry& entry = menu.pause_list[std::min<std::uint64_t>(menu.pause_scroll, menu.pause_list.size() - 1)];
        menu.pause_detail = 1;
        // An entry text of -1 has no hint of its own and gets the general one.
        menu.pause_detail_text = entry.text == -1 ? GENERAL_HINT_TEXT : static_cast<std::uint32_t>(entry.text);
        menu.sound_mask = HINT_SOUND_MASK;
    }
}

void prepare_page(ui::MenuState& menu) {
    using ui::Page;
    // Fills in what a page would have gathered on the way to it through the menus. The pause page
    // is left out because it needs the arguments and the level; prepare_pause does it later.
    switch (menu.page) {
        case Page::CnMenu: menu.profile_name = "Default"; break;
        case Page::ScreenAdjust: prepare_screen_adjust(menu); break;
        case Page::MpSetup:
        case Page::MpConfirm: prepare_match_setup(menu); break;
        case Page::MpDebriefing: prepare_debriefing(menu); break;
        case Page::MpOnlineLobby: prepare_lobby(menu); break;
        case Page::ParisEnum: prepare_paris(menu); break;
        case Page::GwBonus: prepare_bonus(menu); break;
        case Page::WinGame:
            menu.to_win_game = 1;
            menu.win_game_pending = 1;
            break;
        case Page::CheatMedal: menu.cheat_medals.clear(); break;
        default: break;
    }
}

// The pages that keep a row position of their own take the --cursor value.
void hand_cursor_over(ui::MenuState& menu) {
    using ui::Page;
    switch (menu.page) {
        case Page::MpJoin:
            // Here the cursor stands for the first player's join state and is then put back to 0.
            // --cursor 2 gives state 2 and a joined player; the pages below copy the value and
            // keep the cursor as well.
            menu.local_players[0].join_state = static_cast<std::uint32_t>(menu.cursor);
            menu.local_players[0].joined = menu.cursor != 0 ? 1 : 0;
            menu.cursor = 0;
            break;
        case Page::MpScenario: menu.scenario_cursor = menu.cursor; break;
        case Page::MpMap: menu.map_cursor = menu.cursor; break;
        case Page::MpOptions: menu.options_cursor = menu.cursor; break;
        case Page::MpBots: menu.bots_cursor = menu.cursor; break;
        case Page::MpBotChoose: menu.bot_choice_cursor = menu.cursor; break;
        default: break;
    }
}

// The text table the menu reads: the disc's own (GW_ISO, else the usual
// image beside the game), else the loaded level's.
std::optional<TextTable> front_end_text(const LoadedLevel& level) {
    const std::string iso = switch_text("GW_ISO").value_or(std::string(DEFAULT_IMAGE));
    if (std::optional<std::vector<std::uint8_t>> bytes = read_files_bin_entry(iso, "USATxt.dat"))
        if (FormatResult<TextTable> table = TextTable::parse(Bytes(*bytes))) return std::move(*table);
    return level.text_table;
}

}  // namespace

// The order of the steps matters: the menu is reset before anything is set, the cursor is read
// before hand_cursor_over passes it on, and the pause page comes after its scroll and tab. The
// error is the finished message for an unknown page name.
std::expected<PreparedFrontEnd, std::string> prepare_front_end_shot(const GameArgs& args, const LoadedLevel* level) {
    PreparedFrontEnd out;
    ui::MenuState& menu = out.menu;
    menu = ui::MenuState::reset(false);
    if (args.has("--unlock-all")) menu.all_unlocked = 1;
    if (const std::optional<std::string> h = switch_text("GW_VIEW_H"))
        if (const NumberResult<float> height = parse_f32(trim_white_space(*h))) menu.view_height = *height;
    if (args.has("--cursor")) menu.cursor = option_number(args, "--cursor").value_or(0);

    // "--page" last (or none at all, on the start screen) is the start page.
    const std::string_view name = args.value("--page").value_or("start");
    const std::optional<FrontEndPage> page = front_end_page(name);
    if (!page) return std::unexpected(fmt::format("{}'{}'{}", UNKNOWN_FRONT_END_PAGE, name, UNKNOWN_FRONT_END_PAGES));
    out.page = *page;
    // Opening the roll switches to the page itself, from the page before.
    if (page->page == ui::Page::Credits) prepare_credits(menu, args);
    menu.page = page->page;
    if (page->page == ui::Page::Results) menu.results_failed = page->results_failed ? 1 : 0;
    if (name == "cnname" || name == "cncheat") ui::open_name_entry(menu, name == "cnname" ? NAME_SCREEN : CHEAT_SCREEN);
    prepare_page(menu);
    hand_cursor_over(menu);
    if (args.has("--objective-row")) menu.pause_scroll = option_number(args, "--objective-row").value_or(0);
    if (args.has("--pause-tab")) menu.pause_tab = option_number(args, "--pause-tab").value_or(0);
    if (args.has("--confirm")) {
        // --confirm has no box of its own to name; the cursor picks it. Row 2 opens the quit
        // question and row 1 the restart question, and the codename page has its own flag.
        menu.quit_box = menu.cursor == 2 ? 1 : 0;
        menu.restart_box = menu.cursor == 1 ? 1 : 0;
        menu.codename_confirm = menu.page == ui::Page::Codename ? 1 : 0;
    }
    if (menu.page == ui::Page::Pause) prepare_pause(menu, args, level);
    for (std::uint32_t i = 0; i < FLOW_RUNS; ++i) {
        menu.flow.tick();
        menu.flow.load_step();
    }
    // A fixed value, so the blinking parts look the same in every shot.
    menu.blink = 1;

    if (menu.page == ui::Page::WinGame) {
        out.movie = WIN_PAGE_MOVIE;
    } else if (args.has("--intro")) {
        // --intro 0, a bare --intro and an unreadable number pick the first movie; another number
        // picks the second.
        out.movie = option_number(args, "--intro").value_or(0) == 0 ? INTRO_MOVIE : INTRO_MOVIE_SECOND;
        out.movie_shot = true;
    } else {
        // A failed mission has its own screen number, which page_screen cannot know because the
        // page is the same for both results.
        const std::uint32_t screen =
            menu.page == ui::Page::Results && page->results_failed ? FAILED_RESULTS_SCREEN : ui::page_screen(menu.page);
        out.movie = page_backdrop_movie(screen);
    }
    out.movie_frame = option_number(args, "--movie-frame").value_or(DEFAULT_MOVIE_FRAME);
    return out;
}

// None means that no page was asked for or that it cannot be drawn, with a warning in the second
// case; run_headless_shot then draws the normal overlay. Otherwise the shot holds a movie still, a
// draw list or both.
std::optional<FrontEndShot> front_end_shot(const GameArgs& args, const LoadedLevel& level, bool front_end,
                                           const std::filesystem::path& disc,
                                           const std::function<void(std::string_view)>& warn) {
    if (!args.has("--page") && !front_end) return std::nullopt;
    if (!level.scene.hud_sprites) {
        warn(FRONT_END_NO_HUD);
        return std::nullopt;
    }
    std::expected<PreparedFrontEnd, std::string> prepared =
        prepare_front_end_shot(args, level.scene.sim ? &level : nullptr);
    if (!prepared) {
        warn(prepared.error());
        return std::nullopt;
    }
    ui::MenuState& menu = prepared->menu;
    const std::optional<TextTable> text = front_end_text(level);

    FrontEndShot shot;
    // Movie 0 means the page has no backdrop. A movie that cannot be read costs a warning and not
    // the shot.
    if (prepared->movie != 0) {
        std::expected<ui::MovieStill, Error> still =
            ui::movie_first_frame(movie_iso_path(disc), prepared->movie, prepared->movie_frame);
        if (still)
            shot.still = std::move(*still);
        else
            warn(fmt::format("[front end] movie {:08X}: {} — the dark plate stands in\n", prepared->movie,
                             still.error().message()));
    }
    if (prepared->movie_shot) {
        // The intro's still alone, or the page without its underlay when the movie is not there.
        if (!shot.still) shot.draw_list = draw_front_end(menu, level, text ? &*text : nullptr, SHOT_ASPECT);
        return shot;
    }
    // Set from what was really read, and before the page is drawn, because draw_front_end gets it
    // through the menu.
    menu.movie_behind = shot.still.has_value();
    render::DrawFrame2d list = draw_front_end(menu, level, text ? &*text : nullptr, SHOT_ASPECT);
    // The paused game and a failed mission show the HUD under the page.
    if (level.scene.sim && (menu.page == ui::Page::Pause || (menu.page == ui::Page::Results && prepared->page.results_failed))) {
        render::DrawFrame2d hud = shot_hud_draw_list(level.scene, level.scene.sim->drones.level_id, SHOT_ASPECT, std::nullopt,
                                                    scene::cutscene_camera(*level.scene.sim).has_value(),
                                                    level.text_table ? &*level.text_table : nullptr);
        // The page's list is joined onto the HUD's and not the other way round, which puts the
        // page on top.
        hud.join(list);
        list = std::move(hud);
    }
    shot.draw_list = std::move(list);
    return shot;
}

namespace {

// The recorder of --record over the level as the ticks find it, or the
// replay of --replay (its level and scenario were taken at the load).
std::expected<ShotReplay, Error> shot_replay(LoadedLevel& level, const GameArgs& args, const GameOptions& options) {
    ShotReplay kept;
    // Playback and recording can both be on: the replay is opened first, and the recorder then
    // writes a new record of the played run.
    if (options.replay) {
        std::expected<Replay, Error> opened = open_replay(*options.replay);
        if (!opened) return std::unexpected(opened.error());
        kept.playback = ReplayPlayback{std::move(*opened)};
        if (kept.playback->replay.header.options)
            apply_replay_options(*kept.playback->replay.header.options, level.options);
    }
    if (options.record) {
        const std::expected<PositionalChoice, Error> choice =
            resolve_positional(args, switch_text("GW_ISO"), [](const std::string& path) {
                std::error_code error;
                return std::filesystem::is_regular_file(path, error);
            });
        // The replay's own level name wins over the command line's; without either the name is
        // empty.
        const std::string name = kept.playback ? kept.playback->replay.header.level
                                 : choice      ? level_archive_name(choice->level)
                                               : std::string();
        std::optional<ReplayOptions> flags;
        if (level.scene.sim) flags = replay_options_of(level.options);
        std::expected<Replay, Error> recorder =
            Replay::start_recording(level, *options.record, name, options.scenario, options.dev, flags);
        if (!recorder) return std::unexpected(recorder.error());
        kept.recorder = std::move(*recorder);
        const std::string line = fmt::format("[replay] recording to {} (Esc-Esc to stop & write)\n", *options.record);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return kept;
}

}  // namespace

// An unknown scenario, a bad keypad entry or a failed front-end page is reported and the shot goes
// on. A replay that does not open, a recorder that cannot start, an unknown developer page, a slot
// without a body, a missing output path and a failed render return an error.
std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& camera, const GameArgs& args,
                                             const GameOptions& options, const DevPageLayer& dev_page) {
    // The simulation cannot be copied; the process ends after the shot, so
    // the shot works on the loaded level itself.
    // The scenario sets the level up before the first tick of the shot.
    if (options.scenario) {
        if (const Scenario* found = scenario_by_name(*options.scenario); found == nullptr) {
            std::string names;
            for (const std::string& n : scenario_names()) names += (names.empty() ? "" : ", ") + n;
            print(fmt::format("[dev] unknown scenario '{}'. Available: {}\n", *options.scenario, names));
        } else if (found->run) {
            found->run(level.scene, print_scenario_line);
        }
    }
    const std::uint32_t ticks = shot_tick_count(options.frame);
    if (const std::optional<std::string_view> page = args.value("--page")) animate_page_picture(level, *page, ticks);
    // The match harness takes over the whole job, ticks and picture included, so nothing below
    // runs for it.
    if (options.mp_drive) {
        if (!options.shot) return std::unexpected(Error(std::string(option_text::SHOT_NEEDS)));
        return mp_harness_step(level, args, options, *options.mp_drive, *options.shot, ticks, print);
    }
    const ShotTickSwitches switches = ShotTickSwitches::from_environment();
    if (level.scene.sim) {
        // The aids, the weapons and the keypad come before shot_replay, so a recording starts from
        // the level as they leave it.
        apply_shot_aids(level, options);
        if (options.give) give_weapons(level, *options.give, print);
        if (options.keypad && !options.keypad->lock) {
            print(fmt::format("{}\n", option_text::KEYPAD_LOCK_NUMBER));
        } else if (options.keypad) {
            if (std::expected<void, Error> pressed =
                    press_keypad(level.scene, *options.keypad->lock, options.keypad->digits);
                !pressed)
                print(pressed.error().message() + "\n");
        }
        std::expected<ShotReplay, Error> kept = shot_replay(level, args, options);
        if (!kept) return std::unexpected(kept.error());
        // A frame of 100 with a settle of 20 runs 120 ticks. A replay overrides both: its own
        // length is the count.
        std::uint32_t run = ticks + options.settle.value_or(0);
        if (kept->playback) run = static_cast<std::uint32_t>(std::min<std::size_t>(kept->playback->replay.header.ticks.size(), 0xFFFFFFFFu));
        run_shot_ticks(level, run, switches, ShotInputAids::from_options(options), {}, &*kept);
        print(shot_state_lines(level, kept->playback ? run : ticks));
        if (kept->recorder || kept->playback) {
            const std::string line = replay_state_line(*level.scene.sim);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        // A failed write is not the shot's failure, as on the window's exit path.
        if (kept->recorder) (void)write_replay_file(*kept->recorder);
        if (!switches.hud_probe.empty()) print(hud_probe_lines(*level.scene.sim, switches.hud_probe));
        // Placed after the reports because the check steps the level on, which would change what
        // they print.
        if (const std::optional<std::string> text = switch_text("GW_INTERP_SHOT"))
            if (const NumberResult<std::int32_t> n = parse_i32(trim_white_space(*text)))
                print(interpolation_check(level, *n, ticks + options.settle.value_or(0),
                                          switch_present("GW_INTERP_PLAIN")));
    }

    // The image and the level as the command line names them (the load
    // already read both, so they resolve).
    const std::expected<PositionalChoice, Error> choice =
        resolve_positional(args, switch_text("GW_ISO"), [](const std::string& path) {
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
        });
    const std::filesystem::path image = choice ? std::filesystem::path(choice->image) : std::filesystem::path();
    // The loaded simulation knows its level best. Without one, or with an id of 0, the first eight
    // characters of the level's name on the command line are read as the id.
    std::uint32_t level_id = level.scene.sim ? level.scene.sim->drones.level_id : 0;
    if (choice && level_id == 0)
        if (const NumberResult<std::uint32_t> id = parse_level_id(choice->level.substr(0, 8))) level_id = *id;

    const std::optional<FrontEndShot> front =
        front_end_shot(args, level, choice && choice->front_end, image, [](std::string_view l) {
            std::fwrite(l.data(), 1, l.size(), stderr);
        });

    std::optional<LoadingCover> cover;
    if (options.loading) cover = loading_cover(image, level, level_id, options.frame);
    std::optional<render::DrawFrame2d> dev_panel;
    if (options.dev_page) {
        const std::expected<std::uint32_t, Error> page =
            select_dev_page(page_by_name(*options.dev_page), *options.dev_page);
        if (!page) return std::unexpected(page.error());
        if (dev_page) dev_panel = dev_page(level, *page);
    }

    // The camera is settled in steps, and the later one wins: the given camera, then --mp-look,
    // then the shot camera's place and angles, then the pick-up.
    CameraState c = camera;
    if (options.mp_look && level.scene.sim) {
        std::expected<CameraState, Error> look = mp_look_camera(*level.scene.sim, *options.mp_look, c);
        if (!look) return std::unexpected(look.error());
        c = *look;
    }
    c = shot_camera(c, options);
    if (const std::optional<std::string> pickup = switch_text("GW_SHOT_AT_PICKUP"); pickup && level.scene.sim)
        if (const std::optional<CameraState> at = pickup_camera(*level.scene.sim, *pickup, c)) c = *at;
    // Asked for only here, so without a path the ticks have run and their reports are printed
    // before the error is returned.
    if (!options.shot) return std::unexpected(Error(std::string(option_text::SHOT_NEEDS)));

    render::ShotRequest request;
    request.camera = {c.position.x, c.position.y, c.position.z, c.yaw, c.pitch, c.fov};
    request.path = *options.shot;
    request.time = static_cast<float>(ticks);
    request.nofog = options.no_fog;
    request.notex = options.no_tex;
    std::optional<render::DrawFrame2d> prepared;
    if (cover) {
        prepared = cover->overlay;
        // An empty picture is left out, and the overlay is then drawn without one behind it.
        if (!cover->picture.rgba.empty())
            request.picture = render::MoviePicture{cover->picture.width, cover->picture.height, cover->picture.rgba};
    }
    // Comes after the loading picture, so a front-end still replaces it when both are asked for.
    if (front && front->still)
        request.picture = render::MoviePicture{front->still->width, front->still->height, front->still->rgba};
    if (front && front->draw_list)
        request.hud = [list = *front->draw_list](const scene::Scene&, float, bool) { return list; };
    else if (!front)
        request.hud = shot_hud(level_id, std::move(prepared), level.text_table ? &*level.text_table : nullptr);
    if (dev_panel)
        request.hud = [below = std::move(request.hud), panel = std::move(*dev_panel)](const scene::Scene& scene,
                                                                                      float aspect, bool suppress) {
            render::DrawFrame2d list = below ? below(scene, aspect, suppress) : render::DrawFrame2d{};
            list.join(panel);
            return list;
        };
    render::CameraAxes axes{};
    const std::expected<render::ShotPicture, gpu::Error> shot = render::render_offscreen_shot(level.scene, request, axes);
    if (!shot) return std::unexpected(Error(shot.error().message));
    return {};
}

}  // namespace gw::app
