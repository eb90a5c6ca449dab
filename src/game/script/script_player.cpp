/*
 * Runs level scripts frame by frame. A call of run_level_script makes one pass, or many while a
 * skip fast-forwards; a pass runs each stream in turn, and a stream first updates its bound entity
 * from the keys and then executes instructions until one waits. Entities live in the scene and
 * nested players in the owner's list, both referred to by index. Effects on the rest of the game
 * leave as events, with those of released streams held back until the end of the pass or the
 * finish. Nested players draw on one work budget lent by the outermost call.
 */
#include "game/script/script_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/console_convert.hpp"
#include "core/switches.hpp"
#include "game/script/script_decode.hpp"

namespace gw::script {

namespace {

// Given as bit patterns so that the last bit of each factor is fixed.
constexpr float RECT_X_SCALE = float_from_bits(0x3F4CCCCDu);   // 0.8
constexpr float RECT_Y_SCALE = float_from_bits(0x3F6EEEF0u);   // 0.93333340
constexpr float CAMERA_ASPECT = float_from_bits(0x3FAAAAABu);  // 1.3333334
// A key counts as reached when its time is at most this far above the whole frame.
constexpr float KEY_REACHED = 0.001f;
// An actor with id 0 and this type is not moved by the player's base matrix.
constexpr std::uint32_t ACTOR_NO_BASE_TYPE = 0x19;
constexpr std::uint32_t SCRIPT_NO_BASE_WITH_CAMERA = 0x0600062F;
// A stream restarts at most this often within one pass; a loop of zero
// length ends there.
constexpr std::uint32_t MAX_RESTARTS = 64;

// These three lists choose what the automatic fade does near the end of a script: for the first it
// is skipped, for the second the run's loop is left, for the third no fade event is sent.
bool auto_fade_never(std::uint32_t id) { return id == 0x060004FA || id == 0x060008C8; }
bool auto_fade_stops(std::uint32_t id) { return id == 0x06000952 || id == 0x0600098A || id == 0x06000991; }
bool auto_fade_silent(std::uint32_t id) { return id < 0x060004FB ? id == 0x06000080 : id == 0x06000994; }

bool looping(const ScriptPlayer& p) { return (p.state & STATE_LOOPING) != 0; }

// Null for an unbound stream or an index past the list. A freed slot still yields an entry, so
// callers must check its kind with `get`.
ScriptEntity* entity_at(ScriptScene& scene, const std::optional<std::uint64_t>& index) {
    if (!index || *index >= scene.entities.size()) return nullptr;
    return &scene.entities[*index];
}

void free_entity(ScriptScene& scene, const std::optional<std::uint64_t>& index) {
    if (ScriptEntity* e = entity_at(scene, index)) e->free();
}

void log_line(const std::string& line) { fmt::print(stderr, "{}\n", line); }

// Entity and sub-player slots are never reused (their indices stay stable
// for the level's life), so a script that keeps freeing and binding them
// grows both lists for ever: past their limits a new binding is refused (the
// stream stays unbound) and the first refusal is reported. No level needs
// nearly as many: a stream holds one entity or sub-player at a time.
bool binding_refused(ScriptScene& scene, std::size_t size, std::size_t limit, const char* what) {
    if (size < limit) return false;
    // One counter serves both lists, so the first refusal of either is the only one logged.
    if (scene.refused_bindings++ == 0)
        log_line(fmt::format("[script] the script {} list is full ({} entries): new bindings are refused", what, limit));
    return true;
}

std::optional<std::uint64_t> append_entity(ScriptScene& scene, ScriptEntity entity) {
    if (binding_refused(scene, scene.entities.size(), MAX_SCRIPT_ENTITIES, "entity")) return std::nullopt;
    scene.entities.push_back(std::move(entity));
    return scene.entities.size() - 1;
}

// Clock 0 gives stamp 1, the value by which opcodes 9 and 29 recognise something bound on the very
// first frame. Clock -5 gives -4, which is stored as 65532.
std::uint16_t clock_stamp(float now) {
    // In the range of a signed half-word, so the stamp of a negative clock wraps.
    const float c = std::clamp(now, -32768.0f, 32767.0f);
    return static_cast<std::uint16_t>(saturate_i32(c) + 1);
}

void mark_script_write(Channels& channels, std::uint32_t channel) {
    if (channels.history && !channels.history->empty()) {
        // Replaces bits 48 to 55 of the newest history word by 1 and leaves its other bits alone.
        std::uint64_t& w = channels.history->back().word;
        w = (w & ~(std::uint64_t{0xFF} << 48)) | std::uint64_t{1} << 48;
    }
    channels.script_written.insert(static_cast<std::uint8_t>(channel));
}

// The entity of the previous stream when that stream binds an actor or an
// animated object.
std::optional<std::uint64_t> previous_entity(const ScriptPlayer& p, std::size_t s) {
    if (s == 0 || s - 1 >= p.streams.size()) return std::nullopt;
    const StreamState& prev = p.streams[s - 1];
    if (prev.role != ROLE_ACTOR && prev.role != ROLE_ANIM) return std::nullopt;
    return prev.entity;
}

std::string optional_role(const ScriptPlayer& p, std::size_t s) {
    if (s == 0 || s - 1 >= p.streams.size()) return "None";
    return fmt::format("Some({})", p.streams[s - 1].role);
}

void scale_rotation(Mat4& m, float scale) {
    if (scale == 1.0f) return;
    // Rows 0 to 2 hold the axes; the translation in row 3 keeps its value.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) m[r][c] *= scale;
}

// Hangs m from the stream's parents: at most one step per stream, so a cycle ends.
void apply_parent_chain(const ScriptPlayer& p, std::size_t s, Mat4& m, const ScriptContext& cx) {
    std::size_t steps = 0;
    std::uint8_t parent = p.streams[s].parent;
    // Values from 0x80 up, such as 0xFF, mean no parent.
    while (parent < 0x80 && parent < p.streams.size() && steps < p.streams.size()) {
        const StreamState& ps = p.streams[parent];
        std::optional<Mat4> pm;
        const ScriptEntity* e = entity_at(cx.scene, ps.entity);
        const AnimEntity* anim = e ? e->get<AnimEntity>() : nullptr;
        // A parent that is not a bound animated object supplies its key track instead. One that
        // yields no matrix is passed over, and the chain goes on from its own parent.
        if (ps.role == ROLE_ANIM && anim)
            pm = cx.world.anim_parent_matrix(anim->value, anim->object_id, anim->frames);
        else if (const auto sample = sample_stream_keys(p, parent))
            pm = sample->matrix;
        if (pm) m = console_mat4_mul(m, *pm);
        parent = ps.parent;
        ++steps;
    }
}


}  // namespace



const ScriptLogs& ScriptLogs::process() {
    // The switches are read on the first call and kept, so later changes to them have no effect.
    static const ScriptLogs logs = [] {
        ScriptLogs l;
        const auto script = switch_text("GW_SCRIPTLOG");
        l.script_log = script && *script == "1";
        const auto level = switch_text("GW_LEVELLOG");
        l.level_log = level && *level == "1";
        return l;
    }();
    return logs;
}

// Builds a row-vector matrix: the rotated axes in rows 0 to 2 and the translation in row 3. The
// quaternion (0, 0, 0, 1) gives the identity rotation.
Mat4 key_matrix(Quat q, Vec3 t) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    auto add = [](float a, float b) { return console_add(a, b); };
    // A difference is an addition with the second operand's sign flipped, so sums and differences
    // of the matrix elements take the same path through console_add.
    auto sub = [](float a, float b) { return console_add(a, flip_sign(b)); };
    Mat4 m{};
    m[0] = {sub(1.0f, add(y * y2, z * z2)), add(x * y2, z2 * w), sub(x * z2, y2 * w), 0.0f};
    m[1] = {sub(x * y2, z2 * w), sub(1.0f, add(x * x2, z * z2)), add(y * z2, x2 * w), 0.0f};
    m[2] = {add(x * z2, y2 * w), sub(y * z2, x2 * w), sub(1.0f, add(x * x2, y * y2)), 0.0f};
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

// Evaluates the stream's key track at its clock. The keys of all streams lie in one table, and a
// stream owns the inclusive range first_key to last_key. The sample is in the track's own space:
// callers add scale, parents and base matrix as their role needs.
std::optional<KeySample> sample_stream_keys(const ScriptPlayer& player, std::size_t s) {
    if (!player.script || s >= player.streams.size()) return std::nullopt;
    const StreamState& st = player.streams[s];
    const std::vector<NisKey>& table = player.script->keys;
    // Rejects empty and overlong ranges, so at least one key exists below and n is never negative.
    if (st.last_key < st.first_key || st.last_key >= table.size()) return std::nullopt;
    const NisKey* keys = table.data() + st.first_key;
    const std::int32_t n = st.last_key - st.first_key;
    // Tracks are sampled at whole frames: a clock of 7.6 reads frame 7.
    const float t = std::floor(st.now);
    const float reach = t + KEY_REACHED;
    std::int32_t i = 0;
    while (i <= n && keys[i].time <= reach) ++i;
    // The last key reached, or -1 before the first key.
    const std::int32_t k = i - 1;
    auto pos = [&](std::int32_t j) { return Vec3{keys[j].values[0], keys[j].values[1], keys[j].values[2]}; };
    auto rot = [&](std::int32_t j) {
        return Quat{keys[j].values[4], keys[j].values[5], keys[j].values[6], keys[j].values[7]};
    };
    auto value_a = [&](std::int32_t j) { return keys[j].values[8]; };
    auto value_b = [&](std::int32_t j) { return std::bit_cast<float>(keys[j].tag); };
    const bool inside = k >= 0 && k < n;
    float f = 0.0f;
    // Keys at frames 0 and 10 with t = 3 give 0.3. Key k + 1 is the first one not reached, so for
    // finite times it lies later than key k and the divisor is not zero.
    if (inside) f = (t - keys[k].time) / (keys[k + 1].time - keys[k].time);

    Vec3 position;
    Quat rotation;
    float a_value = 0.0f, b_value = 0.0f;
    if ((st.key_flags & 0x02) == 0) {
        // Outside the keys both ends are the same key and f is 0, so the track holds its first or
        // last value.
        const std::int32_t a = k < 0 ? 0 : inside ? k : n;
        const std::int32_t b = k < 0 ? 0 : inside ? k + 1 : n;
        const float g = 1.0f - f;
        const Vec3 pa = pos(a), pb = pos(b);
        position = {pa.x * g + pb.x * f, pa.y * g + pb.y * f, pa.z * g + pb.z * f};
        rotation = quat_slerp(rot(a), rot(b), f);
        a_value = f * value_a(b) + g * value_a(a);
        b_value = f * value_b(b) + g * value_b(a);
    } else {
        std::array<std::int32_t, 4> pt{};
        std::array<float, 4> w{0.0f, 1.0f, 0.0f, 0.0f};
        if (!inside) {
            // With the starting weights {0, 1, 0, 0} this holds the nearest end key.
            pt.fill(std::clamp(k, 0, n));
        } else {
            // At the ends of the track the missing neighbour is replaced by the end key itself, so
            // no index leaves the stream's range.
            pt = {k == 0 ? 0 : k - 1, k, k + 1, std::min(k + 2, n)};
            const float f2 = f * f, f3 = f * f2;
            // Catmull-Rom weights, which add up to 1: f = 0.5 gives -0.0625, 0.5625, 0.5625,
            // -0.0625. The grouping of the terms decides how the floats round, so regrouping can
            // change the last bits.
            w[0] = f2 - (f + f3) * 0.5f;
            w[1] = (-2.5f * f2 + 1.0f) + 1.5f * f3;
            w[2] = ((0.5f * f + f2) + f2) - 1.5f * f3;
            w[3] = (f3 - f2) * 0.5f;
        }
        auto blend = [&](auto get) {
            return ((w[0] * get(pt[0]) + w[1] * get(pt[1])) + w[2] * get(pt[2])) + w[3] * get(pt[3]);
        };
        position = {blend([&](std::int32_t j) { return pos(j).x; }), blend([&](std::int32_t j) { return pos(j).y; }),
                    blend([&](std::int32_t j) { return pos(j).z; })};
        // Rotation uses only the two keys around the clock, even on a spline track.
        rotation = quat_slerp(rot(pt[1]), rot(pt[2]), f);
        a_value = blend(value_a);
        b_value = blend(value_b);
    }
    // The rate multiplies value A and not the clock, which moves one frame per pass whatever the
    // rate. Through value A it reaches an actor's size, a camera's parameter and a point's level.
    return KeySample{key_matrix(rotation, position), player.rate * a_value, b_value};
}

// Brings whatever the stream has bound up to the stream's clock. run_stream calls it before
// executing instructions, and opcodes 7, 13 and 27 call it right after binding, so a new actor,
// camera or nested script is in place on the same tick.
void stream_update(ScriptPlayer& player, std::size_t s, const ScriptContext& cx, std::vector<ScriptEvent>& events) {
    if (s >= player.streams.size()) return;
    StreamState& st = player.streams[s];
    const bool fast_forward = (player.skip & SKIP_FAST_FORWARD) != 0;
    switch (st.role) {
        case ROLE_ACTOR: {
            if (!st.entity) return;
            const auto sample = sample_stream_keys(player, s);
            if (!sample) return;
            Mat4 m = sample->matrix;
            // Scaling comes before the parents, so it affects the actor's own axes but not its
            // offset from them.
            scale_rotation(m, sample->scale);
            apply_parent_chain(player, s, m, cx);
            ScriptEntity* e = entity_at(cx.scene, st.entity);
            if (!e) return;
            ActorEntity* actor = e->get<ActorEntity>();
            // Only an actor without an id is judged by its type; one with an id counts as type 0
            // here.
            const std::uint32_t type = actor && actor->id == 0 ? actor->type : 0;
            const bool has_parent = st.parent < 0x80;
            bool apply = false;
            // Decides whether the keys are relative to the player's base matrix. For an actor with
            // an id they are, unless the player has used a camera and the stream has no parent.
            // For one without an id only the excepted type and, in that same camera case, one
            // script are left out.
            if (actor && actor->id != 0)
                apply = player.camera_used == 0 || has_parent;
            else if (player.camera_used != 0 && !has_parent)
                apply = type != ACTOR_NO_BASE_TYPE && player.script->id != SCRIPT_NO_BASE_WITH_CAMERA;
            else
                apply = type != ACTOR_NO_BASE_TYPE;
            if (apply) m = console_mat4_mul(m, player.base_matrix);
            if (actor) {
                actor->matrix = m;
                actor->extra = sample->extra;
            }
            return;
        }
        case ROLE_ANIM: {
            if (fast_forward) return;
            ScriptEntity* e = entity_at(cx.scene, st.entity);
            AnimEntity* anim = e ? e->get<AnimEntity>() : nullptr;
            if (!anim) return;
            const std::uint64_t index = *st.entity;
            const std::uint32_t object = anim->object_id;
            const auto known = cx.world.anim_frames(object);
            // An unknown clip, or one of zero frames, counts as one frame long, so the limits
            // below stay in order.
            const float frames = known ? static_cast<float>(std::max<std::uint16_t>(1, *known)) : 1.0f;
            // The first update starts from 0, so cues on the opening frames are not missed.
            const std::int32_t previous = anim->started == 1 ? saturate_i32(anim->frames) : 0;
            // Frames since binding plus the starting frame, held within 1 and the clip's length:
            // bound at clock 10 on frame 5, the object shows frame 7 at clock 12, or 6 if the clip
            // has six frames.
            float current = std::floor((st.now - st.anim_start) + st.anim_frames);
            current = current >= 1.0f ? current : 1.0f;
            current = current <= frames ? current : frames;
            anim->frames = current;
            anim->started = 1;
            const std::uint32_t value = anim->value;
            // Without an answer from the world the last matrix stays.
            if (const auto m = cx.world.anim_matrix(value, object, current)) anim->second_matrix = *m;
            const std::int32_t now_frame = saturate_i32(current);
            // Sounds and footsteps are asked for by the step from the previous to the current
            // frame, which is why `previous` had to be read before `frames` was overwritten.
            for (const std::uint32_t c : cx.world.anim_cue_sounds(object, previous, now_frame))
                events.push_back({ev::CueSound{index, c}});
            if (auto codes = cx.world.anim_foot_codes(object, previous, now_frame); codes && !codes->empty())
                events.push_back({ev::Footsteps{index, std::move(*codes)}});
            for (const auto& [a, b] : cx.world.anim_sound_spans(object, now_frame - 1, now_frame + 50))
                events.push_back({ev::SoundSpan{a, b}});
            return;
        }
        case ROLE_CAMERA: {
            if (fast_forward || !st.entity) return;
            const auto sample = sample_stream_keys(player, s);
            if (!sample) return;
            ScriptEntity* e = entity_at(cx.scene, st.entity);
            if (CameraEntity* cam = e ? e->get<CameraEntity>() : nullptr) {
                // The camera takes its keys as they are: no parent, scale or base matrix is
                // applied.
                cam->matrix = sample->matrix;
                cam->parameter = sample->scale * CAMERA_ASPECT;
            }
            return;
        }
        // Points are kept up to date during a fast-forward as well, as actors are, while the
        // animated object, camera and nested script roles stand still.
        case ROLE_POINT: {
            if (!st.entity) return;
            const auto sample = sample_stream_keys(player, s);
            if (!sample) return;
            Mat4 m = sample->matrix;
            apply_parent_chain(player, s, m, cx);
            m = console_mat4_mul(m, player.base_matrix);
            // The colour follows the straight-line blend of the key bytes
            // whatever the track's interpolation.
            const NisKey* keys = player.script->keys.data() + st.first_key;
            const std::int32_t n = st.last_key - st.first_key;
            const float t = std::floor(st.now);
            std::int32_t i = 0;
            while (i <= n && keys[i].time <= t + KEY_REACHED) ++i;
            const std::int32_t k = i - 1;
            const std::int32_t a = k < 0 ? 0 : k < n ? k : n;
            const std::int32_t b = k < 0 ? 0 : k < n ? k + 1 : n;
            // Before the first key and after the last, a and b are equal and the fraction is 0, so
            // the end key's colour holds.
            const float f = k >= 0 && k < n ? (t - keys[a].time) / (keys[b].time - keys[a].time) : 0.0f;
            std::array<std::uint8_t, 3> colour{};
            for (std::size_t c = 0; c < 3; ++c) {
                const float from = keys[a].tag[c], to = keys[b].tag[c];
                float v = from + (to - from) * f;
                // Stops a rounding error from carrying the blend past the second key's byte.
                if (to >= from ? v > to : v < to) v = to;
                // A NaN from keys at one frame saturates to 0.
                v = v >= 0.0f ? v : 0.0f;
                colour[c] = static_cast<std::uint8_t>(v <= 255.0f ? v : 255.0f);
            }
            ScriptEntity* e = entity_at(cx.scene, st.entity);
            if (PointEntity* pe = e ? e->get<PointEntity>() : nullptr) {
                pe->x = m[3][0];
                pe->y = m[3][1];
                pe->z = m[3][2];
                // Value A is the point's level here and does not scale the matrix.
                pe->level = sample->scale;
                // The key's bytes go in reverse order: byte 0 becomes the third component.
                pe->colour = {colour[2], colour[1], colour[0]};
                pe->updated = 1;
            }
            return;
        }
        case ROLE_SUB_PLAYER: {
            if (fast_forward) return;
            // Stays empty when the track gives no sample, and the nested player then keeps its old
            // base matrix.
            std::optional<Mat4> base;
            if (const auto sample = sample_stream_keys(player, s)) {
                Mat4 m = sample->matrix;
                scale_rotation(m, sample->scale);
                apply_parent_chain(player, s, m, cx);
                base = console_mat4_mul(m, player.base_matrix);
            }
            const std::optional<std::uint64_t> slot = st.sub_player;
            if (!slot || *slot >= cx.sub_players.size() || !cx.sub_players[*slot]) return;
            // Out of its slot while it runs: its own nested scripts append to the same list.
            ScriptPlayer sub = std::move(*cx.sub_players[*slot]);
            // Emptied before the run, so nothing reached from the nested script can find this
            // player a second time.
            cx.sub_players[*slot].reset();
            if (base) sub.base_matrix = *base;
            run_level_script(sub, cx, events);
            // Indexed afresh, because scripts nested deeper may have appended to the list and
            // moved its storage; a reference taken before the run could dangle.
            cx.sub_players[*slot] = std::move(sub);
            return;
        }
        default: return;
    }
}

// Makes a nested player that already plays. It takes base matrix and rate from its parent, and the
// caller must have checked the depth before, since it goes up by one here.
ScriptPlayer new_sub_player(std::shared_ptr<const NisScript> script, const ScriptPlayer& parent) {
    ScriptPlayer p;
    p.streams.reserve(script->streams.size());
    for (const NisStream& stream : script->streams) {
        StreamState st;
        st.first_key = stream.param_a;
        st.last_key = stream.param_b;
        p.streams.push_back(st);
    }
    p.base_matrix = parent.base_matrix;
    p.rate = parent.rate;
    p.control = script->flag ? CONTROL_AUTO_FADE : 0;
    p.auto_fade = script->flag ? 1 : 0;
    // Nested players loop, so they do not stop on reaching their end; they go when the parent's
    // stream is released.
    p.state = STATE_PLAYING | STATE_LOOPING;
    p.depth = static_cast<std::uint8_t>(parent.depth + 1);
    p.script = std::move(script);
    return p;
}

// Sends nothing for a script without the automatic-fade control bit. For the listed scripts the
// command 0x41 goes ahead of the skip event.
void player_start_events(const NisScript& script, std::uint16_t control, std::vector<ScriptEvent>& events) {
    if ((control & CONTROL_AUTO_FADE) == 0) return;
    if (auto_fade_stops(script.id)) events.push_back({ev::Command{{}, 0x41}});
    events.push_back({ev::BeginSkip{}});
}

// Unbinds whatever the stream holds and clears its role; the cursor is untouched, so the stream
// goes on with its next instruction. Events are put into the player's pending list rather than
// returned, and run_level_script or finish_player passes them on.
void release_stream(ScriptPlayer& player, std::size_t s, SubPlayers& sub_players, ScriptScene& scene) {
    if (s >= player.streams.size()) return;
    StreamState& st = player.streams[s];
    const std::uint32_t script_id = player.script ? player.script->id : 0;
    const bool keep = (player.control & CONTROL_KEEP) != 0;
    switch (st.role) {
        case ROLE_ACTOR:
        case ROLE_ANIM:
            if (!st.entity) {
                if (st.role == ROLE_ACTOR) st.role = ROLE_NONE;
                return;
            }
            // With the keep bit (command 12) the entity stays in the scene and only the stream
            // lets go of it. Actors, animated objects and points can be kept in this way;
            // rectangles and cameras cannot.
            if (!keep) free_entity(scene, st.entity);
            break;
        case ROLE_RECT: free_entity(scene, st.entity); break;
        case ROLE_CAMERA:
            // The camera-off event is sent only if a camera was bound, so releasing twice does not
            // report it twice.
            if (st.entity) {
                free_entity(scene, st.entity);
                player.pending_events.push_back({ev::ScriptCamera{script_id, 0}});
            }
            break;
        case ROLE_SOUND:
            player.pending_events.push_back({ev::StopScriptSounds{script_id, static_cast<std::uint8_t>(s)}});
            break;
        case ROLE_POINT:
            if (!keep) free_entity(scene, st.entity);
            break;
        case ROLE_SUB_PLAYER: {
            // The index is taken out of the stream and the player out of its slot before the
            // finish, which may release further nested players from the same list.
            const std::optional<std::uint64_t> slot = std::exchange(st.sub_player, std::nullopt);
            if (slot && *slot < sub_players.size() && sub_players[*slot]) {
                ScriptPlayer sub = std::move(*sub_players[*slot]);
                sub_players[*slot].reset();
                finish_player(sub, sub_players, scene, player.pending_events);
            }
            break;
        }
        default: break;
    }
    // `st` may not survive a nested finish that grows nothing here, but take it again.
    StreamState& cleared = player.streams[s];
    cleared.role = ROLE_NONE;
    cleared.entity.reset();
    cleared.watch.reset();
}

// Releases the streams first, because that fills the pending list, and then sends the pending
// events ahead of those that hand control back. Nested players come through here too, by way of
// release_stream.
void finish_player(ScriptPlayer& player, SubPlayers& sub_players, ScriptScene& scene,
                   std::vector<ScriptEvent>& events) {
    for (std::size_t s = 0; s < player.streams.size(); ++s) release_stream(player, s, sub_players, scene);
    for (ScriptEvent& e : player.pending_events) events.push_back(std::move(e));
    player.pending_events.clear();
    if ((player.control & CONTROL_AI_AT_FINISH) != 0) events.push_back({ev::SetAiActive{1}});
    // Set by command 6, which also stored the matrix and the mode sent here. An empty matrix means
    // that no entity was bound when the command ran.
    if ((player.control & CONTROL_FREE_AT_FINISH) != 0) {
        const std::uint32_t id = player.script ? player.script->id : 0;
        if (ScriptLogs::process().script_log) {
            if (player.free_event) {
                const Mat4& m = *player.free_event;
                log_line(fmt::format("[scriptlog] free hash {:08x} enable at ({:.2f},{:.2f},{:.2f}) mode {}", id,
                                     m[3][0], m[3][1], m[3][2], player.mode));
            } else {
                log_line(fmt::format(
                    "[scriptlog] free hash {:08x} enable at None (player matrix taken at event time) mode {}", id,
                    player.mode));
            }
        }
        events.push_back({ev::FreePlayer{player.free_event, player.mode}});
    }
}

// Starts the fade that leads to the fast-forward; the fast-forward itself happens in
// run_level_script once the fade is over.
void begin_skip(ScriptPlayer& player, SubPlayers& sub_players, ScriptScene& scene, std::vector<ScriptEvent>& events) {
    // Opcode 13 allows the skip and opcode 15 withdraws it, so outside a camera section the
    // request does nothing but clear the fade bit.
    if ((player.skip & SKIP_ALLOWED) == 0 || (player.skip & SKIP_STARTED) != 0) {
        player.state &= static_cast<std::uint8_t>(~STATE_SKIP_FADE);
        return;
    }
    // A script that was told to do without cameras only gives up those it still holds; no fade
    // starts.
    if ((player.control & CONTROL_NO_CAMERA) != 0) {
        for (std::size_t s = 0; s < player.streams.size(); ++s)
            if (player.streams[s].role == ROLE_CAMERA) release_stream(player, s, sub_players, scene);
        return;
    }
    const float length = player.script ? static_cast<float>(player.script->end_time) : 0.0f;
    // The fade takes the frames that remain, within 0 and 45: at time 280 of 300 it lasts 20, at
    // time 100 it lasts 45.
    float left = length - player.time;
    left = left >= 0.0f ? left : 0.0f;
    left = left <= 45.0f ? left : 45.0f;
    player.fade_length = static_cast<std::uint8_t>(left);
    player.state |= STATE_SKIP_FADE;
    // Any value but 0 makes run_level_script count the fade up.
    player.fade = 1.0f;
    player.skip |= SKIP_STARTED;
    const std::uint32_t id = player.script ? player.script->id : 0;
    events.push_back({ev::Command{{id}, 0x40}});
    events.push_back({ev::Fade{static_cast<float>(player.fade_length), 0, 1}});
    events.push_back({ev::BeginSkip{}});
}

void run_command(ScriptPlayer& player, std::size_t s, std::uint8_t command, std::vector<std::uint32_t> params,
                 ScriptScene& scene, Channels& channels, std::uint32_t frame, std::vector<ScriptEvent>& events) {
    const ScriptLogs& logs = ScriptLogs::process();
    const std::uint32_t id = player.script ? player.script->id : 0;
    if (logs.script_log || logs.level_log)
        log_line(
            fmt::format("[scriptlog] tick {} frame {} player #{} hash {:08x} stream {} kind 0x{:02x} params [{:x}]",
                        saturate_u32(player.time), frame, player.number, id, s, command, fmt::join(params, ", ")));
    // A missing parameter reads as 0, so short lists need no check in most commands.
    auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : 0u; };
    // Commands 6, 8, 10, 11 and 15 act on the entity of the stream just before this one, so the
    // order of streams in the script matters.
    const std::optional<std::uint64_t> prev = previous_entity(player, s);
    switch (command) {
        case 3:
            if ((player.skip & SKIP_STARTED) == 0)
                player.delay = params.empty() ? -1 : static_cast<std::int32_t>(params[0] - 1u);
            break;
        case 4: events.push_back({ev::HoldPlayer{}}); break;
        case 5: events.push_back({ev::SetAiActive{0}}); break;
        case 6: {
            player.control |= CONTROL_FREE_AT_FINISH;
            const ScriptEntity* e = entity_at(scene, prev);
            // The matrix is copied now, since the entity may be gone by the time finish_player
            // sends it. An older copy is dropped even if no entity is found.
            player.free_event.reset();
            if (const ActorEntity* actor = e ? e->get<ActorEntity>() : nullptr)
                player.free_event = actor->matrix;
            else if (const AnimEntity* anim = e ? e->get<AnimEntity>() : nullptr)
                player.free_event = anim->second_matrix;
            player.mode = static_cast<std::uint8_t>(param(0));
            if (logs.script_log) {
                if (player.free_event) {
                    const Mat4& m = *player.free_event;
                    log_line(fmt::format(
                        "[scriptlog] event6 hash {:08x} stream {} prev obj {} (kind {}) snapshot ({:.2f},{:.2f},{:.2f})",
                        id, s, *prev, optional_role(player, s), m[3][0], m[3][1], m[3][2]));
                } else {
                    log_line(
                        fmt::format("[scriptlog] event6 hash {:08x} stream {} prev kind {} \u2192 NO entity (the "
                                    "game falls back to the player's own matrix at event time)",
                                    id, s, optional_role(player, s)));
                }
            }
            break;
        }
        case 7: player.control |= CONTROL_AI_AT_FINISH; break;
        case 8: events.push_back({ev::SpawnGuard{prev, param(0), param(1), param(3)}}); break;
        case 9: events.push_back({ev::PlayerCommand{param(0)}}); break;
        case 10: events.push_back({ev::BreakNearby{prev}}); break;
        case 11:
            // Not applied here but at the start of the player's next run_level_script call.
            if (prev) player.pending_flag_sets.emplace_back(*prev, static_cast<std::uint8_t>(param(0)));
            break;
        case 12: player.control |= CONTROL_KEEP; break;
        case 13:
            // Channel 0 means no channel, so it is not written.
            if (param(0) != 0) {
                channels.set(param(0), static_cast<std::uint8_t>(param(1)), frame);
                mark_script_write(channels, param(0));
            }
            break;
        case 14: player.streams[s].key_flags |= 0x01; break;
        case 15:
            if (prev) events.push_back({ev::AttachEntity{player.number, *prev, static_cast<std::uint16_t>(param(0))}});
            break;
        // Opcode 13 then binds no camera, and a skip request only releases cameras.
        case 16: player.control |= CONTROL_NO_CAMERA; break;
        case 17: {
            const std::uint32_t c = param(0);
            // A number past the channel table counts as clear.
            const bool set = c < channels.values.size() && channels.values[c] != 0;
            // The list is test channel, target if set, target if clear, value. {5, 8, 9, 1} writes
            // 1 to channel 8 when channel 5 is set and to channel 9 otherwise; without a fourth
            // entry the value is 0. The set case needs two entries, the clear case three.
            if (params.size() < (set ? 2u : 3u)) break;
            const std::uint32_t target = set ? param(1) : param(2);
            const auto value = static_cast<std::uint8_t>(params.size() >= 4 ? params[3] : 0u);
            if (target != 0) {
                channels.set(target, value, frame);
                mark_script_write(channels, target);
            }
            break;
        }
        case 18: events.push_back({ev::LoadLevel{param(0)}}); break;
        // Works only together with the control bit taken from the script's flag, because
        // run_level_script tests both.
        case 19: player.auto_fade = 1; break;
        // Other commands go out whole as an event; the list may be moved because it is this
        // function's own copy.
        default: events.push_back({ev::Command{std::move(params), command}}); break;
    }
}

