/*
 * Picks the lines guards speak and queues them on the guard as a line number with a kind; no sound
 * is played here. Cries are queued even while the guard is speaking, while barks first pass
 * speech_gate. Conversation lines go through say_line, which may queue a request, start a talk
 * animation or leave a pending line, so its callers inspect the guard afterwards to learn what
 * happened. Timers are frame numbers compared with `now`. Random draws come from the caller's
 * generator, so their number and order affect whatever draws next.
 */
#include "game/ai/voice.hpp"

#include <cmath>
#include <optional>

#include "core/console_math.hpp"
#include "game/ai/states/dispatch.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

constexpr std::uint8_t CRY = 1;  // forced: a cry plays over whatever the guard says
constexpr std::uint8_t SPEECH = 0;

void queue(Drone& g, std::uint64_t line, std::uint8_t kind) { g.speech_requests.push_back({line, kind}); }

// Null means either that the level has no speech table or that the line is past its end, so
// callers need a single test.
const SpeechLine* entry(const TickRefs& refs, std::uint64_t line) {
    if (refs.speech_lines == nullptr || line >= refs.speech_lines->size()) return nullptr;
    return &(*refs.speech_lines)[line];
}

// An unknown line gives 0, the same as a silent one.
std::uint32_t sound_of(const TickRefs& refs, std::uint64_t line) {
    const SpeechLine* e = entry(refs, line);
    return e == nullptr ? 0 : e->sound;
}

// Cries are not queued again while the guard already speaks that very sound.
void queue_cry(Drone& g, const TickRefs& refs, std::uint64_t line) {
    // Sounds are compared, not line numbers, so two lines that share a sound count as the same
    // cry.
    if (g.speaking != 0 && g.speech_sound == sound_of(refs, line)) return;
    queue(g, line, CRY);
}

bool has_lip_records(const TickRefs& refs, std::uint32_t lip) {
    return refs.anim_records != nullptr && refs.anim_records->contains(lip);
}

std::uint64_t death_line(const Drone& g) {
    switch (g.voice) {
        case 1: return 4;
        case 2: return 5;
        case 3: return 3;
        case 5:
        case 6: return 1;
        case 8:
        case 10: return 10;
        case 12: return 13;
        case 16: return 8;
        case 18:
        case 19: return 14;
        case 20: return 2;
        // Other voices use a block of eight lines per voice set: set 2 gives 2 * 8 + 1 = 17.
        default: return std::uint64_t{g.voice_set} * 8 + 1;
    }
}

// Voice 16 does not come here, since pain_cry handles it separately.
std::uint64_t pain_line(const Drone& g) {
    switch (g.voice) {
        case 1: return 18;
        case 2: return 19;
        case 3: return 17;
        case 7: return 20;
        case 8:
        case 10: return 24;
        case 9: return 21;
        case 12: return 27;
        case 18:
        case 19: return 28;
        case 20: return 16;
        // Same blocks of eight as the death lines, at another offset: set 2 gives 2 * 8 + 15 = 31.
        default: return std::uint64_t{g.voice_set} * 8 + 15;
    }
}

// "Said" for the conversations: a request was queued or a talk animation waits.
struct SaidProbe {
    const Drone& g;
    std::size_t before;
    // Must be built before the line is tried, because it remembers the queue length at that
    // moment. A line that say_line only leaves in `line_pending` does not count as said, so the
    // caller's counters then stay put.
    explicit SaidProbe(const Drone& guard) : g(guard), before(guard.speech_requests.size()) {}
    bool said() const { return g.speech_requests.size() > before || g.talk_anim.has_value(); }
};

// One step of voice 18's talk: `plain` selects say_plain over say_line, and `delay` is the number
// of frames before the next step may start.
struct ConversationStep {
    std::uint64_t line;
    bool plain;
    std::uint32_t delay;
};
// Indexed by the guard's talk_count, 0 to 5; count 6 is handled without a line.
constexpr ConversationStep VOICE_18_STEPS[6] = {
    {82, false, 960}, {83, false, 150}, {84, true, 480}, {85, false, 240}, {86, true, 240}, {87, false, 300},
};

}  // namespace

// This is more than a query: when the current speech has its done bit set, the call also marks the
// guard as no longer speaking. Without that the guard would stay blocked here.
bool speech_gate(Drone& guard) {
    if (guard.speaking == 0) return true;
    if ((guard.speech_done & 1) == 0) return false;
    guard.speaking = 0;
    return true;
}

