// Searchlights: groups of kind-0xDE placements within 3 units of one another.
// A head sweeps its beam round a circle, turns toward the player once he
// stands in the lit spot, raises its alarm channel while it tracks him, and
// drives its yoke, spot, beam and glare parts. Channels switch a searchlight
// on (once) or off (for good); a shot into the lamp puts it out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// Roles: parameter 0 of the placement, and the slot of `Searchlight::links`.
inline constexpr std::uint8_t SEARCHLIGHT_YOKE = 0;
inline constexpr std::uint8_t SEARCHLIGHT_HEAD = 1;
inline constexpr std::uint8_t SEARCHLIGHT_SPOT = 2;
inline constexpr std::uint8_t SEARCHLIGHT_BEAM = 3;
inline constexpr std::uint8_t SEARCHLIGHT_GLARE = 4;

// States of a head.
inline constexpr std::uint8_t SEARCHLIGHT_SWEEPING = 0;
inline constexpr std::uint8_t SEARCHLIGHT_TRACKING = 1;
inline constexpr std::uint8_t SEARCHLIGHT_SHOT_OUT = 2;
inline constexpr std::uint8_t SEARCHLIGHT_OFF = 3;

inline constexpr std::uint32_t SOUND_SEARCHLIGHT_ON = 229;
inline constexpr std::uint32_t SOUND_SEARCHLIGHT_SHOT = 230;

struct Searchlight {
    std::array<std::optional<std::uint64_t>, 5> links{};  // by role
    std::optional<std::uint16_t> light_option;            // a spot's lamp, while it shines
    std::uint64_t placement = 0;
    Mat4 transform{};
    Vec3 position;  // a head's lamp, a spot's lit point
    float yaw_centre = 0.0f;
    float amplitude = 0.0f;
    float pitch_centre = 0.0f;
    float sweep_time = 0.0f;  // a head's sweep clock; a spot's ticks since the player left it
    float pitch = 0.0f;
    float yaw = 0.0f;
    float glare_size = 1.0f;
    Vec3 box_min, box_max;
    Vec3 lamp_centre;
    float lamp_radius = 0.0f;
    Vec3 base_position;
    std::uint32_t spare = 0;
    bool visible = false;
    bool switched_off = false;
    bool unlit = false;
    bool glare_visible = false;
    std::uint8_t role = 0;
    std::uint8_t on_channel = 0;
    std::uint8_t off_channel = 0;
    std::uint8_t alarm_channel = 0;
    std::uint8_t state = SEARCHLIGHT_SWEEPING;
    std::uint8_t glare_alpha = 0xFF;
    // The point a head's beam lights, where the guard tick makes sparks every
    // 7th tick by `spark_phase`: `beam_state` is 2 while the lit head's pose
    // runs with a spot, `beam_hit_valid` 1 while its beam meets the world.
    // Switching the head off or shooting it out clears both.
    std::uint8_t beam_state = 0;
    std::uint8_t beam_hit_valid = 0;
    std::uint32_t spark_phase = 0;
    Vec3 beam_hit;
};

struct SearchlightSound {
    std::uint32_t id = 0;
    Vec3 position;
    bool operator==(const SearchlightSound&) const = default;
};

// A shot of the frame: a segment from start to end, or a point at start.
struct SearchlightShot {
    Vec3 start, end;
    float damage = 0.0f;
    std::uint8_t segment = 0;
};

struct SearchlightViewer {
    Vec3 player;
    Vec3 camera;
};

class Searchlights {
public:
    std::vector<Searchlight> lights;

    // One record per searchlight placement of the primary part, in placement
    // order. Draws once per placement and once more per spot.
    static Searchlights build(std::span<const Placement> placements, Rng& rng, const Level& level,
                              std::size_t primary_part);

    // One tick of the head at `index` (which must lie inside the list).
    std::vector<SearchlightSound> step(std::size_t index, const world::World& world, const SearchlightViewer& viewer,
                                       Channels& channels, std::span<const SearchlightShot> shots, std::uint32_t frame);

    // Puts the head out for every shot with positive damage that meets its lamp.
    void shot_test(std::size_t index, std::span<const SearchlightShot> shots, std::vector<SearchlightSound>& requests);

    // The point a spot's lamp shines at: the record's position, or the origin
    // for an index past the list.
    Vec3 lit_point(std::uint64_t index) const;

private:
    void pose(std::size_t index, const world::World& world, const SearchlightViewer& viewer);
    Mat4 spot_transform(std::size_t spot, Vec3 normal, Vec3 position);

    // Per spot: the last surface normal its beam met and the turn it gave. A
    // beam sweeping one floor meets the same normal tick after tick, and the
    // turn (six console sines) depends on the normal alone.
    struct SpotTurn {
        std::array<std::uint32_t, 3> normal_bits{};
        Mat4 turn{};
    };
    std::vector<std::optional<SpotTurn>> spot_turns_;
};

// The placements of kind 0xDE with bits 13 and 15 clear, by index, in order.
std::vector<std::uint64_t> searchlight_placement_indices(std::span<const Placement> placements);

// The sweep's (amplitude, centre) from its two limits in degrees.
std::pair<float, float> sweep_limits(std::uint32_t a, std::uint32_t b);

// The (pitch, yaw) of a sweep at tick t, each within (-π, π].
std::pair<float, float> sweep_angles(float t, float amplitude, float pitch_centre, float yaw_centre);

}  // namespace gw::objects
