/*
 * Turns the state of each match slot into one animation input and feeds it to that slot's layer
 * stack. The tick indexes the bots once, then asks `anim_input` slot by slot; the single-slot
 * query takes the same path with an index of its own and changes nothing. The helpers dereference
 * `sim.mp` unchecked, so both entry points test it first.
 */
#include "game/sim/slot_look.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "game/anim/slot_body.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

constexpr float QUARTER_TURN = 1.5707964f;

// The first bot that carries each slot number below 17 (the last one the
// objective entry), found once for all the slots of a tick.
class FirstBots {
public:
    // Keeps pointers into the match's bot list, so it must not outlive that list or any change to
    // its size.
    explicit FirstBots(const mp::MpState& mp) : bots_(&mp.bots) {
        // The null test lets the earliest bot win: with bots on slots 3, 5 and 3, slot 3 stays
        // with the first of them.
        for (const mp::MpBot& bot : mp.bots)
            if (bot.slot < first_.size() && first_[bot.slot] == nullptr) first_[bot.slot] = &bot;
    }
    const mp::MpBot* of(std::uint64_t slot) const {
        // Slots 0 to 16 come from the table; a higher one is searched for in list order, which
        // also gives the first match.
        if (slot < first_.size()) return first_[slot];
        const auto it = std::ranges::find(*bots_, slot, &mp::MpBot::slot);
        return it == bots_->end() ? nullptr : &*it;
    }

private:
    const std::vector<mp::MpBot>* bots_;
    std::array<const mp::MpBot*, SLOT_COUNT + 1> first_{};
};

// Where a bot aims: its opponent's eye, or a bot opponent's position.
std::optional<Vec3> bot_target(const Sim& sim, const FirstBots& bots, const mp::MpBot& bot) {
    if (!bot.opponent) return std::nullopt;
    const mp::MpState& mp = *sim.mp;
    const std::uint64_t target = *bot.opponent;
    // Numbers below the human count are players, the rest bots.
    if (target < mp.setup.humans) {
        const std::uint64_t local = viewed_slot(sim);
        if (target != local && target >= SLOT_COUNT) return std::nullopt;
        const PlayerSlot& record = slot_record(sim, target, local);
        if (!record.body) return std::nullopt;
        return record.body->eye_point();
    }
    const mp::MpBot* other = bots.of(target);
    if (other == nullptr) return std::nullopt;
    return other->position;
}

std::optional<script::BodyAnimInput> anim_input(const Sim& sim, const FirstBots& bots, std::uint64_t slot) {
    const mp::MpState& mp = *sim.mp;
    const bool player = slot < mp.setup.humans;
    const mp::MpBot* bot = bots.of(slot);
    if (player) {
        if (slot >= SLOT_COUNT || slot == viewed_slot(sim) || !sim.slots[slot].body) return std::nullopt;
    } else if (bot == nullptr || bot->dead != 0) {
        return std::nullopt;
    }

    std::uint8_t weapon = 0;
    // A bot record's weapon wins even on a player slot. Without one the slot is a player's,
    // already checked to be below 16, so it can index the arrays.
    if (bot != nullptr) {
        weapon = bot->weapon;
    } else {
        weapon = sim.slot_weapons[slot] != 0 ? sim.slot_weapons[slot] : sim.slot_last_weapons[slot];
    }
    script::BodyAnimInput in;
    in.anim_set = sim.weapons ? sim.weapons->byte_84(weapon) : 0;
    in.model = weapon;
    in.no_turn = false;
    if (player) {
        const world::Body& body = *sim.slots[slot].body;
        in.has_look_target = true;
        in.look_target = {0.0f, body.pitch * QUARTER_TURN};
        in.speed = body.move_smooth.forward;
        in.turn_rate = body.move_smooth.side;
        // A dead player is still stepped, with flags 0, while a dead bot has already returned no
        // input and has its stack reset.
        in.flags = sim.slot_dead[slot] == 0 ? 1 : 0;
        in.stance = body.crouched ? 1 : 0;
        return in;
    }
    in.speed = bot->body.move_smooth.forward;
    in.turn_rate = bot->body.move_smooth.side;
    in.flags = 1;
    in.stance = bot->body.crouched ? 1 : 0;
    if (const std::optional<Vec3> target = bot_target(sim, bots, *bot)) {
        in.has_look_target = true;
        in.look_target = bot->aim_angles(bot->body.heading, *target);
    }
    return in;
}

}  // namespace

std::optional<script::BodyAnimInput> slot_anim_input(const Sim& sim, std::uint64_t slot) {
    if (!sim.mp) return std::nullopt;
    return anim_input(sim, FirstBots(*sim.mp), slot);
}

void step_slot_look(Sim& sim) {
    if (!sim.mp || sim.slot_bodies.empty()) return;
    const std::array<script::AnimRow, 16> rows = body_anim_rows(sim.mp_anim_block);
    const anim::ScriptLengths lengths(sim.assets.scripts);
    const FirstBots bots(*sim.mp);
    for (std::uint64_t slot = 0; slot < SLOT_COUNT; ++slot) {
        // Runs even for slots that get no input. A slot that held weapon 5 and now reports 0 is
        // still animated with 5.
        if (sim.slot_weapons[slot] != 0) sim.slot_last_weapons[slot] = sim.slot_weapons[slot];
        const std::optional<script::BodyAnimInput> in = anim_input(sim, bots, slot);
        script::BodyAnimLayers& state = sim.slot_body_anims[slot];
        if (!in) {
            state.reset();
            continue;
        }
        if (sim.mp_anim_present != 0) state.update(rows, lengths, *in);
    }
}

}  // namespace gw::sim
