// The networked combat state of a match: everything in flight (shots,
// thrown and placed objects), the blasts of the last tick, the shots fired
// this tick, the slots' guns and guided views, and the records a tick's
// contacts become. Every peer steps it with the same inputs and compares it
// bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/guard_state.hpp"
#include "game/mp/gun_state.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::world {
class World;
}

namespace gw::mp {

inline constexpr std::size_t COMBAT_SLOTS = 16;

// A shot in flight: bullets, pellets and rockets alike. Speeds and distances
// are per tick.
struct Projectile {
    std::uint8_t has_target = 0;  // a homing lock is held
    std::uint64_t target = 0;     // id of the locked `ShotTarget`
    std::uint64_t owner = 0;      // the slot that fired it
    Vec3 position;
    Vec3 direction;  // unit
    float speed = 0.0f;
    float max_speed = 0.0f;  // the weapon's speed, which an accelerating shot grows to
    float travelled = 0.0f;
    float range = 0.0f;  // spent once travelled beyond it
    float damage = 0.0f;
    float blast_radius = 0.0f;
    std::uint32_t fired_frame = 0;
    std::uint16_t weapon = 0;
    std::uint8_t accelerating = 0;
    std::uint8_t first_step = 0;  // the next step is a random part of a full one
    std::uint8_t arcing = 0;
    std::uint8_t homing = 0;
    std::uint8_t guided = 0;  // its owner steers it with the look input
    std::uint8_t explodes = 0;
    std::uint8_t spent = 0;
    bool operator==(const Projectile&) const = default;
};

// Grenades, placed charges, timed bombs, trip mines and sticky objects: the
// guard tick's thrown weapon record, stepped here by the match's rules
// (`life` is the fuse, `strength` the damage, `second` the kind word).
using ThrownObject = ai::ThrownWeapon;

// One shot fired this tick, as aimed.
struct ShotRecord {
    std::uint64_t slot = 0;
    Vec3 origin;
    Vec3 direction;  // before spread
    std::uint16_t weapon = 0;
    bool operator==(const ShotRecord&) const = default;
};

// Something a shot can hit this tick: a slot's body or a bot.
struct ShotTarget {
    std::uint64_t id = 0;  // the slot, or the bot's slot
    Vec3 position;         // feet
    float head_height = 0.0f;
    float heading = 0.0f;  // radians
    std::uint8_t alive = 0;
    bool operator==(const ShotTarget&) const = default;
};

// Hit parts of a round.
inline constexpr std::uint16_t PART_HEAD = 5, PART_BODY = 4, PART_SIDE = 20, PART_LEGS = 49;

// A round's contact with a target.
struct RoundHit {
    std::uint16_t part = 0;
    std::uint16_t weapon = 0;
    float damage = 0.0f;
    Vec3 direction;  // of flight
    Vec3 point;
    std::uint64_t victim = 0;
    std::uint64_t attacker = 0;
    bool operator==(const RoundHit&) const = default;
};
// A blast reaching a target, after fall-off.
struct BlastHit {
    std::uint16_t weapon = 0;
    float damage = 0.0f;
    Vec3 centre;
    std::uint64_t victim = 0;
    std::uint64_t attacker = 0;  // all bits set: no slot
    bool operator==(const BlastHit&) const = default;
};
// Damage to the scenario's destructible item.
struct ObjectiveHit {
    float damage = 0.0f;
    std::uint64_t attacker = 0;
    bool operator==(const ObjectiveHit&) const = default;
};
using HitRecord = std::variant<RoundHit, BlastHit, ObjectiveHit>;

// The destructible item as shots see it.
struct ObjectiveSphere {
    Vec3 centre;
    float radius = 0.0f;
};

// The look input of a slot: its third and fourth analog values.
struct LookPair {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const LookPair&) const = default;
};

