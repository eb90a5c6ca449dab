// Helicopters (placements of kind 0x2F): each waits for its channel, flies the
// key paths of its path group, attacks the player with missiles or guns when it
// can see him, smokes when badly hurt and, once destroyed, leaves along its
// exit path or ends at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/use_objects.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// One part sphere of the helicopter's character instance, as the player's
// bullets test it.
struct CopterPart {
    std::uint32_t kind = 0;  // 1: a part that is there
    Vec3 centre;
    float radius = 0.0f;
    bool operator==(const CopterPart&) const = default;
};

struct CopterHit {
    float amount = 0.0f;
    std::uint16_t flags = 0;  // kind 4 with 0x10 weighs nothing
    std::uint8_t kind = 0;    // 0 to 8
};

enum class CopterShotKind : std::uint16_t { AttackMarker = 0, Missile = 1, Gun = 2 };

struct CopterShot {
    CopterShotKind kind = CopterShotKind::AttackMarker;
    std::uint16_t code = 0;
    Vec3 position;
    Vec3 direction;
    std::uint32_t word = 0;  // 1503 for missiles
    bool operator==(const CopterShot&) const = default;
};

enum class CopterState : std::uint16_t {
    Start = 0,
    Fly = 1,
    Attack = 2,
    Unused = 3,
    Leaving = 4,
    LeavingOnExit = 5,
    Destroyed = 6,
};

// A gun mount or the missile launcher of the helicopter's model.
struct CopterMount {
    bool present = false;
    Vec3 position;
    Vec3 direction;
    float speed = 0.0f;
    std::uint8_t mount = 0;  // launcher: not 0 raises the missile flag
};

// What the guards' tick hands to each step.
struct CopterContext {
    std::span<const std::uint32_t> skip_models;  // never block the sight test
    const world::World* world = nullptr;
    CopterMount gun_a, gun_b, launcher;
    std::uint8_t attack_mode = 0;  // read and written
    float time_factor = 1.0f;
    std::uint32_t level_id = 0;
    bool attacks_allowed = true;
    Vec3 target;
    Vec3 eye;
};

struct CopterStep {
    bool destroyed = false;
    Vec3 position;  // with `destroyed`
    bool activated = false;
    bool moved = false;
    std::vector<CopterShot> shots;
};

struct PathProgress {
    bool ended = false;
    bool moved = false;
};

struct Copter {
    static constexpr float SIGHT_RANGE2 = 1000000.0f;
    static constexpr std::uint16_t NEVER_ATTACKS = 100;  // a delay channel that marks a peaceful flight
    static constexpr std::uint32_t MISSILE_WORD = 1503;
    static constexpr std::uint32_t SIGHT_FLAGS = 0x2E;

    std::optional<std::size_t> path;
    std::optional<std::size_t> exit_path;
    std::array<std::optional<std::array<std::uint8_t, 24>>, 9> slots{};  // kept empty
    std::vector<CopterHit> hits;
    std::optional<Vec3> smoke_point;  // set by the guards' tick from the model
    std::uint64_t placement = 0;
    std::uint8_t statistics = 0;  // added to the guards' statistics total every tick
    Mat4 transform{};  // rows 0-2 axes (row 2 forward), row 3 position
    std::array<std::uint32_t, 2> script_ids{};
    float path_position = 0.0f;
    float damage = 0.0f;
    float health = 299.0f;
    std::uint16_t missile_counter = 0;
    std::uint16_t missile_flag = 0;
    float recent_damage = 0.0f;
    std::uint16_t wait_channel = 0;
    std::uint16_t done_channel = 0;
    std::uint16_t delay_channel = 0;
    std::uint16_t delay = 0;
    std::uint16_t alternatives = 0;
    CopterState state = CopterState::Start;
    std::uint16_t attack_timer = 0;
    std::uint8_t done = 0;
    std::uint8_t hit_this_tick = 0;
    // What the player's bullets read of it, written by the guards' tick.
    std::array<CopterPart, 9> parts{};    // the part spheres of its character instance
    std::uint32_t part_mask = 0;          // bit k: part k is there
    Vec3 aim_point;                       // where homing bullets steer: its fourth part's centre
    std::uint32_t aim_set = 0;            // 1 while the fourth part gave `aim_point` this tick
    std::vector<std::uint32_t> part_ids;  // its script objects' actors: no obstacle to the sight of it
    std::uint16_t disabled = 0;           // homing bullets pass it over while not 0
    std::uint8_t destroyed = 0;           // 1 once its damage passed its health

    // One tick. `frame` is also the source word of the channels it sets;
    // `crash_now` (the level's channel-0x53 flag) ends a wreck at once.
    CopterStep step(std::span<const EnvPath> paths, Channels& channels, ParticleList& particles, std::uint32_t frame,
                    bool crash_now, Rng& rng, CopterContext& context);
    PathProgress follow_path(std::span<const EnvPath> paths, Rng& rng);
    bool can_see(const CopterContext& context, Vec3 target, Vec3 eye) const;
    std::optional<CopterShot> missile_shot(bool mount_flag, Vec3 source, float speed, Vec3 target, bool level_8);
    std::optional<CopterShot> gun_shot(std::uint32_t frame, float time_factor, bool level_8, const CopterMount& a,
                                       const CopterMount& b, Vec3 target, Rng& rng) const;

    static std::vector<Copter> build(std::span<const Placement> placements, std::span<const EnvPath> paths,
                                     std::uint32_t difficulty);
    static float health_for(std::uint32_t difficulty);

    Vec3 position() const { return {transform[3][0], transform[3][1], transform[3][2]}; }
    Vec3 forward() const { return {transform[2][0], transform[2][1], transform[2][2]}; }
};

// Appends the helicopter's character instance: flag word 0x00080008, the
// transform as current and previous, hidden while its channel is set up but
// not on (a channel out of range counts as not on).
void copter_actor_add(NisActors& actors, std::uint64_t placement, std::uint64_t model_id, const Mat4& transform,
                      std::uint16_t channel, const Channels& channels);

}  // namespace gw::objects
