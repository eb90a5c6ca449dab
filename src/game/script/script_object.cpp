/*
 * Builds script objects from level placements and advances them one tick at a time. A step runs
 * the current slot's player, derives the object's matrix from stream 0, gathers the trigger bits,
 * and only then lets the state machine start, switch or finish players; the channel write and the
 * damage count come last. Both slots share one list of nested players, and the players bind their
 * entities into the level's scene. A finished object ignores all later steps.
 */
#include "game/script/script_object.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace gw::script {

namespace {
constexpr std::uint8_t KIND_SCRIPT_OBJECT = 0xD9;  // -39 as a signed byte
}

// Reads the parameters into a new object whose first state follows from them; no player exists
// until start_slot makes one.
std::optional<ScriptObject> ScriptObject::from_placement(std::uint64_t placement_index, const Placement& p) {
    const std::uint32_t first = p.param(0), second = p.param(1);
    if (first == 0 && second == 0) return std::nullopt;
    const Mat4 m = rotation_from_angles_b(p.angles, p.position);
    ScriptObject o;
    o.script_ids = {first, second};
    o.modes = {static_cast<std::uint16_t>(p.param(2)), static_cast<std::uint16_t>(p.param(3))};
    o.one_shot = (p.param(4) & 0xFF) != 0;
    o.trigger_mask = static_cast<std::uint16_t>(p.param(5));
    o.channel = static_cast<std::uint16_t>(p.param(6));
    o.damage_threshold = static_cast<float>(static_cast<std::int32_t>(p.param(7)));
    o.hit_filter = static_cast<std::uint8_t>(p.param(8));
    o.enable_channel = static_cast<std::uint16_t>(p.param(9));
    const std::uint32_t rate = p.param(10);
    // The parameter is in hundredths: 50 gives 0.5, and 0 stands for 1.0.
    o.rate = rate == 0 ? 1.0f : static_cast<float>(rate) * 0.01f;
    // Mode 1 in the first slot outranks the trigger parameter: such an object starts on its first
    // enabled step (7). Otherwise a nonzero trigger parameter arms it (0), and without one it goes
    // to state 6.
    o.state = o.modes[0] == 1 ? 7 : p.param(5) != 0 ? 0 : 6;
    o.placement = placement_index;
    o.base_matrix = m;
    o.matrix = m;
    return o;
}

std::vector<ScriptObject> collect_script_objects(std::span<const Placement> placements) {
    std::vector<ScriptObject> out;
    // The index passed on is the position among all placements, not among the script objects,
    // since it becomes the players' number.
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (placements[i].kind() == KIND_SCRIPT_OBJECT)
            if (auto o = ScriptObject::from_placement(i, placements[i])) out.push_back(std::move(*o));
    return out;
}

ScriptPlayer new_slot_player(std::shared_ptr<const NisScript> script, const Mat4& base, float rate) {
    ScriptPlayer p;
    p.streams.reserve(script->streams.size());
    for (const NisStream& stream : script->streams) {
        StreamState st;
        st.first_key = stream.param_a;
        st.last_key = stream.param_b;
        p.streams.push_back(st);
    }
    p.base_matrix = base;
    p.rate = rate;
    p.control = script->flag ? CONTROL_AUTO_FADE : 0;
    // Moved last, because the streams and the flag above are read through this pointer.
    p.script = std::move(script);
    return p;
}