namespace {

// Next moves the cursor past the instruction; Stop ends the stream's run and leaves the cursor as
// execute left it; Restart updates the stream again and goes on from the rewound cursor.
enum class Step { Next, Stop, Restart };

// Executes `in` on stream s; `next` is where the cursor goes unless the step says otherwise.
Step execute(ScriptPlayer& p, std::size_t s, Instruction& in, const ScriptContext& cx, std::vector<ScriptEvent>& events,
             std::uint32_t restarts) {
    const float length = static_cast<float>(p.script->end_time);
    const std::uint32_t id = p.script->id;
    StreamState* st = &p.streams[s];
    switch (in.op) {
        case 4: {
            const float end = in.frame;
            st->wait_until = end;
            // Stops without moving the cursor, so the instruction is tried again later. The frame
            // itself is still waited out: an end of 100 in a script of 200 frames is passed at
            // clock 101.
            if (end >= st->now && st->now < length) return Step::Stop;
            if (looping(p)) {
                st->wait_until = 0.0f;
                st->cursor = 0;
                p.time = p.script->loop_start;
                // One frame before the loop start, because the pass adds 1 to every stream's clock
                // when it ends. Other streams rewind at their own opcode 4.
                st->now = static_cast<float>(p.script->loop_start) - 1.0f;
                p.state |= STATE_END;
                // A loop that consumes no time would come straight back here, hence the limit.
                return restarts < MAX_RESTARTS ? Step::Restart : Step::Stop;
            }
            p.state = static_cast<std::uint8_t>((p.state & 0xF4) | STATE_END);
            return Step::Stop;
        }
        // The cursor moves on, and run_stream then holds the stream until its clock reaches the
        // frame. Unlike opcode 4, it goes on at that very frame.
        case 5: st->wait_until = in.frame; break;
        case 6:
            if (st->now >= length) p.state |= STATE_END;
            break;
        case 7: {
            // A binding of the same type is refilled in place and keeps its index and stamp, so
            // holders of the index follow the new actor. A change of type frees the slot and binds
            // a new one.
            if (st->entity && st->entity_type != in.actor_type) {
                free_entity(cx.scene, st->entity);
                st->entity.reset();
            }
            const bool refill = st->entity.has_value();
            if (!refill) st->bind_stamp = clock_stamp(st->now);
            ScriptEntity actor{
                ActorEntity{in.actor_type, in.id, 1.0f, IDENTITY_MATRIX, id, static_cast<std::uint8_t>(s), in.list}};
            if (refill) {
                if (ScriptEntity* e = entity_at(cx.scene, st->entity)) *e = std::move(actor);
            } else {
                st->entity = append_entity(cx.scene, std::move(actor));
            }
            st->parent = in.parent();
            st->role = ROLE_ACTOR;
            st->key_flags = in.spline != 0 ? 0x02 : 0;
            st->entity_type = in.actor_type;
            std::vector<ScriptEvent> discarded;
            // Places the actor now, because the spawn records below copy its world matrix.
            stream_update(p, s, cx, discarded);
            // Only a new binding asks for a spawn, so a loop that refills the actor does not spawn
            // it again.
            if (!refill && (in.actor_type == 0xF0 || in.actor_type == 0xF5)) {
                // Also covers a full entity list: the stream is then unbound and no record is
                // made.
                const ScriptEntity* e = entity_at(cx.scene, st->entity);
                const ActorEntity* a = e ? e->get<ActorEntity>() : nullptr;
                if (a && in.actor_type == 0xF0) {
                    auto part = [a](std::size_t i) { return i < a->part_ids.size() ? a->part_ids[i] : 0u; };
                    auto low = [&](std::size_t i) { return static_cast<std::uint16_t>(part(i)); };
                    cx.scene.spawns_f0.push_back({a->matrix,
                                                  *st->entity,
                                                  id,
                                                  in.id,
                                                  part(4),
                                                  {low(0), low(1), low(2), low(3), low(5)},
                                                  static_cast<std::uint8_t>(s)});
                } else if (a) {
                    cx.scene.spawns_f5.push_back({a->part_ids, a->matrix, id, in.id, static_cast<std::uint8_t>(s)});
                }
            }
            break;
        }
        case 9:
            // At the end of a loop, something bound on the first frame (stamp 1) is kept, so that
            // the rewound opcode 7 can refill it instead of using up another slot.
            if (st->entity && !(looping(p) && st->now >= length && st->bind_stamp == 1))
                release_stream(p, s, cx.sub_players, cx.scene);
            break;
        case 10: {
            // Unlike an actor, an animated object is not refilled: each execution takes a new
            // slot.
            if (st->entity) release_stream(p, s, cx.sub_players, cx.scene);
            float f = 1.0f;
            const auto known = cx.world.anim_frames(in.id);
            if (in.start_frame != 0) {
                const float start = static_cast<float>(in.start_frame);
                const float limit = known ? static_cast<float>(std::max<std::uint16_t>(1, *known)) : 1.0f;
                // A start frame of 0 means frame 1, and a later one is held to the clip's length:
                // 40 in a clip of 30 frames starts at 30.
                f = std::min(start, limit);
            }
            st = &p.streams[s];
            st->entity = append_entity(cx.scene, {AnimEntity{0, 0, in.value, in.id, f, id, static_cast<std::uint8_t>(s),
                                                             p.base_matrix, IDENTITY_MATRIX}});
            st->role = ROLE_ANIM;
            // The two values from which stream_update works out the frame to show.
            st->anim_start = st->now;
            st->anim_frames = f;
            break;
        }
        case 12:
        case 21:
        case 26: release_stream(p, s, cx.sub_players, cx.scene); break;
        case 13: {
            if ((p.control & CONTROL_NO_CAMERA) != 0) break;
            p.camera_used = 1;
            // An existing camera is kept and only gets a new range of keys.
            if (!st->entity)
                st->entity =
                    append_entity(cx.scene, {CameraEntity{1.0f, id, static_cast<std::uint8_t>(s), IDENTITY_MATRIX}});
            st->role = ROLE_CAMERA;
            events.push_back({ev::ScriptCamera{id, 1}});
            st->first_key = in.first_key;
            // The operand is exclusive, the field inclusive: 5 and 10 select keys 5 to 9. For 5
            // and 5 the last key would be 4, below the first; the sampler then returns nothing and
            // the camera keeps its matrix.
            st->last_key = static_cast<std::uint16_t>(in.key_end - 1u);
            st->key_flags = in.spline != 0 ? 0x02 : 0;
            p.skip |= SKIP_ALLOWED;
            stream_update(p, s, cx, events);
            break;
        }
        case 15:
            // A looping script keeps its camera when it reaches the end, so the picture does not
            // drop out between rounds. The permission to skip is withdrawn either way.
            if (st->now < length || !looping(p)) release_stream(p, s, cx.sub_players, cx.scene);
            p.skip &= static_cast<std::uint8_t>(~SKIP_ALLOWED);
            break;
        case 18: run_command(p, s, in.command, std::move(in.list), cx.scene, cx.channels, cx.frame, events); break;
        case 19:
            // Left out while a skip runs, so that the script's fade does not disturb the skip's
            // own.
            if ((p.skip & SKIP_STARTED) == 0) events.push_back({ev::Fade{flip_sign(in.fade_frames), 0, 0}});
            break;
        case 20: {
            // The corner 640, 480 becomes 512, 448 up to rounding.
            const float x0 = static_cast<float>(in.rect[0]) * RECT_X_SCALE;
            const float y0 = static_cast<float>(in.rect[1]) * RECT_Y_SCALE;
            const float x1 = static_cast<float>(in.rect[2]) * RECT_X_SCALE;
            const float y1 = static_cast<float>(in.rect[3]) * RECT_Y_SCALE;
            const std::uint16_t flags = in.rect_flags;
            // Copies bit 0x2 to 0x40 and bit 0x4 to 0x80 and sets 0x100: operand 6 becomes 0x1C6.
            const auto shown = static_cast<std::uint16_t>(flags | ((flags & 2) << 5) | ((flags & 4) << 5) | 0x100);
            if (!st->entity) {
                st->entity = append_entity(
                    cx.scene, {RectEntity{shown, in.value, id, static_cast<std::uint8_t>(s), x0, y0, x1, y1}});
            } else if (ScriptEntity* e = entity_at(cx.scene, st->entity)) {
                if (RectEntity* r = e->get<RectEntity>()) {
                    r->value = in.value;
                    r->x0 = x0;
                    r->y0 = y0;
                    r->x1 = x1;
                    r->y1 = y1;
                    r->flags = shown;
                }
            }
            st->role = ROLE_RECT;
            break;
        }
        case 22: {
            // Without a named target the sound belongs to the previous stream, or to stream 0
            // itself when there is none before it.
            const std::size_t target = in.has_target != 0 ? in.target_stream : s == 0 ? 0 : s - 1;
            OptEntity entity;
            if (target < p.streams.size() &&
                (p.streams[target].role == ROLE_ACTOR || p.streams[target].role == ROLE_ANIM))
                entity = p.streams[target].entity;
            // For sounds this field holds the target stream and not a clock; the clock goes into
            // watch_stamp.
            st->bind_stamp = static_cast<std::uint16_t>(target);
            st->watch.reset();
            st->watch_stamp = static_cast<std::uint16_t>(saturate_i32(st->now) + 1);
            // During a fast-forward no sound starts, and with nothing to watch the matching opcode
            // 23 does nothing.
            if ((p.skip & SKIP_FAST_FORWARD) == 0) {
                st->role = ROLE_SOUND;
                if ((in.id & 0xFFFFF) != 0xFFFF) st->watch = in.id;
                events.push_back({ev::ScriptSound{in.detached == 1 ? OptEntity{} : entity, id,
                                                  static_cast<std::uint8_t>(s), in.id}});
            }
            break;
        }
        case 23:
            // Stops the sound only while the world reports its flag, and not at the end of a loop
            // when it began on the first frame.
            if (st->watch && cx.world.sound_flag(*st->watch) &&
                !(looping(p) && st->now >= length && st->watch_stamp == 1)) {
                st->watch.reset();
                st->role = ROLE_NONE;
                events.push_back({ev::StopScriptSounds{id, static_cast<std::uint8_t>(s)}});
            }
            break;
        case 24:
            st->parent = in.parent();
            // The point is created once and keeps its slot on later executions, which change only
            // the parent. Its position and colour come with the next stream_update.
            if (!st->entity)
                st->entity = append_entity(
                    cx.scene,
                    {PointEntity{
                        in.point_value, {0xFF, 2, 3}, 0, id, static_cast<std::uint8_t>(s), 0.0f, 0.0f, 0.0f, 255.0f}});
            st->role = ROLE_POINT;
            break;
        case 27: {
            if (!st->entity && !st->sub_player) st->bind_stamp = clock_stamp(st->now);
            st->parent = in.parent();
            if (!st->sub_player) {
                const auto found = cx.scripts.entries.find(in.id);
                // The test that counts and logs a refusal stands last, so an unknown script or too
                // deep a nesting is not reported as a full list.
                if (found == cx.scripts.entries.end() || !found->second || p.depth >= MAX_SUB_PLAYER_DEPTH ||
                    binding_refused(cx.scene, cx.sub_players.size(), MAX_SUB_PLAYERS, "sub-player")) {
                    // Stop leaves the cursor alone, so it is moved by hand; otherwise the refused
                    // instruction would be tried again on every pass.
                    st->cursor = *st->cursor + in.length;
                    return Step::Stop;
                }
                // Appending may move the list's storage. `p` stays valid because a nested player
                // is moved out of its slot while it runs.
                cx.sub_players.push_back(new_sub_player(found->second, p));
                st->sub_player = cx.sub_players.size() - 1;
            }
            st->role = ROLE_SUB_PLAYER;
            // Gives the nested script its base matrix and first run in the same pass.
            stream_update(p, s, cx, events);
            break;
        }
        case 29:
            // The same loop rule as for opcode 9: a nested script begun on the first frame plays
            // on across the wrap.
            if (st->sub_player && !(looping(p) && st->now >= length && st->bind_stamp == 1))
                release_stream(p, s, cx.sub_players, cx.scene);
            break;
        case 30: events.push_back({ev::Line{in.id, in.frame}}); break;
        default: break;
    }
    return Step::Next;
}

// A nested player's stream (re)start costs one unit of the outer call's
// budget: sub-players always loop, and their restarts (up to 64 per stream
// and pass) multiply level by level, so counting passes alone leaves a
// tick's key sampling unbounded. A run the budget cannot pay waits, its
// cursor unmoved, for the next tick; the first such cut is reported.
bool charge_nested_run(const ScriptPlayer& p, const ScriptContext& cx) {
    // The outermost player pays nothing, nor does a player run without a budget.
    if (p.depth == 0 || cx.nested_budget == nullptr) return true;
    if (*cx.nested_budget == 0) {
        if (cx.scene.cut_nested_runs++ == 0)
            log_line(fmt::format("[script] script {:08x} nested at level {} ran out of the tick's work for nested "
                                 "scripts: the rest of the tick's nested streams wait for the next tick",
                                 p.script ? p.script->id : 0, p.depth));
        return false;
    }
    --*cx.nested_budget;
    return true;
}

// The outer loop goes round once per start of the stream, the inner one once per instruction. A
// stream whose cursor is empty has ended and is passed over.
void run_stream(ScriptPlayer& p, std::size_t s, const ScriptContext& cx, std::vector<ScriptEvent>& events) {
    // Stream indices beyond the script's streams are skipped, never trusted.
    if (s >= p.script->streams.size()) return;
    const Bytes code = p.script->streams[s].code;
    const float length = static_cast<float>(p.script->end_time);
    std::uint32_t restarts = 0;
    for (;;) {
        if (!p.streams[s].cursor) return;
        // Paid before any work, so a run that is refused leaves clock, cursor and entity as they
        // were.
        if (!charge_nested_run(p, cx)) return;
        // Past the script's end the entity keeps its last pose, though instructions are still
        // executed.
        if (p.streams[s].now <= length) stream_update(p, s, cx, events);
        ++restarts;
        for (;;) {
            // Fetched again for each instruction, since executing one can change the stream's
            // state.
            StreamState& st = p.streams[s];
            if (!st.cursor || st.wait_until > st.now) return;
            if (*st.cursor >= code.size()) {
                // An empty cursor ends the stream for good, unless a restart of the slot sets it
                // again.
                st.cursor.reset();
                return;
            }
            std::optional<Instruction> in = decode_instruction(code, *st.cursor);
            if (!in) {
                st.cursor.reset();
                return;
            }
            // Worked out before execution, because opcode 4 may rewind the cursor; the result is
            // stored only for Step::Next.
            const std::uint64_t next = *st.cursor + in->length;
            const Step step = execute(p, s, *in, cx, events, restarts);
            if (step == Step::Restart) break;
            if (step == Step::Stop) return;
            p.streams[s].cursor = next;
        }
    }
}

// During the fast-forward only the newest timed line of the frame survives, last.
void keep_newest_line(std::vector<ScriptEvent>& events) {
    std::optional<ScriptEvent> line;
    // Works on the whole list, so lines that were in it before this call are dropped too.
    take_kind17_events(events, line);
    if (line) events.push_back(std::move(*line));
}

}  // namespace

