// Objects that follow or turn along a key path of the level: the keyed-path
// objects (movers the player can start) and the path rotators, watching devices
// that sweep their path, notice a target that stays in view, follow it with an
// alarm and go back to their path once it is lost.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/key_path.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

inline constexpr std::uint16_t NO_START_SOUND = 0xFFFF;

struct PathObject {
    KeyPath keys;
    std::uint64_t placement = 0;
    Mat4 transform{};
    std::uint32_t rate = 0;  // ticks for the whole path
    float path_time = 0.0f;
    std::uint32_t model_id = 0;  // 0: no collision object
    float stop_time = 0.0f;
    float radius = 0.0f;
    Vec3 centre;
    std::uint16_t channel = 0;
    std::uint16_t state = 0;
    std::uint16_t flags = 0;  // PLAYER_STARTS: the player may start it
    std::uint16_t tag1 = 0;
    std::uint16_t start_sound = NO_START_SOUND;
    bool smooth = false;

    static constexpr std::uint16_t PLAYER_STARTS = 4;
};

struct PathMoverNote {
    std::uint16_t sound = 0;
    Vec3 position;
    bool operator==(const PathMoverNote&) const = default;
};

struct PathMovers {
    std::vector<PathObject> movers;
    std::vector<PathMoverNote> sound_notes;
};

struct RotatorNote {
    std::uint32_t sound = 0;
    Vec3 position;
    bool operator==(const RotatorNote&) const = default;
};

// What a rotator watches for.
struct RotatorTarget {
    Vec3 position;
    Vec3 eye;
};

enum class RotatorState : std::int16_t { Sweep = 0, Alarm = 1, Return = 2, Off = 3 };

struct PathRotator {
    static constexpr std::uint32_t SOUND_LOOP = 1194;
    static constexpr std::uint32_t SOUND_SWEEP = 1245;
    static constexpr std::uint32_t SOUND_ALARM = 1193;

    KeyPath keys;
    std::uint64_t placement = 0;
    Mat4 transform{};  // rows: right, up, forward, position
    Quat rotation;
    Vec3 position;
    float advance = 0.0f;  // key units per tick
    float path_time = 0.0f;
    float cone_cos = 0.0f, cone_sin = 0.0f;  // of the view cone's half angle
    float beam_length = 0.0f;
    std::uint32_t beam_mode = 0;  // not 0: the beam line test comes first
    std::uint32_t tag7 = 0;
    float alarm_time = 0.0f;  // seconds in Alarm
    float beep_time = 0.0f;
    std::uint32_t voice = 0;  // handle of the looping sound, 0 none
    float beam_reach = 0.0f;
    std::uint16_t last_key = 0;  // 0: no path to follow
    std::uint16_t alarm_channel = 0;
    std::uint16_t disable_channel = 0;
    std::uint16_t channel = 0;  // held set by a monitor showing this rotator
    RotatorState state = RotatorState::Sweep;
    std::int16_t sight_count = 0;
    bool is_camera = false;
    bool seen = false;
    bool watched = false;
    bool view_off = false;  // written by the guards' tick before each step
    std::uint8_t group = 0;

    void step(const world::World& world, const RotatorTarget& target, Channels& channels, std::uint32_t source,
              SoundEvents& sounds, std::vector<RotatorNote>& notes);
    bool target_in_view(const world::World& world, const RotatorTarget& target);

private:
    void sound(std::uint32_t id, SoundEvents& sounds, std::vector<RotatorNote>& notes);
    void stop_voice(SoundEvents& sounds);
    void set_pose(Quat q);
};

struct PathRotators {
    std::vector<PathRotator> rotators;
    std::vector<RotatorNote> sound_notes;
};

// A rotator's kind word: kind 0x28 with bits 13 and 15 clear.
bool is_rotator_kind(std::uint32_t kind_word);

KeyPath path_keys(std::span<const std::uint8_t> item);

PathMovers build_path_movers(std::span<const Placement> placements,
                             std::span<const std::vector<std::uint8_t>> key_path_blocks, const Level& level,
                             std::size_t primary_part);
PathRotators build_path_rotators(std::span<const Placement> placements,
                                 std::span<const std::vector<std::uint8_t>> key_path_blocks);

// The object's world bounding sphere: centre (x, y, z) and radius.
struct PathSphere {
    Vec3 centre;
    float radius = 0.0f;
};
PathSphere path_object_sphere(const PathObject& object);
// The player's use request on a keyed-path object.
bool path_object_use(PathObject& object, Channels& channels, std::uint32_t source);

// The rotation matrix of q with `position` as its translation row.
Mat4 rotator_pose(Quat q, Vec3 position);

}  // namespace gw::objects
