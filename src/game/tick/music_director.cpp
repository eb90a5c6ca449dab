/*
 * Picks the level's music from the cues raised since the last step and the track reported as
 * playing. A step may start a level, runs the alarm timers, then handles the end cues or the rules
 * of the current level, and clears the cues last. Results leave through two queues, `commands` for
 * the music and `watch_commands` for the alert watch. Many rules compare pending_track, the last
 * one queued, with current_track, the one playing, so that they need not queue the same track
 * again in the next step.
 */
#include "game/tick/music_director.hpp"

#include <algorithm>

namespace gw::ai {
namespace {

// Cue-scene ids the level rules wait for (cue 11: started, cue 12: ended).
constexpr std::int32_t SCENE_L01 = 0x6000087;
constexpr std::int32_t SCENE_L02_START = 0x6000084;
constexpr std::int32_t SCENE_L02 = 0x600007F;
constexpr std::int32_t SCENE_L04 = 0x6000082;
constexpr std::int32_t SCENE_L05 = 0x6000994;
constexpr std::int32_t SCENE_L06 = 0x6000071;
constexpr std::int32_t SCENE_L07_A = 0x6000072;
constexpr std::int32_t SCENE_L07_B = 0x6000073;
constexpr std::int32_t SCENE_L08 = 0x6000077;
constexpr std::int32_t SCENE_L0B_A = 0x60004F9;
constexpr std::int32_t SCENE_L0B_B = 0x60004FA;
constexpr std::int32_t SCENE_L0D = 0x600068F;
constexpr std::int32_t SCENE_L14_A = 0x600062F;
constexpr std::int32_t SCENE_L14_B = 0x6000848;
constexpr std::int32_t SCENE_L14_C = 0x6000833;
constexpr std::int32_t SCENE_L16_A = 0x6000631;
constexpr std::int32_t SCENE_L16_B = 0x6000632;
constexpr std::int32_t SCENE_L4A = 0x60006D3;
// Level 0x700001B waits for this value in cue 12. It has one hex digit more
// than any cut-scene id, so with ids of the usual form it never matches; it
// is kept as it is so that a script writing exactly this value still gets its track.
constexpr std::int32_t SCENE_L1B = 0x6000085C;

constexpr std::uint32_t NO_LEVEL_START = 0x7000048;

bool in(std::span<const std::uint32_t> list, std::uint32_t x) { return std::ranges::find(list, x) != list.end(); }

// Decreases `v` by one, wrapping rather than overflowing, and answers the value before.
std::int32_t decrease(std::int32_t& v) {
    // The answer is the old value: 0 answers 0 and leaves -1, so a test for below zero first holds
    // one call later.
    const std::int32_t before = v;
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - 1u);
    return before;
}

// The levels of the shared end rule, and those among them whose own rules
// still run once in the frame of the end.
bool generic_end_level(std::uint32_t level) {
    return (level >= 0x7000001 && level <= 0x7000004) || level == 0x7000009 || level == 0x700000A ||
           level == 0x700000C || level == 0x700000D || (level >= 0x7000011 && level <= 0x7000016) || level == 0x700004A;
}
// These levels are also in the list above, as step asks this just after their shared end rule.
// What their rules then queue comes after the end track and becomes the pending one.
bool rules_after_end(std::uint32_t level) {
    return level == 0x7000002 || level == 0x7000003 || level == 0x7000012 || level == 0x7000014 || level == 0x7000015 ||
           level == 0x7000016 || level == 0x700004A;
}

}  // namespace

MapMusic MapMusic::from_entry(const MapMusicEntry& entry) {
    MapMusic m;
    m.action_tracks = entry.list_a;
    m.calm_tracks = entry.list_b;
    m.level = entry.level_id;
    m.bank = entry.music_id;
    m.start_track = entry.words[0];
    m.cue6_track = entry.words[1];
    m.cue7_track = entry.words[2];
    m.end_track_action = entry.words[3];
    m.end_track_calm = entry.words[4];
    m.alarm_delay = static_cast<std::int32_t>(entry.words[5]);
    m.alarm_hold = static_cast<std::int32_t>(entry.words[6]);
    return m;
}