// A slot's guided-view bytes.
struct GuidedBytes {
    std::uint8_t active = 0;
    std::uint8_t linger = 0;
    bool operator==(const GuidedBytes&) const = default;
};

struct CombatState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    CombatState();
    CombatState(const CombatState&);
    CombatState& operator=(const CombatState&);
    CombatState(CombatState&&) noexcept;
    CombatState& operator=(CombatState&&) noexcept;
    ~CombatState();

    std::vector<Projectile> projectiles;
    std::vector<ThrownObject> thrown;
    std::vector<Blast> blasts;        // of the last resolved tick
    std::vector<ShotRecord> shots;    // fired this tick
    std::vector<GunState> guns;       // one per player slot, by slot number
    std::array<GuidedBytes, COMBAT_SLOTS> guided{};
    bool operator==(const CombatState&) const = default;

    // Advances everything in flight by one tick and turns every contact into
    // a hit record, decided against one state of the targets.
    std::vector<HitRecord> resolve_tick(const world::World& world, const WeaponTable& weapons,
                                        std::span<const ShotTarget> targets,
                                        const std::optional<ObjectiveSphere>& objective,
                                        const std::array<LookPair, COMBAT_SLOTS>& looks, Rng& rng,
                                        std::uint32_t frame, std::vector<Blast> pending);

    // The projectile pass and the guided views; spent shots are removed.
    void step_projectiles(const world::World& world, std::span<const ShotTarget> targets,
                          const std::optional<ObjectiveSphere>& objective,
                          const std::array<LookPair, COMBAT_SLOTS>& looks, Rng& rng, std::uint32_t frame,
                          std::vector<Blast>& blasts, std::vector<HitRecord>& hits);
    // The thrown objects, their limits and trip beams, then every blast
    // (the caller's pending ones among them) with the charges it sets off.
    void step_objects(const world::World& world, const WeaponTable& weapons, std::span<const ShotTarget> targets,
                      const std::optional<ObjectiveSphere>& objective, Rng& rng, std::vector<Blast> pending,
                      std::vector<Blast>& blasts, std::vector<HitRecord>& hits);
};

// One shot of `slot`: its record, then a detonation of the slot's placed
// objects of the weapon's kind, one thrown object, or one projectile per
// pellet with its own spread.
void net_shot_spread(CombatState& combat, const WeaponTable& weapons, std::uint64_t slot, std::uint8_t weapon,
                     Vec3 origin, Vec3 direction, Rng& rng, std::uint32_t frame);

// What a thrown object's step did this tick.
struct ThrownOutcome {
    enum class Kind : std::uint8_t { Nothing, Bounced, Landed, WentOff, Armed, Beep };
    Kind kind = Kind::Nothing;
    std::uint8_t material = 0;  // bounced: the surface's, low 6 bits
    Vec3 position;
    std::uint16_t weapon = 0;  // went off
    float radius = 0.0f;
    float damage = 0.0f;
    std::int64_t owner = ai::BLAST_NO_SOURCE;
    bool operator==(const ThrownOutcome&) const = default;
};

// One tick of a thrown object: flight, bounces, sticking, fuses, arming and
// a timed bomb's display.
ThrownOutcome thrown_object_step(ThrownObject& object, const world::World& world, Rng& rng);

// The scene's four match damage factors as a hit uses them.
struct DamageFactors {
    float scale = 1.0f;
    float head = 1.0f;
    float arm = 1.0f;
    float leg = 1.0f;
    std::uint8_t locational = 0;
    std::uint8_t triple = 0;
};

// The damage a hit deals before armour; armour takes its share by the rule
// bots' hits share (pain types 1 to 7 pass through it) and health what is
// left. A health below 1 becomes 0. Part -1 is a blast.
float damage_for_hit_part(float& health, float& armour, float raw, const DamageFactors& factors, std::int16_t part,
                          std::uint16_t pain);

