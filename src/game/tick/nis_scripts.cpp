/*
 * Runs the level's scripts in two forms: actors in `scripted_objects`, and instances in
 * `script_instances` that are addressed by index. begin_tick empties the shared event list, so it
 * has to come before the tick's other script work; stepping and stopping instances then append to
 * that list. Each operation takes an optional runner and falls back to one shared runner when
 * given none. Events that name an entity are kept out of the list: a step turns them into
 * positions for its caller, a stop discards them.
 */
#include "game/tick/nis_scripts.hpp"

#include <utility>

#include "game/tick/tick.hpp"

namespace gw::script {

void ScriptRunner::run(ScriptInstance& instance, const ScriptContext& cx, std::vector<ScriptEvent>& produced) {
    if (!instance.player) return;
    ScriptPlayer& p = *instance.player;
    run_level_script(p, cx, produced);
    // The end is tested after the step, so the call that reaches it also marks the instance. The
    // flag is or-ed in to keep the other bits, and the status set here is what
    // NisScriptHost::arrived hands out.
    if (p.ended()) {
        instance.flags |= INSTANCE_FINISHED;
        instance.status = 1;  // the end of its path was reached
    }
}

void ScriptRunner::close(ScriptInstance& instance, ScriptScene& scene, std::vector<ScriptEvent>& produced) {
    if (instance.player) finish_player(*instance.player, instance.sub_players, scene, produced);
}

void ScriptRunner::start(ScriptObject& actor, const ScriptTable& scripts, ScriptScene& scene, Channels& channels,
                         WorldAccess& world, std::uint32_t now, std::vector<ScriptEvent>& produced) {
    actor.start_slot(scripts, scene, channels, world, now, produced);
}

ScriptRunner& ScriptRunner::production() {
    // Built on the first call and shared by every caller that passes no runner, so state added to
    // ScriptRunner would be shared between them as well.
    static ScriptRunner runner;
    return runner;
}

// Actors from add_actor pass this test, with state 6 and a first mode of 8; a first mode of 1
// would fail it in either state.
bool starts_by_itself(const ScriptObject& actor) {
    return (actor.state == 6 || actor.state == 0) && actor.modes[0] >= 2;
}

// Splits the events of one step: those that name an entity become positions, the rest move to
// `events` in their old order.
std::vector<Vec3> route_instance_events(std::vector<ScriptEvent> produced, const std::vector<ScriptEntity>& objects,
                                        std::vector<ScriptEvent>& events) {
    std::vector<Vec3> positions;
    for (ScriptEvent& e : produced) {
        if (const ev::AttachEntity* named = e.get<ev::AttachEntity>()) {
            // An index past the list, or an entity that is not an ActorEntity, gives no position,
            // yet the event is still consumed. The result can therefore be shorter than the number
            // of such events.
            if (named->entity < objects.size())
                if (const ActorEntity* o = objects[named->entity].get<ActorEntity>())
                    positions.push_back({o->matrix[3][0], o->matrix[3][1], o->matrix[3][2]});
            continue;
        }
        events.push_back(std::move(e));
    }
    return positions;
}

}  // namespace gw::script