// The new director has no current level, so step queues nothing and drops its cues until a start
// cue finds a record.
MusicDirector MusicDirector::create(std::vector<MapMusic> maps) {
    MusicDirector d;
    d.maps = std::move(maps);
    return d;
}

bool MusicDirector::in_action(std::uint32_t track) const { return current && in(current->action_tracks, track); }
bool MusicDirector::in_calm(std::uint32_t track) const { return current && in(current->calm_tracks, track); }

// Queues without a check for repeats, so callers that run in each step test pending_track first
// where a repeat is not wanted.
void MusicDirector::queue_track(std::uint32_t track, std::uint8_t flag) {
    pending_track = track;
    commands.push_back(MusicCommand::track(track, flag));
}

void MusicDirector::to_action(std::uint8_t flag) {
    if (!current || current->action_tracks.empty()) return;
    const std::vector<std::uint32_t>& a = current->action_tracks;
    // An action track that is playing or queued is left alone, so this can be called in every
    // step. Otherwise the list is taken in turn: with three tracks, turns 0, 1, 2 and 3 give
    // entries 0, 1, 2 and 0.
    if (in(a, pending_track) || in(a, current_track)) return;
    const std::uint32_t t = a[action_turn % a.size()];
    ++action_turn;
    queue_track(t, flag);
}

void MusicDirector::to_calm() {
    if (!current || current->calm_tracks.empty()) return;
    const std::vector<std::uint32_t>& c = current->calm_tracks;
    // Calm music is queued only to replace an action track; a start track that is in neither list
    // plays on.
    if (in(c, pending_track) || in(c, current_track) || !in(current->action_tracks, current_track)) return;
    const std::uint32_t t = c[calm_turn % c.size()];
    ++calm_turn;
    queue_track(t, 0);
}

// Needs a current record, which rules_end_cue tests and step has made sure of. `ended` then stays
// set until the next level start and keeps step from running the level rules.
void MusicDirector::end_now() {
    queue_track(in_action(current_track) ? current->end_track_action : current->end_track_calm, 1);
    commands.push_back(MusicCommand::cut());
    ended = true;
}

void MusicDirector::rules_end_cue(std::int32_t cue3, std::int32_t cue8) {
    if (!current || (cue3 == 0 && cue8 == 0)) return;
    end_now();
}

// Queues x and y in turn, with `turn` going 0, 1, 0: for 11 and 14 the calls give 11, 14, 11.
void MusicDirector::alternate(std::uint32_t x, std::uint32_t y, std::int32_t& turn) {
    if (turn == 0) queue_track(x, 0);
    if (turn == 1) queue_track(y, 0);
    turn = turn + 1 == 2 ? 0 : turn + 1;
}

