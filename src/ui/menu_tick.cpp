/*
 * Advances the front end by one tick for each call of `menu_tick`. The flow's stack of states
 * moves first: its top entry drives level requests, movies, fades and waits, and `load_step` then
 * settles what a finished load leads to. When that step redirects to a movie or to another level,
 * the rest of the tick is skipped. Otherwise the menu's own timers run in a fixed order, with a
 * due page switch made before the story, credits and idle steps look at the current page. Nearly
 * everything is kept in `MenuState`, so the order of the calls decides which step sees whose
 * changes.
 */
#include "ui/menu_tick.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "ui/page_switch.hpp"
#include "ui/profiles.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();
constexpr float TWO_PI = 6.2831855f;
constexpr std::uint32_t BLINK_PERIOD = 240;
constexpr std::uint32_t BLINK_ON = 120;
// The movie levels shown behind a finished mission's results, as bits over
// the level less the first of them.
constexpr std::uint32_t RESULTS_MOVIE_FIRST = 0x07300004;
constexpr std::uint32_t RESULTS_MOVIE_MASK = 0x889A91;
constexpr std::uint32_t LAST_MISSION_MOVIE = 0x07100018;
constexpr std::uint32_t LAST_MISSION_LEVEL = 0x0700001B;
constexpr std::uint32_t LEVEL_BASE = 0x07000000;
constexpr std::uint32_t FRONT_END_LOW = 0x48;
constexpr std::uint32_t PARIS_RUNNING = 0xFFFFFFFF;
constexpr std::uint8_t PARIS_BOX = 11;
constexpr std::uint8_t OP_DONE = 1;
constexpr std::uint8_t OP_WAIT = 10;
constexpr std::uint8_t OP_PAGE = 14;
constexpr std::uint8_t OP_CHECK = 21;
constexpr std::uint8_t PARIS_PAGE_MASK = 9;

// Stops at the maximum instead of wrapping to 0, so a counter left running can't pass its
// thresholds a second time.
void saturating_inc(std::uint32_t& v) {
    if (v != U32_MAX) ++v;
}

bool movie_level_id(std::uint32_t level) {
    // Takes bits 20 to 27: 0x07100005 gives 0x71 and is a movie, 0x07000005 gives 0x70 and is not.
    const std::uint32_t kind = (level >> 20) & 0xFF;
    return kind == 0x71 || kind == 0x73;
}

void start_story_movie(MenuState& state, std::uint64_t index, std::uint32_t ticks, bool skippable) {
    state.story_index = index;
    state.story_timer = ticks;
    state.story_movie = 1;
    state.story_ticks = 0;
    state.story_skippable = skippable ? 1 : 0;
    menu_music_end(state);
}

// Back to the title (after the intro) or to `Main` (after the hero page).
void end_sequence(MenuState& state, Page page) {
    state.movie_page = 0;
    state.page = page;
    state.page_changed = 1;
    state.sound_mask = 1;
    state.hover.reset();
    menu_page_enter(state);
    // Cleared after `menu_page_enter`, so both are zero whatever that call does to them.
    state.cursor = 0;
    state.idle_ticks = 0;
}

void story_pages(MenuState& state) {
    if (state.story_movie != 0) {
        saturating_inc(state.story_ticks);
        const std::uint32_t before = state.story_timer;
        if (state.story_timer != 0) --state.story_timer;
        // A timer of N ends the movie on the Nth tick after its start, and a timer of 0 on the
        // first. The flag drops before the page is looked at, so the next movie or page follows in
        // the same tick.
        if (before <= 1) state.story_movie = 0;
    }
    const bool running = state.story_movie != 0;
    switch (state.page) {
        case Page::Intro: {
            // Step 0 starts movie 0; when it ends, step 1 starts movie 1, and when that ends, step
            // 2 goes to the title. Neither movie can be skipped.
            if (state.story_step == 0) {
                state.story_step = 1;
                start_story_movie(state, 0, STORY_MOVIE_TICKS_0, false);
                return;
            }
            if (running) return;
            menu_page_enter(state);
            const std::uint32_t old = state.story_step++;
            if (old >= 2)
                end_sequence(state, Page::Start);
            else
                start_story_movie(state, old, old == 0 ? STORY_MOVIE_TICKS_0 : STORY_MOVIE_TICKS_1, false);
            return;
        }
        case Page::ParisEnum: {
            ParisScript& p = state.paris;
            paris_step(p);
            paris_follow_phase(p);
            // Phase 7 means the script has ended. `story_step` goes back to 0 here because the
            // hero page counts its own ticks with it.
            if (p.phase == 7) {
                state.paris_shown = 0;
                state.pending_page = NO_PENDING_PAGE;
                state.fade_hold.on = 0;
                state.page = Page::EstHero;
                state.page_changed = 1;
                state.sound_mask = PARIS_PAGE_MASK;
                state.hover.reset();
                state.story_step = 0;
            } else if (p.box_code != 0) {
                state.paris_shown = 1;
                saturating_inc(state.paris_shown_ticks);
            }
            return;
        }
        case Page::EstHero:
            // The first tick on this page only raises the step to 1 and the second starts the
            // movie. The start must come before the test below, which would otherwise find step 2
            // with no movie and leave at once.
            if (state.story_step == 1) start_story_movie(state, 0, HERO_MOVIE_TICKS, true);
            ++state.story_step;
            if (state.story_step >= 2 && state.story_movie == 0) {
                menu_page_enter(state);
                end_sequence(state, Page::Main);
            }
            return;
        default:
            state.movie_page = 0;
            state.story_movie = 0;
            return;
    }
}