namespace {

// Scripts whose forward run the skip button never cuts short.
bool never_skipped(std::uint32_t id) { return id == 0x6000952 || id == 0x600098A || id == 0x6000991; }

std::uint8_t auto_fade_of(const ScriptPlayer& p) { return p.script && p.script->flag ? 1 : 0; }

// The playing bit set, the end and loop bits clear.
void play_once(ScriptPlayer& p) {
    // The mask drops bits 0x01 and 0x08 and leaves the other state bits alone.
    p.state = static_cast<std::uint8_t>((p.state & 0xF6) | STATE_PLAYING);
    p.auto_fade = auto_fade_of(p);
}

// The world matrix of stream s: an animated object's parent matrix for role 2,
// the key track for every other role.
std::optional<Mat4> stream_matrix(const ScriptPlayer& p, std::size_t s, const ScriptScene& scene, WorldAccess& world) {
    const StreamState& st = p.streams[s];
    if (st.role == ROLE_ANIM) {
        // An index can be absent, or its slot can hold another kind of entity by now, so both are
        // checked before the world is asked.
        if (!st.entity || *st.entity >= scene.entities.size()) return std::nullopt;
        const AnimEntity* a = scene.entities[*st.entity].get<AnimEntity>();
        if (!a) return std::nullopt;
        return world.anim_parent_matrix(a->value, a->object_id, a->frames);
    }
    if (auto k = sample_stream_keys(p, s)) return k->matrix;
    return std::nullopt;
}

float distance(float dx, float dy, float dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

// Whether one of the player's spheres touches an actor that the player binds.
bool contact_touch(const ScriptPlayer& p, const ScriptScene& scene, WorldAccess& world,
                   const std::vector<std::array<float, 4>>& spheres) {
    for (const StreamState& st : p.streams) {
        if (st.role != ROLE_ACTOR || !st.entity || *st.entity >= scene.entities.size()) continue;
        const ActorEntity* a = scene.entities[*st.entity].get<ActorEntity>();
        if (!a) continue;
        const Mat4& m = a->matrix;
        Vec3 c{m[3][0], m[3][1], m[3][2]};
        // An actor for which the world has no sphere counts as a ball of radius 0.1 around its
        // matrix's translation.
        float r = 0.1f;
        if (const auto sphere = world.object_sphere(a->id)) {
            c = transform_point(m, {sphere->x, sphere->y, sphere->z});
            r = sphere->radius;
        }
        // The same as distance <= sum of the radii: a contact sphere of 0.5 touches an actor of
        // 0.1 up to a distance of 0.6.
        for (const auto& q : spheres)
            if (q[3] >= distance(q[0] - c.x, q[1] - c.y, q[2] - c.z) - r) return true;
    }
    return false;
}

}  // namespace

// Creates the current slot's player or rewinds the existing one, then runs it according to the
// slot's mode. Of the calls in `step`, only the one in state 7 keeps the state set here; the
// others assign their own state afterwards, so that assignment must stay behind the call.
void ScriptObject::start_slot(const ScriptTable& scripts, ScriptScene& scene, Channels& channels, WorldAccess& world,
                              std::uint32_t frame, std::vector<ScriptEvent>& events) {
    const std::size_t s = current & 1;
    if (!slots[s]) {
        const auto found = scripts.entries.find(script_ids[s]);
        if (found == scripts.entries.end() || !found->second) {
            // An unknown script leaves the slot empty; state 5 then finishes the object on its
            // next step.
            state = 5;
            return;
        }
        slots[s] = new_slot_player(found->second, base_matrix, rate);
    } else {
        // A restart rewinds the streams only; clock, base matrix and rate stay.
        for (StreamState& st : slots[s]->streams) {
            st.now = 0.0f;
            st.cursor = 0;
        }
        slots[s]->state = static_cast<std::uint8_t>(slots[s]->state & ~STATE_END);
    }
    ScriptPlayer& p = *slots[s];
    p.number = placement;
    // The start events must precede whatever the script itself emits in the runs below.
    player_start_events(*p.script, p.control, events);
    if (modes[s] == 1) {
        play_once(p);
        state = 2;
    } else if (modes[s] == 8) {
        p.state = static_cast<std::uint8_t>(p.state | STATE_PLAYING | STATE_LOOPING);
        p.auto_fade = auto_fade_of(p);
        state = 6;
    } else {
        // Any other mode plays a single run to put the object into its opening pose, then clears
        // the playing bit and waits in state 1 for a trigger.
        play_once(p);
        run_level_script(p, sub_players, scripts, scene, channels, world, frame, events);
        p.state = static_cast<std::uint8_t>(p.state & ~STATE_PLAYING);
        state = 1;
    }
    // For modes 1 and 8 this is the first run. In the waiting mode the player is stopped, so the
    // call only applies the flag sets that the run above deferred.
    run_level_script(p, sub_players, scripts, scene, channels, world, frame, events);
}

// The player runs before the triggers are read, so contact is tested against this tick's actor
// matrices, and a player started by the state machine has already had its first run when the step
// returns.
void ScriptObject::step(const ScriptTable& scripts, ScriptScene& scene, Channels& channels, WorldAccess& world,
                        std::uint32_t frame, std::vector<ScriptEvent>& events, bool skip_requested,
                        ContactInput contact) {
    // Number 0 and numbers past the channel table read as not set, so they never index the table.
    auto channel_set = [&](std::uint16_t n) { return n != 0 && n < Channels::COUNT && channels.is_set(n); };
    if (finished || (enable_channel != 0 && !channel_set(enable_channel))) return;

    if (slots[current & 1]) {
        ScriptPlayer& p = *slots[current & 1];
        run_level_script(p, sub_players, scripts, scene, channels, world, frame, events);
        // A script without streams has no leaf: the matrix stays where it was.
        const std::size_t count = p.streams.size();
        if (count > 0) {
            if (auto leaf = stream_matrix(p, 0, scene, world)) {
                Mat4 m = *leaf;
                // Read as a signed byte, 0xFF becomes -1 and ends the chain.
                auto parent = static_cast<std::int8_t>(p.streams[0].parent);
                // At most `count` links are followed, so streams that name each other as parents
                // cannot loop for ever.
                for (std::size_t links = 0; parent >= 0 && static_cast<std::size_t>(parent) < count && links < count;
                     ++links) {
                    const auto at = static_cast<std::size_t>(parent);
                    if (auto pm = stream_matrix(p, at, scene, world)) m = console_mat4_mul(m, *pm);
                    parent = static_cast<std::int8_t>(p.streams[at].parent);
                }
                // The base matrix goes on last, after the whole parent chain, because the chain is
                // relative to it.
                matrix = console_mat4_mul(m, p.base_matrix);
            }
        }
    }

    // Collects this tick's trigger bits; the mask decides later which of them count.
    std::uint16_t t = 0;
    if (hold_off == 0 && channel_set(channel)) t |= TRIGGER_CHANNEL;
    if (hold_off == 0) {
        const auto& cur = slots[current & 1];
        if (!contact.spheres.empty() && cur && contact_touch(*cur, scene, world, contact.spheres)) t |= TRIGGER_CONTACT;
        if (!hit_ids.empty() &&
            (hit_filter == 0 || std::find(hit_ids.begin(), hit_ids.end(), hit_filter) != hit_ids.end()))
            t |= TRIGGER_CONTACT;
    }
    bool expired = true;
    // Channel and contact were tested before this decrement, so a hold-off of 5 hides them for
    // five steps. A pulse is let through on the fifth, when the count reaches 0.
    if (hold_off != 0) expired = --hold_off == 0;
    if (pulse && expired) t |= TRIGGER_PULSE;
    // Cleared even if the hold-off swallowed it: a pulse lasts one step and is not saved up.
    pulse = false;
    const std::uint8_t v = channel_set(channel) ? 1 : 0;
    const bool fired = (t & trigger_mask) != 0;

    // Looks the slot up anew at each use, because starting, switching and finishing replace or
    // empty it.
    auto player = [&]() -> ScriptPlayer* { return slots[current & 1] ? &*slots[current & 1] : nullptr; };
    auto playing = [&] {
        const ScriptPlayer* p = player();
        return p && (p->state & STATE_PLAYING) != 0 && !p->ended();
    };
    // Sets the play bits without rewinding, so a player stopped in its opening pose goes on from
    // there.
    auto rearm = [&] {
        ScriptPlayer* p = player();
        if (!p) return;
        if (modes[current & 1] == 8) {
            p->state = static_cast<std::uint8_t>(p->state | STATE_PLAYING | STATE_LOOPING);
            p->auto_fade = auto_fade_of(*p);
        } else {
            play_once(*p);
        }
    };
    // The new slot's script runs at once, inside this step.
    auto switch_slot = [&] {
        current = 1 - (current & 1);
        start_slot(scripts, scene, channels, world, frame, events);
    };

    // States that do not choose a value write back whether the channel was set, as 0 or 1.
    std::uint8_t value = v;
    switch (state) {
        case 0:
            if (!fired) break;
            if (may_start(contact)) {
                start_slot(scripts, scene, channels, world, frame, events);
                // Overrides the slot's mode: a looping slot loses its loop bit and a waiting one
                // starts, so the script plays once and state 2 can see it end.
                if (ScriptPlayer* p = player()) play_once(*p);
                state = 2;
            } else {
                // A refused start is final, since state 5 finishes the object instead of arming it
                // again.
                state = 5;
            }
            break;
        case 1:
            if (!fired) break;
            state = 2;
            hold_off = 5;
            rearm();
            if (ScriptPlayer* p = player()) player_start_events(*p->script, p->control, events);
            value = 1;
            break;
        case 2:
            if (channel_set(channel) && (trigger_mask & TRIGGER_CHANNEL) != 0) {
                pulse = true;
                // Ends a wait set by command 3, so the script goes on at its next run.
                if (ScriptPlayer* p = player()) p->delay = 0;
            }
            if (skip_requested && !never_skipped(script_ids[0]))
                if (ScriptPlayer* p = player()) begin_skip(*p, sub_players, scene, events);
            if (playing()) break;
            if (one_shot) {
                state = 5;
                break;
            }
            // Prepares the way back before waiting in state 3. Without a second script the same
            // player is rearmed there.
            if (has_other_script()) switch_slot();
            state = 3;
            break;
        case 3:
            if (!fired) break;
            state = 4;
            hold_off = 5;
            rearm();
            value = 0;
            break;
        case 4:
            if (playing()) break;
            if (has_other_script()) switch_slot();
            state = 1;
            break;
        case 5:
            // Players must be finished before their slots are emptied, or their entities would
            // stay bound in the scene and their closing events would be lost.
            for (auto& slot : slots)
                if (slot) finish_player(*slot, sub_players, scene, events);
            slots[0].reset();
            slots[1].reset();
            finished = true;
            break;
        case 6:
            if (!fired) break;
            if (ScriptPlayer* p = player()) p->delay = 0;
            if (has_other_script()) {
                if (slots[0]) {
                    // Moved out first, so the slot is already empty while the finish releases
                    // streams and nested players.
                    ScriptPlayer released = std::move(*slots[0]);
                    slots[0].reset();
                    finish_player(released, sub_players, scene, events);
                }
                switch_slot();
                state = 2;
            }
            break;
        case 7: start_slot(scripts, scene, channels, world, frame, events); break;
        default: break;
    }

    // Written only on a tick whose trigger passed the mask. Bits 48 to 55 of the newest history
    // word are replaced by 1.
    if (channel != 0 && fired) {
        channels.set(channel, value, frame);
        if (channels.history && !channels.history->empty()) {
            std::uint64_t& w = channels.history->back().word;
            w = (w & ~(std::uint64_t{0xFF} << 48)) | std::uint64_t{1} << 48;
        }
        channels.script_written.insert(static_cast<std::uint8_t>(channel & 0xFF));
    }

    // Damage counts only while the player waits. With a threshold of 100, 90 stored and 30 new
    // make 120: the wait ends, a pulse is left for the next step and 20 stays stored.
    if (ScriptPlayer* p = player(); p && p->delay != 0 && damage_threshold != 0.0f) {
        const float d = damage_in;
        damage_in = 0.0f;
        if (d != 0.0f) {
            damage += d;
            if (damage >= damage_threshold) {
                damage -= damage_threshold;
                pulse = true;
                p->delay = 0;
            }
        }
    }
}

// Script 0x6000994 also needs an alert level of 0. The spheres are dropped whether or not the
// start is allowed.
bool ScriptObject::may_start(ContactInput& contact) const {
    const bool ok = contact.player_alive && contact.player_mode <= 1 &&
                    (script_ids[current & 1] != 0x6000994 || contact.alert_level == 0);
    contact.spheres = {};
    return ok;
}

bool cutscene_skippable(std::span<const ScriptObject> players) {
    for (const ScriptObject& p : players) {
        if (p.state != 2 || p.current > 1) continue;
        const std::optional<ScriptPlayer>& entry = p.slots[p.current];
        if (!entry) continue;
        const std::uint8_t flags = entry->state;
        // A looping player gets its end bit at each wrap, so the end bit alone rules a player out,
        // but end and loop together do not.
        if ((flags & STATE_PLAYING) != 0 && (flags & (STATE_END | STATE_LOOPING)) != STATE_END) return true;
    }
    return false;
}

}  // namespace gw::script