void MusicDirector::level_start(const MapMusic& record) {
    suspended = false;
    cue5_timer = 0;
    pending_track = NO_TRACK;
    current_track = record.start_track;
    commands.push_back(MusicCommand::start(record.bank, record.start_track));
    hold_b = record.alarm_hold;
    alarm_delay_left = record.alarm_delay;
    ended = false;
    alarm = false;
    hold_a = 0;
    action_turn = 0;
    calm_turn = 0;

    // Every rule word back to 0 except the kept ones.
    MusicDirector fresh;
    // The kept words are those that get no assignment below. A new rule word needs one there, or
    // its value lives on into the next level.
    fresh.l01_action_turn = l01_action_turn;
    fresh.l01_calm_turn = l01_calm_turn;
    fresh.l02_turn = l02_turn;
    fresh.l03_calm_turn = l03_calm_turn;
    fresh.l03_action_turn = l03_action_turn;
    fresh.l07_stage = l07_stage;
    fresh.l07_done = l07_done;
    fresh.l07_second_scene = l07_second_scene;
    l01_started = fresh.l01_started;
    l01_timer = fresh.l01_timer;
    l01_calm_started = fresh.l01_calm_started;
    l02_scene_on = fresh.l02_scene_on;
    l02_waiting = fresh.l02_waiting;
    l02_timer = fresh.l02_timer;
    l02_cue31_done = fresh.l02_cue31_done;
    l02_cue32_done = fresh.l02_cue32_done;
    l02_cue30_done = fresh.l02_cue30_done;
    l03_waiting = fresh.l03_waiting;
    l03_cue31_done = fresh.l03_cue31_done;
    l03_cue32_done = fresh.l03_cue32_done;
    l03_timer = fresh.l03_timer;
    l04_script_done = fresh.l04_script_done;
    l04_scene_seen = fresh.l04_scene_seen;
    l05_locked = fresh.l05_locked;
    l05_lock_timer = fresh.l05_lock_timer;
    l05_delay = fresh.l05_delay;
    l05_scene = fresh.l05_scene;
    l06_scene_done = fresh.l06_scene_done;
    l0a_latched = fresh.l0a_latched;
    l0b_stage = fresh.l0b_stage;
    l0b_alarmed = fresh.l0b_alarmed;
    l0c_stopped = fresh.l0c_stopped;
    l0c_switched = fresh.l0c_switched;
    l0d_stopped = fresh.l0d_stopped;
    l0d_wait = fresh.l0d_wait;
    l0d_final = fresh.l0d_final;
    l12_stage = fresh.l12_stage;
    l14_scene_a = fresh.l14_scene_a;
    l14_scene_b = fresh.l14_scene_b;
    l14_scene_c = fresh.l14_scene_c;
    l14_end_scene = fresh.l14_end_scene;
    l14_frames = fresh.l14_frames;
    l16_stage = fresh.l16_stage;

    // Step counts this down and takes the reported track once it is below zero, so the starting
    // step and the ten after it go by the start track.
    settle = 10;
    current = record;
    watch_commands.push_back(WATCH_LEVEL_ROW);
    script_flag = false;
}

// Cue 2 drives the alarm: 2 raises it at once, other nonzero values raise it after the record's
// delay, and 0 lets it run out.
void MusicDirector::alarm_timers() {
    const std::int32_t cue2 = music_cues[2];
    // A delay of N takes N + 2 steps with the cue raised, since the alarm waits for an answer of
    // -1. Steps without the cue do not reset the delay while a hold is running.
    if (cue2 != 0 && cue2 != 2) {
        // A delayed alarm: it starts once the delay has run below zero.
        if (decrease(alarm_delay_left) < 0) {
            watch_commands.push_back(WATCH_LEVEL_ROW);
            alarm = true;
            hold_a = 0;
            hold_b = current->alarm_hold;
        }
        return;
    }
    if (cue2 == 2) {
        hold_a = 600;
        alarm = true;
        watch_commands.push_back(WATCH_FALLBACK_ROW);
    }
    // Each timer is tested before its own decrease.
    if (decrease(hold_a) < 0 && decrease(hold_b) < 0) {
        // hold_b counts only after hold_a has gone below zero. After a delayed alarm with a hold
        // of 100, hold_a uses one step and hold_b 102, so the alarm ends in the 103rd step without
        // the cue.
        alarm = false;
        alarm_delay_left = current->alarm_delay;
    }
}

