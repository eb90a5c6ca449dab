// The whole state of one multiplayer match: the copy of its settings, the
// scenario's items, the 64 spawn points, the bots, one score record per slot,
// the queues the rules fill for the scene and the HUD, and the match clock.
// Also the figures the HUD draws for the local player.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/cars.hpp"

namespace gw::objects {
struct Inventory;
}  // namespace gw::objects

namespace gw::mp {

// Scenario codes: bit 29 marks a team scenario, bit 30 one scored by its
// objectives, the low 13 bits one bit per kind.
inline constexpr std::uint32_t SCENARIO_NONE = 0;
inline constexpr std::uint32_t SCENARIO_KILLS = 1;
inline constexpr std::uint32_t SCENARIO_TEAM_KILLS = 0x20000002;
inline constexpr std::uint32_t SCENARIO_TEAM_FLAGS = 0x20000004;
inline constexpr std::uint32_t SCENARIO_UPLINKS = 0x60000008;
inline constexpr std::uint32_t SCENARIO_ELIMINATION = 0x10;
inline constexpr std::uint32_t SCENARIO_ATTACK_0 = 0x20000040;  // side 1 attacks the item side 0 defends
inline constexpr std::uint32_t SCENARIO_ATTACK_1 = 0x20000080;  // side 0 attacks the item side 1 defends
inline constexpr std::uint32_t SCENARIO_CARRY = 0x20000100;
inline constexpr std::uint32_t SCENARIO_HALVES = 0x20000200;
inline constexpr std::uint32_t SCENARIO_TARGET = 0x400;
inline constexpr std::uint32_t SCENARIO_HILL = 0x40000800;
inline constexpr std::uint32_t SCENARIO_TEAM_HILL = 0x60001000;
inline constexpr std::uint32_t TEAM_BIT = 0x20000000;
inline constexpr std::uint32_t OBJECTIVE_BIT = 0x40000000;

// One row of the front end's scenario list.
struct ScenarioRow {
    std::uint32_t name_text = 0;
    std::uint32_t help_text = 0;
    std::uint32_t help_text_2 = 0;
    std::uint32_t code = 0;
    std::uint32_t kind = 0;  // carried for the front end; no rule reads it
    bool operator==(const ScenarioRow&) const = default;
};
extern const std::array<ScenarioRow, 13> scenario_table;

// Sound and text ids the rules queue.
inline constexpr std::uint32_t SIDE_0_NAME = 455;
inline constexpr std::uint32_t SIDE_1_NAME = 456;

// A level object's volume as the level gives it: a present word and two
// corners (lower x, y, z, then upper x, y, z).
struct LevelVolume {
    std::uint32_t present = 0;
    std::array<float, 6> box{};
    bool operator==(const LevelVolume&) const = default;
};

// The head of a placement's volume: the rules test `present`, read the first
// word of `head` as a distance term and add `turned` to the item's position.
struct TriggerVolume {
    std::uint32_t present = 0;  // bit 0
    Vec3 offset;                // the volume's first three values
    LevelVolume head;
    Vec3 turned;  // `offset` turned by the placement's angles
    bool operator==(const TriggerVolume&) const = default;
};

// One scenario item.
struct ObjectiveItem {
    static constexpr std::uint64_t IN_WORLD = 0, CARRIED = 1, ABSENT = 2;

