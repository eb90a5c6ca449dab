// The record of one match bot: its two goals, its inventory, its combat
// ranges, its body and route, and the bytes its brain and the match rules
// share. A new bot comes from `MpBot::create`; the bot steps change it in place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_weapons.hpp"
#include "game/mp/match_start.hpp"
#include "game/world/body.hpp"

namespace gw {
class StateHash;
}

namespace gw::mp {

struct BotContext;
struct BotTarget;

// One of the bot's two goals.
struct BotGoal {
    Vec3 point;
    std::uint32_t zero_word = 0;
    std::uint64_t target = 0;  // a target-table index (kind 3) or an item handle (kind 2; 0 any)
    float time_limit = 0.0f;   // goal timer value from which the goal may be interrupted
    float start_time = 0.0f;   // seconds: think ticks / 60
    float duration = 0.0f;     // seconds; 300 when the bots' own rules set it
    float health_need = 0.0f;
    float ammo_need = 0.0f;
    float ammo_need_again = 0.0f;
    float weight = 0.0f;
    std::uint8_t resume_state = 0;  // state requested when the goal times out
    std::uint8_t mark = 0;          // bit 0: the opponent choice fell back to the objective
    std::uint8_t kind = 0;          // 0 none, 1 pick-up, 2 scenario item, 3 follow a slot
    std::uint8_t flags = 0;         // bit 4 blocks class-6 states on the way
    std::uint8_t flags_mark = 0;    // 0xFE, written with `flags`
    std::uint8_t status = 0;        // 1 on the way, 3 arrived, 12 route failed
    std::uint8_t number = 0;        // printed first in the bot log's goal triples
    std::uint8_t source = 0;        // 9 for slot goals
    bool operator==(const BotGoal&) const = default;
};

// What a bot carries.
struct BotInventory {
    static constexpr std::size_t WEAPONS = 83;
    static constexpr std::size_t POOLS = 33;

    std::array<std::int16_t, WEAPONS> clip{};  // a variant sharing its base's rounds uses the base's entry
    std::array<std::int16_t, POOLS> ammo{};    // ammunition kinds above 32 share pool 32
    std::uint8_t armour = 0;                   // 0..50
    std::uint8_t spawn_weapon = 0;             // its rounds never run out
    std::array<std::uint8_t, WEAPONS> owned{};
    std::uint8_t ready = 0;  // 1 after a reset: the bot counts as armed
    bool operator==(const BotInventory&) const = default;

    // Empties and refills the inventory for a spawn: weapon 1, the spawn
    // weapon with two clips, the attacking side's charge and character 26's
    // own weapon, less the weapons this arena has no model for. Answers the
    // weapon to hold.
    std::uint8_t reset(const BotWeaponInfo& info, std::uint8_t spawn, std::uint32_t scenario, std::uint16_t team,
                       std::uint8_t character);
    // Adds a weapon with `rounds`, or only its rounds when its base weapon is
    // already owned. False when nothing was taken.
    bool give(const BotWeaponInfo& info, std::uint32_t weapon, std::uint32_t rounds);
    // A pick-up of `kind` (0 weapon, 1 ammunition, 3 health and armour) walked
    // over. `single_pistol` makes a second pistol count as the first.
    BotPickupTake take_pickup(const BotWeaponInfo& info, std::uint32_t kind, std::uint32_t weapon, std::uint32_t rounds,
                              bool single_pistol, float health, float max_health);
    // The rounds in the weapon's clip; 1 for the spawn weapon, which never runs dry.
    std::int32_t clip_rounds(const BotWeaponInfo& info, std::uint32_t weapon) const;
    // Spends `rounds` of the weapon's clip; false when the shot may not go.
    bool take_rounds(const BotWeaponInfo& info, std::uint32_t weapon, std::uint32_t rounds);
    // The owned, usable guns in preference order; `filtered` keeps only those
    // of the bot's weapon style (weapons 1 and 6 always stay).
    BotCandidates candidates(const BotWeaponInfo& info, bool filtered, std::uint8_t style) const;
    // The weapon to fight with at `distance`: 0 when none is `wanted` or
    // nothing is at hand. Mode 5 takes the most preferred weapon whatever the
    // range.
    std::uint8_t choose_weapon(const BotWeaponInfo& info, bool wanted, float distance, std::uint8_t mode,
                               std::uint8_t style) const;
    // True when the opponent is inside the current weapon's blast radius and
    // another weapon that is safe at close range is at hand.
    bool prefers_other_for_range(const BotWeaponInfo& info, std::uint8_t current, float distance,
                                 std::uint8_t mode) const;
    // Feeds ready, the clips (low byte first), owned, the pools, armour and
    // the spawn weapon.
    void hash(StateHash& h) const;