void MusicDirector::step(std::uint32_t reported_track) {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };

    if (cue(1) != 0 && cue(0) != 0 && static_cast<std::uint32_t>(cue(0)) != NO_LEVEL_START) {
        const std::uint32_t level = static_cast<std::uint32_t>(cue(0));
        // The first record of the level with a nonzero bank is taken; if there is none, the
        // current music goes on.
        const auto found =
            std::ranges::find_if(maps, [&](const MapMusic& m) { return m.level == level && m.bank != 0; });
        if (found != maps.end()) level_start(*found);
    }
    // Cues raised during a hold are all seen by the first step after it.
    if (hold) return;

    const std::int32_t settle_now = settle;
    if (settle_now < 0) current_track = reported_track;
    if (cue(11) != 0) suspended = true;
    // Lifting comes after suspending, so a scene that starts and ends within one step leaves the
    // alarm timers running.
    if (cue(5) != 0 || cue(12) != 0) suspended = false;
    if (cue(5) != 0)
        cue5_timer = 5;
    else if (cue5_timer > 0)
        --cue5_timer;
    if (!current) {
        music_cues.fill(0);
        return;
    }

    if (cue(10) != 0)
        watch_commands.push_back(WATCH_COUNT_ONE);
    else if (hold_a < 0)
        watch_commands.push_back(WATCH_LEVEL_ROW);
    if (!suspended) alarm_timers();
    settle = static_cast<std::int32_t>(static_cast<std::uint32_t>(settle_now) - 1u);

    // Cues 6 and 7 work even after the music has ended. With both raised, cue 7's track is queued
    // last and stays pending.
    if (cue(6) != 0) {
        queue_track(current->cue6_track, 1);
        commands.push_back(MusicCommand::cut());
        ended = true;
    }
    if (cue(7) != 0) {
        queue_track(current->cue7_track, 1);
        commands.push_back(MusicCommand::cut());
        ended = true;
    } else if (!ended) {
        const std::uint32_t level = current->level;
        if (generic_end_level(level)) {
            if (level == 0x7000013 && alarm) queue_track(0, 0);
            if (cue(3) != 0 || cue(8) != 0) {
                end_now();
                if (rules_after_end(level)) run_level_rules();
            } else {
                run_level_rules();
            }
        } else {
            run_level_rules();
        }
    }
    // A cue lives for one step; a rule that needs it longer has to latch it.
    music_cues.fill(0);
}

// A level without a case here, such as 0x7000011, keeps its start track until an end cue, cue 6 or
// cue 7 comes.
void MusicDirector::run_level_rules() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    switch (current->level) {
        case 0x7000001: rules_level_01(cue(12)); break;
        case 0x7000002: level_02(); break;
        case 0x7000003: level_03(); break;
        case 0x7000004: rules_level_04(cue(5), cue(11)); break;
        case 0x7000005: level_05(); break;
        case 0x7000006: level_06(); break;
        case 0x7000007: level_07(); break;
        case 0x7000008: level_08(); break;
        case 0x7000009: rules_level_09(cue(43)); break;
        case 0x700000A: rules_level_0a(cue(40)); break;
        case 0x700000B: level_0b(); break;
        case 0x700000C: rules_level_0c(cue(13), cue(45)); break;
        case 0x700000D: rules_level_0d(music_cues); break;
        case 0x7000012: level_12(); break;
        case 0x7000014: level_14(); break;
        case 0x7000015:
            if (alarm)
                to_action(0);
            else
                to_calm();
            break;
        case 0x7000016: level_16(); break;
        case 0x700004A:
            if (cue(11) == SCENE_L4A) queue_track(4, 0);
            break;
        case 0x700001B:
            if (cue(3) != 0 || cue(8) != 0)
                end_now();
            else if (cue(12) == SCENE_L1B)
                queue_track(0, 0);
            break;
        default: break;
    }
}

// Track 3 opens the first alarm and track 5 the first calm after it; beyond those, 11 and 14 take
// turns in alarms, and 7 and 9 in calm.
void MusicDirector::rules_level_01(std::int32_t cue12) {
    if (alarm || cue12 == SCENE_L01) {
        if (!l01_started) {
            queue_track(3, 0);
            l01_started = true;
            // Set once per level start. Calm music can come 501 steps later at the earliest, as
            // the timer must be below zero by then.
            l01_timer = 500;
        }
        if (!in_action(current_track) && !in_action(pending_track)) alternate(11, 14, l01_action_turn);
    } else if (l01_timer < 0 && in_action(current_track)) {
        if (!l01_calm_started) {
            queue_track(5, 0);
            l01_calm_started = true;
        }
        if (!in_calm(pending_track)) alternate(7, 9, l01_calm_turn);
    }
    decrease(l01_timer);
}