    std::uint64_t state = 0;
    std::uint64_t carrier = 0;  // slot while carried
    TriggerVolume volume;
    Vec3 pos;
    Vec3 home;
    std::uint16_t status = 0;  // per role: home/carried/dropped, owner side, hit points, ...
    std::uint16_t flag2 = 0;   // per role: destroyed flag, second half mark, ...
    std::uint16_t timer = 0;
    std::int16_t attacker = 0;  // destructible item: last slot that hit it; else -1
    std::int16_t holder = 0;    // -1 for none
    std::uint16_t side = 0;
    std::uint16_t spare_word = 0;
    std::uint8_t spare_byte = 0;
    bool operator==(const ObjectiveItem&) const = default;
};

// A scenario item placed in the level, as level load records it.
struct ObjectivePlacement {
    TriggerVolume volume;  // `present` 0: no volume, the other words mean nothing
    Vec3 angles;
    std::array<std::uint8_t, 32> zeros{};
    std::uint32_t zero_word = 0;
    Vec3 position;
    float w = 1.0f;
    std::array<std::uint32_t, 7> properties{};  // [0] the type 0..9, [1] the side
    std::uint32_t entity_id = 0;
    bool operator==(const ObjectivePlacement&) const = default;
};

struct SpawnPoint {
    Vec3 pos;
    std::uint32_t unset_word = 0;
    Vec3 angles;  // [1] (y) is the yaw a body is placed with
    std::uint32_t use_tick = 0;
    std::uint16_t in_use = 0;  // 1 once the point was added
    bool operator==(const SpawnPoint&) const = default;
};

struct KillFeedEntry {
    std::uint64_t kind = 0;  // 1 lines about slots, 0 the own-item line
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint32_t text = 0;
    std::uint16_t ticks = 0;
    bool operator==(const KillFeedEntry&) const = default;
};

struct Announcement {
    std::uint32_t text = 0;
    std::uint32_t has_argument = 0;  // always 1
    std::uint32_t argument = 0;      // 455 names side 0, 456 side 1
    bool operator==(const Announcement&) const = default;
};

// An explosion for the combat step.
struct Blast {
    Vec3 centre;
    float radius = 0.0f;
    float damage = 0.0f;
    std::uint32_t weapon_kind = 0;
    std::int64_t owner = -1;  // -1 none
    bool operator==(const Blast&) const = default;
};

struct ScoreRecord {
    std::uint32_t present = 0;  // bit 0: `pos` holds the slot's position
    Vec3 pos;                   // feet
    std::uint16_t team_hit_timer = 0;
    std::uint16_t own_item_timer = 0;
    float score = 0.0f;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t spawn_kills = 0;
    std::uint32_t spawn_tick = 0;
    std::int16_t last_killer = 0;    // -1 none or a suicide
    std::int16_t last_attacker = 0;  // -2 after spawn
    std::uint16_t carry = 0;         // bit 0 flag, 1 carried item, 2 first half, 3 second half, 4 in the hill
    std::uint8_t dead = 0;
    bool operator==(const ScoreRecord&) const = default;
};

struct Banner {
    std::uint32_t shown = 0;
    std::uint32_t text = 0;
    bool operator==(const Banner&) const = default;
};

struct KillPair {
    std::uint64_t killer = 0;
    std::uint64_t victim = 0;
    bool operator==(const KillPair&) const = default;
};

struct WinnerName {
    enum class Kind : std::uint8_t { Undecided, NoSingleWinner, Named };
    Kind kind = Kind::Undecided;
    std::string name;  // Named only
    bool operator==(const WinnerName&) const = default;
};

struct ForcedWeapon {
    std::uint8_t weapon = 0;
    std::int16_t clip = 0;
    bool operator==(const ForcedWeapon&) const = default;
};

// An object of the scene's rule-object list (drawn by group).
struct MpRuleObject {
    std::array<float, 3> position{};
    std::array<float, 3> angles{};
    std::int16_t life = 0;
    std::uint16_t group = 0;
    bool operator==(const MpRuleObject&) const = default;
};

// Objective roles.
inline constexpr std::size_t FLAG_0 = 0, FLAG_1 = 1, HILL = 2, TARGET_ITEM = 3, HALF_0 = 4, HALF_1 = 5,
                             CARRIED_ITEM = 6;

struct Debrief;

// One owned entry of a slot's weapon set: its kind and the entry (a weapon
// number for kind 0, the only kind a held weapon has).
struct OwnedWeapon {
    std::uint32_t kind = 0;
    std::uint32_t entry = 0;
    bool operator==(const OwnedWeapon&) const = default;
};

struct MpState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    MpState();
    MpState(const MpState&);
    MpState& operator=(const MpState&);
    MpState(MpState&&) noexcept;
    MpState& operator=(MpState&&) noexcept;
    ~MpState();

    static constexpr std::size_t SLOT_COUNT = 16;
    static constexpr std::size_t SPAWN_COUNT = 64;
    static constexpr std::size_t QUEUE_LIMIT = 64;
    static constexpr std::size_t LIST_LIMIT = 8;  // uplinks and each spot list

