/*
 * Supplies guard tests with hand-built animation and property data, a scripted navigation fake and
 * a loop that steps guards through ticks. FakeNav answers route questions from its public settings
 * and logs many of the calls, so a test can check their order. GuardHarness::tick sends messages
 * to a guard's callback through deliver, and settle turns the requests left on the guard into Exit
 * and Enter messages. The guards, behaviours and speaking_until_ vectors share one index, so
 * guards must come in through add.
 */
#include "support/game/ai/guard_kit.hpp"

#include <bit>
#include <cmath>

#include "support/game/nav/plain_graph.hpp"

namespace gw::test {
namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const ai::NavNode* node_of(const ai::NavGraph& nav, std::uint64_t area, std::uint16_t node) {
    if (area >= nav.paths.size() || node >= nav.paths[area].nodes.size()) return nullptr;
    return &nav.paths[area].nodes[node];
}

// Distance is measured in the x-z plane, and the strict comparison keeps the lower index on a tie.
// An empty area also gives 0, which is then no valid node, so the callers test for empty first.
std::uint16_t nearest_node(const ai::NavPath& area, Vec3 p) {
    std::uint16_t best = 0;
    float best_sq = 0.0f;
    for (std::size_t i = 0; i < area.nodes.size(); ++i) {
        const float dx = area.nodes[i].x - p.x, dz = area.nodes[i].z - p.z;
        const float sq = dx * dx + dz * dz;
        if (i == 0 || sq < best_sq) {
            best = static_cast<std::uint16_t>(i);
            best_sq = sq;
        }
    }
    return best;
}

}  // namespace

AnimTablesBuilder::AnimTablesBuilder(std::size_t count) {
    tables_.info.assign(count, {});
    tables_.tables.assign(count, {});
    tables_.states.assign(DroneAnimTables::STATE_COUNT, {});
}

AnimTablesBuilder& AnimTablesBuilder::anim(std::uint16_t anim, const AnimInfoSpec& info,
                                           std::vector<std::pair<std::uint16_t, std::uint16_t>> classes) {
    std::array<std::uint8_t, 24>& e = tables_.info.at(anim);
    // Clears the bytes that get no value below (4 to 7, 13, 15 and 17 to 19), so a second call for
    // the same animation leaves nothing of the first. An animation number at or past the
    // constructor's count makes at throw.
    e = {};
    put32(e.data(), info.flags);
    put16(e.data() + 8, info.state);
    put16(e.data() + 10, info.next);
    e[12] = info.kind;
    e[14] = info.next_blend;
    e[16] = info.random_variant;
    put32(e.data() + 20, std::bit_cast<std::uint32_t>(info.rate));
    tables_.tables.at(anim) = {};
    for (const auto& [c, v] : classes) tables_.tables.at(anim).at(c) = v;
    return *this;
}

AnimTablesBuilder& AnimTablesBuilder::transition(std::uint16_t from_state, const AnimTransition& t) {
    tables_.states.at(from_state).transitions.push_back(t);
    return *this;
}

AnimChannelBlock linear_block(std::uint16_t frames, std::array<float, 3> base, std::array<float, 3> slope,
                              std::size_t channels) {
    AnimChannelBlock b;
    b.frame_count = frames;
    for (std::size_t c = 0; c < channels; ++c) {
        AnimSegment s;
        s.c[0] = c < 3 ? base[c] : 0.0f;
        s.c[1] = c < 3 ? slope[c] : 0.0f;
        // One segment ends at the highest 16-bit frame number, so it covers the block whatever its
        // frame_count. Channels past the third get zero coefficients.
        s.end_frame = 0xFFFF;
        b.channels.push_back({s});
    }
    return b;
}

SequenceRecord record(std::uint8_t kind, std::vector<std::uint16_t> words) {
    SequenceRecord r;
    r.kind = kind;
    r.values = std::move(words);
    return r;
}

ai::SpeechLine speech_line(std::uint32_t sound, std::uint32_t lip, std::uint32_t gap) { return {sound, lip, gap}; }

DroneTypes plain_property_types(std::size_t count) {
    DroneTypes t;
    for (std::size_t k = 0; k < count; ++k) {
        // Descriptor: word k / 32 in the low three bits, shift 0; mask index k.
        const auto d = static_cast<std::uint16_t>((k / 32) & 7);
        // For k = 40 the descriptor is 1 | 40 << 8 = 0x2801 and the mask is 1 << 8 = 0x100. The
        // cast keeps eight bits of k, so mask indexes repeat from k = 256 on.
        t.bit_descs.push_back(static_cast<std::uint16_t>(d | (k << 8)));
        t.bit_masks.push_back(1u << (k % 32));
    }
    return t;
}

