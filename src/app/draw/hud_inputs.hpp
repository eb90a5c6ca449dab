// What the in-game HUD reads of a scene and its simulation: the one place
// that knows where each of the HUD's inputs lives, and the HUD of a scene
// drawn from them.
#pragma once

#include "render/draw_list_2d.hpp"
#include "ui/hud_frame.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// The scene's HUD inputs. The simulation keeps some of them nowhere yet;
// those stand at their neutral values (named in the reader).
ui::HudInputs hud_inputs(const scene::Scene& scene);

// The HUD of the scene's frame.
render::DrawFrame2d draw_scene_hud(const scene::Scene& scene, const ui::HudContext& context);

}  // namespace gw::app
