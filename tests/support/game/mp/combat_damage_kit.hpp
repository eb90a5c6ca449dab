// The damage tests' kit: a match simulation with bodies on the first slots,
// bots on the slots after them, and the hit records a tick resolves.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/mp/combat_state.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::test {

inline constexpr std::uint32_t DAMAGE_FRAME = 1000;

// `humans` slots in play with bodies standing at x = slot, facing +z; slot 0
// is played here. The settings come from `settings` (its humans are set).
inline sim::Sim damage_sim(std::uint32_t humans, MatchStartBuilder settings = {}) {
    sim::Sim sim;
    sim.mp = mp::MpState::create(settings.humans(humans).build());
    sim.drones.frame = DAMAGE_FRAME;
    sim.drones.rng = Rng::from_seed(77);
    for (std::uint32_t s = 0; s < humans; ++s) {
        world::Body body;
        body.position = {static_cast<float>(s), 1.1f, 0.0f};
        (s == 0 ? sim.local_slot : sim.slots[s]).body = body;
        sim.mp->scores[s].present = 1;
    }
    return sim;
}

// A live bot on `slot` with its eye at `eye`.
inline mp::MpBot damage_bot(std::uint64_t slot, std::uint16_t list_position, Vec3 eye = {}) {
    mp::MpBot bot;
    bot.slot = slot;
    bot.list_position = list_position;
    bot.position = eye;
    bot.health = 100.0f;
    bot.max_health = 100.0f;
    bot.current_goal = 0xFF;
    return bot;
}

inline mp::RoundHit round_hit(std::uint64_t attacker, std::uint64_t victim, float damage,
                              std::uint16_t part = mp::PART_BODY, Vec3 direction = {0.0f, 0.0f, 1.0f}) {
    return {.part = part, .weapon = 2, .damage = damage, .direction = direction, .point = {}, .victim = victim,
            .attacker = attacker};
}

inline mp::BlastHit blast_hit(std::uint64_t attacker, std::uint64_t victim, float damage) {
    return {.weapon = 44, .damage = damage, .centre = {}, .victim = victim, .attacker = attacker};
}

// The bots' pain and death lines, each with its own sound: line n sounds 0x500 + n.
inline std::vector<ai::SpeechLine> bark_lines() {
    std::vector<ai::SpeechLine> lines(350);
    for (std::uint32_t n = 333; n < 343; ++n) lines[n] = {0x500u + n, 0, 0};
    return lines;
}

// Sets a variable for one scope and removes it afterwards.
struct ScopedSwitch {
    const char* name;
    explicit ScopedSwitch(const char* n) : name(n) { ::setenv(name, "1", 1); }
    ~ScopedSwitch() { ::unsetenv(name); }
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;
};

}  // namespace gw::test
