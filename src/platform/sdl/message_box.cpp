#include "platform/message_box.hpp"

#include <SDL.h>

namespace gw::platform {

bool show_error_message_box(const std::string& caption, const std::string& text) {
    // SDL opens the display for the box alone; without one it fails at once.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace gw::platform