// The cases are tested in order of rank, and the earlier ones return: opening track, scene,
// waiting, quiet timer, cues 31 and 32, alarm, and calm last.
void MusicDirector::level_02() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    if (current_track == 0) {
        if (cue(12) == SCENE_L02_START || cue(36) != 0) queue_track(2, 0);
        return;
    }
    // One word either way: near distance 1.0 in the high half, kind 2 with cue 37 and kind 0 without it.
    watch_commands.push_back(cue(37) != 0 ? WATCH_NEAR_ONE : WATCH_LEVEL_ROW_HIGH);
    if (cue(11) == SCENE_L02) {
        queue_track(6, 1);
        l02_scene_on = true;
    }
    if (l02_scene_on) {
        if (cue(12) == SCENE_L02) {
            queue_track(8, 1);
            l02_scene_on = false;
        }
        return;
    }
    // After cue 31 or 32 the track stays until cue 15 or 16 comes; then 299 steps pass before the
    // rules below the timer run again.
    if (l02_waiting) {
        if (cue(15) != 0 || cue(16) != 0) {
            to_action(0);
            l02_waiting = false;
            l02_timer = 299;
        }
        return;
    }
    if (decrease(l02_timer) >= 1) return;
    if (cue(31) != 0 && !l02_cue31_done) {
        queue_track(4, 1);
        watch_commands.push_back(WATCH_COUNT_ONE);
        hold_a = 600;
        l02_waiting = l02_cue31_done = true;
        return;
    }
    if (cue(32) != 0 && !l02_cue32_done) {
        queue_track(4, 0);
        watch_commands.push_back(WATCH_COUNT_ONE);
        hold_a = 600;
        l02_waiting = l02_cue32_done = true;
        return;
    }
    if (alarm) {
        to_action(0);
        return;
    }
    if (l02_cue30_done) {
        queue_track(18, 0);
    } else if (!in_calm(pending_track)) {
        const std::uint8_t flag = current_track == 4 ? 1 : 0;
        if (l02_turn == 0) queue_track(20, flag);
        if (l02_turn == 1) queue_track(22, flag);
        l02_turn = l02_turn + 1 == 2 ? 0 : l02_turn + 1;
    }
    // Tested last, so its track replaces the calm one queued above as the pending one. An alarm
    // returns earlier, so a cue 30 during one is not taken.
    if (cue(30) != 0) {
        l02_cue30_done = true;
        if (in_action(current_track))
            queue_track(18, 0);
        else if (current_track != 18)
            queue_track(10, 0);
    }
}

// Has the shape of level_02 without a scene: cues 31 and 32 bring 10 and 12 and wait for cue 15 or
// 16, after which 119 steps pass quietly.
void MusicDirector::level_03() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    if (l03_waiting) {
        if (cue(15) != 0 || cue(16) != 0) {
            to_action(0);
            l03_waiting = false;
            l03_timer = 119;
        }
        return;
    }
    if (decrease(l03_timer) >= 1) return;
    if (cue(31) != 0 && !l03_cue31_done) {
        queue_track(10, 0);
        watch_commands.push_back(WATCH_COUNT_ONE);
        hold_a = 600;
        l03_waiting = l03_cue31_done = true;
        return;
    }
    if (cue(32) != 0 && !l03_cue32_done) {
        queue_track(12, 0);
        watch_commands.push_back(WATCH_COUNT_ONE);
        hold_a = 600;
        l03_waiting = l03_cue32_done = true;
        return;
    }
    if (alarm) {
        // Cue 33 asks for track 14 in an alarm. Without it, an action track or 14, playing or
        // queued, is left alone; otherwise 2 and 4 take turns.
        if (cue(33) == 0) {
            if (in_action(current_track) || current_track == 14 || in_action(pending_track) || pending_track == 14)
                return;
            alternate(2, 4, l03_action_turn);
        } else {
            if (in_action(current_track)) return;
            if (!in_action(pending_track)) queue_track(14, 0);
        }
        return;
    }
    if (in_calm(pending_track)) return;
    // Coming out of action music, 6 and 8 take turns. Tracks 10 and 12 play on until hold_a is
    // below zero, and anything else goes to track 0 at once.
    if (in_action(current_track))
        alternate(6, 8, l03_calm_turn);
    else if (current_track != 10 && current_track != 12)
        queue_track(0, 0);
    else if (hold_a < 0)
        queue_track(0, 1);
}