// Returns the second value of the first kind 1 record that has at least two values. An unknown
// resource and one without such a record both give 0, which say_line takes as an animation without
// sound.
std::uint16_t first_sound(const world::SequenceTables& records, std::uint32_t resource) {
    const auto found = records.find(resource);
    if (found == records.end()) return 0;
    for (const SequenceRecord& r : found->second.records)
        if (r.kind == 1 && r.values.size() >= 2) return r.values[1];
    return 0;
}

void death_cry(Drone& guard, const TickRefs& refs) { queue_cry(guard, refs, death_line(guard)); }

void pain_cry(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (guard.voice != 16) {
        queue_cry(guard, refs, pain_line(guard));
        return;
    }
    // Voice 16 may answer pain with an ordinary line, but only while it is free to speak and has
    // health left; otherwise it falls through to the cry below.
    if (speech_gate(guard) && guard.health > 0.0f) {
        // With the last speech at frame 1000, frames up to 1179 count as recent.
        const bool recent = now < guard.last_speech_frame + 180u;
        // The draw happens only after recent speech, and then one result in five leads to the cry
        // instead.
        if (!recent || rng.below_int(5) != 0) {
            queue(guard, 236 + rng.below_int(7), SPEECH);
            return;
        }
    }
    queue_cry(guard, refs, 22);
}

void idle_bark(Drone& guard, const TickRefs& refs, Rng& rng) {
    // Counted ahead of the gates, so the ticks add up even while the guard is speaking.
    if (guard.state == 0x56) ++guard.state_0x56_ticks;
    if (!speech_gate(guard) || !(guard.health > 0.0f)) return;
    if (guard.voice == 3 && guard.reaction_zero != 0) return;
    const std::uint32_t level = refs.level_id;
    std::optional<std::uint64_t> line;
    switch (guard.voice) {
        case 1:
            if (level == 0x700000B || level == 0x7000011 || level == 0x7000013) {
                line = 163 + rng.below_int(8);
            } else {
                // The line is drawn before the chance to say it, and is spent even if the guard
                // stays silent. Swapping the two draws would change the results that follow.
                const std::uint32_t v = rng.below_int(4);
                if (rng.below_int(2) == 0) line = 51 + v;
            }
            break;
        case 2: {
            const std::uint32_t v = rng.below_int(9);
            if (rng.below_int(3) == 0) line = 55 + v;
            break;
        }
        case 3: line = 172 + rng.below_int(7); break;
        case 5:
        case 6:
            if ((level == 0x700000C || level == 0x700000D) && guard.guard_tag >= 181 && guard.guard_tag <= 239)
                line = 211 + rng.below_int(3);
            break;
        case 7:
            if (level >= 0x7000014 && level <= 0x7000016) {
                const std::uint32_t v = rng.below_int(7);
                // Seven lines in either set: 283 to 289 with alt_lines set, 290 to 296 without.
                line = (guard.alt_lines != 0 ? 283 : 290) + v;
            }
            break;
        case 17:
            if (level == 0x7000007) {
                const std::uint32_t c = rng.coin();
                if (rng.below_int(3) == 0) line = 147 + c;
            }
            break;
        default: break;
    }
    if (line) queue(guard, *line, SPEECH);
}

void alert_bark(Drone& guard, Rng& rng, std::uint32_t now) {
    if (!(guard.health > 0.0f) || !speech_gate(guard) || now < guard.next_alert_bark) return;
    // Half the attempts end in silence and hold the guard back for 300 frames.
    if (rng.coin() == 1) {
        guard.next_alert_bark = now + 300;
        return;
    }
    // Tested after the coin, so other voices use up a draw as well. They leave here without a new
    // timer and may draw again on the next call.
    if (guard.voice != 3) return;
    const std::uint32_t v = rng.below_int(5);
    guard.next_alert_bark = now + 600;
    queue(guard, 179 + v, SPEECH);
}

void level_bark(Drone& guard, const TickRefs& refs, Rng& rng) {
    if (!speech_gate(guard) || !(guard.health > 0.0f)) return;
    // The draw stands first in the condition, so voice 16 consumes it too before being turned
    // away.
    if (rng.below_int(3) != 0 || guard.voice == 16) return;
    const std::uint32_t level = refs.level_id;
    std::optional<std::uint64_t> line;
    if (level >= 0x7000005 && level <= 0x7000008) {
        line = guard.voice == 2 ? 73 + rng.below_int(6) : 33;
    } else if (level == 0x7000009 || level == 0x700000A) {
        line = 195 + rng.below_int(9);
    } else if (level == 0x7000012 || level == 0x700004A) {
        line = 172 + rng.below_int(7);
    } else if (level >= 0x7000014 && level <= 0x7000016) {
        // Two separate statements fix the order of the coins; inside one sum the language would
        // leave it open.
        const std::uint32_t c1 = rng.coin();
        const std::uint32_t c2 = rng.coin();
        // Each of these levels has four lines of its own, and 269 to 272 are common to them. For
        // level 0x7000015 with c1 at 1 the base is 243 + 4 = 247; alt_lines at 0 makes it 249, and
        // c2 then picks 249 or 250.
        std::uint64_t base = c1 == 1 ? 243 + 4 * (level - 0x7000014) : 269;
        if (guard.alt_lines == 0) base += 2;
        line = base + c2;
    }
    if (line) queue(guard, *line, SPEECH);
}

