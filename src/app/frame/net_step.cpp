/*
 * Advances a networked match by one tick from a row with an input record for each slot, and
 * rebuilds a running match for a late joiner with the same step. The scene moves first with the
 * local slot's input, then the other slots, then combat, and the positions and hashes are taken
 * last. A late join loads the arena, replays the recorded rows and compares the final hash with
 * the expected one, so a change in step order or starting seeds can change that result.
 */
#include "app/frame/net_step.hpp"

#include <array>
#include <utility>

#include <fmt/core.h>

#include "app/frame/tick_steps.hpp"
#include "app/load/loader.hpp"
#include "app/online/duel_aid.hpp"
#include "app/online/online.hpp"
#include "core/error.hpp"
#include "core/profiler.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/net_combat.hpp"
#include "game/sim/net_inputs.hpp"

namespace gw::app {

namespace {

// The match's table of where every slot in play stands after the tick: the
// other slots' bodies, and the local player's.
void fill_slot_positions(sim::Sim& sim, std::uint64_t local_slot) {
    if (!sim.mp) return;
    for (std::size_t k = 0; k < sim::SLOT_COUNT; ++k) {
        // The local player's body is held apart from the `slots` array, so the entry there at its
        // index is not read.
        const std::optional<world::Body>& body = k == local_slot ? sim.local_slot.body : sim.slots[k].body;
        // A slot without a body keeps its earlier record; `present` is not cleared here.
        if (!body) continue;
        mp::ScoreRecord& record = sim.mp->scores[k];
        record.present = 1;
        record.pos = body->position;
    }
}

}  // namespace

NetSwitches net_switches(const net::InputRecord& record) {
    return {static_cast<std::uint8_t>(record.buttons[RECORD_USE_BUTTON] ? 1 : 0),
            static_cast<std::uint8_t>(record.flags[RECORD_SECOND_FLAG] ? 1 : 0),
            static_cast<std::uint8_t>(record.flags[RECORD_EXIT_FLAG] ? 1 : 0)};
}

sim::ComponentHashes step_net_remotes(scene::Scene& scene, const net::TickRow& row, std::uint64_t local_slot) {
    sim::Sim& sim = *scene.sim;
    // Brings the slot number into range, since it indexes the inputs and the row.
    const std::size_t local = local_slot % sim::SLOT_COUNT;
    std::array<sim::SlotInput, sim::SLOT_COUNT> inputs;
    for (std::size_t i = 0; i < sim::SLOT_COUNT; ++i) inputs[i] = to_slot_input(row[i]);
    // Stored before the scene step, which may move the other slots itself during this tick.
    sim.remote_inputs = inputs;
    sim::TickInput input = sim::to_tick_input(inputs[local]);
    const NetSwitches switches = net_switches(row[local]);
    scene.step(input, switches.use, switches.second, switches.exit);
    {
        ProfScope scope("net: step_net_remotes");
        // The scene step moves them itself in a tick it knows is networked.
        if (!std::exchange(sim.other_slots_stepped, false)) sim::step_remote_slots(sim, inputs);
    }
    sim::step_net_combat(sim, inputs, local);
    // Taken after combat so that the table holds the positions the finished tick leaves.
    fill_slot_positions(sim, local);
    return sim::net_component_hashes(sim, local);
}

// Keeps joins from base_tick to tick, both included, as offsets into the replayed rows. With base
// 100 and tick 110, a join at 104 gets index 4, and joins at 99 or 111 are left out.
std::vector<JoinEvent> replay_join_events(const std::vector<net::CatchUpEntry>& joins, std::uint32_t base_tick,
                                          std::uint32_t tick) {
    std::vector<JoinEvent> out;
    for (const net::CatchUpEntry& j : joins)
        if (j.tick >= base_tick && j.tick <= tick) out.push_back({j.slot, j.tick - base_tick});
    return out;
}

std::expected<LoadedLevel, Error> load_match_arena(const std::filesystem::path& image, const mp::MatchStart& setup) {
    LoadRequest load;
    load.image_path = image;
    // The file name is the arena id as eight hex digits: 0x1a2b gives "00001a2b.bin".
    load.level_name = fmt::format("{:08x}.bin", setup.arena);
    load.arena = true;
    load.mp_setup = setup;
    std::expected<LoadedLevel, Error> loaded = load_level(std::move(load));
    if (!loaded || !loaded->scene.sim) return loaded;
    sim::Sim& sim = *loaded->scene.sim;
    // Every machine's match starts its network stream from the same value.
    const SlotSeeds seeds = late_join_seeds(0);
    sim.player.replay_stream.parked = Rng{0, seeds.a, seeds.b};
    duel_aid(sim, DuelAidSwitches::from_environment());
    return loaded;
}

std::expected<LateJoinLoaded, std::string> late_join_load(const LateJoinRequest& request) {
    std::expected<LoadedLevel, Error> loaded = load_match_arena(request.image, request.setup);
    if (!loaded) return std::unexpected(fmt::format("late join: the arena load failed: {}", error_chain_text(loaded.error())));
    if (!loaded->scene.sim || !loaded->scene.sim->mp) return std::unexpected(std::string("late join: the scene has no sim"));

    LateJoinLoaded out{std::move(*loaded), std::nullopt, 0, false};
    scene::Scene& scene = out.level.scene;
    sim::Sim& sim = *scene.sim;

    // This test keeps the subtraction from wrapping. The last row is included: base 100 and tick
    // 110 replay rows 0 to 10, eleven ticks.
    if (request.tick >= request.base_tick) {
        const std::uint64_t last = request.tick - request.base_tick;
        for (std::uint64_t u = 0; u < request.rows.size() && u <= last; ++u) {
            // Joining slots respawn before their tick is stepped, so that tick already runs with
            // them in play.
            for (const JoinEvent& j : request.joins)
                if (j.index == u) sim::respawn_slot_at_join(sim, j.slot);
            out.hash = step_net_remotes(scene, request.rows[u], 0).combined();
            out.reached_tick = static_cast<std::uint32_t>(request.base_tick + u);
        }
    }
    // A mismatch is no error; the level is returned with the flag false. If rows run out, say five
    // from base 100 for tick 110, reached_tick stops at 104 and the flag stays false.
    out.hash_matches = out.reached_tick == request.tick && out.hash == request.expected_hash;
    return out;
}

std::vector<OwnedWeaponEntry> owned_weapon_list(const objects::Inventory& set) {
    constexpr std::uint32_t KIND_FOUR = 4;
    std::vector<OwnedWeaponEntry> out;
    const std::uint32_t n = mp::MpState::count_owned_weapons(set);
    // An index that yields no weapon is skipped, so the list may be shorter than the count.
    for (std::uint32_t i = 0; i < n; ++i)
        if (const std::optional<mp::OwnedWeapon> owned = mp::MpState::owned_weapon_at(set, i))
            out.push_back({owned->entry, owned->kind == KIND_FOUR});
    return out;
}

}  // namespace gw::app
