/*
 * Each function holds the advice by value, so moving one code out of it changes nothing of the
 * caller's; absent advice gives no text.
 */
#include "app/online/net_advice.hpp"

#include <utility>

namespace gw::app {

std::optional<std::string> take_first_advice_text(std::optional<net::MpReach> advice) {
    if (!advice) return std::nullopt;
    return std::move(advice->code);
}

std::optional<std::string> take_second_advice_text(std::optional<net::MpReach> advice) {
    if (!advice) return std::nullopt;
    return std::move(advice->my_code);
}

}  // namespace gw::app
