/*
 * Turns a float into text by taking its digits and decimal exponent apart and placing the point
 * again by hand.
 */
#include "core/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace gw {

std::string debug_float(float value) {
    // A NaN loses its sign here, while negative zero keeps it and comes out as "-0.0".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
    // The shortest round-trip digits and their exponent, from "d.ddde±x".
    std::array<char, 64> buf{};
    const std::to_chars_result r =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    const std::string_view exp_text = text.substr(e + 1);
    // from_chars refuses a leading plus, so it is stepped over; a minus is read as part of the
    // number.
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);

    std::string out = std::signbit(value) ? "-" : "";
    const float magnitude = std::fabs(value);
    if (magnitude != 0.0f && (magnitude < 1e-4f || magnitude >= 1e16f)) {
        out += digits.front();
        if (digits.size() > 1) out += "." + digits.substr(1);
        return out + "e" + std::to_string(exponent);
    }
    if (magnitude == 0.0f) return out + "0.0";
    // 0.00025 has digits "25" and exponent -4, so three zeros go in: "0.00025".
    if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 100 has digits "1" and three whole places, so two zeros are added: "100.0".
    if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace gw