// A bot's share of a hit: its armour byte after the hit and the damage that
// reaches its health.
struct BotDamage {
    std::uint8_t armour = 0;
    float dealt = 0.0f;
};
BotDamage damage_for_bot(std::uint8_t armour, float raw, const DamageFactors& factors, std::int16_t part);

// One effects event of the tick: a shot, or a slot hit by a round or a blast.
struct MpShotFx {
    std::uint8_t kind = 0;  // 0 no contact, 1 into the world; the bots' shots: 2 a slot hit, 3 a bot hit
    std::uint8_t material = 0;
    Vec3 normal;
    std::uint64_t victim = 0;  // the bots' shots of kinds 2 and 3: the slot or the bot hit
    std::uint64_t slot = 0;    // the shooter
    Vec3 origin;
    Vec3 direction;
    Vec3 end;
    float mark = 0.0f;  // the bots' shots: above 0 a visible hit
    std::uint8_t weapon = 0;
    std::uint8_t bot = 0;
    bool operator==(const MpShotFx&) const = default;
};
struct MpHitFx {
    std::uint64_t victim = 0;
    std::uint64_t attacker = ~std::uint64_t{0};  // all bits set: no slot
    Vec3 source;                                 // one metre above the victim's feet, minus the direction
    Vec3 direction;                              // zero for blasts
    Vec3 victim_point;                           // one metre above its feet
    float damage = 0.0f;                         // raw
    bool operator==(const MpHitFx&) const = default;
};
using MpFxEvent = std::variant<MpShotFx, MpHitFx>;

// The local slot's guided-shot camera.
struct GuidedView {
    Vec3 position;
    Vec3 look;
    std::uint16_t linger = 0;
    std::optional<std::uint8_t> active;  // none: no guided view
    bool operator==(const GuidedView&) const = default;
};

// What the match's effects keep of a tick and between ticks.
struct MpSoundRequest {
    std::uint32_t sound = 0;
    Vec3 position;
    bool operator==(const MpSoundRequest&) const = default;
};
struct MpTracer {
    Vec3 position;
    Vec3 direction;
    float speed = 0.0f;  // metres per tick
    float remaining = 0.0f;
    bool operator==(const MpTracer&) const = default;
};
struct MpDelayedSound {
    std::uint64_t slot = 0;
    std::uint32_t due = 0;
    std::uint32_t sound = 0;
    bool operator==(const MpDelayedSound&) const = default;
};
struct MpSoundEntry {
    std::uint32_t frame = 0;
    std::uint32_t sound = 0;
    Vec3 position;
    std::uint64_t slot = ~std::uint64_t{0};  // all bits set: none
    bool operator==(const MpSoundEntry&) const = default;
};
struct MpLastShot {
    std::uint32_t fired = 0;
    std::uint32_t frame = 0;
    bool operator==(const MpLastShot&) const = default;
};
struct MpBarkVoice {
    std::uint32_t active = 0;
    std::uint32_t voice = 0;
    bool operator==(const MpBarkVoice&) const = default;
};
struct MpBodyWatch {
    std::uint32_t tracked = 0;
    Vec3 last;
    bool operator==(const MpBodyWatch&) const = default;
};

struct MpFxState {
    std::vector<MpFxEvent> events;  // of the tick
    std::vector<MpSoundRequest> requests;
    std::vector<MpTracer> tracers;  // at most 24
    std::vector<MpDelayedSound> delayed;
    std::vector<MpSoundEntry> sound_record;
    std::array<MpLastShot, COMBAT_SLOTS> last_shots{};
    std::array<MpBarkVoice, 26> barks{};
    std::array<MpBodyWatch, COMBAT_SLOTS> watch{};
    std::uint8_t mute = 0;
    std::array<std::uint8_t, COMBAT_SLOTS> death_announced{};
    std::array<float, COMBAT_SLOTS> footstep_distance{};
    bool operator==(const MpFxState&) const = default;
};

}  // namespace gw::mp
