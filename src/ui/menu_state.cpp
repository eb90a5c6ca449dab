#include "ui/menu_state.hpp"

namespace gw::ui {

std::uint8_t state_flag_for(std::uint8_t state) {
    switch (state) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 9:
            return 1;
        default:
            return 0;
    }
}

}  // namespace gw::ui
