/*
 * Runs one tick of a level as a fixed sequence of passes over the shared Drones state. `run_tick`
 * wraps `tick` with the pause rule and afterwards steps the unit table. `tick` bundles the refs,
 * the view and the cell graph into the arguments its passes share, then walks the control list
 * between the passes that prepare it and those that deliver its results. Passes read what earlier
 * ones left in the state and may draw from the level's generator, so moving one can change both
 * its input and later random results.
 */
#include "game/tick/tick.hpp"

#include <algorithm>

#include "core/profiler.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/level_world.hpp"
#include "game/tick/script_timer_pass.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/shots/thrown_pass.hpp"

namespace gw::ai {

// Each service pointer starts at a shared implementation, so a caller sets only those it wants
// replaced.
TickRefs::TickRefs()
    : bullet_services(&BulletServices::neutral()),
      projectile_services(&ProjectileServices::game()),
      tail_services(&TailServices::neutral()) {}

namespace {

// A profiler scope that also marks the trace, when one is attached, with the
// generator's draw count at its open and its close.
class TickScope {
public:
    // Keeps a reference to the generator, so that must outlive the scope. An open mark at 120
    // draws and a close mark at 123 mean three draws inside, nested scopes included.
    TickScope(std::string_view name, const TickRefs& refs, const Rng& rng)
        : prof_(name), trace_(refs.trace), rng_(rng) {
        if (trace_ != nullptr) [[unlikely]]
            trace_->marks.push_back({name, true, rng_.draws});
    }
    ~TickScope() { end(); }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;

    // May be called before the scope is left; `ended_` then makes the destructor's call do
    // nothing, so a scope leaves one close mark.
    void end() {
        if (ended_) return;
        ended_ = true;
        if (trace_ != nullptr) [[unlikely]]
            trace_->marks.push_back({prof_.name(), false, rng_.draws});
        prof_.end();
    }

private:
    ProfScope prof_;
    TickTrace* trace_;
    const Rng& rng_;
    bool ended_ = false;
};

// Indexed directly by the entry's kind; the empty slot 0 keeps kind 1 at index 1.
constexpr std::string_view CONTROL_SCOPES[8] = {
    "", "ctl: kind 1", "ctl: kind 2", "ctl: kind 3", "ctl: kind 4", "ctl: kind 5", "ctl: kind 6", "ctl: kind 7",
};

// A guard entry takes its turn unless the AI is off or held, the guard is out of play,
// or a spawner brought it into play during this very tick.
bool guard_takes_turn(const Drones& d, std::uint64_t index) {
    // The range test must come before the indexing below; an entry whose guard doesn't exist is
    // skipped.
    if (d.ai_active == 0 || d.guards_held != 0 || index >= d.guards.size()) return false;
    // A guard brought into play during this loop waits for the next tick.
    return d.guards[index].in_play != 0 && d.guards[index].spawn_tick != d.frame;
}

// Passes one guard through its steps by index rather than by reference, so the index still names
// the guard if the vector reallocates.
void guard_turn(Drones& d, const TickArgs& a, std::uint64_t guard) {
    const TickRefs& refs = a.refs;
    guard_prepare(d, a, guard);
    {
        TickScope s("drone: drawn gate", refs, d.rng);
        guard_drawn_gate(d, a, guard);
    }
    {
        TickScope s("drone: clones + misc", refs, d.rng);
        // False ends the turn here: no AI update, requests, firing, animation or collision for
        // this guard this tick.
        if (!guard_clones_misc(d, a, guard)) return;
    }
    {
        TickScope s("drone: UPDATE msg (AI)", refs, d.rng);
        guard_ai_update(d, a, guard);
    }
    guard_requests(d, a, guard);
    {
        TickScope s("drone: handle_firing", refs, d.rng);
        guard_firing(d, a, guard);
    }
    {
        TickScope s("drone: update_anim", refs, d.rng);
        guard_update_anim(d, a, guard);
    }
    {
        TickScope s("drone: anim events + sounds", refs, d.rng);
        guard_anim_events(d, a, guard);
    }
    {
        TickScope s("drone: collision_handler", refs, d.rng);
        guard_collision(d, a, guard);
    }
}

void control_list_loop(Drones& d, const TickArgs& a) {
    TickScope loop("drones: control-list loop", a.refs, d.rng);
    control_loop_open(d, a);
    // Steps may append to the list; entries added meanwhile wait for the next tick.
    const std::size_t count = d.control_list.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied, because a step that appends may reallocate the list and leave a reference
        // dangling.
        const ControlEntry e = d.control_list[i];
        // Any kind outside 1 to 7 is taken as a guard entry; the same test keeps the index into
        // the scope names in bounds.
        if (e.kind >= 1 && e.kind <= 7) {
            TickScope s(CONTROL_SCOPES[e.kind], a.refs, d.rng);
            control_step(d, a, e);
        } else if (guard_takes_turn(d, e.index)) {
            guard_turn(d, a, e.index);
        }
    }
    control_loop_close(d, a);
}

}  // namespace

