// The issue form address taken apart again: its query as (key, value) pairs
// with the values percent-decoded, for tests that check what the form got.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/reports/issue_form.hpp"

namespace gw::test {

inline std::string percent_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Every "key=value" after the "?", in order.
inline std::vector<app::FormField> form_query(std::string_view url) {
    std::vector<app::FormField> out;
    std::string_view query = url.substr(url.find('?') + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        out.push_back({std::string(pair.substr(0, eq)), percent_decoded(pair.substr(eq + 1))});
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    return out;
}

}  // namespace gw::test
