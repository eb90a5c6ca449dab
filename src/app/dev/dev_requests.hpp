// The developer tools' share of each frame's update: the panel's frame-rate
// figure, the free camera's flight, the commands the local HTTP panel queued
// and the status it shows.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dev/dev_commands.hpp"
#include "app/dev/panel_query.hpp"
#include "app/entry/startup_services.hpp"
#include "core/console_math.hpp"

namespace gw::app {

struct App;
struct InputState;

// The free camera's speed in units a second, and with left Shift held.
inline constexpr float FREE_CAM_SPEED = 8.0f;
inline constexpr float FREE_CAM_FAST_SPEED = 40.0f;
// The HTTP panel's status is written at least this often, in 60 Hz frames.
inline constexpr std::uint32_t DEV_STATUS_PERIOD = 30;

// The panel's frame rate after a frame of `dt` seconds: the first frame
// sets it, later ones blend in with a tenth of a second's weight (the
// weight 0.9 per 60 Hz frame); a frame of no time changes nothing.
float smoothed_fps(float fps, float dt);

// Where the free camera stands after `dt` seconds of the held keys: W and S
// along the view, D and A to the side (the frame's camera basis: yaw 0 looks
// along +z, right is -x), Space and left Control up and down.
Vec3 free_camera_step(const InputState& input, float dt);

// What one frame of panel requests did.
struct DevRequestsOutcome {
    std::size_t commands = 0;     // commands carried out
    bool status_written = false;  // the HTTP panel's status refreshed
};

// Runs a command that the panel does not answer itself.
using DevCommandRunner = std::function<DevReply(App&, const DevParams&)>;

DevRequestsOutcome dev_requests(App& app, float dt, const DevCommandRunner& run);
// The same with the developer tools' own `run_dev_command`.
DevRequestsOutcome dev_requests(App& app, float dt);

// The HTTP panel's status document: the loaded level, the weapon in the
// player's hand, the listed weapons and the NPC pool's skins, on one line.
// Names are escaped for JSON: backslash, double quote and every control
// character below U+0020.
std::string dev_status_json(const App& app);
// The fixed document while no level is loaded.
inline constexpr std::string_view DEV_STATUS_NO_LEVEL =
    R"({"level":"none","stamp":0,"current":{},"weapons":[],"npcs":[]})";
// A text as the inside of a JSON string, by the document's rule above.
void append_json_text(std::string& out, std::string_view text);

}  // namespace gw::app
