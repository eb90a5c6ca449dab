#include "platform/gamepad.hpp"

#include <array>
#include <memory>
#include <utility>

#include <SDL.h>

namespace gw::platform {
namespace {

struct ButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};

// The host controller's buttons by position: south is the pad's cross, east
// its circle, west its square, north its triangle.
constexpr std::array<ButtonBit, 14> BUTTONS{{
    {SDL_CONTROLLER_BUTTON_A, pad::CROSS},
    {SDL_CONTROLLER_BUTTON_B, pad::CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, pad::SQUARE},
    {SDL_CONTROLLER_BUTTON_Y, pad::TRIANGLE},
    {SDL_CONTROLLER_BUTTON_BACK, pad::SELECT},
    {SDL_CONTROLLER_BUTTON_START, pad::START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad::L3},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad::R3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::L1},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::R1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::UP},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::LEFT},
}};

// The triggers count as pressed past half their travel.
constexpr Sint16 TRIGGER_PRESSED = 16384;

class SdlGamepad {
public:
    SdlGamepad() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~SdlGamepad() {
        if (controller_ != nullptr) SDL_GameControllerClose(controller_);
        if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    std::uint16_t read() {
        if (!ready_) return 0;
        SDL_GameControllerUpdate();
        if (controller_ != nullptr && SDL_GameControllerGetAttached(controller_) == SDL_FALSE) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
        if (controller_ == nullptr) open_first();
        if (controller_ == nullptr) return 0;
        std::uint16_t word = 0;
        for (const ButtonBit& b : BUTTONS)
            if (SDL_GameControllerGetButton(controller_, b.button) != 0) word |= b.bit;
        if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TRIGGER_PRESSED) word |= pad::L2;
        if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TRIGGER_PRESSED) word |= pad::R2;
        return word;
    }

private:
    void open_first() {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count && controller_ == nullptr; ++i)
            if (SDL_IsGameController(i) == SDL_TRUE) controller_ = SDL_GameControllerOpen(i);
    }

    bool ready_ = false;
    SDL_GameController* controller_ = nullptr;
};

}  // namespace

std::function<std::uint16_t()> open_sdl_gamepad() {
    auto pad = std::make_shared<SdlGamepad>();
    return [pad = std::move(pad)] { return pad->read(); };
}

}  // namespace gw::platform