    std::optional<std::uint64_t> marked_slot;
    std::array<ObjectiveItem, 7> objectives{};
    std::vector<std::uint32_t> sounds;
    std::vector<Announcement> announcements;
    std::vector<KillFeedEntry> kill_feed;
    std::vector<ObjectiveItem> uplinks;
    std::vector<Blast> pending_blasts;
    Banner banner;
    std::array<std::optional<Vec3>, 2> bases{};
    std::array<std::optional<Vec3>, 2> sites{};
    std::array<TriggerVolume, 2> base_volumes{};
    std::array<TriggerVolume, 2> site_volumes{};
    std::optional<Vec3> armed_pos;
    std::array<float, SLOT_COUNT> zone_sound_time{};
    std::uint16_t arm_ticks = 0;
    std::uint16_t fuse = 0;
    std::optional<std::uint64_t> target;
    std::optional<std::uint64_t> hunter;
    MatchStart setup;
    std::vector<SpawnPoint> spawns;
    std::array<std::uint32_t, 2> spawn_counts{};
    std::uint32_t spawn_total = 0;
    std::vector<ObjectivePlacement> placements;
    std::array<std::vector<ObjectivePlacement>, 5> spots{};
    std::vector<MpBot> bots;
    std::vector<KillPair> kill_history;
    std::vector<std::uint64_t> removed_items;
    WinnerName winner_name;
    std::array<ScoreRecord, SLOT_COUNT> scores{};
    std::array<float, 2> team_scores{};
    std::uint32_t phase = 0;
    float clock = 0.0f;
    float time_limit = 0.0f;
    float restart_timer = 0.0f;
    float run_time = 0.0f;
    float end_timer = 0.0f;
    std::int32_t top_score = 0;
    std::uint8_t time_up = 0;
    std::uint8_t limit_reached = 0;
    std::uint8_t results_shown = 0;
    std::uint8_t finished = 0;
    std::uint8_t restarted = 0;
    std::uint32_t tick = 0;
    std::optional<ForcedWeapon> forced_weapon;
    // The arena's vehicles, built at level load from the level's car placements.
    objects::Cars vehicles;
    // The 16-bit word of the level's script 0x0600003E, copied at level load
    // (0 when the level has no such script).
    std::uint16_t level_script_word = 0;

    // The scene's own fields beside the match: the slot this machine plays
    // and the rule objects it draws.
    std::uint64_t local_slot = 0;
    std::uint16_t live_claims = 0;  // the bots' claims on pick-ups still live
    std::vector<MpRuleObject> rule_objects;

    // A new match from its settings (humans kept within 1..16).
    static MpState create(MatchStart settings);
    // Starts the match: `active` from `enabled`, the player total, `running`.
    void reset_clock();
    // Both queues keep the newest 64.
    void push_sound(std::uint32_t id);
    void push_announcement(std::uint32_t text, std::uint32_t has_argument, std::uint32_t argument);

    // Records a spawn point placed in the level; `world` gives its floor.
    void add_spawn_point(Vec3 position, Vec3 angles, std::uint16_t side, const world::World& world);
    // Records a scenario item placed in the level.
    void add_placement(Vec3 position, Vec3 angles, std::uint32_t type, const std::array<std::uint32_t, 7>& properties,
                       std::uint32_t entity_id, const std::optional<LevelVolume>& volume);
    // Places the scenario's items from the recorded placements.
    void init_objectives(Rng& rng);
    // A spawn point for `slot` on `side` by the match's spawn rule.
    std::uint32_t choose_spawn(std::uint16_t side, std::uint64_t slot, Rng& rng) const;
    // Enters `slot` into the match again: its spawn point and its spawn
    // health, with its score record reset for the new life. None while the
    // match is disabled or past its first phase, and in scenario 0x10 for a
    // slot whose deaths reached the limit.
    std::optional<std::pair<std::uint32_t, float>> spawn_slot(std::uint64_t slot, Rng& rng);
    // Creates the bots.
    void setup_slots(Rng& rng);
    // Names the first target of scenario 0x400.
    void start_target_rules(Rng& rng);

    // Deaths, hits and scoring.
    void register_kill(std::uint64_t victim, bool by_slot, std::uint64_t killer, bool drop_now, bool double_kill,
                       Rng& rng);
    bool allow_hit(std::uint64_t victim, std::uint64_t attacker);
    void hit_objective(float damage, std::uint64_t attacker);
    void assign_target(bool after_kill, Rng& rng);
    std::optional<std::uint64_t> pick_slot(std::optional<std::uint64_t> exclude, Rng& rng) const;
    // The results page's figures at the end of the match.
    Debrief build_debrief() const;

    // A slot's owned weapons, counted over the weapons its inventory holds in
    // weapon-number order; the i-th of them as kind 0, none past the count.
    static std::uint32_t count_owned_weapons(const objects::Inventory& set);
    static std::optional<OwnedWeapon> owned_weapon_at(const objects::Inventory& set, std::uint32_t i);

    // Gives a freshly made bot the match's forced weapon, if any.
    void apply_forced_weapon(MpBot& bot) const;
    // Takes the scenario item `handle` out of the level; true (and the
    // handle kept in `removed_items`) when something changed.
    bool remove_item(std::uint64_t handle);

