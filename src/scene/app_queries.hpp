// The application's small questions of the scene: what the scripts lay over
// the picture, which palette rows belong to effects spawned since the last
// palette capture, and two developer reports on the characters' animation
// sequences. The queries read the scene and its simulation and change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::scene {

struct Scene;
struct PaletteLayout;

// The black fade over the picture.
struct ScreenFade {
    bool present = false;
    float level = 0.0f;
    bool operator==(const ScreenFade&) const = default;
};

// A sprite a script shows in the 512 × 448 screen space.
struct ScriptSprite {
    std::uint32_t sprite = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool operator==(const ScriptSprite&) const = default;
};

// Everything the scripts lay over the picture, for the 2-D drawing: the
// letterbox bars, the script sprites, the fade, the white flash and whether
// the captions belong on top (only while a cut-scene camera runs).
struct HudOverlay {
    ScreenFade fade;
    std::uint8_t letterbox = 0;
    std::vector<ScriptSprite> sprites;
    float flash = 0.0f;
    bool captions = false;
    bool operator==(const HudOverlay&) const = default;
};

// The white flash of peak `peak` with `remaining` of its `duration` left:
// the peak down to half the time, then falling in a straight line to 0.
float flash_value(float remaining, float duration, float peak);

// The line of skeleton `skeleton` while the developer browses sequences:
// entry `browse` modulo its count of the skeleton's loaded sequences; empty
// when the scene loads none for it.
std::string skeleton_browse_line(const Scene& scene, std::uint8_t skeleton, std::uint64_t browse);
// The start animation ids of the scene's characters, each as eight hex
// digits, sorted and without repeats.
std::vector<std::string> start_animation_ids(const Scene& scene);

}  // namespace gw::scene