    // The clip a weapon loads from: a variant with its base weapon's
    // ammunition shares the base's clip.
    static std::size_t clip_entry(const BotWeaponInfo& info, std::size_t weapon);
    // The pool of an ammunition type; the types past the last share it.
    static std::size_t pool_of(std::size_t type) { return type < POOLS ? type : POOLS - 1; }
    // A weapon without ammunition, or with rounds in its pool or clip, or the spawn weapon.
    bool usable(const BotWeaponInfo& info, std::size_t weapon) const;

private:
    // Adds rounds to the weapon's pool up to its maximum; false when none go in.
    bool add_to_pool(const BotWeaponInfo& info, std::size_t weapon, std::uint32_t rounds);
    void fill_candidates(const BotWeaponInfo& info, bool filtered, std::uint8_t style, BotCandidates& out) const;
};

// A shot the bot asks for during its step; the bot step resolves the list.
struct BotShot {
    std::uint32_t tick = 0;  // the bot's think-tick count
    Vec3 origin;             // the bot's eye point
    Vec3 direction;          // unit vector
    std::uint8_t weapon = 0;
    bool operator==(const BotShot&) const = default;
};

// The three combat ranges of a bot; A is always 4.
struct AimRanges {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    bool operator==(const AimRanges&) const = default;
};

// Draws a bot's combat ranges for its kind. Takes two or three unit draws and
// then steps both halves once more; the draw count grows by 2 for kind 4, by 3
// otherwise.
AimRanges bot_aim_params(Rng& rng, std::uint32_t kind);

// The skill factor of a skill byte: 0.3, 0.5, 0.7, 0.85, and 1.0 from 4 up.
float bot_skill(std::uint8_t skill);

// An evasive or attack move: whether one was found, and its state.
struct BotMove {
    bool found = false;
    std::uint8_t state = 0;
    bool operator==(const BotMove&) const = default;
};

// The four profiles of bots that the match settings give none for.
extern const std::array<BotProfile, 4> BUILT_IN_PROFILES;

struct MpBot {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    MpBot();
    MpBot(const MpBot&);
    MpBot& operator=(const MpBot&);
    MpBot(MpBot&&) noexcept;
    MpBot& operator=(MpBot&&) noexcept;
    ~MpBot();

    static constexpr float EYE_RAISE = 0.7f;  // the eye point stands this far above the body