// Returns the sound only when a request was queued. A result of 0 covers refusal, a pending line
// and a started animation alike, so callers must also look at `talk_anim`.
std::uint32_t say_line(Drone& guard, const TickRefs& refs, std::uint64_t line, std::uint32_t now) {
    const SpeechLine* e = entry(refs, line);
    // A line without a lip animation is not a conversation line; `say_plain` serves those.
    if (e == nullptr || lip_anim(*e) == 0) return 0;
    if (has_lip_records(refs, lip_anim(*e))) {
        // With a gap of 100 and talk_wait at 1000, calls are turned away up to frame 1099.
        if (guard.talk_wait && now < line_gap(*e) + *guard.talk_wait) return 0;
        if (guard.talk_anim) {
            // An animation still present after the gap restarts the gap from this frame.
            guard.talk_wait = now;
            return 0;
        }
        if (guard.line_pending) return 0;
        // An animation that carries a sound is not started here but left pending with a frame 20
        // ahead; one without starts at once. The table pointer is known to be set, since
        // has_lip_records tested it.
        if (first_sound(*refs.anim_records, lip_anim(*e)) != 0) {
            guard.line_pending = objects::PendingLine{lip_anim(*e), now + 20};
            guard.last_line = line;
            return 0;
        }
        guard.talk_anim = lip_anim(*e);
        guard.talk_anim_start = now;
        guard.talk_anim_frame = 0;
        guard.last_line = line;
        guard.talk_wait = now;
        return 0;
    }
    // Reached when the line names a lip animation whose records are not loaded: the sound is then
    // queued alone. Silent lines are refused before speech_gate, so they do not alter the guard's
    // speaking state.
    if (e->sound == 0 || !speech_gate(guard)) return 0;
    guard.last_line = line;
    queue(guard, line, SPEECH);
    return e->sound;
}

std::uint32_t say_plain(Drone& guard, const TickRefs& refs, std::uint64_t line) {
    const SpeechLine* e = entry(refs, line);
    if (e == nullptr || e->sound == 0) return 0;
    // Lines whose lip records are loaded are left to say_line. speech_gate is not consulted here,
    // so the caller has to do that first.
    if (lip_anim(*e) != 0 && has_lip_records(refs, lip_anim(*e))) return 0;
    queue(guard, line, SPEECH);
    return e->sound;
}

void talk_mark(Drone& guard, const DroneTypes& types, std::uint32_t now, std::uint32_t duration) {
    if (!has_bits(guard, types, 76)) return;
    guard.talk_mark = 1;
    // A later call replaces the end frame even if the new one comes sooner.
    guard.talk_mark_until = now + duration;
}

namespace {
// talk_mark needs a reference to the type table, so a level without one gets no mark.
void mark(Drone& g, const TickRefs& refs, std::uint32_t now, std::uint32_t duration) {
    if (refs.drone_types != nullptr) talk_mark(g, *refs.drone_types, now, duration);
}
}  // namespace

std::uint32_t say_with_cooldown(Drone& guard, const TickRefs& refs, std::uint32_t now, std::uint64_t line) {
    // Leaving this aim state allows another turn, but next_talk is kept, so the cooldown still
    // runs.
    if (guard.aimed_at != 1) {
        guard.talk_count = 0;
        guard.talk_turns = 0;
        return 0;
    }
    // A count of 255 acts as a request to start over, cooldown included.
    if (guard.talk_count == 255) {
        guard.talk_count = 0;
        guard.next_talk = 0;
        guard.talk_turns = 0;
    }
    if (!speech_gate(guard)) return 0;
    // One line per spell of being aimed at: after speaking at frame 1000 the guard needs both
    // frame 1480 and a reset of talk_turns.
    if (now < guard.next_talk || guard.talk_turns != 0) return 0;
    mark(guard, refs, now, 200);
    const std::uint32_t r = say_line(guard, refs, line, now);
    // say_line also returns 0 when it starts an animation, hence the second test.
    if (r != 0 || guard.talk_anim) {
        ++guard.talk_count;
        guard.next_talk = now + 480;
        ++guard.talk_turns;
    }
    return r;
}

