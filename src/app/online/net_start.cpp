/*
 * Turns --net-host and --net-join into a running session. Both paths bind an endpoint through the
 * App's session factory, apply the network settings, then host or dial, and only a session that
 * got through all of this is installed in the App. Hosting also prepares the match start, from the
 * defaults, the switches and a seed taken from the clock. An absent option and a failure both give
 * no session, but a failure writes its line first.
 */
#include "app/online/net_start.hpp"

#include <optional>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/entry/command_line.hpp"
#include "app/entry/startup_services.hpp"
#include "app/online/net_settings.hpp"
#include "core/diag.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"

namespace gw::app {
namespace {

// An unset switch and one that does not parse give the same empty answer, so a caller simply keeps
// the value it already had.
template <class T>
std::optional<T> env_value(const char* name, NumberResult<T> (*parse)(std::string_view)) {
    const std::optional<std::string> text = switch_text(name);
    if (!text) return std::nullopt;
    const NumberResult<T> value = parse(*text);
    if (!value) return std::nullopt;
    return *value;
}

// What a session installed by the command line starts from: no late join, no
// arm, tick 0 with no pacing carried.
void install_session(App& app, net::SharedSession session, RejoinTarget target) {
    app.match_session = std::move(session);
    app.late_join.reset();
    app.join_arm.reset();
    app.clocks.net_tick = 0;
    app.clocks.net_pacing_carry = 0.0;
    app.rejoin_target = std::move(target);
}

// A client endpoint with the network settings applied, or the bind error.
std::expected<net::SharedSession, std::string> bind_client(App& app) {
    std::expected<net::SharedSession, std::string> bound = app.session_factory(0);
    if (bound) load_net_settings(*bound);
    return bound;
}

}  // namespace

std::uint32_t net_match_seed(std::chrono::system_clock::time_point now) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // A clock before the epoch would give a negative remainder, so it gets a fixed seed instead.
    if (since < 0) return 1;
    // A remainder of 500000000 becomes 500000001: setting bit 0 keeps the seed from ever being 0.
    // The remainder is below 2^30, so the cast loses nothing.
    return static_cast<std::uint32_t>(since % 1'000'000'000) | 1u;
}

// Each switch overrides its own field alone, so a bad value in one leaves the others in force.
mp::MatchStart net_host_setup(std::uint32_t level_id, std::uint32_t seed) {
    mp::MatchStart s = mp::MatchStart::defaults();
    s.arena = level_id;
    s.duration = 600;
    if (const auto v = env_value<std::int32_t>("GW_NET_TIME", parse_i32)) s.duration = *v;
    if (const auto v = env_value<std::int32_t>("GW_NET_FRAGS", parse_i32)) s.score_limit = *v;
    // A request for 20 bots becomes 15.
    if (const auto v = env_value<std::uint32_t>("GW_NET_BOTS", parse_u32)) s.bots = std::min(*v, NET_BOT_LIMIT);
    // The landed match record keeps the scenario word whole; its objective
    // bit is read from it where needed.
    if (const auto v = env_value<std::uint32_t>("GW_NET_SCENARIO", parse_hex_u32)) s.scenario = *v;
    if (const std::optional<std::string> teams = switch_text("GW_NET_TEAMS")) {
        TextPieces pieces(*teams, ',');
        std::size_t slot = 0;
        while (slot < NET_TEAM_LIMIT) {
            const std::optional<std::string_view> piece = pieces.next();
            if (!piece) break;
            // The slot advances only on a piece that parses: "1,x,2" gives team 1 to slot 0 and
            // team 2 to slot 1. The loop's bound keeps the index inside the team limit however
            // long the list is.
            if (const NumberResult<std::uint32_t> team = parse_u32(*piece)) s.slots[slot++].team = *team;
        }
    }
    if (const auto v = env_value<std::uint32_t>("GW_NET_FF", parse_u32)) s.friendly_fire = *v;
    if (const auto v = env_value<std::uint32_t>("GW_NET_GUNS", parse_u32)) s.gun_turrets = *v;
    if (const auto v = env_value<std::uint32_t>("GW_NET_WSET", parse_u32)) s.weapon_set = *v;
    s.match_seed = seed;
    return s;
}

std::optional<std::shared_ptr<Session>> net_host_from_args(App& app, std::span<const std::string> process_args) {
    const GameArgs args(process_args);
    if (!args.has("--net-host")) return std::nullopt;
    std::uint16_t port = option_text::DEFAULT_NET_PORT;
    std::uint32_t level_id = option_text::DEFAULT_NET_LEVEL;
    // Port and level fall back separately, so a bad port still leaves a good level in use.
    if (const auto v = args.after("--net-host", 1))
        if (const NumberResult<std::uint16_t> p = parse_u16(*v)) port = *p;
    if (const auto v = args.after("--net-host", 2))
        if (const NumberResult<std::uint32_t> l = parse_level_id(*v)) level_id = *l;

    app.pending_match_start = net_host_setup(level_id, net_match_seed(std::chrono::system_clock::now()));
    std::expected<net::SharedSession, std::string> session = bind_client(app);
    // A refused host call is folded into the same result as a failed bind, so the one branch below
    // reports either error.
    if (session)
        if (std::expected<void, std::string> hosted = (*session)->borrow_mut()->host(port); !hosted)
            session = std::unexpected(hosted.error());
    if (!session) {
        diag_text(fmt::format("[net] host failed: {}\n", session.error()));
        return std::nullopt;
    }
    // The listing and the log line take the arena from the pending start, with the default level
    // standing in if there is none.
    const std::uint32_t arena =
        app.pending_match_start ? app.pending_match_start->arena : option_text::DEFAULT_NET_LEVEL;
    // Listed and public as a game hosted from the pages is, so a LAN search
    // and the lobby service find it too.
    {
        // The braces end this borrow before the session is handed on for installing.
        auto hosted = (*session)->borrow_mut();
        hosted->set_listing(NET_GAME_NAME, arena, 0, 1);
        hosted->set_public_listing(true);
    }
    // The session is passed as a copy because the same handle is also the answer to the caller.
    install_session(app, *session, RejoinTarget{fmt::format("{}", port), true});
    diag_text(fmt::format("[net] hosting on udp/{}, arena {:08x} \u2014 waiting for a client\n", port, arena));
    return *session;
}

std::optional<std::shared_ptr<Session>> net_join_from_args(App& app, std::span<const std::string> process_args) {
    const GameArgs args(process_args);
    if (!args.has("--net-join")) return std::nullopt;
    // The option given without a value dials the default address.
    const std::string address = std::string(args.value("--net-join").value_or(default_join_address()));
    std::expected<net::SharedSession, std::string> session = bind_client(app);
    if (session)
        if (std::expected<void, std::string> dialled = (*session)->borrow_mut()->join(address); !dialled)
            session = std::unexpected(dialled.error());
    if (!session) {
        diag_text(fmt::format("[net] join failed: {}\n", session.error()));
        return std::nullopt;
    }
    (*session)->borrow_mut()->set_name(NET_PLAYER_NAME);
    // The session dials the text as given; the target kept for rejoining has the white space
    // around it removed.
    install_session(app, *session, RejoinTarget{std::string(trim_white_space(address)), false});
    diag_text(fmt::format("[net] dialing {}\n", address));
    return *session;
}

}  // namespace gw::app
