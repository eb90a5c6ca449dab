// A test aid for online matches without a second person: environment
// switches set the two first slots up for a duel (slot 1 placed at a clear
// spot a given distance from slot 0, the players turned toward each other or
// by given angles). Without the switches it does nothing. It never fails: a
// bad or missing value skips its step.
#pragma once

#include <optional>
#include <string>

namespace gw::sim {
struct Sim;
}  // namespace gw::sim

namespace gw::app {

struct DuelAidSwitches {
    std::optional<std::string> duel;        // GW_MP_DUEL: the distance from slot 0
    bool face_other = false;                // GW_MP_FACE_OTHER
    std::optional<std::string> face_turn1;  // GW_MP_FACE_TURN1: added to slot 1's heading
    std::optional<std::string> face_turn;   // GW_MP_FACE_TURN: "slot:turn[:pitch]", comma-separated
    static DuelAidSwitches from_environment();
};

// Applies the switches in order: the placement of slot 1, every player
// facing the nearest other, slot 1's extra turn, the per-slot turns. The
// answer is whether the players were turned to face each other; the
// placement's line goes to stderr.
bool duel_aid(sim::Sim& sim, const DuelAidSwitches& switches);

}  // namespace gw::app