    // The scenario's item rules, once per tick after the slots' positions
    // are in: the hill flags from the slots' reference points, then
    // `step_objectives`.
    void tick_rules(float dt, Rng& rng);
    // Counts the tick and runs the running scenario's item rules: uplinks,
    // the hill, the destructible item's time-out, flags, halves or the
    // carried item. `hill_flags` marks the slots standing in the hill.
    void step_objectives(float dt, const std::array<std::uint8_t, SLOT_COUNT>& hill_flags, Rng& rng);
    // The first slot from 0 up that can touch an item at `centre`: present,
    // alive, spawned at least 4 ticks ago, on `side` (2: any side), not
    // `excluded`, with its reference point within `radius_term` + 1.0576.
    std::optional<std::uint64_t> slot_near(Vec3 centre, float radius_term, std::uint32_t side,
                                           std::optional<std::uint64_t> excluded) const;
    // Where a slot touches items from: its feet raised to the hands (a bot's
    // 0.7 lower). None for a slot without a position.
    std::optional<Vec3> slot_ref_point(std::uint64_t slot) const;
    void take_flag(std::size_t flag, std::uint64_t slot);
    void take_half(std::size_t half, std::uint64_t slot);
    void take_item(std::uint64_t slot);
    // A side's team score as the sum of its slots' whole scores.
    void update_team_score(std::uint32_t side);
    // The armed halves go off: the marked slot dies, the other side scores
    // and both halves go back to spots.
    void detonate(Rng& rng);

    // Once per tick after the item rules: the feed pauses, the clock, the
    // limits and the phase.
    void tick_phase(float dt, bool skip, Rng& rng);
    // Ends play (phase 3) and names the winner, if one slot won alone.
    std::optional<std::uint64_t> decide_winner();
    // Starts the next round of the destructible item: the clock, the items
    // taken out and placed anew, the kill marks forgotten.
    void new_round(Rng& rng);

    bool operator==(const MpState&) const = default;
};

// One draw, then (r16 x n) >> 16; no draw when n is 0.
std::uint32_t pick_among(Rng& rng, std::uint64_t n);

// Turns `offset` by the rotations about the first, second and third axes,
// applied third first, with the console's sines.
Vec3 turned_offset(Vec3 angles, Vec3 offset);

// What the HUD reads of the match.
struct MpPlayerFigures {
    std::uint64_t player = 0;
    float value = 0.0f;  // shown as a whole number in some scenarios
    std::int32_t first = 0;
    std::int32_t second = 0;
};
struct ObjectiveHolder {
    std::uint8_t held = 0;
    std::uint64_t holder = 0;
};
struct FlagHolder {
    std::uint32_t flag = 0;
    std::uint64_t holder = 0;
};
struct ObjectivePointView {
    std::uint64_t index = 0;
    std::int16_t state = 0;
};
struct MpFiguresView {
    std::vector<MpPlayerFigures> players;
    std::uint64_t local_player = 0;
    std::array<float, 2> team_scores{};
    std::uint32_t scenario = 0;
    std::array<ObjectiveHolder, 2> holders{};
    std::array<FlagHolder, 2> flags{};
    std::array<std::uint8_t, 4> objective_bytes{};
    std::vector<ObjectivePointView> points;
};

struct HudIcon {
    std::uint64_t slot = 0;
    std::uint32_t sprite = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t colour = 0;  // 0xRRGGBBAA, 0x80 full intensity
    std::uint32_t layer = 30;
    std::uint8_t lit = 0;
    bool operator==(const HudIcon&) const = default;
};

struct HudFigures {
    std::string text;
    std::vector<HudIcon> icons;
    float text_x = 40.0f;
    float text_y = 13.0f;
    std::uint32_t frame_colour = 0x7F7F7FFF;
    std::uint32_t text_colour = 0;
    bool operator==(const HudFigures&) const = default;
};

// The local player's status icons, figures and objective icons. `team_game`
// adds the score line, `status` selects the three status icons like it, and
// `own_team` (0 or 1) is the local player's team.
HudFigures hud_game_figures(const MpFiguresView& view, std::uint32_t team_game, std::uint32_t status,
                            std::uint32_t own_team);

// The slots in [first, end) that play in the match and are on team `team`
// (team 2: any team), without `excluded`.
std::vector<std::uint64_t> collect_team_slots(const MpState& mp, std::size_t first, std::size_t end, std::uint32_t team,
                                              std::optional<std::uint64_t> excluded);
// The slots in [first, end) of team `team` that play and are not out.
std::vector<std::uint64_t> collect_active_team_slots(const MpState& mp, std::size_t first, std::size_t end,
                                                     std::uint32_t team);

}  // namespace gw::mp