void take_kind17_events(std::vector<ScriptEvent>& events, std::optional<ScriptEvent>& slot) {
    // Searched from the back, since the newest event stands last. Without any line both the list
    // and the slot stay as they are.
    const auto newest =
        std::find_if(events.rbegin(), events.rend(), [](const ScriptEvent& e) { return e.get<ev::Line>(); });
    if (newest == events.rend()) return;
    // The slot's previous event, and any payload it owned, goes first.
    slot = std::move(*newest);
    std::erase_if(events, [](const ScriptEvent& e) { return e.get<ev::Line>() != nullptr; });
}

// Runs the player for one tick and returns the number of passes made: 0 while it is stopped,
// delayed, ended or without a script, 1 normally, more during a fast-forward.
std::uint32_t run_level_script(ScriptPlayer& player, const ScriptContext& cx, std::vector<ScriptEvent>& events) {
    // Comes before the playing test, so flags set by a script's last run still arrive after it has
    // stopped; start_slot depends on this. An index whose entity is no longer an animated object
    // is ignored.
    for (const auto& [index, value] : player.pending_flag_sets)
        if (index < cx.scene.entities.size())
            if (AnimEntity* anim = cx.scene.entities[index].get<AnimEntity>()) anim->flag = value;
    player.pending_flag_sets.clear();
    if ((player.state & STATE_PLAYING) == 0) return 0;
    if (player.delay != 0) {
        // A delay of 2 skips two calls and the third one runs. A negative delay does not count
        // down and holds until it is set to 0 from outside.
        if (player.delay > 0) --player.delay;
        return 0;
    }
    if (player.ended() || !player.script) return 0;
    // The player's own reference keeps the script alive even when a release
    // drops the last other one.
    const std::shared_ptr<const NisScript> script = player.script;
    const float length = static_cast<float>(script->end_time);
    // Bounds a fast-forward through a script that never ends: 100 frames allow 456 passes.
    const std::uint32_t max_passes = 256 + 2 * std::uint32_t{script->end_time};
    // The outer call lends its nested players one budget for the tick, paid
    // by each of their passes and stream runs; its own passes are bounded by
    // their limit alone.
    const bool outer = cx.nested_budget == nullptr;
    std::uint32_t budget = NESTED_RUNS_PER_TICK;
    // A copy of the context, so the pointer to the local budget does not outlive this call.
    ScriptContext nested = cx;
    if (outer) nested.nested_budget = &budget;
    std::uint32_t passes = 0;
    for (std::uint32_t pass = 0; pass < max_passes; ++pass) {
        if (!outer) {
            // An empty budget ends the call before the pass starts, so the clocks stand still and
            // the nested script resumes on the next tick.
            if (*nested.nested_budget == 0) break;
            --*nested.nested_budget;
        }
        ++passes;
        const std::size_t count = player.streams.size();
        for (std::size_t s = 0; s < count; ++s) run_stream(player, s, nested, events);
        if (pass > 0) keep_newest_line(events);
        // Releases made in this pass report here, after the events that the streams sent directly.
        for (ScriptEvent& e : player.pending_events) events.push_back(std::move(e));
        player.pending_events.clear();
        player.time += 1.0f;
        // Clocks of ended streams advance too, so all streams move on by the same frame.
        for (StreamState& st : player.streams) st.now += 1.0f;
        // Applies from 20 frames before the end: a script of 300 frames fades from time 280, and
        // the event is sent on each pass from there on.
        if (player.auto_fade != 0 && (player.control & CONTROL_AUTO_FADE) != 0 && player.time >= length - 20.0f &&
            !auto_fade_never(script->id)) {
            if (auto_fade_stops(script->id)) break;
            if (!auto_fade_silent(script->id)) events.push_back({ev::Fade{40.0f, 0, 0}});
        }
        if (player.fade != 0.0f) {
            // With a length of 45 the count goes from 1 to 46 in 45 passes; the pass after that
            // sets the fast-forward bit.
            if (player.fade <= player.fade_length)
                player.fade += 1.0f;
            else
                player.skip |= SKIP_FAST_FORWARD;
        }
        // Without a skip the fade is 0, which is not above any length, so the loop ends after one
        // pass. Once the fade is over, passes follow each other within this call until the script
        // ends or the limit is reached.
        if (!(player.fade > player.fade_length && (player.state & STATE_PLAYING) != 0 && !player.ended())) break;
    }
    // Ends the skip only when the script is over. If the pass limit cut the loop short, the fade
    // stays as it is and the next call carries on.
    if (player.fade > player.fade_length && ((player.state & STATE_PLAYING) == 0 || player.ended())) {
        events.push_back({ev::Fade{-22.0f, 1, 1}});
        player.fade = 0.0f;
        player.state &= static_cast<std::uint8_t>(~STATE_SKIP_FADE);
        player.skip &= static_cast<std::uint8_t>(~SKIP_STARTED);
    }
    return passes;
}

std::uint32_t run_level_script(ScriptPlayer& player, SubPlayers& sub_players, const ScriptTable& scripts,
                               ScriptScene& scene, Channels& channels, WorldAccess& world, std::uint32_t frame,
                               std::vector<ScriptEvent>& events) {
    // Leaves nested_budget out of the context, which makes this the outermost call, the one that
    // provides the budget.
    return run_level_script(player, ScriptContext{sub_players, scripts, scene, channels, world, frame}, events);
}

}  // namespace gw::script
