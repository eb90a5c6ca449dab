// A peer that drives a session only through the network interface, for the
// tests that run machines in network namespaces:
//
//   mpnet_peer --host PORT        host on PORT, listed as "Peer's game"
//   mpnet_peer --search           search the LAN
//   mpnet_peer --join TARGET      join an address ("a.b.c.d:port") or a code
//   [--seconds N]                 end after N seconds (default 60)
//
// It prints one line per change, flushed at once: "phase N" whenever the
// phase changes, and "found NAME at ADDRESS" for each game a search finds.
// Exit status 0 when the session could be started, 2 on a bad command line,
// 1 when binding, hosting or joining failed.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/number_text.hpp"
#include "net/mp_net.hpp"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int usage() {
    std::fputs("usage: mpnet_peer (--host PORT | --search | --join TARGET) [--seconds N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, value;
    std::uint32_t seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--search") {
            mode = arg;
        } else if ((arg == "--host" || arg == "--join") && i + 1 < argc) {
            mode = arg;
            value = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            const gw::NumberResult<std::uint32_t> n = gw::parse_u32(argv[++i]);
            if (!n) return usage();
            seconds = *n;
        } else {
            return usage();
        }
    }
    if (mode.empty()) return usage();

    auto bound = gw::net::bind_session(0);
    if (!bound) {
        say("bind failed: " + bound.error());
        return 1;
    }
    const std::unique_ptr<gw::net::MpNet> net = gw::net::make_mp_net(*bound);
    net->set_name("Peer");
    if (mode == "--host") {
        const gw::NumberResult<std::uint16_t> port = gw::parse_u16(value);
        if (!port) return usage();
        if (net->host(*port) != gw::net::NET_STARTED) {
            say("host failed");
            return 1;
        }
        net->set_listing("Peer's game", 0x07000021, 0, 1);
    } else if (mode == "--join") {
        if (net->join(value) != gw::net::NET_STARTED) {
            say("join failed");
            return 1;
        }
    } else {
        net->set_lan_search(true);
    }

    int phase = -1;
    std::set<std::pair<std::string, std::string>> found;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        net->poll();
        if (const int now = net->phase(); now != phase) {
            phase = now;
            say("phase " + std::to_string(phase));
        }
        for (const gw::net::LanGame& game : net->lan_games())
            if (found.emplace(game.game_name, game.address).second)
                say("found " + game.game_name + " at " + game.address);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    net->leave();
    return 0;
}
