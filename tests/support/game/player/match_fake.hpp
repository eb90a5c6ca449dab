// A match for the player tick's tests: it hands out what a test queued and
// records what the tick asked of it, in call order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/player/match_link.hpp"

namespace gw::test {

// Stands in for the match with plain public fields: a test fills them before a tick, the overrides
// answer from them, and calls that report something append to lists the test reads afterwards.
// Queued messages and effect points are handed over once, while the other answers stay as set
// until something changes them.
class RecordingMatch : public player::MatchLink {
public:
    std::uint64_t player_id = 7;
    std::uint64_t slot = 0;
    std::vector<player::MatchMessage> messages;
    std::vector<player::PersonalMessage> personal;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pair_list;
    player::MatchNames match_names;
    std::vector<std::uint64_t> mates;
    std::vector<std::uint64_t> bots;
    player::MatchObjective match_objective;
    std::vector<player::EffectPoint> effects;
    std::vector<player::SlotFireEvent> bodies;

    struct Damage {
        float amount = 0.0f;
        std::uint64_t slot = 0;
        // Amounts compare exactly, with no tolerance.
        bool operator==(const Damage&) const = default;
    };
    std::vector<Damage> damage;
    std::vector<bool> deaths;  // dead_before of each call

    std::uint64_t local_player_id() const override { return player_id; }
    std::uint64_t local_slot() const override { return slot; }
    // The exchange leaves the queue empty, so a second take without new messages returns nothing.
    std::vector<player::MatchMessage> take_messages() override { return std::exchange(messages, {}); }
    std::vector<player::PersonalMessage> take_personal_messages() override { return std::exchange(personal, {}); }
    // Points at the field itself, so a caller's edits show up in pair_list; the pointer must not
    // outlive this object.
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* pairs() override { return &pair_list; }
    player::MatchNames names() const override { return match_names; }
    bool team_mate(std::uint64_t s) const override { return contains(mates, s); }
    bool is_bot(std::uint64_t s) const override { return contains(bots, s); }
    player::MatchObjective objective() const override { return match_objective; }
    // Calls are not summed: 2.0 twice for one slot leaves two entries, not one of 4.0.
    void damage_objective(float amount, std::uint64_t s) override { damage.push_back({amount, s}); }
    void local_death(player::PlayerSim& /*sim*/, bool dead_before) override { deaths.push_back(dead_before); }
    std::vector<player::EffectPoint> take_effect_points() override { return std::exchange(effects, {}); }
    // Returns a copy and keeps the list, so the same events come back on each call until the test
    // clears them.
    std::vector<player::SlotFireEvent> slot_fire_events() const override { return bodies; }

private:
    static bool contains(const std::vector<std::uint64_t>& v, std::uint64_t s) {
        for (std::uint64_t x : v)
            if (x == s) return true;
        return false;
    }
};

}  // namespace gw::test
