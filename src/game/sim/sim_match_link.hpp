// The running match as the local player's tick sees it: the link answers
// from the simulation's match state, hands the tick the match's message
// queues, damages the destructible item and runs the local player's death
// through the match's respawn rules.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "game/player/match_link.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

// Made on the stack for one player tick while a match runs, and gone before
// the next: the kill pairs the HUD feed removes from the list `pairs()`
// hands out leave the match's kill history when the link goes. Without a
// match every answer is the neutral link's. The match keeps no queue of
// effect points, so none come.
class SimMatchLink final : public player::MatchLink {
public:
    explicit SimMatchLink(Sim& sim) : sim_(sim) {}
    SimMatchLink(const SimMatchLink&) = delete;
    SimMatchLink& operator=(const SimMatchLink&) = delete;
    ~SimMatchLink() override;

    // The match addresses its players by their slots, so the local player's
    // id is the local slot.
    std::uint64_t local_player_id() const override;
    std::uint64_t local_slot() const override;
    // The match's announcements, each with its side name as the argument.
    std::vector<player::MatchMessage> take_messages() override;
    // The kill feed: lines about a slot, each for the slot it tells.
    std::vector<player::PersonalMessage> take_personal_messages() override;
    // The kill history as (killer, victim) pairs.
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* pairs() override;
    player::MatchNames names() const override;
    bool team_mate(std::uint64_t slot) const override;
    bool is_bot(std::uint64_t slot) const override;
    // The destructible item, marked where shots meet it.
    player::MatchObjective objective() const override;
    void damage_objective(float amount, std::uint64_t slot) override;
    void local_death(player::PlayerSim& sim, bool dead_before) override;
    // Every slot with a body; the local slot's body is the local player's.
    std::vector<player::SlotFireEvent> slot_fire_events() const override;
    void step_slot_look() override;

private:
    Sim& sim_;
    // The kill history as `pairs()` handed it out, and that list as the
    // caller left it.
    std::vector<mp::KillPair> pairs_given_;
    std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> taken_pairs_;
};

// The match's names of its players as the HUD and its feed show them.
player::MatchNames match_names(const mp::MpState& mp);

}  // namespace gw::sim
