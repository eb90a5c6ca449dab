// What the developer panel's actions do to the game: the free camera, the
// panel's clicks and actions (members of the App), and the respawn of the
// player's body where the free camera stands.
#pragma once

#include <cstdint>

namespace gw::app {

struct App;

// The body stands this far below the free camera's eye when it is put there.
inline constexpr float FREE_CAM_EYE_HEIGHT = 0.7f;

// With a loaded level, a new player body spawned under the free camera with
// its heading, in place of the old one; then, with or without a level, the
// renderer forgets where the eye was, because the view jumps.
void respawn_at_free_camera(App& app);

// The renderer starts tracking the eye's cel afresh (none, last eye at the origin).
void forget_eye_cel(App& app);

// Whether the loaded level holds the weapon's model: true without a level or
// without a weapon table (nothing to load then), and for a weapon without a
// model.
bool level_holds_weapon_model(const App& app, std::uint8_t weapon);

}  // namespace gw::app
