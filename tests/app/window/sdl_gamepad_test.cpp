// The SDL gamepad reader on SDL's own virtual game controller, without a
// display: the roles of its buttons and axes, the vertical sticks turned to
// grow upward, and a controller pulled out and plugged in again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/frame/gamepad_input.hpp"
#include "platform/gamepad.hpp"
#include "support/scoped_variable.hpp"

namespace gw::app {
namespace sdl_gamepad_test {

using platform::PadAxis;
using platform::PadButton;

// SDL's virtual controller with every button and axis of a game controller,
// held open for setting its inputs; detached at the end.
class VirtualController {
public:
    VirtualController() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualController() { detach(); }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    bool ready() const { return stick_ != nullptr; }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(stick_, a, v); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0); }
    void detach() {
        if (stick_ != nullptr) SDL_JoystickClose(stick_);
        stick_ = nullptr;
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

// What the reader said, by kind: pressed and released roles in order, the
// last value of each axis, the connects and disconnects.
struct ReaderLog {
    std::vector<PadButton> pressed, released;
    std::map<PadAxis, float> axes;
    int connects = 0, disconnects = 0;
};

ReaderLog drain(platform::GamepadReader& reader) {
    ReaderLog log;
    while (const std::optional<platform::PadEvent> e = reader.next_event()) {
        using Kind = platform::PadEvent::Kind;
        switch (e->kind) {
            case Kind::ButtonPressed: log.pressed.push_back(e->button); break;
            case Kind::ButtonReleased: log.released.push_back(e->button); break;
            case Kind::Axis: log.axes[e->axis] = e->value; break;
            case Kind::Connected: ++log.connects; break;
            case Kind::Disconnected: ++log.disconnects; break;
            default: break;
        }
    }
    return log;
}

#define GW_NEED_SDL_PAD(reader)                                                              \
    const test::ScopedVariable video_driver("SDL_VIDEODRIVER", "dummy");                     \
    std::unique_ptr<platform::GamepadReader> reader = platform::open_sdl_gamepad_reader();   \
    if (!reader) GTEST_SKIP() << "SDL's game controllers did not start: " << SDL_GetError(); \
    static_assert(true)

TEST(SdlGamepad, RolesByPositionAndTheVerticalAxesGrowUpward) {
    GW_NEED_SDL_PAD(reader);
    VirtualController pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    EXPECT_EQ(drain(*reader).connects, 1);

    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's up
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    for (const SDL_GameControllerButton b :
         {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
          SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT})
        pad.button(b, true);
    ReaderLog log = drain(*reader);
    std::ranges::sort(log.pressed);  // SDL reports a round's changes in its own order
    EXPECT_EQ(log.pressed, (std::vector<PadButton>{PadButton::South, PadButton::East, PadButton::West, PadButton::North,
                                                   PadButton::LeftShoulder, PadButton::Back, PadButton::Start,
                                                   PadButton::DPadUp, PadButton::DPadLeft, PadButton::Mode}));
    EXPECT_EQ(log.axes.at(PadAxis::LeftY), 1.0f);
    EXPECT_EQ(log.axes.at(PadAxis::RightX), -1.0f);
    EXPECT_EQ(log.axes.at(PadAxis::RightY), -1.0f);
    EXPECT_EQ(log.axes.at(PadAxis::RightTrigger), 1.0f);
    EXPECT_EQ(log.axes.at(PadAxis::LeftX), 16384.0f / 32767.0f);

    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(drain(*reader).released, std::vector<PadButton>{PadButton::South});
}

TEST(SdlGamepad, APadWordFromTheVirtualControllerAndItsHotPlug) {
    GW_NEED_SDL_PAD(reader);
    ActionElfTables tables;
    tables.stick_mapping = StickResponse{};
    std::optional<GamepadInput> input = GamepadInput::create(std::move(reader), tables);
    ASSERT_TRUE(input);
    {
        VirtualController pad;
        ASSERT_TRUE(pad.ready()) << SDL_GetError();
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);   // half right
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        // SDL may report a trigger held at the connect a round later.
        (void)input->poll();
        (void)input->poll();
        EXPECT_TRUE(input->pad.connected);
        EXPECT_EQ(input->pad.left_x, 191);
        EXPECT_EQ(input->pad.left_y, 0);
        EXPECT_EQ(input->pad.right_x, 127);
        EXPECT_EQ(input->pad.buttons, 0x0040 | 0x0001);
        EXPECT_EQ(input->take_new_buttons(), 0x0040 | 0x0001);
    }
    // Pulled out: released and centred.
    (void)input->poll();
    EXPECT_EQ(input->pad, ConsolePad{});

    // Plugged in again with Cross held: a new press for the menus.
    VirtualController again;
    ASSERT_TRUE(again.ready()) << SDL_GetError();
    again.button(SDL_CONTROLLER_BUTTON_A, true);
    (void)input->poll();
    EXPECT_EQ(input->take_new_buttons(), 0x0040);
    EXPECT_TRUE(input->pad.connected);
    again.detach();
    (void)input->poll();
    EXPECT_FALSE(input->pad.connected);
}

}  // namespace sdl_gamepad_test
}  // namespace gw::app
