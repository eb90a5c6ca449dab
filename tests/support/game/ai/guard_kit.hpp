// Builders for the guard code's tables (animation info and class rows, state
// transitions, animation records, channel blocks, speech lines), a navigation
// network fake, and a small harness that runs guards tick by tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <map>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/drone.hpp"

namespace gw::test {

struct AnimInfoSpec {
    std::uint32_t flags = 0;
    std::uint16_t state = 0;
    std::uint16_t next = 0;
    std::uint8_t kind = 0;
    std::uint8_t next_blend = 0;
    std::uint8_t random_variant = 0;
    float rate = 1.0f;
};

// Animation tables with `count` animation numbers, all empty until set.
class AnimTablesBuilder {
public:
    explicit AnimTablesBuilder(std::size_t count = 0x200);
    // Info entry and class row of animation `anim`; `classes` lists (class, value) pairs.
    AnimTablesBuilder& anim(std::uint16_t anim, const AnimInfoSpec& info,
                            std::vector<std::pair<std::uint16_t, std::uint16_t>> classes = {{0, 1}});
    AnimTablesBuilder& transition(std::uint16_t from_state, const AnimTransition& t);
    DroneAnimTables build() const { return tables_; }

private:
    DroneAnimTables tables_;
};

// A channel block whose three channels are linear in the frame: value(c, f) = base[c] + slope[c]·(f − 1).
AnimChannelBlock linear_block(std::uint16_t frames, std::array<float, 3> base, std::array<float, 3> slope,
                              std::size_t channels = 3);

SequenceRecord record(std::uint8_t kind, std::vector<std::uint16_t> words);

// Speech lines: sound id, lip animation, gap.
ai::SpeechLine speech_line(std::uint32_t sound, std::uint32_t lip = 0, std::uint32_t gap = 0);

// Property tables in which property k is bit k of the three words (word k / 32).
DroneTypes plain_property_types(std::size_t count = 96);
void set_property(objects::Drone& guard, std::uint32_t k);

// A network fake. Routes are straight lines, or breadth-first node routes when
// a node route is asked for; a walk call moves the waypoint 0.4 along the route
// toward its end. Statuses and reached nodes can be scripted per call.
class FakeNav : public ai::GuardSetup {
public:
    struct Call {
        std::string what;
        bool operator==(const Call&) const = default;
    };
    bool node_routes = false;                  // plan through the area's nodes
    std::optional<std::uint8_t> plan_failure;  // planner status with no route
    std::vector<std::uint8_t> walk_statuses;   // scripted, consumed front first
    std::vector<std::uint16_t> reached_nodes;  // scripted, consumed front first
    std::optional<float> remaining_override;   // `route_advance` answers this
    std::optional<Vec3> crossing;              // `nav_wall_crossing` answers this
    bool links_ok = true;
    std::vector<std::string> calls;
    std::vector<ai::NavHint> hints_seen;
    std::vector<bool> counters_seen;

    ai::NavHint nav_route_step(const ai::NavGraph& nav, std::uint64_t area, Vec3 goal, bool zone_found,
                               std::uint64_t zone) override;
    ai::PlanResult nav_find_route(const ai::NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from,
                                  Vec3 to, ai::NavHint hint, const std::vector<std::uint16_t>* link_use,
                                  std::span<const objects::BlockedLink> blocked_links) override;
    float route_advance(objects::NavRoute& route, const ai::NavGraph& nav, Vec3 point) override;
    ai::WalkResult nav_path_walk(objects::NavRoute& route, const ai::NavGraph& nav, Vec3 feet,
                                 const ai::WalkParams& params, const ai::Occupancy& taken, std::uint8_t flag) override;
    void route_step(objects::NavRoute& route, const ai::NavGraph& nav, std::uint32_t index) override;
    std::optional<Vec3> nav_wall_crossing(const ai::NavGraph& nav, Vec3 from, Vec3 to) override;
    bool nav_link_ok(const ai::NavGraph& nav, Vec3 from, Vec3 to) override;

    std::optional<ai::NextTurn> turn;  // `next_turn` answers this (none: unknown)
    ai::NextTurn next_turn(const objects::NavRoute& route, const ai::NavGraph& nav, Vec3 point) override;
    // The nearest node of the area within 25.0 (none when `links_ok` is false).
    std::optional<std::uint16_t> nav_nearest_node(const ai::NavGraph& nav, std::uint64_t area, Vec3 point) override;
    // The nearest point of the kind within `pick_radius` (3-D), the first of equals.
    float pick_radius = 1e30f;
    std::vector<std::uint32_t> groups_seen;
    std::optional<std::uint64_t> ai_point_pick(std::span<const ai::AiPoint> points, const ai::NavGraph& nav,
                                               std::uint64_t area_known, std::uint64_t area, Vec3 point,
                                               std::uint16_t kind, std::uint32_t group) override;
    // The area's nodes from `node` to its last, linked in order.
    std::optional<objects::NavRoute> path_route(const ai::NavGraph& nav, std::uint64_t area,
                                                std::uint16_t node) override;
};

// One area with nodes in a row along +x at height `y`, linked in order, each link 1.0 long.
ai::NavGraph row_graph(std::size_t nodes, float y = 0.0f, std::vector<std::uint32_t> flags = {});

}  // namespace gw::test

namespace gw::test {

// Runs guards one tick at a time with the moments the guard code relies on:
// the first update enters the state, a pending state change exits and enters,
// the state timer posts message 12, every tick posts message 3, the animation
// state step completes requests (requesting their state and posting their
// message), and the speech requests of the tick are taken: a guard that asked
// for a line speaks it (`speaking`, `speech_sound`, `last_speech_frame`) for 45
// ticks. Each guard's behaviour is a callback; a body mover walks guards 0.4
// toward their waypoint.
class GuardHarness {
public:
    using Behaviour = std::function<std::uint8_t(objects::Drone&, GuardHarness&, ai::DroneMsg)>;

    ai::TickRefs refs;
    Rng rng = Rng::for_level(0);
    std::uint32_t now = 0;
    std::vector<objects::Drone> guards;
    std::vector<Behaviour> behaviours;
    std::vector<std::pair<std::uint32_t, objects::SpeechRequest>> spoken;  // (tick, request) per guard in order
    std::vector<std::pair<std::uint32_t, std::uint8_t>> state_changes;     // (tick, new state)

    void add(objects::Drone guard, Behaviour b);
    void tick();
    // The hash of every guard's state that the run changes, and of the logs.
    std::uint64_t hash() const;

private:
    std::vector<std::uint32_t> speaking_until_;
    void deliver(std::size_t i, ai::DroneMsg m);
    void settle(std::size_t i);
};

}  // namespace gw::test