// Property 40 sets bit 8 of word 1, matching plain_property_types. The modulo keeps the word index
// below three, so property 96 lands on property 0's bit.
void set_property(objects::Drone& guard, std::uint32_t k) { guard.bit_words[(k / 32) % 3] |= 1u << (k % 32); }

ai::NavHint FakeNav::nav_route_step(const ai::NavGraph& nav, std::uint64_t area, Vec3 goal, bool, std::uint64_t) {
    calls.push_back("route_step");
    if (area >= nav.paths.size() || nav.paths[area].nodes.empty()) return {};
    return {nearest_node(nav.paths[area], goal), std::nullopt};
}

ai::PlanResult FakeNav::nav_find_route(const ai::NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from,
                                       Vec3 to, ai::NavHint hint, const std::vector<std::uint16_t>* link_use,
                                       std::span<const objects::BlockedLink>) {
    calls.push_back("find_route");
    hints_seen.push_back(hint);
    counters_seen.push_back(link_use != nullptr);
    if (plan_failure) return {*plan_failure, std::nullopt};
    objects::NavRoute r;
    r.goal = to;
    r.steer_point = to;
    r.path_index = area;
    r.arrive_radius = 0.5f;
    // Without this branch the route has no nodes and steers straight at the goal. It needs
    // area_known to be exactly 1 as well as node_routes.
    if (node_routes && area_known == 1 && area < nav.paths.size() && !nav.paths[area].nodes.empty()) {
        const ai::NavPath& a = nav.paths[area];
        const std::uint16_t s = nearest_node(a, from), e = nearest_node(a, to);
        // Nodes are taken in index order, downward when the start lies after the end: from node 4
        // to node 1 the route holds nodes 4, 3, 2, 1 and links 3, 2, 1. Equal ends give one node
        // and no link, which is why the exit test sits between the two pushes.
        const int step = s <= e ? 1 : -1;
        for (int i = s;; i += step) {
            r.nodes.push_back(static_cast<std::uint16_t>(i));
            if (i == e) break;
            // The link between nodes i and i + 1 of a row is link i.
            r.links.push_back(static_cast<std::uint16_t>(step > 0 ? i : i - 1));
        }
        r.steer_point = a.nodes[s].position();
    }
    return {0, r};
}

float FakeNav::route_advance(objects::NavRoute& route, const ai::NavGraph&, Vec3 point) {
    const float dx = route.goal.x - point.x, dz = route.goal.z - point.z;
    // The straight-line distance in the x-z plane, ignoring the route's nodes. remaining_override
    // replaces it both in the route and in the answer.
    route.remaining = remaining_override.value_or(std::sqrt(dx * dx + dz * dz));
    return route.remaining;
}

ai::WalkResult FakeNav::nav_path_walk(objects::NavRoute& route, const ai::NavGraph& nav, Vec3 feet,
                                      const ai::WalkParams&, const ai::Occupancy&, std::uint8_t) {
    calls.push_back("walk");
    ai::WalkResult w;
    w.status = route.nodes.empty() ? 2 : 0;
    if (!reached_nodes.empty()) {
        w.node_reached = true;
        w.node = reached_nodes.front();
        reached_nodes.erase(reached_nodes.begin());
    } else if (route.node_index >= 0 && static_cast<std::size_t>(route.node_index) < route.nodes.size()) {
        const ai::NavNode* n = node_of(nav, route.path_index, route.nodes[static_cast<std::size_t>(route.node_index)]);
        // A node counts as reached once the feet are within 0.4 of it.
        if (n != nullptr) {
            const float dx = n->position().x - feet.x, dz = n->position().z - feet.z;
            if (dx * dx + dz * dz < 0.16f) {
                w.node_reached = true;
                w.node = route.nodes[static_cast<std::size_t>(route.node_index)];
                // Advanced only after w.node has been read through the old index, so the steer
                // point chosen below is that of the next node, or the goal after the last one.
                ++route.node_index;
            }
        }
    }
    if (route.node_index >= 0 && static_cast<std::size_t>(route.node_index) < route.nodes.size()) {
        const ai::NavNode* n = node_of(nav, route.path_index, route.nodes[static_cast<std::size_t>(route.node_index)]);
        route.steer_point = n != nullptr ? n->position() : route.goal;
    } else {
        route.steer_point = route.goal;
    }
    if (!walk_statuses.empty()) {
        w.status = walk_statuses.front();
        walk_statuses.erase(walk_statuses.begin());
    }
    return w;
}

