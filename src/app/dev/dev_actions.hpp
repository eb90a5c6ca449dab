// What the developer panel's actions do to the game: the free camera, the
// panel's clicks and actions (members of the App), and the respawn of the
// player's body where the free camera stands.
#pragma once

namespace gw::app {

struct App;

}  // namespace gw::app