    std::optional<std::uint64_t> opponent;  // target-table index; 16 is the objective entry
    std::optional<std::uint64_t> previous_opponent;
    std::array<BotGoal, 2> goals{};
    float round_figure = 0.0f;
    float max_round_figure = 0.0f;
    std::uint32_t forced_state = 0;
    std::uint32_t goal_start_state = 0;
    std::uint32_t goal_flags = 0;  // bit 1 forbids chasing; bit 2 from the last cleared goal's source
    std::uint32_t regen_tick = 0;
    std::uint32_t perception_flags = 0;  // bit 2: sighting flag
    std::uint32_t unseen = 0;
    std::uint32_t seen = 0;
    float sighting_time = 0.0f;
    AimRanges ranges;
    float next_fire_time = 0.0f;
    std::uint32_t burst_end_tick = 0;
    std::uint32_t burst_left = 0;
    std::uint32_t last_shot_tick = 0;
    std::uint32_t next_shot_tick = 0;
    std::uint32_t reload_until = 0;
    float opponent_distance = 0.0f;
    float goal_timer = 0.0f;
    AimRanges ranges_copy;
    BotInventory inventory;
    std::uint16_t profile_health = 0;
    std::uint16_t goal_check = 0;  // 0xFFFF, written before each goal check
    std::uint16_t slot_word = 0;
    std::uint16_t list_position = 0;
    std::uint16_t visibility = 0;  // one bit per slot
    std::int16_t clip = 0;
    std::uint8_t sighted = 0;
    std::uint8_t weapon_review = 0;
    std::uint8_t memory_skill = 0;
    std::uint8_t aim_skill = 0;
    std::uint8_t size = 0;  // arrival radius index
    std::uint8_t weapon_choice = 0;
    std::uint8_t role = 0;          // 2 makes team-mates hostile, 5 changes goal time limits
    std::uint8_t perk = 0;          // bit 1, 2: damage factors; bit 3 long sight; bit 4 regeneration
    std::uint8_t current_goal = 0;  // 0, 1 or 0xFF
    std::uint8_t state_class = 0;
    std::uint8_t weapon = 0;
    std::uint8_t requested_weapon = 0;
    std::uint8_t think_result = 0;  // the slot the role choice named; 255 none
    std::uint8_t count = 0;
    std::uint8_t objective_reached = 0;
    std::uint8_t targeted = 0;
    std::uint8_t sight_cursor = 0;
    std::uint8_t near_objective = 0;
    std::uint8_t fire_latch = 0;
    std::uint8_t burst_finished = 0;
    std::uint8_t weapon_set = 0;
    std::uint8_t character = 0;     // profile byte 16
    std::uint8_t profile_byte = 0;  // profile byte 8
    world::Body body;
    std::vector<BotShot> shots;
    std::vector<std::uint64_t> visited_items;
    std::vector<std::uint64_t> state_trace;
    std::vector<std::uint16_t> route;
    std::uint64_t route_area = 0;
    std::uint64_t route_cursor = 0;
    Vec3 destination;
    std::uint32_t plan_tick = 0;
    Vec3 segment_start;
    Vec3 segment_step;
    std::int32_t segment_steps = 0;
    std::int32_t segment_index = 0;
    Vec3 waypoint;
    std::uint8_t route_valid = 0;
    std::uint32_t steer_flag = 0;
    float steer_x = 0.0f, steer_z = 0.0f;
    float steer_strength = 0.0f;
    std::uint32_t health_override_flag = 0;
    float health_override = 0.0f;
    float aim_factor = 0.0f;
    std::int16_t burst_interval = 0;
    std::uint16_t burst_count = 0;
    std::uint64_t pickup_claim = 0;  // all bits set: none
    float pickup_value = 0.0f;
    Vec3 stuck_point;
    std::uint32_t stuck_tick = 0;
    Vec3 position;  // the eye point
    float yaw = 0.0f;
    std::uint32_t think_ticks = 0;
    std::uint32_t state_timer = 0;
    std::uint8_t request_pending = 0;
    std::uint8_t requested_state = 0;
    std::uint16_t weapon_class = 0;
    std::uint8_t stuck_jump = 0;
    std::uint8_t brain_state = 0;
    std::uint8_t stuck_count = 0;
    std::vector<std::uint32_t> weapon_shots;
    std::uint64_t slot = 0;
    float health = 0.0f;
    float max_health = 0.0f;
    std::uint32_t shots_fired = 0;
    std::uint32_t deaths = 0;
    std::uint32_t spawns = 0;
    std::uint32_t respawn_tick = 0;
    std::uint16_t team = 0;
    std::uint8_t dead = 0;

    // A fresh bot for `slot` with its eye at `eye` facing `yaw`. Draws its
    // combat ranges from `rng`. The list position is derived from the slot
    // until the caller stores the real one.
    static MpBot create(const BotProfile& profile, std::uint32_t slot, Vec3 eye, float yaw, std::uint32_t kind,
                        Rng& rng);
    // The aim at `target` seen from the bot's eye with the body facing
    // `heading`: the bearing less the heading wrapped into [-π, π], and the
    // elevation over at least 0.001 of horizontal distance (yaw, pitch).
    std::array<float, 2> aim_angles(float heading, Vec3 target) const;

