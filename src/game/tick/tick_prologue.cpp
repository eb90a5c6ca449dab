#include "game/tick/tick_prologue.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t RELEASE_CHANNEL = 53;
constexpr std::uint8_t RELEASE_STATE = 68;
constexpr std::uint8_t NAV_LINK_DOOR = 2;

// Not the nearest f32 to -1/480: the decay the timer has always had.
constexpr float ALARM_STEP = float_from_bits(0xBB08888Bu);

bool releases_on_53(std::uint8_t code) { return code == 41 || code == 42 || code == 136; }

}  // namespace

namespace {

float squared_distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return (dx * dx + dy * dy) + dz * dz;
}

// The first door of the list nearest to p: every door tried in order.
std::size_t nearest_door_by_scan(std::span<const Vec3> doors, Vec3 p) {
    std::size_t best = 0;
    float nearest = squared_distance(doors[0], p);
    for (std::size_t i = 1; i < doors.size(); ++i) {
        const float d2 = squared_distance(doors[i], p);
        if (d2 < nearest) {  // strictly nearer: the first door keeps a tie
            nearest = d2;
            best = i;
        }
    }
    return best;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The same answer as the scan, trying only the doors whose x is near enough.
// With the doors sorted by x, the rounded square of the x difference never
// exceeds the rounded squared distance and grows away from p.x, so a walk in
// either direction stops at the first door whose x difference alone is
// farther than the best distance so far. Equal distances still go to the
// lower door index.
class DoorsByX {
public:
    explicit DoorsByX(std::span<const Vec3> doors) : doors_(doors), order_(doors.size()) {
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::ranges::stable_sort(order_, {}, [&](std::size_t i) { return doors[i].x; });
        xs_.reserve(order_.size());
        for (std::size_t i : order_) xs_.push_back(doors[i].x);
    }

    std::size_t nearest(Vec3 p) const {
        const std::size_t start = static_cast<std::size_t>(std::ranges::lower_bound(xs_, p.x) - xs_.begin());
        std::size_t best = doors_.size();
        float nearest = 0.0f;
        auto consider = [&](std::size_t k) {
            const float dx = xs_[k] - p.x;
            if (best != doors_.size() && dx * dx > nearest) return false;
            const std::size_t i = order_[k];
            const float d2 = squared_distance(doors_[i], p);
            if (best == doors_.size() || d2 < nearest || (d2 == nearest && i < best)) {
                nearest = d2;
                best = i;
            }
            return true;
        };
        for (std::size_t k = start; k < xs_.size() && consider(k); ++k) {}
        for (std::size_t k = start; k > 0 && consider(k - 1); --k) {}
        return best;
    }

private:
    std::span<const Vec3> doors_;
    std::vector<std::size_t> order_;  // door indices by x, equal x by index
    std::vector<float> xs_;
};

}  // namespace

DoorLinkMap DoorLinkMap::build(std::span<const NavNode> nodes, std::span<const Vec3> door_points) {
    DoorLinkMap map;
    if (door_points.empty()) return map;
    // A NaN or an infinity orders nothing; such levels take the plain scan.
    const bool doors_finite = std::ranges::all_of(door_points, finite);
    const DoorsByX by_x(doors_finite ? door_points : std::span<const Vec3>{});
    std::size_t flagged = 0;
    for (const NavNode& node : nodes)
        flagged += static_cast<std::size_t>(
            std::ranges::count_if(node.links, [](const NavLink& l) { return (l.flags & NAV_LINK_DOOR) != 0; }));
    map.links_.reserve(flagged);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const std::vector<NavLink>& links = nodes[n].links;
        for (std::size_t e = 0; e < links.size(); ++e) {
            if ((links[e].flags & NAV_LINK_DOOR) == 0) continue;
            const Vec3 p = links[e].point;
            const std::size_t door = doors_finite && finite(p) ? by_x.nearest(p) : nearest_door_by_scan(door_points, p);
            // Nodes and links are visited in order, so the list stays sorted.
            map.links_.push_back({n, static_cast<std::uint32_t>(e), door});
        }
    }
    return map;
}

std::optional<std::uint64_t> DoorLinkMap::door_of(std::uint64_t node, std::uint32_t entry) const {
    const auto it = std::ranges::lower_bound(links_, std::pair{node, entry}, {}, [](const DoorLink& l) {
        return std::pair{l.node, l.entry};
    });
    if (it == links_.end() || it->node != node || it->entry != entry) return std::nullopt;
    return it->door;
}

