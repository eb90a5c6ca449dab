// The colour table's multipliers: characters, pick-ups, attachments and
// world objects take the light of the room they stand in, pick-ups near the
// player pulse, lit, fading, keyed and effect-anchored attachments get their
// alphas, guards glow in special vision and a fired weapon's flash flickers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::scene {

struct Scene;
struct SceneInstance;
struct PaletteLayout;
struct AttachmentClasses;

using PaletteColour = std::array<float, 4>;  // red, green, blue, alpha multipliers
using ColourMult = std::array<float, 3>;     // red, green, blue

inline constexpr ColourMult WHITE_MULT{1.0f, 1.0f, 1.0f};
// At most this many pick-ups get a multiplier of their own.
inline constexpr std::size_t PICKUP_MULT_LIMIT = 65536;

// The colour multipliers of characters and pick-ups, and the attachments'
// colours when no slice of the table took them.
struct ColourMults {
    std::vector<ColourMult> characters;
    std::vector<ColourMult> pickups;
    std::optional<std::vector<PaletteColour>> attachments;
    // The scene's attachment classes the multipliers were made with, for the tail.
    std::shared_ptr<const AttachmentClasses> classes;
};

// The multipliers of one frame. The attachments read `given_map` when
// `use_given_map` (none: no keyed colours), else the scene's own script
// objects when any attachment is keyed. With `attachment_range` (which holds
// white) their colours go into it, one entry per attachment, and stop early
// when there are no characters or the range ends; without it they are
// listed. With `pickup_range` the pick-ups' colours go into it, opaque, as
// far as it reaches, the rest of it turns white, and none are listed.
ColourMults colour_mults(const Scene& scene, bool use_given_map, const ScriptObjectMap* given_map,
                         std::span<PaletteColour>* attachment_range, std::span<PaletteColour>* pickup_range = nullptr);

// The light of the room `p` stands in; white in no room or without a simulation.
ColourMult cel_colour(const Scene& scene, Vec3 p);
// A pick-up's pulse at frame `frame`: between 0.5 and 1, period 60 frames.
float pickup_pulse(std::uint32_t frame);
// Whether a pick-up at `p` is near enough to the eye at `eye` to pulse.
bool pickup_within_pulse(Vec3 p, Vec3 eye);
// A lit attachment's intensity in render mode 1: the 0–255 value quartered
// to 0–63.
float dimmed_intensity(float v);
// The flicker fraction of the held weapon's flash for `seed` at `frame`, in [0, 1).
float flash_fraction(std::uint32_t seed, std::uint32_t frame);

// The model and alpha byte of the effect node an effect draw entry names;
// none when its pool lacks the record.
struct EffectNodeLook {
    std::uint32_t model = 0;
    std::uint8_t alpha = 0;
};
std::optional<EffectNodeLook> effect_node(const sim::Sim& sim, const EffectDrawEntry& entry);

// The light attachment `a` is drawn with as colour factors (red, green,
// blue, intensity over 255): present when its light flag is set and the
// simulation's light record at its index carries its light id. The dim
// vision mode quarters the intensity.
std::optional<PaletteColour> attachment_light_colour(const sim::Sim& sim, const SceneInstance& a);

// The colour tail of the skin palette, in order: searchlight alphas; the
// character, attachment and pick-up multipliers; world-object and
// level-object colours; attachment alphas; the glow of guards; the held
// weapon's flash. `pal` is the frame's finished matrix palette.
void colour_tail(const Scene& scene, const PaletteLayout& layout, const FrameState& state, const ColourMults& mults,
                 std::span<const Mat4> pal, std::span<PaletteColour> cols);

// The colour table's first half: `cols` becomes the layout's entries and one
// more, all white, and the frame's multipliers are made, the attachments' and
// the pick-ups' written straight into their slices.
ColourMults colour_table_mults(const Scene& scene, const PaletteLayout& layout, const FrameState& state,
                               std::vector<PaletteColour>& cols);

// The frame's colour table: its first half, then the colour tail.
void colour_table(const Scene& scene, const PaletteLayout& layout, const FrameState& state, std::span<const Mat4> pal,
                  std::vector<PaletteColour>& cols);

}  // namespace gw::scene