    // Makes goal `index` (0 or 1) the current goal, dropping the one before;
    // goal 1 gets a time limit by its kind, drawn for most kinds. False, and
    // nothing changes, for any other index.
    bool activate_goal(Rng& rng, std::size_t index, std::uint8_t resume_state);
    // Drops the goals that lead to `item` (a scenario-item goal on handle 0
    // leads to any); true when the current goal went, and the bot then
    // forces state 0xF9.
    bool drop_goals_for_item(std::uint64_t item);
    // Empties goal `index`, leaving its point and figures.
    void clear_goal(std::size_t index);

    // Perception and weapons, before the state machine.
    // Marks the targets hostile, team-mate and visible as this bot sees
    // them, with at most one line test per call; keeps the visibility mask,
    // the sight cursor and the targeted byte.
    void mark_targets(std::uint64_t own_slot, std::uint32_t own_team, bool team_mode, const world::World& world,
                      std::span<BotTarget> targets, bool targeted);
    // Whether the current opponent is perceived this tick: the seen and
    // unseen counters and the sighting.
    void perceive_opponent(const BotContext& ctx);
    // Keeps or drops the opponent, then looks for a nearer one, with the
    // objective entry as the last resort.
    void find_opponent(const BotContext& ctx);
    // Arms an unarmed bot, reviews the weapon when the opponent changed and
    // refreshes the round figures.
    void weapon_bookkeeping(const BotContext& ctx);
    // A new burst of shots, unless one is running; and the schedule of the
    // next shot of a running burst (the interval it keeps).
    void start_burst(Rng& rng);
    std::uint32_t restart_burst(Rng& rng, bool new_burst);

    // Goals and the movement tests of the state machine.
    // True when the current goal ended (a request may have been made).
    bool check_goal(const BotContext& ctx);
    // The slot the bot's role sends it after; 255 for none.
    std::uint8_t choose_role_target(const BotContext& ctx) const;
    // Sets up and activates goal `index` (0 or 1); `search` lets goal 1 look
    // for a scenario item first.
    bool choose_goal(const BotContext& ctx, Rng& rng, std::size_t index, bool search);
    // The needs a goal weighs pick-ups by, stored in goal `index`.
    void set_valuation(std::size_t index, const BotContext& ctx);
    // Claims pick-up `index` for 45 seconds from now; the claim's value.
    float claim_pickup(std::uint64_t index);
    // Takes a match pick-up (its state, weapon and rounds words) into the
    // inventory; `health` is the bot's health in and out. 0xFF when nothing
    // was taken, else the take's result, which may force a weapon review.
    std::uint8_t take_pickup(const BotWeaponInfo& info, std::uint32_t state, std::uint32_t weapon, std::int32_t rounds,
                             std::uint32_t team, float& health);
    // Room to back off from the opponent.
    bool can_back_off(const BotContext& ctx) const;
    // A step of `distance` to side `sign` (+1 or -1) is free and has ground.
    bool side_step_clear(const world::World& world, float sign, float distance) const;
    BotMove choose_attack_move(const BotContext& ctx, Rng& rng);
    // Draws only: the bot's reaction to an opponent that faces it.
    void aim_reaction(const BotContext& ctx, Rng& rng) const;
    // The bot fights with its inventory (else with its plain clip).
    bool weapon_logic() const { return inventory.ready == 1; }

    // The bot's state as one value for the peers' comparison: every field in
    // record order, an optional as a tag byte and then its value, the
    // inventory in its place and the body's motion, but none of the lists and
    // none of what the match's own bot figures carry (slot, health, maximum
    // health, the three counters, respawn tick, team, dead).
    std::uint64_t hash() const;
    // The same fields fed into a running hash.
    void feed_hash(StateHash& h) const;

    bool operator==(const MpBot&) const = default;
};

}  // namespace gw::mp
