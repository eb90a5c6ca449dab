#include "game/sim/sim_match_link.hpp"

#include <algorithm>
#include <bit>

#include "game/sim/mp_respawn.hpp"
#include "game/sim/slot_look.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {

namespace {

// A team word of 2 puts a slot on no team.
constexpr std::uint32_t LINK_NO_TEAM = 2;
// Bit 0 of a message's flags: it carries an argument text.
constexpr std::uint8_t LINK_HAS_ARGUMENT = 1;

// The match plays in sides when it is a team scenario, and in the hunt of
// scenario 0x400, where the team word marks the target.
bool link_plays_in_sides(const mp::MatchStart& setup) {
    return setup.team_play != 0 || setup.scenario == mp::SCENARIO_TARGET;
}

}  // namespace

SimMatchLink::~SimMatchLink() {
    if (!taken_pairs_ || !sim_.mp) return;
    // The HUD feed only removes pairs from the list it was given. Those
    // pairs go from the match's history, found oldest first, so that a kill
    // recorded after the list was handed out is kept.
    std::vector<mp::KillPair>& history = sim_.mp->kill_history;
    std::size_t kept = 0;
    for (const mp::KillPair& p : pairs_given_) {
        const std::vector<std::pair<std::uint64_t, std::uint64_t>>& left = *taken_pairs_;
        if (kept < left.size() && left[kept] == std::pair{p.killer, p.victim}) {
            ++kept;
            continue;
        }
        if (const auto it = std::ranges::find(history, p); it != history.end()) history.erase(it);
    }
}

std::uint64_t SimMatchLink::local_player_id() const { return local_slot(); }

std::uint64_t SimMatchLink::local_slot() const { return viewed_slot(sim_); }

std::vector<player::MatchMessage> SimMatchLink::take_messages() {
    if (!sim_.mp) return {};
    std::vector<player::MatchMessage> out;
    for (const mp::Announcement& a : std::exchange(sim_.mp->announcements, {}))
        out.push_back({a.text, static_cast<std::uint8_t>(a.has_argument != 0 ? LINK_HAS_ARGUMENT : 0), a.argument});
    return out;
}

std::vector<player::PersonalMessage> SimMatchLink::take_personal_messages() {
    if (!sim_.mp) return {};
    std::vector<player::PersonalMessage> out;
    for (const mp::KillFeedEntry& e : std::exchange(sim_.mp->kill_feed, {}))
        out.push_back({e.kind, e.first, e.second, e.text, e.ticks});
    return out;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>>* SimMatchLink::pairs() {
    if (!sim_.mp) return nullptr;
    if (!taken_pairs_) {
        pairs_given_ = sim_.mp->kill_history;
        taken_pairs_.emplace();
        for (const mp::KillPair& p : pairs_given_) taken_pairs_->emplace_back(p.killer, p.victim);
    }
    return &*taken_pairs_;
}

player::MatchNames SimMatchLink::names() const { return sim_.mp ? match_names(*sim_.mp) : player::MatchNames{}; }

player::MatchNames match_names(const mp::MpState& mp) {
    player::MatchNames out;
    const mp::MatchStart& setup = mp.setup;
    out.humans = setup.humans;
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        // An empty name is none: the HUD numbers the player instead.
        if (s < setup.humans && !setup.slots[s].name.empty()) out.names[s] = setup.slots[s].name;
        out.bot_name_index[s] = setup.slots[s].character;
    }
    return out;
}

bool SimMatchLink::team_mate(std::uint64_t slot) const {
    if (!sim_.mp) return false;
    const mp::MpState& mp = *sim_.mp;
    if (!link_plays_in_sides(mp.setup) || slot >= SLOT_COUNT || mp.local_slot >= SLOT_COUNT) return false;
    const std::uint32_t team = mp.setup.slots[slot].team;
    return team != LINK_NO_TEAM && team == mp.setup.slots[mp.local_slot].team;
}

bool SimMatchLink::is_bot(std::uint64_t slot) const {
    if (!sim_.mp) return false;
    return std::ranges::any_of(sim_.mp->bots, [&](const mp::MpBot& bot) { return bot.slot == slot; });
}

player::MatchObjective SimMatchLink::objective() const {
    if (!sim_.mp) return {};
    const mp::MpState& mp = *sim_.mp;
    const mp::ObjectiveItem& item = mp.objectives[mp::TARGET_ITEM];
    // The same sphere the shots meet: the item's position, its turned
    // trigger offset and the volume's distance term.
    return {.scenario_kind = mp.setup.scenario,
            .present = item.state != mp::ObjectiveItem::ABSENT,
            .state = static_cast<std::uint32_t>(item.state),
            .visible = (item.volume.present & 1u) != 0,
            .position = item.pos,
            .offset = item.volume.turned,
            .w = std::bit_cast<float>(item.volume.head.present)};
}

void SimMatchLink::damage_objective(float amount, std::uint64_t slot) {
    // The match's objective hit takes damage only in the two scenarios of
    // the destructible item and ignores it in every other.
    if (sim_.mp) sim_.mp->hit_objective(amount, slot);
}

void SimMatchLink::local_death(player::PlayerSim& /*sim*/, bool dead_before) {
    // A player dead before the guard pass was registered on an earlier tick.
    mp_local_death(sim_, dead_before);
}

std::vector<player::SlotFireEvent> SimMatchLink::slot_fire_events() const {
    if (!sim_.mp) return {};
    const std::uint64_t local = sim_.mp->local_slot;
    std::vector<player::SlotFireEvent> out;
    for (std::uint64_t s = 0; s < SLOT_COUNT; ++s) {
        const PlayerSlot& record = slot_record(sim_, s, local);
        if (!record.body) continue;
        out.push_back({.slot = s,
                       .top = record.body->position,
                       .height = record.body->eye_height,
                       .live = static_cast<std::uint8_t>(sim_.slot_dead[s] == 0 ? 1 : 0)});
    }
    return out;
}

void SimMatchLink::step_slot_look() { sim::step_slot_look(sim_); }

}  // namespace gw::sim
