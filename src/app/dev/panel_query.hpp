// The developer panel's query language: "key=value" parts joined by "&", as
// the local HTTP panel queues them. One reading for every caller: the frame
// update looks up its named keys, and the command interpreter takes the
// pairs whole.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::app {

struct PanelPair {
    std::string key;
    std::string value;
    bool operator==(const PanelPair&) const = default;
};

// Every part, empty ones included, gives one pair: the key before its first
// "=", the value after it (a part without "=" is all key). The key is kept
// as written; in the value "+" and then "%20" become blanks, and nothing
// else is decoded (a panel that sends "%2B" means those three characters).
std::vector<PanelPair> parse_panel_query(std::string_view query);

// The value of the first pair with `key`; none without one.
std::optional<std::string_view> panel_value(std::span<const PanelPair> pairs, std::string_view key);

}  // namespace gw::app
