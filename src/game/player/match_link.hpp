// What the player tick asks of a running match: its message lists, its names
// and teams, its objective, the other slots' bodies and the local player's
// death. Single player and tests without a match use the neutral link, which
// has nothing queued and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"

namespace gw {
class TextTable;
}

namespace gw::player {

struct PlayerSim;

// A match message: bit 0 of `flags` marks one with an argument text.
struct MatchMessage {
    std::uint32_t text_id = 0;
    std::uint8_t flags = 0;
    std::uint32_t argument = 0;
    bool operator==(const MatchMessage&) const = default;
};

// A message for one player: tag 0 plain, 1 with the slot's name, 2 none.
struct PersonalMessage {
    std::uint64_t tag = 0;
    std::uint64_t slot = 0;
    std::uint64_t player_id = 0;
    std::uint32_t text_id = 0;
    std::uint32_t ticks = 0;  // the low 16 bits count
    bool operator==(const PersonalMessage&) const = default;
};

// The names the HUD gives the match's slots: the human players first.
struct MatchNames {
    std::uint32_t humans = 0;
    std::array<std::optional<std::string>, 16> names{};  // per human slot; none: no name set
    std::array<std::uint32_t, 16> bot_name_index{};      // per slot, for the bots
};

// The match's objective as the HUD marks it.
struct MatchObjective {
    std::uint32_t scenario_kind = 0;
    bool present = false;  // the record's tag is not 2
    std::uint32_t state = 0;
    bool visible = false;
    Vec3 position;
    Vec3 offset;
    float w = 0.0f;
};

// One occupied slot's body as the fire and crosshair tests see it.
struct SlotFireEvent {
    std::uint64_t slot = 0;
    Vec3 top;  // the body's top point
    float height = 0.0f;
    std::uint8_t live = 0;
};

// A point the match wants an effect at.
struct EffectPoint {
    Vec3 point;
    float a = 0.0f;
    float b = 0.0f;
    bool operator==(const EffectPoint&) const = default;
};

class MatchLink {
public:
    virtual ~MatchLink() = default;
    virtual std::uint64_t local_player_id() const { return 0; }
    virtual std::uint64_t local_slot() const { return 0; }
    // The lists the HUD feed empties each tick.
    virtual std::vector<MatchMessage> take_messages() { return {}; }
    virtual std::vector<PersonalMessage> take_personal_messages() { return {}; }
    // The (player id, slot) pairs; the HUD feed removes the local player's.
    virtual std::vector<std::pair<std::uint64_t, std::uint64_t>>* pairs() { return nullptr; }
    virtual MatchNames names() const { return {}; }
    // The slot plays on the local player's team by the match's team rules.
    virtual bool team_mate(std::uint64_t /*slot*/) const { return false; }
    virtual bool is_bot(std::uint64_t /*slot*/) const { return false; }
    virtual MatchObjective objective() const { return {}; }
    virtual void damage_objective(float /*amount*/, std::uint64_t /*slot*/) {}
    // The local player's death in a match: kills, the respawn and re-equipping.
    virtual void local_death(PlayerSim& /*sim*/, bool /*dead_before*/) {}
    virtual std::vector<EffectPoint> take_effect_points() { return {}; }
    // One record per occupied slot; the local slot's from its own slot.
    virtual std::vector<SlotFireEvent> slot_fire_events() const { return {}; }
    // One tick of the match bodies' animation.
    virtual void step_slot_look() {}

    static MatchLink& neutral();
};

// The HUD's name for a slot (0..15): a human's name or "Player n", a bot's
// name from the text table or "Bot n".
std::string hud_mp_name_tag(const MatchNames& names, const TextTable* texts, std::uint64_t slot);

}  // namespace gw::player