void credits_leave(MenuState& state) {
    // Both the position and the roll's done mark must be reached. A next screen with no page of
    // its own falls back to `Main`.
    if (state.page != Page::Credits || state.credits_position < CREDITS_LEAVE_TICKS || state.credits.done == 0) return;
    if (state.credits_next == WIN_GAME_SCREEN) {
        state.page = Page::Main;
        state.page_changed = 1;
        state.sound_mask = 1;
        state.hover.reset();
        menu_page_enter(state);
    } else {
        state.page = screen_page(state.credits_next).value_or(Page::Main);
    }
    state.cursor = 0;
    state.idle_ticks = 0;
}

// The angles an animation steps through from 0 until it wraps, with their
// sines worked out once: the two sines were most of a tick's time. The
// angles start at 0 and go back to it, so the tick finds every angle here;
// one off the cycle still gets its sine worked out, to the same bits.
class SineCycle {
public:
    // Adds the step and wraps just as `animations` does, so the rounding builds up alike and the
    // stored angles match bit for bit. A step of 0.2 gives 32 angles and 0.1 gives 63, both within
    // the 64 slots; a much smaller step would fill the table and leave later angles to `std::sin`.
    explicit SineCycle(float step) : per_step_(1.0f / step) {
        float a = 0.0f;
        do {
            angle_[size_] = a;
            sine_[size_] = std::sin(a);
            ++size_;
            a += step;
            if (a >= TWO_PI) a = 0.0f;
        } while (a != 0.0f && size_ < angle_.size());
    }
    float sin(float a) const {
        // Rounds to the nearest slot, since a summed angle drifts slightly from an exact multiple
        // of the step. The bit comparison then proves the slot; a NaN fails the range test and
        // never reaches the cast.
        const float at = a * per_step_ + 0.5f;
        if (at >= 0.0f && at < static_cast<float>(size_)) {
            const auto k = static_cast<std::size_t>(at);
            if (std::bit_cast<std::uint32_t>(angle_[k]) == std::bit_cast<std::uint32_t>(a)) return sine_[k];
        }
        return std::sin(a);
    }

private:
    std::array<float, 64> angle_{}, sine_{};
    std::size_t size_ = 0;
    float per_step_;
};

constexpr float CURSOR_STEP = 0.2f;
constexpr float PULSE_STEP = 0.1f;
const SineCycle CURSOR_CYCLE{CURSOR_STEP};
const SineCycle PULSE_CYCLE{PULSE_STEP};

void animations(MenuState& state) {
    state.cursor_anim += CURSOR_STEP;
    if (state.cursor_anim >= TWO_PI) state.cursor_anim = 0.0f;
    // The sine keeps this within 64 either way, well inside the 16-bit range. The cast drops the
    // fraction: the first tick from 0 has angle 0.2, about 12.7, and stores 12.
    const float wobble = std::clamp(64.0f * CURSOR_CYCLE.sin(state.cursor_anim), -32768.0f, 32767.0f);
    state.cursor_wobble = static_cast<std::int16_t>(wobble);
    state.pulse_anim += PULSE_STEP;
    if (state.pulse_anim >= TWO_PI) state.pulse_anim = 0.0f;
    // Swings by 1/32 around 1, from 0.96875 to 1.03125.
    state.pulse_scale = 1.0f + PULSE_CYCLE.sin(state.pulse_anim) * 0.03125f;
}

void delayed_switch(MenuState& state) {
    if (state.pending_page == NO_PENDING_PAGE) return;
    // A delay of 0 or 1 switches on this tick, a delay of 3 on the third.
    if (state.pending_delay > 1) {
        --state.pending_delay;
        return;
    }
    // The request is cleared before `go_to` runs, and the cursor is set after it so that the
    // requested position has the last word. `no_fade_in` serves for one switch only.
    const auto page = static_cast<Page>(std::exchange(state.pending_page, NO_PENDING_PAGE));
    state.go_to(page);
    state.cursor = state.pending_cursor;
    if (state.no_fade_in != 0) {
        state.fade = 0;
        state.no_fade_in = 0;
    } else {
        state.fade = 15;
    }
}

