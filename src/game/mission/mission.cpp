/*
 * Runs a single-player mission as a state machine advanced one step per call. `start` binds a
 * level to its mission and hides the objectives from that stage on, `apply_start_stage` can then
 * settle the earlier ones, and `update` reads the channels, moves objectives and mission along and
 * appends events. `flush_mission_events` wraps one such step and hands the events to
 * `apply_mission_events`, which turns them into flags and a level to fade to. `objective_states`
 * is indexed in parallel with `MISSION_STAGES`, so both must keep the same shape.
 */
#include "game/mission/mission.hpp"

#include <utility>

#include "core/switches.hpp"

namespace gw::script {

namespace {

// Level ids that can name a stage row; anything else starts no mission.
constexpr std::uint32_t FIRST_STAGE_LEVEL = 0x7000001;
constexpr std::uint32_t LAST_STAGE_LEVEL = 0x700004A;

constexpr std::uint32_t MESSAGE_FAIL_B = 0x4000032;  // channel 97
constexpr std::uint32_t MESSAGE_FAIL_A = 0x4000034;  // channel 96

struct LevelMessage {
    std::uint32_t level;
    std::uint32_t channel;
    std::uint32_t message;
};
// Level-specific failure causes, checked after the fixed ones.
constexpr std::array<LevelMessage, 2> LEVEL_FAILURES{{
    {0x7000016, 123, 0x2000059},
    {0x700001B, 199, 0x200005A},
}};

struct NextLevel {
    std::uint32_t level, next;
};
constexpr std::array<NextLevel, 8> NEXT_LEVELS{{
    {0x7000004, 0x7300004},
    {0x7000008, 0x7300008},
    {0x700000B, 0x730000B},
    {0x700000D, 0x730000D},
    {0x700000F, 0x730000F},
    {0x7000013, 0x7300013},
    {0x7000016, 0x7300017},
    {0x700001B, 0x730001B},
}};

constexpr std::uint32_t REVEAL_TICKS = 300;
constexpr std::uint32_t RESULT_TICKS = 180;

// With no mission, -1 becomes 0xFFFFFFFF, which no table row uses, so nothing matches.
bool row_of(const MissionStage& row, std::int32_t mission) {
    return row.mission == static_cast<std::uint32_t>(mission);
}

MissionEvent message(std::uint32_t id) { return {MissionEvent::MESSAGE, 0, 0, id, 0}; }
MissionEvent plain(MissionEvent::Kind kind) { return {kind, 0, 0, 0, 0}; }

}  // namespace

std::uint32_t next_level_after(std::uint32_t level) {
    for (const NextLevel& n : NEXT_LEVELS)
        if (n.level == level) return n.next;
    return NO_LEVEL;
}

std::optional<LevelStage> level_stage(std::uint32_t level) {
    for (const MissionStage& row : MISSION_STAGES)
        if (row.level == level) return LevelStage{row.mission, row.stage};
    return std::nullopt;
}

std::vector<std::vector<std::uint32_t>> Mission::fresh_states() {
    std::vector<std::vector<std::uint32_t>> states;
    states.reserve(MISSION_STAGES.size());
    for (const MissionStage& row : MISSION_STAGES) states.emplace_back(row.objectives.size(), 0u);
    return states;
}

// A level with its own row replaces `mission` whatever `keep_mission` says. A level without one
// keeps the old mission only when asked to; `bound` then stays -1 and all of that mission's rows
// are reset.
void Mission::start(std::uint32_t level, bool keep_mission, Channels& channels, std::uint32_t frame) {
    next_level = NO_LEVEL;
    over = 0;
    ending = 0;
    if (!keep_mission) mission = -1;
    start_stage = -1;
    state = RUNNING;
    outcome = 1;
    current_message = 0;

    std::int32_t bound = -1;
    if (level >= FIRST_STAGE_LEVEL && level <= LAST_STAGE_LEVEL) {
        for (const MissionStage& row : MISSION_STAGES) {
            if (row.level != level) continue;
            start_stage = static_cast<std::int32_t>(row.stage);
            mission = static_cast<std::int32_t>(row.mission);
            bound = start_stage;
            break;
        }
    }
    // `update` begins with `all_met` true, so running without a matching row would complete the
    // mission on its first frame. OVER makes it do nothing instead.
    if (mission == -1) {
        state = OVER;
        outcome = 5;
        return;
    }
    for (std::size_t r = 0; r < MISSION_STAGES.size(); ++r) {
        const MissionStage& row = MISSION_STAGES[r];
        // Rows before the start stage keep their carried states: entering 0x700000A, stage 1 of
        // mission 0x7000009, resets stages 1 and 2 and leaves stage 0.
        if (!row_of(row, mission) || static_cast<std::int32_t>(row.stage) < bound) continue;
        for (std::size_t j = 0; j < row.objectives.size(); ++j) {
            const Objective& o = row.objectives[j];
            objective_states[r][j] = o.reveal_channel != 0 ? HIDDEN_CHANNEL : HIDDEN_LEVEL;
            if (o.channel != 0) channels.set(o.channel, o.start_value, frame);
        }
    }
}

// Relies on the `start_stage` that `start` found. With a start at stage 2, stage 0 becomes DONE
// and stage 1 WAITING, which still reports completion once its channel is set. Objectives marked
// `negative` become WATCHED in both and can still fail.
void Mission::apply_start_stage() {
    if (mission == -1 || start_stage == 0 || start_stage == -1) return;
    // Read at every call, so a test or a developer can flip it between levels.
    if (switch_text("GW_PRISTINE_MISSION") == std::optional<std::string>("1")) return;
    const auto start = static_cast<std::uint32_t>(start_stage);
    for (std::size_t r = 0; r < MISSION_STAGES.size(); ++r) {
        const MissionStage& row = MISSION_STAGES[r];
        if (!row_of(row, mission) || row.stage >= start) continue;
        for (std::size_t j = 0; j < row.objectives.size(); ++j)
            objective_states[r][j] = row.objectives[j].negative ? WATCHED : row.stage == start - 1 ? WAITING : DONE;
    }
}

// Each mission state takes at least one call, so an abort seen in call n sets up the ending in
// n+1, counts its single tick in n+2 and raises FRONT_END in n+3. `NO_LEVEL` freezes the whole
// record, timer included.
void Mission::update(Channels& channels, std::uint32_t frame, std::uint32_t level, std::vector<MissionEvent>& events) {
    if (level == NO_LEVEL) return;
    switch (state) {
        case RUNNING: {
            // Checked before the objectives, so an abort frame changes none of them. Its event
            // goes out here, while FAILED and COMPLETE are reported one call after the state
            // changes.
            if (channels.is_set(CHANNEL_ABORT)) {
                state = ABORTED;
                events.push_back(plain(MissionEvent::ABORTED));
                return;
            }
            bool all_met = true;
            std::uint32_t shown = current_message;
            for (std::size_t r = 0; r < MISSION_STAGES.size(); ++r) {
                const MissionStage& row = MISSION_STAGES[r];
                if (!row_of(row, mission)) continue;
                const auto current = static_cast<std::uint8_t>(static_cast<std::int32_t>(row.stage) >= start_stage);
                for (std::size_t j = 0; j < row.objectives.size(); ++j) {
                    const Objective& o = row.objectives[j];
                    std::uint32_t& s = objective_states[r][j];
                    // A normal objective is unmet while its channel is clear, a `negative` one
                    // once it is set: a set channel then gives `false != true`, which is true.
                    const bool unmet = !channels.is_set(o.channel) != o.negative;
                    // An objective moves at most one state per call, so one revealed now completes
                    // or fails in the next call at the earliest, even if its channel is already
                    // set.
                    switch (s) {
                        case HIDDEN_LEVEL:
                        case HIDDEN_CHANNEL:
                            if (s == HIDDEN_LEVEL ? level >= row.level
                                                  : o.reveal_channel != 0 && o.reveal_channel < 255 &&
                                                        channels.is_set(o.reveal_channel)) {
                                events.push_back({MissionEvent::OBJECTIVE, current, 0, o.text, REVEAL_TICKS});
                                s = o.negative ? WATCHED : WAITING;
                            }
                            break;
                        case WATCHED:
                            if (unmet) {
                                channels.set(CHANNEL_FAILED, 1, frame);
                                events.push_back({MissionEvent::OBJECTIVE, current, 1, o.text, RESULT_TICKS});
                                s = FAILED;
                            }
                            break;
                        case WAITING:
                            if (!unmet) {
                                events.push_back(
                                    {MissionEvent::OBJECTIVE, current, 0, OBJECTIVE_DONE_TEXT, RESULT_TICKS});
                                s = DONE;
                            }
                            break;
                        case FAILED:
                            if (o.failure_text != -1 && static_cast<std::uint32_t>(o.failure_text) != shown) {
                                current_message = shown = static_cast<std::uint32_t>(o.failure_text);
                                events.push_back(message(shown));
                            }
                            break;
                        default: break;
                    }
                    // Looks at the channel, not the state, over all stages of the mission: an
                    // objective still hidden counts, and a DONE one whose channel is cleared again
                    // holds `all_met` back.
                    all_met = all_met && !unmet;
                }
            }
            auto fail_with = [&](std::uint32_t text) {
                current_message = text;
                events.push_back(message(text));
                channels.set(CHANNEL_FAILED, 1, frame);
            };
            // These causes do not exclude one another. With channels 97 and 96 both set, two
            // messages are queued and the later one, 0x4000034, replaces the first in
            // `current_message`.
            if (channels.is_set(CHANNEL_FAIL_B)) fail_with(MESSAGE_FAIL_B);
            if (channels.is_set(CHANNEL_FAIL_A)) fail_with(MESSAGE_FAIL_A);
            for (const LevelMessage& m : LEVEL_FAILURES)
                if (level == m.level && channels.is_set(m.channel)) fail_with(m.message);
            if (all_met) channels.set(CHANNEL_COMPLETE, 1, frame);
            // Failure is tested first and wins when both channels are set. The completion channel
            // is enough by itself, even when `all_met` is false.
            if (channels.is_set(CHANNEL_FAILED))
                state = MISSION_FAILED;
            else if (channels.is_set(CHANNEL_COMPLETE))
                state = COMPLETE;
            return;
        }
        case MISSION_FAILED:
            over = 1;
            next_level = NO_LEVEL;
            state = ENDING;
            outcome = 2;
            events.push_back(plain(MissionEvent::FAILED));
            // Counted in ENDING calls: 300 of them bring this to 0, and the call after those runs
            // FINISHING.
            end_timer = 300.0f;
            return;
        case ABORTED:
            over = 1;
            state = ENDING;
            outcome = 3;
            next_level = NO_LEVEL;
            end_timer = 1.0f;
            return;
        case COMPLETE:
            over = 1;
            state = ENDING;
            outcome = 6;
            next_level = next_level_after(level);
            events.push_back({MissionEvent::COMPLETE, 0, 0, next_level, 0});
            end_timer = 240.0f;
            return;
        case ENDING:
            ending = 1;
            end_timer -= 1.0f;
            if (end_timer <= 0.0f) state = FINISHING;
            return;
        case FINISHING:
            if (outcome == 6) {
                events.push_back({MissionEvent::NEXT_LEVEL, 0, 0, next_level, 0});
            } else {
                quit_to_menu = 1;
                events.push_back(plain(MissionEvent::FRONT_END));
            }
            state = OVER;
            return;
        case OVER: return;
        default:  // not started, or a state no step knows
            state = RUNNING;
            return;
    }
}

std::optional<std::uint32_t> apply_mission_events(std::span<const MissionEvent> events, std::uint32_t& failed,
                                                  std::uint32_t& complete, bool fade_running) {
    for (const MissionEvent& e : events) {
        if (e.kind == MissionEvent::FAILED) failed = 1;
        if (e.kind == MissionEvent::COMPLETE) complete = 1;
    }
    // Comes after the flags, so a running fade holds back the level change but not the result.
    if (fade_running) return std::nullopt;
    // `NO_LEVEL` is 0x7000048, inside the accepted range, so it needs its own test.
    for (const MissionEvent& e : events)
        if (e.kind == MissionEvent::NEXT_LEVEL && e.id != NO_LEVEL && e.id >= 0x7000000 && e.id <= 0x700FFFF)
            return e.id;
    return std::nullopt;
}

// Pending events stay ahead of new ones and are applied again on each call until the list is
// emptied elsewhere. The flags tolerate that, since they are only ever raised; a pending
// NEXT_LEVEL is returned again unless `fade_running` is set.
std::optional<std::uint32_t> flush_mission_events(MissionRun& run, Channels& channels, std::uint32_t frame,
                                                  std::uint32_t level, bool fade_running) {
    std::vector<MissionEvent> events = std::exchange(run.mission_events, {});
    if (run.mission_events_off == 0) run.mission.update(channels, frame, level, events);
    const auto fade = apply_mission_events(events, run.mission_failed, run.mission_complete, fade_running);
    run.mission_events = std::move(events);
    return fade;
}

}  // namespace gw::script
