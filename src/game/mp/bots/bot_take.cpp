#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

std::uint8_t MpBot::take_pickup(const BotWeaponInfo&, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t,
                                float&) {
    return 0xFF;
}

}  // namespace gw::mp
