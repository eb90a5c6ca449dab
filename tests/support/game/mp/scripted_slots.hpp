// A match played tick by tick from a script instead of bodies: each tick the
// script's events for that tick (slot positions, deaths, spawns) go in first,
// then the match's item rules and phase step run with the simulation's fixed
// step. Every sound and announcement the rules queue is recorded and the
// queues emptied after each tick, as the scene's sound drain does, so nothing
// is lost to the queues' limit of 64 between ticks.
//
//     ScriptedSlots d(arena, MatchStartBuilder{}.scenario(SCENARIO_TEAM_FLAGS).humans(2).build(), 7);
//     d.at(0).spawn(0).spawn(1);
//     d.at(30).place(0, {4.0f, 1.6f, 0.0f});
//     d.at(90).kill(0, 1, true);
//     d.run(120);
//
// A script may also be a callable run at the start of every tick; it can read
// the state and add events for this tick or later ones with `at`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/match_start.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::test {

// The events of one tick, applied in the order they were added.
class TickEvents {
public:
    struct Event {
        enum class Kind : std::uint8_t { Place, Kill, Spawn };
        Kind kind = Kind::Place;
        std::uint64_t slot = 0;
        Vec3 pos;
        std::uint64_t killer = 0;  // 16 and above: a death to the world
        bool drop_now = false;
    };

    // `slot` stands at `pos` (its feet; a bot's eye point).
    TickEvents& place(std::uint64_t slot, Vec3 pos) {
        events_.push_back({Event::Kind::Place, slot, pos, 0, false});
        return *this;
    }
    // `victim` dies to `killer`; a killer of 16 or more is the world.
    TickEvents& kill(std::uint64_t victim, std::uint64_t killer, bool drop_now = false) {
        events_.push_back({Event::Kind::Kill, victim, {}, killer, drop_now});
        return *this;
    }
    // `slot` joins or comes back at the spawn point the match chooses.
    TickEvents& spawn(std::uint64_t slot) {
        events_.push_back({Event::Kind::Spawn, slot, {}, 0, false});
        return *this;
    }
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
};

class ScriptedSlots {
public:
    static constexpr float DT = 1.0f / 60.0f;
    static_assert(DT == 0.016666668f, "the simulation's step is the f32 0.016666668");

    using Script = std::function<void(ScriptedSlots&, std::uint32_t tick)>;

    // Level load's set-up on `arena` with the match's generator seeded from
    // `level_seed`, including the first target of scenario 0x400.
    ScriptedSlots(const Arena& arena, const mp::MatchStart& settings, std::uint32_t level_seed)
        : rng_(Rng::for_level(level_seed)), state_(arena.load(settings, rng_)) {
        state_.start_target_rules(rng_);
    }

    TickEvents& at(std::uint32_t tick) { return events_[tick]; }
    void script(Script s) { script_ = std::move(s); }
    // Brings back every slot in play when the rules start a new round, as the
    // scene's respawns do, and clears `restarted`.
    void respawn_new_rounds(bool on = true) { respawn_new_rounds_ = on; }

    // Runs `ticks` ticks from the current one; `after_tick` sees the state
    // after each tick's rules, before the queues are drained.
    void run(std::uint32_t ticks, const std::function<void(const ScriptedSlots&)>& after_tick = {}) {
        for (std::uint32_t n = 0; n < ticks; ++n) {
            const std::uint32_t t = tick_;
            if (respawn_new_rounds_ && state_.restarted != 0) {
                state_.restarted = 0;
                ++new_rounds_;
                for (std::uint64_t k = 0; k < mp::MpState::SLOT_COUNT; ++k)
                    if (state_.scores[k].present != 0) spawn(k);
            }
            if (script_) script_(*this, t);
            if (const auto it = events_.find(t); it != events_.end()) {
                const TickEvents events = std::move(it->second);
                events_.erase(it);
                for (const TickEvents::Event& e : events.events()) apply(e);
            }
            state_.tick_rules(DT, rng_);
            state_.tick_phase(DT, false, rng_);
            if (after_tick) after_tick(*this);
            sounds_.insert(sounds_.end(), state_.sounds.begin(), state_.sounds.end());
            announcements_.insert(announcements_.end(), state_.announcements.begin(), state_.announcements.end());
            state_.sounds.clear();
            state_.announcements.clear();
            ++tick_;
        }
    }

    mp::MpState& state() { return state_; }
    const mp::MpState& state() const { return state_; }
    Rng& rng() { return rng_; }
    const Rng& rng() const { return rng_; }
    // The next tick to run.
    std::uint32_t tick() const { return tick_; }
    const std::vector<std::uint32_t>& sounds() const { return sounds_; }
    const std::vector<mp::Announcement>& announcements() const { return announcements_; }
    // Spawns the match refused (a slot out of the match, or play over).
    std::uint32_t refused_spawns() const { return refused_spawns_; }
    std::uint32_t new_rounds() const { return new_rounds_; }

private:
    void spawn(std::uint64_t slot) {
        const auto spawned = state_.spawn_slot(slot, rng_);
        if (!spawned) {
            ++refused_spawns_;
            return;
        }
        state_.scores[slot].present = 1;
        state_.scores[slot].pos = state_.spawns.at(spawned->first).pos;
    }

    void apply(const TickEvents::Event& e) {
        switch (e.kind) {
            case TickEvents::Event::Kind::Place:
                state_.scores.at(e.slot).present = 1;
                state_.scores.at(e.slot).pos = e.pos;
                break;
            case TickEvents::Event::Kind::Kill:
                state_.register_kill(e.slot, e.killer < mp::MpState::SLOT_COUNT, e.killer, e.drop_now, false, rng_);
                break;
            case TickEvents::Event::Kind::Spawn: spawn(e.slot); break;
        }
    }

    Rng rng_;
    mp::MpState state_;
    std::map<std::uint32_t, TickEvents> events_;
    Script script_;
    bool respawn_new_rounds_ = false;
    std::uint32_t tick_ = 0;
    std::vector<std::uint32_t> sounds_;
    std::vector<mp::Announcement> announcements_;
    std::uint32_t refused_spawns_ = 0;
    std::uint32_t new_rounds_ = 0;
};

}  // namespace gw::test
