/*
 * Cuts a query at each "&" into key and value pairs, decodes only the values, and looks a key up
 * by scanning those pairs in order.
 */
#include "app/dev/panel_query.hpp"

#include <algorithm>

#include "core/short_list.hpp"

namespace gw::app {

namespace {

std::string decoded_value(std::string_view text) {
    std::string plus(text);
    std::ranges::replace(plus, '+', ' ');
    std::string out;
    out.reserve(plus.size());
    for (std::size_t at = 0; at < plus.size();) {
        if (plus.compare(at, 3, "%20") == 0) {
            out += ' ';
            at += 3;
        } else {
            out += plus[at++];
        }
    }
    return out;
}

}  // namespace

std::vector<PanelPair> parse_panel_query(std::string_view query) {
    std::vector<PanelPair> pairs;
    while (true) {
        const std::size_t amp = query.find('&');
        // Without a further "&" this takes the whole rest, so "a=1&" ends with an empty part and
        // an empty query still gives one empty pair.
        const std::string_view part = query.substr(0, amp);
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos)
            short_list_push(pairs, PanelPair{std::string(part), std::string()});
        else
            short_list_push(pairs, PanelPair{std::string(part.substr(0, eq)), decoded_value(part.substr(eq + 1))});
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return pairs;
}

std::optional<std::string_view> panel_value(std::span<const PanelPair> pairs, std::string_view key) {
    const auto it = std::ranges::find(pairs, key, &PanelPair::key);
    if (it == pairs.end()) return std::nullopt;
    // The view points into the caller's pair, so it lasts only while that pair stays unchanged.
    return it->value;
}

}  // namespace gw::app
