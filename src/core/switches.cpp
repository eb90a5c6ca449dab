#include "core/switches.hpp"

#include <cstdlib>
#include <string_view>

#include "core/text.hpp"

namespace gw {

bool switch_present(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> switch_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::string_view text(value);
    if (!utf8_valid(text)) return std::nullopt;
    return std::string(text);
}

bool OnceSwitch::on() const {
    std::call_once(once_, [this] {
        on_ = rule_ == SwitchRule::Present ? switch_present(name_) : switch_text(name_).has_value();
    });
    return on_;
}

bool FastSwitch::first_read() const {
    const bool on = once_.on();
    state_.store(on ? 1 : 0, std::memory_order_relaxed);
    return on;
}

namespace detail {
constinit const FastSwitch PROFILE_SWITCH("GW_PROFILE");
constinit const FastSwitch AILOG_SWITCH("GW_AILOG");
}  // namespace detail

}  // namespace gw
