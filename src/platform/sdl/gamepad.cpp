#include "platform/gamepad.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <map>

#include <SDL.h>

#include "platform/sdl/event_translation.hpp"

namespace gw::platform {
namespace {

// SDL's names are the roles: A is the south button, B the east, X the west,
// Y the north. The paddles, the touchpad and the extra face button (misc)
// are further buttons.
PadButton button_role(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Mode;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return PadButton::Other;
    }
}

// SDL's axes run −32768..32767, the vertical ones growing downward; the
// triggers 0..32767. Both ends reach ±1 exactly.
float unit(Sint16 v) { return v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f; }

std::optional<PadEvent> axis_event(const SDL_ControllerAxisEvent& e) {
    const float v = unit(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadEvent::axis_changed(PadAxis::LeftX, v);
        case SDL_CONTROLLER_AXIS_LEFTY: return PadEvent::axis_changed(PadAxis::LeftY, -v);
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadEvent::axis_changed(PadAxis::RightX, v);
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadEvent::axis_changed(PadAxis::RightY, -v);
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadEvent::axis_changed(PadAxis::LeftTrigger, v);
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadEvent::axis_changed(PadAxis::RightTrigger, v);
        default: return std::nullopt;
    }
}

class SdlGamepadReader;
// The reader the window's rounds hand their gamepad records to: the one
// opened last. Touched only on the thread that pumps SDL's events.
SdlGamepadReader* live_reader = nullptr;

class SdlGamepadReader final : public GamepadReader {
public:
    SdlGamepadReader() { live_reader = this; }
    ~SdlGamepadReader() override {
        if (live_reader == this) live_reader = nullptr;
        for (const auto& [id, controller] : open_) SDL_GameControllerClose(controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        // What the subsystem left queued would wait in SDL's queue forever.
        SDL_FlushEvents(GAMEPAD_EVENTS_FIRST, GAMEPAD_EVENTS_LAST);
    }
    SdlGamepadReader(const SdlGamepadReader&) = delete;
    SdlGamepadReader& operator=(const SdlGamepadReader&) = delete;

    std::size_t take_events(std::span<PadEvent> out) override {
        // Fewer than fit means the queue is empty: SDL's is taken in first.
        if (pending_.size() < out.size()) fill();
        const std::size_t n = std::min(out.size(), pending_.size());
        std::copy_n(pending_.begin(), n, out.begin());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    void translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED: added(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: removed(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (open_.contains(e.cbutton.which))
                    pending_.push_back(PadEvent::button_pressed(button_role(e.cbutton.button)));
                break;
            case SDL_CONTROLLERBUTTONUP:
                if (open_.contains(e.cbutton.which))
                    pending_.push_back(PadEvent::button_released(button_role(e.cbutton.button)));
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (open_.contains(e.caxis.which))
                    if (const std::optional<PadEvent> axis = axis_event(e.caxis)) pending_.push_back(*axis);
                break;
            default: break;  // the joystick records repeat the controller's
        }
    }

private:
    // One pump, then SDL's queue of controller and joystick events taken in
    // batches.
    void fill() {
        SDL_PumpEvents();
        std::array<SDL_Event, 64> batch;
        for (;;) {
            const int got = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                           GAMEPAD_EVENTS_FIRST, GAMEPAD_EVENTS_LAST);
            for (int i = 0; i < got; ++i) translate(batch[static_cast<std::size_t>(i)]);
            if (got < static_cast<int>(batch.size())) break;
        }
    }

    // SDL announces every controller present at start-up and each one
    // plugged in later, by device index; one already open is not opened twice.
    void added(Sint32 device_index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
        if (id < 0 || open_.contains(id)) return;
        SDL_GameController* controller = SDL_GameControllerOpen(device_index);
        if (controller == nullptr) return;
        open_.emplace(id, controller);
        pending_.push_back(PadEvent::connected());
        // What is held as it comes in makes no event of its own.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0)
                pending_.push_back(PadEvent::button_pressed(button_role(static_cast<std::uint8_t>(b))));
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            SDL_ControllerAxisEvent e{};
            e.axis = static_cast<Uint8>(a);
            e.value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a));
            if (e.value != 0)
                if (const std::optional<PadEvent> axis = axis_event(e)) pending_.push_back(*axis);
        }
    }

    void removed(SDL_JoystickID id) {
        const auto found = open_.find(id);
        if (found == open_.end()) return;
        SDL_GameControllerClose(found->second);
        open_.erase(found);
        pending_.push_back(PadEvent::disconnected());
    }

    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::deque<PadEvent> pending_;
};

}  // namespace

void hand_sdl_gamepad_event(const SDL_Event& record) {
    if (live_reader != nullptr) live_reader->translate(record);
}

std::unique_ptr<GamepadReader> open_sdl_gamepad_reader() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    return std::make_unique<SdlGamepadReader>();
}

}  // namespace gw::platform
