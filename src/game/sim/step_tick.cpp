#include "game/sim/step_tick.hpp"

#include <utility>

#include "core/profiler.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_pickups.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/anim/slot_body.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/player_tick.hpp"
#include "game/sim/after_player_tick.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/body_phase.hpp"
#include "game/sim/character_lights.hpp"
#include "game/sim/input_routing.hpp"
#include "game/sim/net_inputs.hpp"
#include "game/sim/presence.hpp"
#include "game/sim/tick_upkeep.hpp"
#include "game/sim/use_actions.hpp"
#include "game/sim/weapon_upkeep.hpp"
#include "game/sim/sim_match_link.hpp"
#include "game/sim/sim_tick_refs.hpp"
#include "game/sim/slot_record.hpp"
#include "game/world/body.hpp"

namespace gw::sim {

namespace {

constexpr float TICK_SECONDS = 1.0f / 60.0f;

void trace_pass(Sim& sim, std::string_view pass) {
    if (sim.tick_trace != nullptr) sim.tick_trace->passes.push_back(pass);
}

// The two random states of network play (the generator of the networked
// stream, and the simulation's own one while that stream is current) live in
// the player's replay stream, where the player tick reads them.
std::optional<Rng>& network_rng(Sim& sim) { return sim.player.replay_stream.parked; }
std::optional<Rng>& parked_own_rng(Sim& sim) { return sim.player.replay_stream.swapped_in; }
bool no_network_rng(const Sim& sim) { return !sim.player.replay_stream.active(); }

// Pass 3: the request lives for one tick; the HUD feed's retry takes it.
void take_mission_request(Sim& sim, const TickInput& input) {
    trace_pass(sim, "mission_request");
    sim.player.retry_word[0] = input.request_bytes[TickInput::MISSION_REQUEST];
}

// Pass 4: the match's rules and phase, the sounds they queued, then where
// every slot in use stands.
void match_rules(Sim& sim) {
    if (!sim.mp) return;
    trace_pass(sim, "match_rules");
    sim.mp->tick_rules(TICK_SECONDS, sim.drones.rng);
    sim.mp->tick_phase(TICK_SECONDS, false, sim.drones.rng);
    drain_match_sounds(sim, sim.drones.sound_events);
    for (std::size_t k = 0; k < SLOT_COUNT; ++k) {
        const PlayerSlot& slot = slot_record(sim, k, sim.mp->local_slot);
        if (!slot.body) continue;
        mp::ScoreRecord& record = sim.mp->scores[k];
        record.present |= 1u;
        record.pos = slot.body->position;
    }
}

void respawn_pass(Sim& sim) {
    trace_pass(sim, "respawn_slots");
    respawn_slots(sim);
}

void loose_items_pass(Sim& sim) {
    if (!sim.mp || !no_network_rng(sim)) return;
    trace_pass(sim, "claim_loose_items");
    claim_loose_items(sim);
}

void bots_pass(Sim& sim) {
    trace_pass(sim, "step_mp_bots");
    step_mp_bots(sim);
}

void bot_pickups_pass(Sim& sim) {
    if (!sim.mp || !no_network_rng(sim)) return;
    trace_pass(sim, "mp_pickups");
    mp_pickups(sim);
}

// Pass 9: the remote inputs are used in this tick or dropped; a held network
// stream becomes the current generator, the simulation's own one parked.
// The swap comes first, so the slots' guns and bodies draw from the stream
// every peer shares, never from the machine's own. Returns whether the tick
// is networked; the inputs of a networked tick stay in `inputs` for the
// passes after the player tick.
bool remote_inputs_and_swap(Sim& sim, std::optional<std::array<SlotInput, SLOT_COUNT>>& inputs) {
    trace_pass(sim, "take_remote_inputs");
    sim.other_slots_stepped = false;
    inputs = std::exchange(sim.remote_inputs, std::nullopt);
    const bool networked = networked_tick(sim, inputs.has_value());
    if (std::optional<Rng> stream = std::exchange(network_rng(sim), std::nullopt)) {
        trace_pass(sim, "swap_in");
        parked_own_rng(sim) = sim.drones.rng;
        sim.drones.rng = *stream;
    }
    if (networked) {
        trace_pass(sim, "step_remote_slots");
        step_remote_slots(sim, *inputs);
    }
    return networked;
}

void lights_pass(Sim& sim) {
    trace_pass(sim, "lights");
    sim.drones.dynamic_lights.step(sim.drones.channels, sim.drones.frame + 1, sim.drones.rng);
    scripted_lights(sim);
}

// Pass 18: the guards see every player and bot through the presence list
// until the player tick is over; then every slot's use button.
void presence_and_use(Sim& sim, const TickScene& scene, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    static const world::CelGraph no_cels{};
    trace_pass(sim, "player_presence");
    sim.drones.player_presence = player_presence(sim, scene.zones, scene.cels ? *scene.cels : no_cels);
    trace_pass(sim, "slot_use_actions");
    slot_use_actions(sim, inputs);
}
}  // namespace

// Pass 19: the player's own body animation (single player, walking, with a
// set table), then the player tick from the body's points, which runs the
// guards through the level's references.
void step_player_tick(Sim& sim, const TickScene& scene, const ControllerRecord& controls, std::uint8_t use_button) {
    static const world::Body no_body{};
    const world::Body& body = sim.local_slot.body ? *sim.local_slot.body : no_body;
    if (!sim.mp && sim.local_slot.body && body.mode == world::body_mode::WALK && sim.mp_anim_present != 0) {
        const std::array<script::AnimRow, 16> rows = body_anim_rows(sim.mp_anim_block);
        const script::BodyAnimInput in{.anim_set = 999,
                                       .speed = body.move_smooth.forward,
                                       .turn_rate = body.move_smooth.side,
                                       .flags = std::uint8_t(sim.drones.player_health.health > 0.0f ? 1 : 0),
                                       .stance = std::uint8_t(body.crouched ? 1 : 0),
                                       .no_turn = true,
                                       .model = 0};
        sim.local_body_anim.update(rows, anim::ScriptLengths(sim.assets.scripts), in);
    }
    const Vec3 hand = body.hand_point();

    const SimTickRefs refs(sim);
    player::PlayerSim p = player_sim(sim);
    p.cells = scene.cels;
    p.pose = refs.refs().pose_assets;
    p.body_anim = &sim.local_body_anim;
    p.refs = &refs.refs();
    std::optional<SimMatchLink> match;
    if (sim.mp) p.match = &match.emplace(sim);

    // The eye is the body's own point lowered by the crouch: the body keeps
    // its eye point, so no eye height is added.
    const Vec3 view = body.view_dir();
    Vec3 aim = view;
    sim.player.shot_allowed = controls.trigger != 0 && player::fire_trigger_gate(p, controls.trigger != 0) ? 1 : 0;
    player::player_tick(p, body.position, hand, body.eye_point(), view, aim, controls.fire, controls.trigger,
                        controls.reload, use_button, controls.activity);
    // The end of the player tick, after its cel queries: only the slots' look
    // follows them there, and it reads no light.
    static const world::CelGraph no_cels{};
    update_character_lights(sim, scene.zones, scene.cels ? *scene.cels : no_cels,
                            sim.local_slot.body ? sim.local_slot.body->cell : std::nullopt);
}

namespace {

void swap_back(Sim& sim) {
    if (!parked_own_rng(sim)) return;
    trace_pass(sim, "swap_back");
    network_rng(sim) = sim.drones.rng;
    sim.drones.rng = *std::exchange(parked_own_rng(sim), std::nullopt);
}

void mp_fx_pass(Sim& sim) {
    if (network_rng(sim)) return;
    trace_pass(sim, "step_mp_fx");
    step_mp_fx(sim, mp_fx_tables(sim));
}

// The bodies' sounds of the tick, heard once each: the local player's body
// first (its positional requests, then the plain ones its mode changes
// queue), then the other slots' bodies in the order their step gathered
// them (their own step has already handled their plain ones).
void body_sounds_pass(Sim& sim) {
    trace_pass(sim, "body_sounds");
    objects::SoundEvents& sounds = sim.drones.sound_events;
    if (sim.local_slot.body) {
        world::Body& body = *sim.local_slot.body;
        for (const world::SoundAt& e : body.sounds_at) sounds.play_at(e.id, e.at);
        body.sounds_at.clear();
        for (const std::uint32_t id : body.sounds) sounds.play(id);
        body.sounds.clear();
    }
    for (const world::SoundAt& e : sim.slot_body_events) sounds.play_at(e.id, e.at);
    sim.slot_body_events.clear();
}

}  // namespace

bool networked_tick(const Sim& sim, bool remote_inputs) {
    return remote_inputs && sim.player.replay_stream.active();
}

void step_tick(Sim& sim, const TickScene& scene, TickInput& input, std::uint8_t use_button,
               std::uint8_t second_button, std::uint8_t exit_button) {
    // 1: the report comes first, so a tick's own time lands in the next one.
    prof_report();
    trace_pass(sim, "prof_report");
    ProfScope total(TICK_SCOPE);

    // 2: while a level starts (or ends) only its mission events move on.
    if (sim.drones.step_level_delay()) {
        trace_pass(sim, "level_delay");
        return;
    }

    take_mission_request(sim, input);  // 3
    match_rules(sim);                  // 4
    respawn_pass(sim);                 // 5
    loose_items_pass(sim);             // 6
    bots_pass(sim);                    // 7
    bot_pickups_pass(sim);             // 8
    std::optional<std::array<SlotInput, SLOT_COUNT>> inputs;
    const bool networked = remote_inputs_and_swap(sim, inputs);  // 9
    lights_pass(sim);                                    // 10

    trace_pass(sim, "remote_views");  // 11
    remote_views(sim, input, use_button);
    trace_pass(sim, "tick_upkeep");  // 12
    tick_upkeep(sim);
    trace_pass(sim, "route_local_input");  // 13
    ControllerRecord controls = route_local_input(sim, networked, input, use_button, second_button, exit_button);
    trace_pass(sim, "weapon_upkeep");  // 14: while aiming it keeps only the look the sway cut off
    weapon_upkeep(sim, controls);
    trace_pass(sim, "carry_and_props");  // 15
    carry_player(sim);
    if (sim.player.player_dead == 0) {  // 16: a dead player's body stays where it fell
        trace_pass(sim, "player_body_phase");
        const anim::PoseAssets pose = sim.assets.view();
        player_body_phase(sim, controls, networked, {.cels = scene.cels, .use_button = use_button, .pose = &pose});
    }
    trace_pass(sim, "player_effects");  // 17
    // Whether the input moved or turned the player: the player tick reads it
    // as part of its activity byte, which any action of the player sets.
    [[maybe_unused]] const bool moved = player_effects(controls);
    sim.player.player_alive = sim.player.player_dead == 0 ? 1 : 0;
    if (networked) presence_and_use(sim, scene, *inputs);  // 18
    trace_pass(sim, "player_tick_pass");  // 19
    step_player_tick(sim, scene, controls, use_button);
    trace_pass(sim, "after_player_tick");  // 20
    after_player_tick(sim, controls);
    swap_back(sim);
    if (networked && sim.mp) {  // 21
        trace_pass(sim, "networked_tail");
        networked_tail(sim, *inputs);
    }
    end_tick_blasts(sim);
    mp_fx_pass(sim);        // 22
    body_sounds_pass(sim);  // the bodies' sounds, after every pass that moves a body

    total.end();  // 23
    trace_pass(sim, "close");
}

}  // namespace gw::sim