// The first script flag gives track 3 and later ones track 4; cue 5 gives 4 as well once the scene
// has been seen. The flag is cleared so that it counts once.
void MusicDirector::rules_level_04(std::int32_t cue5, std::int32_t cue11) {
    if (cue11 == SCENE_L04) {
        queue_track(2, 1);
        l04_scene_seen = true;
    }
    if (script_flag) {
        if (!l04_script_done) {
            queue_track(3, 1);
            script_flag = false;
            l04_script_done = true;
            return;
        }
        queue_track(4, 1);
        script_flag = false;
    } else if (cue5 != 0 && l04_scene_seen) {
        queue_track(4, 1);
        script_flag = false;
    }
}

void MusicDirector::level_05() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    // Value 3 also counts as a delayed alarm in alarm_timers. Here it locks the rules for the next
    // 1200 steps, once per level start, and the end cues are not read meanwhile.
    if (cue(2) == 3 && !l05_locked) {
        l05_locked = true;
        l05_lock_timer = 1200;
        to_action(0);
        return;
    }
    if (l05_lock_timer >= 1) {
        --l05_lock_timer;
        return;
    }
    if (cue(12) == SCENE_L05) {
        l05_scene = false;
        l05_delay = 65;
        return;
    }
    if (l05_delay >= 1) {
        --l05_delay;
        return;
    }
    if (cue(11) == SCENE_L05 || l05_scene) {
        queue_track(in_action(current_track) ? 6 : 2, 0);
        l05_scene = true;
        return;
    }
    // Track 2 goes with cue 13; once the cue is gone and 2 is still pending, 20 follows.
    if (alarm)
        to_action(0);
    else if (cue(13) != 0)
        queue_track(in_action(current_track) ? 6 : 2, 0);
    else if (pending_track == 2)
        queue_track(20, 0);
    else
        to_calm();
    if (cue(3) != 0 || cue(8) != 0) {
        end_now();
    } else if (!ended && cue(4) != 0) {
        queue_track(9, 0);
        ended = true;
    }
}

// Until the scene starts this is plain action and calm. The scene queues an end track without
// setting `ended`; after that the script flag alone brings track 12 and the end.
void MusicDirector::level_06() {
    if (!l06_scene_done) {
        if (music_cues[11] == SCENE_L06) {
            queue_track(in_action(current_track) ? current->end_track_action : current->end_track_calm, 1);
            l06_scene_done = true;
        }
        if (alarm)
            to_action(0);
        else
            to_calm();
    } else if (script_flag) {
        queue_track(12, 0);
        script_flag = false;
        ended = true;
    }
}

// l07_stage goes to 1 after the first scene and to 10 after the second, where an alarm queues 14
// and closes the rules. A script flag can stand in for either scene's end.
void MusicDirector::level_07() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    rules_end_cue(cue(3), cue(8));
    if (ended || l07_done) return;
    if (l07_stage == 0) {
        if (cue(11) == SCENE_L07_A) queue_track(2, 0);
        if (cue(12) == SCENE_L07_A || script_flag) {
            queue_track(5, 0);
            script_flag = false;
            l07_stage = 1;
        }
    }
    if (cue(11) == SCENE_L07_B) {
        queue_track(7, 0);
        l07_second_scene = true;
    }
    if (l07_second_scene && (cue(12) == SCENE_L07_B || script_flag)) {
        queue_track(10, 0);
        l07_stage = 10;
        script_flag = false;
    }
    if (l07_stage == 10 && alarm) {
        queue_track(14, 0);
        l07_done = true;
    }
    if (cue(13) != 0) queue_track(12, 0);
}

void MusicDirector::level_08() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    if (current_track == 0 && cue(11) == SCENE_L08) queue_track(2, 1);
    if (cue(12) == SCENE_L08) queue_track(4, 1);
    rules_end_cue(cue(3), cue(8));
    if (ended) return;
    // The mark that cue 13 has been used is level_07's stage word, which level_start keeps.
    if (cue(13) != 0 && l07_stage == 0) {
        queue_track(6, 0);
        l07_stage = 1;
    }
    if (script_flag) {
        queue_track(8, 1);
        script_flag = false;
    }
}

