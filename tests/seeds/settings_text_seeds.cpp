// Seeds of the settings file's target: a file as the game writes it and one
// edited by hand.
#include "seeds/seeds.hpp"

#include <string_view>

GW_SEEDS(settings_text) {
    constexpr std::string_view written =
        "# options\n\n[adv]\n0x0196 = 1\n0x05b7 = 2\n\n[mp]\n0x0296 = -25\n0x0197 = 0\n\n"
        "[av]\n0x0194 = 80\n0x0193 = 100\nscreen_x = -12\nscreen_y = 4\n\n[cn]\n0x01f3 = 3\n0x0492 = 1\n";
    constexpr std::string_view edited =
        "[av]\r\n  0x0x194 = 250 # loud\r\n0X193=-5\r\nscreen_x = 999\r\n[ other ]\r\nk = 1\r\n[mp]\r\n196 = +1\r\n";
    return {{"written", {written.begin(), written.end()}}, {"edited", {edited.begin(), edited.end()}}};
}
