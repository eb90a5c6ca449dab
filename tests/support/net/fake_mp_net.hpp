// A front-end network interface that answers scripted advice and records the
// codes pasted into it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/mp_net.hpp"

namespace gw::test {

class FakeMpNet final : public net::MpNet {
public:
    std::optional<net::MpReach> advice;
    std::vector<std::string> pasted;
    bool accept = true;
    net::AdoptAnswer answer = net::AdoptAnswer::Nothing;

    std::optional<net::MpReach> reach_advice() override { return advice; }
    bool accept_pasted_code(std::string_view code) override {
        pasted.emplace_back(code);
        return accept;
    }
    net::AdoptAnswer adopt_match(const net::SharedSession&) override { return answer; }
    void start_match(const MatchStart&) override {}
};

}  // namespace gw::test