void Drones::push_noise(Vec3 point, std::span<const SoundRow> table, std::uint32_t sound) {
    if (std::optional<Noise> n = noise_of(table, sound, point)) noises.push_back(*n);
}

void Drones::tick(const TickRefs& given, const PlayerView& view, const world::CelGraph* cells) {
    Drones& d = *this;
    // The passes get the refs that `level` yields, not `given`, so `level` has to live until the
    // tick ends.
    const LevelRefs level(given);
    const TickRefs& refs = level.refs();
    const TickArgs a{refs, view, cells};
    tick_prologue(d, a);
    // Runs before the frame number rises: if the last tick was 41, this step gets 41 and the
    // shared passes see 42.
    refs.player->player_death_step(d, refs, view.body_pos, frame);
    TickScope total("drones.tick (total)", refs, rng);
    {
        TickScope shared("drones: shared passes", refs, rng);
        frame += 1;
        frame_counter = frame;  // the level objects read the tick number under this name
        frame_bookkeeping(d, a);
        effect_ageing(d, a);
        gun_case_pass(d, a);
        missions_and_environment(d, a);
        script_timer_pass(d, a);
        scripted_objects_pass(d, a);
        alarm_and_guard_views(d, a);
        {
            TickScope s("phase: bullets", refs, rng);
            bullets_phase(d, a);
        }
        panel_brightness(d, a);
        {
            TickScope s("phase: world objects", refs, rng);
            world_objects_phase(d, a);
        }
        monitor_step(d, a);
        guard_awareness(d, a);
        hearing_and_activators(d, a);
    }
    {
        TickScope s("drones: Trigger_Calc", refs, rng);
        trigger_calc(d, a);
    }
    apply_use_requests(d, a);
    channel_snapshot(d, a);
    copter_pass(d, a);
    {
        TickScope s("drones: scripts head", refs, rng);
        scripts_head(d, a);
    }
    after_scripts_head(d, a);
    piece_sets_and_fragments(d, a);
    // Built after the scripts head but walked only after the pickups and props, so those passes
    // run between an entry's listing and its step.
    build_control_list(d, a);
    {
        TickScope s("phase: pickups", refs, rng);
        pickup_pass(d, a);
    }
    props_and_actor_spheres(d, a);
    control_list_loop(d, a);
    world_effects_and_bound_objects(d, a);
    {
        TickScope s("drones: set_dynamic parts", refs, rng);
        // Comes after the control-list loop so that the parts handed over next show where this
        // tick's steps left things.
        dynamic_part_list(d, a);
    }
    {
        TickScope s("drones: set_dynamic", refs, rng);
        set_dynamic(d, a);
    }
    tail_messages_and_speech(d, a);
    door_pass(d, a);
    projectile_pass(d, a);
    alarm_noise_pass(d, a);
    glass_hit_drain(d, a);
    bullet_trace_pass(d, a);
    thrown_object_pass(d, a);
    blast_pass(d, a);
    thrown_compact(d);
    guard_flag_flush(d, a);
    flee_live_grenades(d, a);
    timers_and_mover_sounds(d, a);
    {
        TickScope s("phase: sound batch", refs, rng);
        sound_batch(d, a);
    }
    tick_end(d, a);
    total.end();
}

void Drones::run_tick(const TickRefs& refs, const PlayerView& view, const world::CelGraph* cells) {
    // A paused tick still runs every pass, but with `ai_active` at 0 `guard_takes_turn` refuses
    // each guard, while entries of kinds 1 to 7 still step. If the AI is already off, the other
    // branch leaves it off and `paused_tick` untouched.
    if (paused == 1 && ai_active != 0) {
        ai_active = 0;
        paused_tick = 1;
        tick(refs, view, cells);
        ai_active = 1;
        paused_tick = 0;
    } else {
        tick(refs, view, cells);
    }
    // The unit table steps every frame, paused or not; its first two state
    // bytes are the unit input (low, high) and its third the input flag.
    std::array<std::uint8_t, 3>& states = slot_table.states;
    // An input of 0x0102 is stored as 0x02, then 0x01.
    states = {static_cast<std::uint8_t>(unit_input & 0xFF), static_cast<std::uint8_t>(unit_input >> 8),
              unit_input_flag};
    // A returned 0 plays sound 93, a 2 plays 95. The step draws from the level's generator, so it
    // affects later ticks' draws even while paused.
    for (const std::uint8_t b : slot_table.step(rng)) sound_events.play(93u + b);
    // `states` refers to the table's own bytes, so this reads them after the step: 0x34 and 0x12
    // give 0x1234.
    unit_input = static_cast<std::uint16_t>(states[0] | states[1] << 8);
    unit_input_flag = states[2];
}

Drones::Drones() = default;
Drones::Drones(const Drones&) = default;
Drones& Drones::operator=(const Drones&) = default;
// Not noexcept, unlike the move assignment, so a growing std::vector of Drones would copy its
// elements instead of moving them.
Drones::Drones(Drones&&) = default;
Drones& Drones::operator=(Drones&&) noexcept = default;
Drones::~Drones() = default;

}  // namespace gw::ai