namespace gw::objects {

namespace {
script::ScriptRunner& runner_or_production(script::ScriptRunner* runner) {
    return runner != nullptr ? *runner : script::ScriptRunner::production();
}
}  // namespace

std::uint8_t NisScripts::begin_tick(ai::Drones& d, ai::WorldAccess& world, std::uint32_t now,
                                    script::ScriptRunner* runner) {
    NisScripts& s = d.nis_scripts;
    d.script_events.clear();
    // Reading the flag also clears it, so a set flag is returned by one call only.
    const std::uint8_t r = std::exchange(s.tick_flag, 0);
    // The actors are started on the first call alone, as `started` is set before the loop. Their
    // events gather in a local list that then becomes this tick's list.
    if (s.started == 0) {
        s.started = 1;
        std::vector<script::ScriptEvent> taken = std::exchange(d.script_events, {});
        script::ScriptRunner& run = runner_or_production(runner);
        for (script::ScriptObject& actor : d.scripted_objects)
            if (script::starts_by_itself(actor))
                run.start(actor, s.scripts, d.script_scene, d.channels, world, now, taken);
        d.script_events = std::move(taken);
    }
    return r;
}

// An instance is always appended and an emptied slot is not reused here, so handles given out
// earlier keep their meaning. For an unknown key or a null script the index 0 is only a filler;
// check the bool first.
std::pair<bool, std::uint64_t> NisScripts::start_instance(ai::Drones& d, std::uint32_t key, const Mat4& owner,
                                                          std::uint8_t persistent) {
    const auto found = d.nis_scripts.scripts.entries.find(key);
    if (found == d.nis_scripts.scripts.entries.end() || !found->second) return {false, 0};
    script::ScriptInstance instance;
    instance.player = script::new_slot_player(found->second, owner, 1.0f);
    instance.player->state = script::STATE_PLAYING;
    const std::uint8_t h = found->second->flag ? 1 : 0;
    instance.player->auto_fade = h;
    instance.header = h;
    instance.header_wide = static_cast<std::uint16_t>(h * 64);
    // Bit 0 is always set and the low bit of `persistent` lands in bit 3: 0 gives 1, 1 gives 9,
    // and 2 gives 1 again because its low bit is clear.
    instance.flags = static_cast<std::uint8_t>(8 * (persistent & 1) + 1);
    d.script_instances.push_back(std::move(instance));
    return {true, d.script_instances.size() - 1};
}

std::vector<Vec3> NisScripts::run_instance(ai::Drones& d, std::uint64_t index, ai::WorldAccess& world,
                                           std::uint32_t now, script::ScriptRunner* runner) {
    if (index >= d.script_instances.size() || d.script_instances[index].empty()) return {};
    // This refers into the vector, so `script_instances` must not grow until the run is over;
    // growth could move the elements.
    script::ScriptInstance& instance = d.script_instances[index];
    std::vector<script::ScriptEvent> produced;
    const script::ScriptContext cx{instance.sub_players, d.nis_scripts.scripts, d.script_scene, d.channels, world, now};
    runner_or_production(runner).run(instance, cx, produced);
    return script::route_instance_events(std::move(produced), d.script_scene.entities, d.script_events);
}

void NisScripts::stop_instance(ai::Drones& d, std::uint64_t index, script::ScriptRunner* runner) {
    if (index >= d.script_instances.size() || d.script_instances[index].empty()) return;
    // The slot is emptied first, so a closing step that looks the index up finds it gone.
    script::ScriptInstance taken = std::exchange(d.script_instances[index], script::ScriptInstance{});
    std::vector<script::ScriptEvent> produced;
    runner_or_production(runner).close(taken, d.script_scene, produced);
    // No one receives positions from a stop, so events that name an entity are dropped here, not
    // routed as in run_instance.
    for (script::ScriptEvent& e : produced)
        if (e.get<script::ev::AttachEntity>() == nullptr) d.script_events.push_back(std::move(e));
}

void NisScripts::add_actor(std::vector<script::ScriptObject>& actors, std::uint64_t id, std::uint64_t id2,
                           const Mat4& matrix, std::uint16_t part, std::span<const std::uint8_t> parts) {
    script::ScriptObject o;
    o.script_ids = {static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id2)};
    o.base_matrix = matrix;
    o.matrix = matrix;
    o.rate = 1.0f;
    o.modes = {8, 8};
    o.state = 6;
    // Part 0 is never hidden. Any other part is hidden when the table has no entry for it or its
    // entry is 0: with three entries, part 3 is hidden, and part 2 is shown only if parts[2] is
    // nonzero.
    o.hidden = part != 0 && (part >= parts.size() || parts[part] == 0) ? 1 : 0;
    actors.push_back(std::move(o));
}

// The actor is started while still a local object and then moved into the list, so the stored copy
// already holds the started state. The result is its index there.
std::uint64_t NisScripts::add_started_actor(ai::Drones& d, script::ScriptObject player, ai::WorldAccess& world,
                                            std::uint32_t now, script::ScriptRunner* runner) {
    std::vector<script::ScriptEvent> taken = std::exchange(d.script_events, {});
    if (script::starts_by_itself(player))
        runner_or_production(runner).start(player, d.nis_scripts.scripts, d.script_scene, d.channels, world, now,
                                           taken);
    // What the start event raised is dropped with the rest of the list.
    taken.clear();
    d.script_events = std::move(taken);
    d.scripted_objects.push_back(std::move(player));
    return d.scripted_objects.size() - 1;
}

std::optional<Mat4> NisScripts::object_matrix(const std::vector<script::ScriptEntity>& objects, std::uint32_t id,
                                              std::uint8_t part) {
    // The search runs from the back, so of several entities with the same id and part the last one
    // in the list wins. Testing before the decrement keeps the unsigned index from wrapping, also
    // for an empty list.
    for (std::size_t i = objects.size(); i-- > 0;)
        if (const script::ActorEntity* o = objects[i].get<script::ActorEntity>())
            if (o->id == id && o->stream == part) return o->matrix;
    return std::nullopt;
}

}  // namespace gw::objects
