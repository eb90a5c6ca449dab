// A front-end network interface that answers as a test says: the adoption
// answer, the advice and whether a pasted code is taken; it records what it
// was asked.
//
//   auto net = std::make_unique<test::ScriptedMpNet>();
//   net->answer = net::AdoptAnswer::MatchStarted;
//   k.app.front_end->mpnet = std::move(net);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/mp_net.hpp"

namespace gw::test {

class ScriptedMpNet final : public net::MpNet {
public:
    net::AdoptAnswer answer = net::AdoptAnswer::Nothing;
    std::optional<net::MpReach> advice;
    bool accept = false;

    std::vector<net::SharedSession> adopt_asked;  // the sessions asked about
    std::vector<std::string> pasted;
    std::vector<MatchStart> started;  // the records handed over by a hosted start

    std::optional<net::MpReach> reach_advice() override { return advice; }
    bool accept_pasted_code(std::string_view code) override {
        pasted.emplace_back(code);
        return accept;
    }
    net::AdoptAnswer adopt_match(const net::SharedSession& lobby) override {
        adopt_asked.push_back(lobby);
        return answer;
    }
    void start_match(const MatchStart& start) override { started.push_back(start); }
};

}  // namespace gw::test
