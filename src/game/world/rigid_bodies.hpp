// Loose bodies that float in, drift with and bob on volumes of liquid: the
// volumes (boxes placed by kind words 0xC023 and 0xC047), the currents placed
// inside them (kind 0xDF), and the bodies themselves (kind 0xD8), each a rigid
// body with a mass, an inertia, an orientation and damping. Every body is also
// a moving object of the collision world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "game/world/world_objects.hpp"

namespace gw::world {

class World;

// A contact queued on a body by the combat code.
struct BodyContact {
    float magnitude = 0;  // strength of a push
    Vec3 normal;          // handed to the contact spin; a push carries minus its direction here
    Vec3 direction;       // the push direction
    Vec3 point;           // the contact point
    Vec3 end;             // where the contact point has to go (separations)
    std::uint8_t type = 0;
};

// Contact types the response tells apart; every other type is a separation.
inline constexpr std::uint8_t CONTACT_PUSH = 5;
inline constexpr std::uint8_t CONTACT_IGNORED_A = 3;
inline constexpr std::uint8_t CONTACT_IGNORED_B = 26;
// A contact mode that leaves out the contact spin.
inline constexpr std::uint16_t CONTACT_MODE_NO_SPIN = 0x400;

// A push a body took: its impact parameter and where the body was.
struct CollideEvent {
    std::uint32_t impact_param = 0;
    Vec3 position;
    bool operator==(const CollideEvent&) const = default;
};

struct Volume {
    std::uint64_t has_current = 0;
    std::uint64_t current = 0;
    std::uint32_t kind = 1;
    std::uint32_t cell = 0;  // the volume placement's index; compared with World::cell_at's cell
    Vec3 min, max;
    float surface = 0;  // max.y for 0xC023, -500 for 0xC047
};

struct Current {
    Vec3 direction;
    Vec3 origin;
    float strength = 0;
    float active = 0;  // the current acts only when this is not 0
    float speed = -1.0f;
    float inverse_extent = 0;
    std::uint8_t enabled = 1;
};

// One body. `anchor` is its velocity: impulses change it by impulse / mass,
// the linear damping pulls it toward the sinking speed, and the step moves
// `position` by it.
struct RigidBody {
    std::uint64_t in_current = 0;
    std::uint64_t current = 0;
    std::vector<BodyContact> contacts;  // queued since the last collide
    std::uint32_t volume_kind = 0;
    std::uint32_t volume_cell = 0;
    Vec3 anchor;
    Vec3 spin;  // radians per second
    Vec3 drift;
    Vec3 spin_rate;
    Vec3 impulse;
    Vec3 twist;
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major; rows are the body's axes
    Vec3 position;
    float lever = 0;
    float radius = 0;
    Vec3 push_sum;  // the world's push-outs, summed by the contact sweep
    float push_spare = 0;
    std::uint32_t in_volume = 0;
    float surface = 0;
    float top = 0;
    std::int32_t object_id = -1;
    std::uint32_t model = 0;
    std::uint32_t impact_param = 0xFFFF;
    Quat orientation{0, 0, 0, 1};
    std::uint32_t sound = 0;
    float mass = 0;
    float inverse_mass = 0;
    std::array<float, 3> inertia{};
    std::array<float, 3> inverse_inertia{};
    float bounce = 0;
    float linear_damping_time = 0;
    float angular_damping_time = 0;
    std::uint16_t shape = 0;
    Vec3 local_centre;
    float model_radius = 0;
    std::uint16_t placement_index = 0;
    std::uint16_t flags = 0x44;
    std::uint16_t contact_mode = 0;
    std::uint8_t inertia_valid = 0;
    std::uint8_t param3 = 0;

    // Moves the queued impulse and twist into `anchor` and `spin`, damps,
    // moves and turns the body by `dt` seconds.
    void integrate(bool skip_impulses, float dt);
    void apply_impulses();
    // Takes from `twist` part of the motion along a contact's normal and tangents.
    void damp_contact_spin(Vec3 normal, Vec3 point);
    // The contact response of a free (shape 0) body.
    void point_contacts(std::span<const BodyContact> contacts, std::vector<CollideEvent>& events);
    // The contact response of a body with locked axes: swept out of the world
    // geometry around its cell, then turned by the pushes.
    void world_contacts(const World& world, std::optional<std::uint64_t> cell, std::span<const BodyContact> contacts,
                        std::vector<CollideEvent>& events);
};

struct VolumeHit {
    std::uint32_t found = 0;
    float top = 0;
    Vec3 flow;
};

struct StepResult {
    std::uint32_t splashed = 0;
    Vec3 position;  // when splashed
};

// The result of a capsule swept out of the cells around a body.
struct SweepResult {
    bool hit = false;
    Vec3 point;         // the tracked point before the largest push
    Vec3 displacement;  // the sum of the pushes
};
// Pushes the capsule from `start` to `end` out of every cell the world reaches
// from `cell`, moving both ends and `tracked` with each push.
SweepResult sweep_contacts(const World& world, std::uint64_t cell, Vec3& start, Vec3& end, float radius, Vec3& tracked);

struct RigidBodies {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    RigidBodies();
    RigidBodies(const RigidBodies&);
    RigidBodies& operator=(const RigidBodies&);
    RigidBodies(RigidBodies&&) noexcept;
    RigidBodies& operator=(RigidBodies&&) noexcept;
    ~RigidBodies();

    std::vector<RigidBody> bodies;
    std::vector<Current> currents;
    std::vector<Volume> volumes;
    std::uint32_t multi_volume_count = 0;  // bodies in two or more volumes or cells at build

    // With a world, a body's volume is the one of the cell its centre lies in;
    // without one, the first volume whose box holds the centre.
    static RigidBodies build(const Level& level, const World* world);

    VolumeHit volume_at(Vec3 p) const;
    // One tick of body `index`; `phase` is a tick counter's low 4 bits. One
    // draw of `rng` when the body is under its volume's surface and the phase
    // is not 0, none otherwise.
    StepResult step(std::size_t index, std::uint8_t phase, Rng& rng);
    // Hands the body's queued contacts to its contact response.
    void collide(const World& world, std::size_t index, std::vector<CollideEvent>& events);
    // One moving object per body, keyed index | 1 << 43.
    void world_objects(std::vector<WorldObject>& out) const;

private:
    Vec3 flow_of(const Current& current, Vec3 p) const;
};

}  // namespace gw::world