void FakeNav::route_step(objects::NavRoute& route, const ai::NavGraph& nav, std::uint32_t index) {
    calls.push_back("route_to");
    // The index is stored even when it lies past the last node; the steer point then keeps its old
    // value.
    route.node_index = static_cast<std::int32_t>(index);
    if (index < route.nodes.size())
        if (const ai::NavNode* n = node_of(nav, route.path_index, route.nodes[index]))
            route.steer_point = n->position();
}

std::optional<Vec3> FakeNav::nav_wall_crossing(const ai::NavGraph&, Vec3, Vec3) { return crossing; }

bool FakeNav::nav_link_ok(const ai::NavGraph&, Vec3, Vec3) { return links_ok; }

ai::NextTurn FakeNav::next_turn(const objects::NavRoute&, const ai::NavGraph&, Vec3) {
    calls.push_back("next_turn");
    return turn.value_or(ai::NextTurn{});
}

std::optional<std::uint16_t> FakeNav::nav_nearest_node(const ai::NavGraph& nav, std::uint64_t area, Vec3 point) {
    calls.push_back("nearest_node");
    if (!links_ok || area >= nav.paths.size()) return std::nullopt;
    std::optional<std::uint16_t> best;
    float best_d = 25.0f * 25.0f;
    const auto& nodes = nav.paths[area].nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const float dx = nodes[i].x - point.x, dy = nodes[i].y - point.y, dz = nodes[i].z - point.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // best_d starts at 625, the square of 25, and the first test admits a node at exactly that
        // distance while nothing is picked yet. Afterwards the strict test keeps the lower index
        // of two equally near nodes.
        if (d <= best_d && (!best || d < best_d)) {
            best = static_cast<std::uint16_t>(i);
            best_d = d;
        }
    }
    return best;
}

std::optional<std::uint64_t> FakeNav::ai_point_pick(std::span<const ai::AiPoint> points, const ai::NavGraph&,
                                                    std::uint64_t, std::uint64_t, Vec3 point, std::uint16_t kind,
                                                    std::uint32_t group) {
    calls.push_back("ai_point_pick " + std::to_string(kind));
    groups_seen.push_back(group);
    std::optional<std::uint64_t> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].kind != kind) continue;
        const Vec3 p = points[i].position;
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > pick_radius || (best && !(d < best_d))) continue;
        best = i;
        best_d = d;
    }
    return best;
}

std::optional<objects::NavRoute> FakeNav::path_route(const ai::NavGraph& nav, std::uint64_t area, std::uint16_t node) {
    calls.push_back("path_route");
    if (area >= nav.paths.size() || node >= nav.paths[area].nodes.size()) return std::nullopt;
    const auto& nodes = nav.paths[area].nodes;
    objects::NavRoute r;
    r.path_index = area;
    for (std::size_t i = node; i < nodes.size(); ++i) {
        r.nodes.push_back(static_cast<std::uint16_t>(i));
        // The last node has no onward link: starting at node 2 of five gives nodes 2, 3, 4 and
        // links 2, 3.
        if (i + 1 < nodes.size()) r.links.push_back(static_cast<std::uint16_t>(i));
    }
    r.steer_point = nodes[node].position();
    r.goal = nodes.back().position();
    r.arrive_radius = 0.5f;
    return r;
}

ai::NavGraph row_graph(std::size_t nodes, float y, std::vector<std::uint32_t> flags) {
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < nodes; ++i) points.push_back({static_cast<float>(i), y, 0.0f});
    ai::NavGraph g = plain_graph({plain_path(points, chain_links(nodes), 0, flags)});
    g.climb_limit = 0.5f;
    g.slope_limit = 0.8f;
    return g;
}

}  // namespace gw::test

#include "core/state_hash.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/states/dispatch.hpp"