void civilian_chatter(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (guard.drawn == 0 || refs.level_id != 0x7000007 || holds_firearm(guard.held_weapon)) return;
    // The player stands for the position the guard is aware of.
    const float dx = guard.player_pos.x - guard.pos.x;
    const float dz = guard.player_pos.z - guard.pos.z;
    // Compares squared distance, so the reach is 3 units on the ground plane; height is ignored.
    if (!(dx * dx + dz * dz <= 9.0f)) return;
    // Lets through a player up to a quarter turn to either side of where the guard faces.
    if (!(std::fabs(wrapped_angle_delta(guard.facing, console_atan2(dx, dz))) <= HALF_PI)) return;

    const bool fire = guard.aimed_at != 0;
    if (guard.voice == 14) {
        // The line is drawn before the cooldown is checked, so a draw is spent even when nothing
        // is said.
        say_with_cooldown(guard, refs, now, 132 + rng.below_int(9));
        return;
    }
    if (guard.voice != 9 && guard.voice != 13 && guard.voice != 16 && guard.voice != 17 && guard.voice != 18) return;
    if (!speech_gate(guard)) return;
    switch (guard.voice) {
        case 9:
        case 16:
            if (guard.talk_count == 255 && fire) {
                guard.talk_count = 0;
                guard.next_talk = 0;
            }
            if (guard.talk_count == 0 && fire && now > guard.next_talk) {
                const bool nine = guard.voice == 9;
                std::uint64_t line = 0;
                if (nine) {
                    mark(guard, refs, now, 200);
                    line = rng.coin() == 1 ? 150 : 149;
                } else {
                    const std::uint32_t v = rng.below_int(4);
                    mark(guard, refs, now, 200);
                    line = 151 + v;
                }
                const SaidProbe probe(guard);
                say_line(guard, refs, line, now);
                if (probe.said()) {
                    guard.next_talk = now + 480;
                    // Voice 9 stops after one line until its count is set back; voice 16 stays at
                    // 0 and may speak again after the delay.
                    guard.talk_count = nine ? 1 : 0;
                }
            }
            break;
        case 13:
            if (guard.talk_count == 255 && fire) {
                guard.talk_count = rng.below_int(7);
                guard.next_talk = now + rng.below_int(60);
            }
            if (guard.talk_count <= 6 && fire && now > guard.next_talk) {
                std::uint32_t c = 3;
                switch (guard.character_id) {
                    case 32: c = 0; break;
                    case 33: c = 3; break;
                    case 34: c = 1; break;
                    case 35: c = 2; break;
                    default: break;
                }
                // Eleven groups of four lines, with c choosing the line inside the group by
                // character. Character 34 with v at 5 gives 88 + 20 + 1 = 109.
                const std::uint32_t v = rng.below_int(11);
                mark(guard, refs, now, 200);
                const SaidProbe probe(guard);
                say_line(guard, refs, 88 + 4 * v + c, now);
                if (probe.said()) {
                    guard.next_talk = now + 600;
                    // The new count lies between 0 and 6 and so passes the test above; only
                    // next_talk spaces the lines out.
                    guard.talk_count = rng.below_int(7);
                }
            }
            break;
        case 17:
            if (guard.talk_count == 255 && fire) {
                guard.talk_count = 0;
                guard.next_talk = now + rng.below_int(60);
            }
            if (guard.talk_count == 0 && fire && now > guard.next_talk) {
                mark(guard, refs, now, 200);
                const SaidProbe probe(guard);
                say_line(guard, refs, 142, now);
                if (probe.said()) guard.next_talk = now + 480;
            }
            break;
        case 18: {
            // Unlike the other voices in this switch, this one talks without being aimed at.
            if (guard.talk_count == 255) {
                guard.talk_count = 0;
                guard.next_talk = now + 120;
            }
            const std::uint32_t s = guard.talk_count;
            if (s > 6 || now <= guard.next_talk) break;
            // The last step says nothing: it sets a longer mark and moves the count to 7, which
            // ends the talk until the count is set to 255.
            if (s == 6) {
                mark(guard, refs, now, 600);
                guard.talk_count = 7;
                break;
            }
            const ConversationStep& step = VOICE_18_STEPS[s];
            const SaidProbe probe(guard);
            if (step.plain) {
                say_plain(guard, refs, step.line);
            } else {
                mark(guard, refs, now, 200);
                say_line(guard, refs, step.line, now);
            }
            // The step advances only if something was said, so a refused line is tried again on a
            // later call.
            if (probe.said()) {
                guard.next_talk = now + step.delay;
                guard.talk_count = s + 1;
            }
            break;
        }
        default: break;
    }
}

}  // namespace gw::ai