void MusicDirector::rules_level_09(std::int32_t cue43) {
    if (alarm) {
        to_action(0);
        return;
    }
    if (cue43 != 0) {
        if (in_calm(pending_track)) return;
        queue_track(in_action(current_track) ? 12 : 2, 0);
        return;
    }
    // One of these is already the last queued, so nothing is repeated. Otherwise 16 follows action
    // music, 4 follows track 2, and 0 follows the rest.
    if (pending_track == 0 || pending_track == 4 || pending_track == 16) return;
    if (!in_action(current_track)) {
        queue_track(current_track == 2 ? 4 : 0, 0);
        return;
    }
    queue_track(16, 0);
}

void MusicDirector::rules_level_0a(std::int32_t cue40) {
    if (alarm) {
        to_action(0);
        return;
    }
    if (cue40 != 0 || l0a_latched) {
        // One cue 40 is enough: the latch holds until the next level start, whereas level 9 needs
        // cue 43 in each step.
        l0a_latched = true;
        if (in_calm(pending_track)) return;
        queue_track(in_action(current_track) ? 14 : 19, 0);
        return;
    }
    if (pending_track == 4 || pending_track == 26 || pending_track == 28) return;
    if (!in_action(current_track)) {
        queue_track(current_track == 19 ? 4 : 26, 0);
        return;
    }
    queue_track(28, 0);
}

// A chain of stages that each wait for their own cue. Step clears the cues, so one that comes
// before its stage is lost.
void MusicDirector::level_0b() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    switch (l0b_stage) {
        case 0:
            if (cue(11) == SCENE_L0B_A) {
                queue_track(2, 0);
                l0b_stage = 1;
            }
            break;
        case 1:
            if (cue(44) != 0) {
                queue_track(4, 0);
                l0b_stage = 2;
            }
            break;
        case 2:
            if (cue(41) != 0) {
                queue_track(6, 0);
                l0b_stage = 3;
            }
            break;
        case 3:
            if (cue(17) != 0) {
                queue_track(8, 1);
                l0b_stage = 4;
            }
            break;
        case 4:
            if (alarm) {
                // Remembered so that track 21 follows an alarm and is not queued before the first
                // one.
                l0b_alarmed = true;
                queue_track(8, 0);
            } else if (l0b_alarmed) {
                queue_track(21, 0);
            }
            if (cue(11) == SCENE_L0B_B) {
                queue_track(alarm ? 10 : 23, 0);
                l0b_stage = 5;
            }
            break;
        case 5:
            if (cue(12) == SCENE_L0B_B) {
                queue_track(12, 1);
                l0b_stage = 6;
            }
            break;
        case 6:
            if (cue(3) != 0 || cue(8) != 0) {
                queue_track(14, 1);
                // No case has this number, so the rules stay silent until the next level start.
                l0b_stage = 99;
            }
            break;
        default: break;
    }
}

void MusicDirector::rules_level_0c(std::int32_t cue13, std::int32_t cue45) {
    const bool both_action = in_action(pending_track) && in_action(current_track);
    // Cue 45 works once and stops the rules below for the rest of the level, alarms included.
    if (cue45 != 0 && !l0c_switched) {
        if (both_action)
            queue_track(54, 0);
        else
            queue_track(36, 1);
        l0c_stopped = l0c_switched = true;
        return;
    }
    if (l0c_stopped) return;
    if (alarm) {
        to_action(0);
        return;
    }
    if (cue13 == 0) {
        if (both_action)
            queue_track(15, 0);
        else if (!in_calm(pending_track) && !in_calm(current_track))
            queue_track(20, 1);
        return;
    }
    queue_track(in_action(current_track) || current_track == 56 ? 56 : 34, 0);
}