namespace gw::test {

void GuardHarness::add(objects::Drone guard, Behaviour b) {
    guard.id = guards.size();
    guards.push_back(std::move(guard));
    behaviours.push_back(std::move(b));
    speaking_until_.push_back(0);
}

// The callback's returned byte is dropped, so a callback changes state by setting state_request on
// its guard.
void GuardHarness::deliver(std::size_t i, ai::DroneMsg m) { behaviours[i](guards[i], *this, m); }

// Carries out pending state changes (a few per tick at most, as a change may
// ask for another) and posted messages.
void GuardHarness::settle(std::size_t i) {
    for (int n = 0; n < 4; ++n) {
        objects::Drone& g = guards[i];
        if (g.posted_msg) {
            const std::uint8_t m = *g.posted_msg;
            // Cleared before delivery so that a message posted by the callback survives and is
            // handled later.
            g.posted_msg.reset();
            deliver(i, static_cast<ai::DroneMsg>(m));
        }
        if (!guards[i].state_request) return;
        const std::uint8_t s = *guards[i].state_request;
        // Cleared before Exit and Enter run, so a further state asked for by either is kept for
        // the next round. A request made in the fourth round waits until settle is called again.
        guards[i].state_request.reset();
        deliver(i, ai::DroneMsg::Exit);
        guards[i].last_state = guards[i].state;
        guards[i].state = s;
        // Reset between Exit and Enter: a timer left by the old state cannot fire in the new one,
        // and Enter can set its own.
        guards[i].state_timer.reset();
        state_changes.push_back({now, s});
        deliver(i, ai::DroneMsg::Enter);
    }
}

void GuardHarness::tick() {
    for (std::size_t i = 0; i < guards.size(); ++i) {
        // Speech taken at tick 10 sets the limit to 55, so speaking is cleared at tick 55, before
        // the guard gets that tick's messages.
        if (guards[i].speaking != 0 && now >= speaking_until_[i]) guards[i].speaking = 0;
        if (guards[i].started == 0) {
            guards[i].started = 1;
            deliver(i, ai::DroneMsg::Enter);
        }
        settle(i);
        if (guards[i].state_timer && now >= *guards[i].state_timer) {
            // Cleared first so the callback can arm a new timer. No settle follows before Update,
            // so a state asked for here is entered only after the old state has had its Update.
            guards[i].state_timer.reset();
            deliver(i, ai::DroneMsg::StateTimer);
        }
        deliver(i, ai::DroneMsg::Update);
        const ai::AnimStepResult done = ai::anim_state_step(guards[i], refs);
        if (done.completed) {
            ai::request_state(guards[i], done.state);
            // Replaces a message that Update may have left posted. settle delivers it before
            // changing state, so the state being left receives it.
            if (done.message != 0) guards[i].posted_msg = done.message;
        }
        settle(i);
        objects::Drone& g = guards[i];
        // The body mover: 0.4 toward the waypoint of the route being walked.
        if (g.move_route) {
            const float dx = g.move_route->steer_point.x - g.pos.x, dz = g.move_route->steer_point.z - g.pos.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            // The cap prevents overshoot: at distance 0.3 the guard lands on the point instead of
            // passing it by 0.1. Height is left alone.
            const float step = std::fmin(d, 0.4f);
            if (d > 0.0f) {
                g.pos.x += dx / d * step;
                g.pos.z += dz / d * step;
            }
        }
        for (const objects::SpeechRequest& r : g.speech_requests) {
            spoken.push_back({now, r});
            g.speaking = 1;
            // Sound 0 is used when there is no table or the line is past its end. With several
            // requests in one tick, all are logged and the last sets the sound.
            g.speech_sound = refs.speech_lines != nullptr && r.line < refs.speech_lines->size()
                                 ? (*refs.speech_lines)[r.line].sound
                                 : 0;
            g.last_speech_frame = now;
            speaking_until_[i] = now + 45;
        }
        g.speech_requests.clear();
    }
    // Advanced after the last guard, so guards stepped in the same call share one tick number.
    ++now;
}

std::uint64_t GuardHarness::hash() const {
    StateHash h;
    h.add(rng.draws).add(rng.a).add(rng.b).add(now);
    for (const objects::Drone& g : guards) {
        h.add(g.state).add(g.pos.x).add(g.pos.y).add(g.pos.z).add(g.facing).add(g.facing_goal);
        h.add(g.anim_id).add(g.anim_state).add(g.anim_resource).add(g.anim_reached).add(g.anim_hold_ticks);
        h.add(static_cast<std::uint64_t>(g.blend_layers.size()));
        // An unset timer is hashed as 0xFFFFFFFF, and the unset node marks below as 0xFFFF, so
        // these fields add one value whether set or not.
        h.add(g.state_timer.value_or(0xFFFFFFFFu)).add(g.idle_anim).add(g.idle_cycle).add(g.idle_applied);
        h.add(g.engaged_seen).add(g.alarm_posted).add(g.after_arrival_state).add(g.previous_state);
        h.add(g.talk_count).add(g.next_talk).add(g.talk_mark).add(g.talk_mark_until);
        h.add(g.nav_area_state).add(g.nav_area);
        for (const auto& counters : g.link_use)
            for (const std::uint16_t c : counters) h.add(c);
        h.add(g.flag20_node.value_or(0xFFFF)).add(g.flag4_node.value_or(0xFFFF));
        if (g.move_route) h.add(g.move_route->node_index).add(g.move_route->remaining);
    }
    for (const auto& [t, r] : spoken) h.add(t).add(r.line).add(r.flag);
    for (const auto& [t, s] : state_changes) h.add(t).add(s);
    return h.value();
}

}  // namespace gw::test