void idle_step(MenuState& state) {
    if (state.input_blocked != 0) {
        state.idle_ticks = 0;
        return;
    }
    saturating_inc(state.idle_ticks);
    const bool title = state.page == Page::Start || state.page == Page::Main;
    // Tests for the exact tick, so the attract movie starts at most once per idle stretch. If
    // another movie page is up at that moment the chance is gone until `idle_ticks` starts again
    // from 0.
    if (state.idle_ticks != ATTRACT_IDLE_TICKS || state.movie_page2 != 0 || state.movie_page != 0 || !title) return;
    state.saved_page = state.page;
    if (state.page == Page::Main) {
        state.attract_movie = state.attract_toggle == 0 ? ATTRACT_MOVIE_A : ATTRACT_MOVIE_B;
        state.attract_toggle = state.attract_toggle == 0 ? 1 : 0;
    } else {
        state.attract_movie = ATTRACT_MOVIE_A;
    }
    menu_music_end(state);
    state.movie_page2 = 1;
}

}  // namespace

void GameFlow::tick() {
    ++ticks;
    // Lasts a single tick: state 14 has to raise it again on each tick it counts.
    fade_out = 0;
    switch (top()) {
        case 1:
            requested = 0;
            states.push_back(2);
            request_level(level, 0, false);
            return;
        case 2:
            if (load_ready != 0) {
                load_ready = 0;
                requested = 1;
                states.push_back(3);
            }
            return;
        case MOVIE_STATE: {
            saturating_inc(movie_age);
            if (subtitles) {
                saturating_inc(movie_frame);
                subtitle_on = 0;
                for (const SubtitleCue& cue : subtitles->cues) {
                    // Summed in 64 bits so a large mark and span can't wrap. The end is exclusive:
                    // mark 100 and span 30 show the cue on frames 100 to 129, with `subtitle_left`
                    // going from 30 to 1. Where cues overlap, the first in the list wins.
                    const std::uint64_t end = std::uint64_t{cue.mark} + cue.span;
                    if (cue.mark <= movie_frame && movie_frame < end) {
                        subtitle_on = 1;
                        subtitle_text = cue.text_id;
                        subtitle_left = static_cast<std::uint32_t>(end - movie_frame);
                        break;
                    }
                }
            }
            // A hold stops only the countdown; the movie's age and its subtitles have already
            // moved on.
            if (movie_hold != 0) return;
            const std::uint32_t before = movie_left;
            if (movie_left != 0) --movie_left;
            if (before <= 1) pop();
            return;
        }
        case 8:
        case 14:
            // A length of 3 counts down over three ticks and leaves on the fourth, unlike a movie,
            // which pops on the tick its count reaches 0.
            if (fade_length != 0) {
                --fade_length;
                if (top() == 14) fade_out = 1;
                return;
            }
            fade_pending = 0;
            pop();
            return;
        case 12:
            if (wait2 != 0) {
                --wait2;
                return;
            }
            pop();
            return;
        default:
            return;
    }
}

bool GameFlow::load_step() {
    if (top() != 3) return true;
    // Set only when a movie was started from here, so state 3 on top again means that the movie is
    // over and the level after it must be chosen. The exchange clears it so this is done once.
    if (movie_level != 0) {
        const std::uint32_t m = std::exchange(movie_level, 0);
        intro_variant = 0;
        // Ids below the first wrap to a huge unsigned number and fail the range test, which also
        // keeps the shift valid. 0x0730000B gives 7, and bit 7 of the mask is set, so the results
        // follow.
        const std::uint32_t bit = m - RESULTS_MOVIE_FIRST;
        if (bit < 24 && (RESULTS_MOVIE_MASK >> bit & 1) != 0) {
            level = FRONT_END_LEVEL;
            screen_id = RESULTS_SCREEN;
        } else if (m == LAST_MISSION_MOVIE) {
            level = LAST_MISSION_LEVEL;
        } else {
            // Other movies lead to the level with the same low half: 0x07100005 to 0x07000005.
            level = LEVEL_BASE + (m & 0xFFFF);
            if ((m & 0xFFFF) == FRONT_END_LOW) screen_id = RESULTS_SCREEN;
        }
        pending = {1, level};
        return false;
    }
    if (movie_level_id(level)) {
        movie_level = level;
        movie_age = 0;
        requested = 0;
        // Pushed over state 3, which stays beneath and picks the next level once the movie is
        // popped.
        states.push_back(MOVIE_STATE);
        return false;
    }
    current_level = level;
    // State 4 remains only if it is the sole entry; otherwise it is popped at once and the state
    // below decides `requested`.
    states.back() = 4;
    if (states.size() > 1) states.pop_back();
    requested = flow_requested(top());
    return true;
}