void MusicDirector::rules_level_0d(std::span<const std::int32_t, CUE_COUNT> cues) {
    if (cues[12] == SCENE_L0D || script_flag) {
        // The script flag stays set, so this repeats every frame while it does.
        queue_track(43, 1);
        l0d_stopped = true;
        l0d_wait = 600;
        return;
    }
    // Nothing changes before the scene's end or the script flag. After the last of these, 600
    // steps pass before the rules below begin.
    if (!l0d_stopped) return;
    if (decrease(l0d_wait) > 0) return;
    if (!l0d_final && cues[45] == 0) {
        if (alarm)
            to_action(0);
        else if (cues[13] != 0)
            queue_track(in_action(current_track) || current_track == 56 ? 56 : 34, 0);
        else if (in_action(current_track))
            queue_track(12, 0);
        return;
    }
    // Cue 45 leads here, and l0d_final then brings later steps here too, so alarms no longer
    // change the track.
    queue_track(58, pending_track == 34 ? 1 : 0);
    l0d_final = true;
}

// The first alarm brings 15 and its end 17; in stage 2, action tracks and track 22 then follow the
// alarm for the rest of the level.
void MusicDirector::level_12() {
    switch (l12_stage) {
        case 0:
            if (alarm) {
                queue_track(15, 1);
                l12_stage = 1;
            }
            break;
        case 1:
            if (!alarm) {
                queue_track(17, 0);
                l12_stage = 2;
            }
            break;
        case 2:
            if (alarm)
                to_action(0);
            else if (in_action(current_track))
                queue_track(22, 0);
            break;
        default: break;
    }
}

void MusicDirector::level_14() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    if (cue(12) == SCENE_L14_B || l14_end_scene) {
        l14_end_scene = true;
        queue_track(24, 1);
        return;
    }
    if (cue(11) == SCENE_L14_B || l14_scene_b) {
        l14_scene_b = true;
        queue_track(34, 1);
    }
    if (cue(11) == SCENE_L14_A || l14_scene_a) {
        // Once SCENE_L14_A has been seen, later steps stop here.
        if (l14_scene_a) return;
        l14_frames = 0;
        l14_scene_a = true;
        if (alarm)
            queue_track(18, 0);
        else
            queue_track(5, 1);
    }
    // Runs until the end of SCENE_L14_C. That step falls through and makes l14_frames 1, which
    // closes this branch unless SCENE_L14_A sets the count back to 0.
    if (cue(12) != SCENE_L14_C && l14_frames == 0) {
        if (cue(11) == SCENE_L14_C || l14_scene_c) {
            if (l14_scene_c) return;
            l14_scene_c = true;
            if (current_track == 46)
                queue_track(52, 0);
            else
                queue_track(22, 1);
        } else if (alarm) {
            queue_track(46, 1);
        } else if (current_track != 5) {
            queue_track(50, 0);
        }
        return;
    }
    l14_frames = static_cast<std::int32_t>(static_cast<std::uint32_t>(l14_frames) + 1u);
    if (alarm) {
        // The count also runs without an alarm: an alarm at count 55 queues 20, and at 56 it asks
        // for an action track.
        if (l14_frames > 55)
            to_action(1);
        else
            queue_track(20, 1);
        return;
    }
    if (in_action(current_track))
        queue_track(15, 0);
    else if (pending_track != 15)
        queue_track(20, 1);
}

void MusicDirector::level_16() {
    const auto cue = [this](std::size_t n) { return music_cues[n]; };
    // Tested in any stage, so the start of this scene sets the chain back to stage 1.
    if (cue(11) == SCENE_L16_A) {
        queue_track(36, 1);
        l16_stage = 1;
    }
    switch (l16_stage) {
        case 0:
            if (alarm)
                to_action(0);
            else
                to_calm();
            break;
        case 1:
            if (cue(12) == SCENE_L16_A) {
                queue_track(39, 1);
                l16_stage = 2;
            }
            break;
        case 2:
            if (cue(11) == SCENE_L16_B) {
                queue_track(41, 0);
                l16_stage = 3;
            }
            break;
        case 3:
            if (cue(3) != 0 || cue(8) != 0) {
                // Step has already queued the shared end track in this frame; 43 comes after it
                // and becomes the pending track.
                queue_track(43, 0);
                ended = true;
            }
            break;
        default: break;
    }
}

}  // namespace gw::ai
