// The point lights of the simulation: the level's static lights, the placed
// lamps, the searchlights' lamps and the short flashes of effects. The tick
// ages, switches and flickers them; the renderer turns them into render lights
// and picks the two that matter most for each draw.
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
#include "game/objects/searchlights.hpp"

namespace gw::objects {

inline constexpr std::uint8_t LIGHT_ORDINARY = 0;
inline constexpr std::uint8_t LIGHT_SEARCHLIGHT = 2;

struct DynamicLight {
    std::optional<std::uint32_t> owner;  // the searchlight of a searchlight lamp
    Vec3 position;
    float radius = 0.0f;
    float intensity = 0.0f;
    std::uint32_t spare = 0;
    std::uint16_t life = 0;  // ticks left; 0 never expires
    std::uint16_t channel = 0;
    std::uint16_t blink_ticks = 0;  // 0: no flicker
    std::uint16_t steady_base = 0;
    std::uint16_t flicker = 0;  // below 4096 steady, from 4096 blinking
    std::uint16_t blink_mask = 0;
    std::uint16_t light_value = 0;
    std::uint8_t on = 1;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t kind = LIGHT_ORDINARY;
};

struct RenderLight {
    std::uint32_t owner_tag = 0;  // 1: `owner_index` names a searchlight
    std::uint32_t owner_index = 0;
    std::array<float, 4> position{};
    std::array<float, 4> target{};
    Vec3 colour;  // 0..255
    float intensity = 0.0f;
    float inv_radius_sq = 0.0f;
    std::uint8_t on = 0;
    std::uint8_t kind = 0;
};

// Rows: first light's position, second light's position, first light's
// colour times brightness with 1/radius², the second's likewise.
using LightRows = std::array<std::array<float, 4>, 4>;
using LightPlanes = std::array<std::array<float, 4>, 4>;

// Draw flag bits that choose the lights of a draw.
inline constexpr std::uint32_t DRAW_LIT_BY_WORLD = 0x80;
inline constexpr std::uint32_t DRAW_EFFECT_LIGHTS = 0x100;

// A light of the running cut-scene, rebuilt from its light commands every tick.
struct ScriptedLight {
    std::uint32_t kind = 0;
    std::uint32_t word = 0;
    std::array<std::uint32_t, 3> position{};  // the command's words, float bits
    std::uint32_t value = 0;
    float intensity = 1.0f;
    std::array<std::uint32_t, 4> words{};
    std::uint16_t half = 0;
    std::uint8_t on = 1;
    std::uint16_t command_word = 0;
    std::uint8_t command_byte = 0;
    bool flag = false;  // the command's last byte was 1
    bool operator==(const ScriptedLight&) const = default;
};

class DynamicLights {
public:
    std::vector<DynamicLight> lights;
    std::vector<ScriptedLight> scripted;

    // Appends a light that lives `life` ticks (0 for 65535: never ageing out)
    // and flickers with period `blink`; one draw. Returns its index.
    std::size_t add(float radius, float intensity, Vec3 position, std::uint32_t colour, std::uint16_t channel,
                    std::uint16_t life, std::uint8_t kind, std::uint16_t blink, Rng& rng);
    // The primary part's static lights, one draw each.
    void add_level_lights(const Level& level, std::size_t primary_part, Rng& rng);
    // A light placement (kind 0x4E) of the part; one draw. Other placements add nothing.
    void add_placed_light(const Level& level, std::size_t part, std::size_t placement, Rng& rng);
    // One tick: ageing, channels, flicker; `frame` is the frame number + 1.
    void step(const Channels& channels, std::uint32_t frame, Rng& rng);

    // Both lists in order as render lights, searchlight lamps aimed at their spots.
    static std::vector<RenderLight> iter(std::span<const DynamicLight> lights, std::span<const DynamicLight> transient,
                                         const Searchlights& searchlights);
};

// The two lights that matter most to a draw with bounding sphere (centre, radius).
LightRows pick_for_render(std::span<const RenderLight> lights, Vec3 centre, float radius, std::uint32_t flags);

bool render_lights_equal(std::span<const RenderLight> a, std::span<const RenderLight> b);

// Whether the sphere lies on the inner side of all four planes (a, b, c, d).
bool sphere_in_planes(Vec3 centre, float radius, const LightPlanes& planes);

}  // namespace gw::objects