void BlockedLinks::rebuild(const DoorLinkMap& map, std::span<const objects::Door> doors, const Channels& channels) {
    links_.clear();
    bool sorted = true;
    for (const DoorLink& l : map.links()) {
        const std::uint16_t lock = l.door < doors.size() ? doors[l.door].ch_lock : 0;
        if (lock == 0 || channels.is_set(lock)) continue;
        const BlockedLink b{l.node, static_cast<std::uint16_t>(l.entry)};
        if (!links_.empty() && !(links_.back() < b)) sorted = false;
        links_.push_back(b);
    }
    // Entries beyond 65535 wrap to the same 16-bit entry as a lower one: keep one.
    if (!sorted) {
        std::ranges::sort(links_);
        const auto dup = std::ranges::unique(links_);
        links_.erase(dup.begin(), dup.end());
    }
}

bool BlockedLinks::contains(std::uint64_t node, std::uint16_t entry) const {
    return std::ranges::binary_search(links_, BlockedLink{node, entry});
}

void release_on_channel_53(std::span<objects::Drone> guards, Channels& channels, std::uint32_t frame) {
    if (channels.values.size() <= RELEASE_CHANNEL || !channels.is_set(RELEASE_CHANNEL)) return;
    for (objects::Drone& g : guards) {
        if (g.state == RELEASE_STATE && releases_on_53(g.release_code)) {
            if (g.release_sets_channel != 0) {
                g.release_pending = 1;
                g.release_channel = g.release_code;
                g.release_sets_channel = 0;
            }
            g.released = 1;
            g.in_play = 0;
            g.awake = 0;
        }
        const std::uint8_t pending = std::exchange(g.release_pending, std::uint8_t{0});
        if (pending == 1) channels.set(g.release_channel, 1, frame);
    }
}

float alarm_decay(float seconds) { return std::max(seconds + ALARM_STEP, 0.0f); }

float idle_time_of(std::uint32_t anim) {
    switch (anim) {
        case 0x500002E: return 1.064f;
        case 0x500002F: return 1.019f;
        case 0x5000030: return 1.064f;
        default: return 1.05f;
    }
}

void refill_idle_timers(std::span<objects::Drone> guards) {
    for (objects::Drone& g : guards) {
        if (g.in_play == 0 || g.dead != 0 || g.idle_timer != 0.0f) continue;
        if (g.pos.x == g.idle_point.x && g.pos.z == g.idle_point.z) continue;
        g.idle_timer = idle_time_of(g.anim_resource);
    }
}

bool step_exit_timer(ExitTimer& timer, const Channels& channels) {
    if (!channels.is_set(1)) {
        timer.running = 0;
        return false;
    }
    timer.count = timer.running != 0 ? timer.count + 1 : 1;
    timer.running = 1;
    return timer.count > TIMED_EXIT_TICKS;
}

void tick_prologue(Drones& d, const TickArgs& /*a*/) {
    release_on_channel_53(d.guards, d.channels, d.frame);
    if (d.alarm_running != 0) d.alarm_timer = alarm_decay(d.alarm_timer);
    d.guard_positions_before.clear();
    for (const objects::Drone& g : d.guards) d.guard_positions_before.push_back(g.pos);
    for (objects::Drone& g : d.guards) g.touched = 0;
    refill_idle_timers(d.guards);
}

void frame_bookkeeping(Drones& d, const TickArgs& a) {
    // The tick has already moved the frame counter on. The shots gathered last
    // tick become the ones the triggers test this tick.
    d.previous_shot_traces = std::exchange(d.shot_traces, {});
    d.player_position = a.view.body_pos;
    d.player_point = a.view.take_point;
    d.player_seen_before = d.player_seen_now;
    d.player_seen_now = 0;
    if (d.level_id == TIMED_EXIT_LEVEL && d.level_change.raised == 0 && step_exit_timer(d.exit_timer, d.channels))
        d.level_change = {1, TIMED_EXIT_TARGET};
    if (!d.door_links) {
        std::vector<Vec3> points;
        points.reserve(d.doors.doors.size());
        for (const objects::Door& door : d.doors.doors) points.push_back(door.sph_pos);
        const std::span<const NavNode> nodes =
            a.refs.nav != nullptr ? std::span<const NavNode>(a.refs.nav->nodes) : std::span<const NavNode>{};
        d.door_links = DoorLinkMap::build(nodes, points);
    }
    d.blocked_links.rebuild(*d.door_links, d.doors.doors, d.channels);
}

}  // namespace gw::ai