// Phase 0 or 4 sets the script up afresh, phase 1 waits for the done marker to change, and phase 7
// is the end.
void paris_follow_phase(ParisScript& p) {
    if (p.phase == 0 || p.phase == 4) {
        p.ops[0] = OP_PAGE;
        p.steps[0] = 0;
        p.done_marker = PARIS_RUNNING;
        p.wait_left = 0;
        p.depth = 0;
        p.phase = 1;
        p.box_code = 0;
        p.no_wait = 1;
    } else if (p.phase == 1 && p.done_marker != PARIS_RUNNING) {
        p.phase = 7;
    }
}

// Runs a small stack of operations, each with its own step count, until one asks for a wait or the
// bottom one ends; only that end returns true. A depth above 3 means stopped.
bool paris_step(ParisScript& p) {
    if (p.depth > 3) return false;
    if (p.wait_left != 0) {
        --p.wait_left;
        return false;
    }
    for (;;) {
        const std::uint8_t d = p.depth;
        // Counted up before the operation runs, so one that pushes another resumes at its next
        // step when that one is popped.
        const std::uint8_t step = p.steps[d]++;
        bool finished = false;
        const auto push = [&](std::uint8_t op) {
            if (d >= 3) return;
            p.depth = static_cast<std::uint8_t>(d + 1);
            p.ops[p.depth] = op;
            p.steps[p.depth] = 0;
        };
        switch (p.ops[d]) {
            case OP_WAIT:
                if (step == 0) {
                    p.wait_left = std::max<std::uint32_t>(p.delay, 1);
                    push(OP_DONE);
                } else {
                    finished = true;
                }
                break;
            case OP_PAGE:
                p.box_code = 0;
                switch (step + 1) {
                    case 1: push(OP_WAIT); break;
                    case 2:
                        if (p.no_wait == 0) push(OP_CHECK);
                        break;
                    case 3:
                        // The box stays up for `delay` ticks, at least one: a delay of 5 leaves 4
                        // after this tick's own count, and the step after those takes the box
                        // down.
                        p.box_code = PARIS_BOX;
                        p.wait_left = std::max<std::uint32_t>(p.delay, 1);
                        break;
                    case 4:
                        p.done_marker = 0;
                        finished = true;
                        break;
                    default: finished = true; break;
                }
                break;
            default:
                // `OP_DONE` and `OP_CHECK` have no case of their own and end on their first step.
                finished = true;
                break;
        }
        if (finished) {
            p.ops[d] = 0;
            p.steps[d] = 0;
            if (d == 0) {
                p.depth = 0xFF;
                p.wait_left = 0;
                return true;
            }
            // Relies on an operation never pushing and finishing in the same step, as this would
            // overwrite the pushed depth.
            p.depth = static_cast<std::uint8_t>(d - 1);
        }
        if (p.wait_left != 0) {
            --p.wait_left;
            return false;
        }
    }
}

void credits_step(MenuState& state) {
    CreditsRoll& roll = state.credits;
    saturating_inc(state.credits_position);
    // The position is raised first, so a roll starting at 0 gets its first line after a full line
    // interval. Columns go round in turn.
    if (state.credits_position % CREDITS_LINE_TICKS == 0 && roll.lines < CREDITS_LINES) {
        roll.column = (roll.column + 1) % CREDITS_COLUMNS;
        ++roll.lines;
    }
    if (state.credits_position >= CREDITS_DONE_TICKS) roll.done = 1;
}

void menu_tick(MenuState& state) {
    state.flow.tick();
    if (!state.flow.load_step()) return;
    if (state.adjust_hold != 0 && --state.adjust_hold == 0) state.adjust_held = {};
    profile_op_step(state);
    // -1 is a held fade and isn't counted. A hold that runs out below sets it, and it stays until
    // something such as a page switch writes a new value.
    if (state.fade != 0 && state.fade != -1) --state.fade;
    if (state.fade_hold.on != 0) {
        if (state.fade_hold.count >= 2) {
            --state.fade_hold.count;
        } else {
            state.fade = -1;
            state.fade_hold.on = 0;
        }
    }
    // Follows the fade count, so a new fade of 15 keeps its full value for this tick.
    delayed_switch(state);
    animations(state);
    if (state.movie_page == 1) story_pages(state);
    if (state.page == Page::Credits) {
        credits_step(state);
        credits_leave(state);
    }
    if (state.page == Page::Start || state.page == Page::Main)
        state.blink = state.flow.ticks % BLINK_PERIOD < BLINK_ON ? 1 : 0;
    menu_net_tick(state);
    idle_step(state);
}

}  // namespace gw::ui
