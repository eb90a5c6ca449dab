/*
 * Turns a string of bytes into a run of guards and messages, dispatches each message and gathers
 * broken rules as text. drive_guard_messages draws the state, message and seed from a ByteSource
 * and lets random_guard draw the rest of the guard from the same source. Given the same
 * references, equal bytes give an equal run, so a failing input can be replayed. BareLevel
 * supplies references to tables of its own for such runs.
 */
#include "support/game/ai/states/message_driver.hpp"

#include <array>

#include <fmt/format.h>

#include "core/rng.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/voice.hpp"
#include "game/ai/states/states.hpp"
#include "game/objects/drone.hpp"

namespace gw::test {

namespace {

// Reads bytes in order and gives zeros once they run out, so a case cut short is still completed
// instead of dropped.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t next() { return empty() ? std::uint8_t{0} : bytes_[at_++]; }
    template <typename T, std::size_t N>
    T pick(const std::array<T, N>& list) {
        // The byte wraps around the list: with ten entries, byte 13 picks index 3.
        return list[next() % N];
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

constexpr std::array<float, 10> DISTANCES{0.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 6.01f, 8.0f, 12.0f, 20.0f};
constexpr std::array<float, 4> ALERTS{0.0f, 0.5f, 0.7f, 1.0f};
constexpr std::array<std::uint16_t, 6> VOICES{0, 1, 0x0D, 0x10, 0x12, 0x13};
constexpr std::array<std::uint32_t, 4> WEAPONS{0, 1, 5, 110};
constexpr std::array<std::uint8_t, 5> TYPES{2, 4, 0x17, 0x1B, 0x1C};
constexpr std::array<std::uint32_t, 4> UNSEEN{0, 15, 16, 200};
constexpr std::array<std::uint32_t, 3> UNDER_FIRE{0, 30, 31};
constexpr std::array<float, 4> ANGLES{0.0f, 1.0f, 2.35619f, -3.0f};
constexpr std::array<float, 3> HEIGHTS{0.0f, 3.0f, 10.0f};

// The order of the draws is the input format. Adding, removing or moving one shifts the meaning of
// the bytes after it, and stored inputs then build different guards.
objects::Drone random_guard(ByteSource& b, std::uint8_t state) {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.state = state;
    // One byte value in four gives a guard with no health left.
    g.health = b.next() % 4 == 0 ? 0.0f : 10.0f;
    g.dist_to_player = b.pick(DISTANCES);
    g.alert = b.pick(ALERTS);
    g.voice = b.pick(VOICES);
    g.held_weapon = b.pick(WEAPONS);
    g.drone_type = b.pick(TYPES);
    g.unseen_ticks = b.pick(UNSEEN);
    g.aimed_at_ticks = b.pick(UNDER_FIRE);
    g.angle_to_player = b.pick(ANGLES);
    g.facing = b.pick(ANGLES);
    g.pos = {1.0f, b.pick(HEIGHTS), 2.0f};
    g.player_pos = {3.0f, b.pick(HEIGHTS), 4.0f};
    if (b.next() % 2 != 0) g.prev_pos = {1.5f, g.pos.y, 2.0f};
    g.start_point = {b.next() % 2 != 0 ? 1.0f : -5.0f, 0.0f, 7.0f};
    // One byte fills the team and six flags. 0x85 gives team 1 with seen and stay set, and the
    // other four clear.
    const std::uint8_t flags = b.next();
    g.team = static_cast<std::uint8_t>(flags & 3u);
    g.seen = (flags >> 2) & 1u;
    g.player_armed = (flags >> 3) & 1u;
    g.player_was_armed = (flags >> 4) & 1u;
    g.view_on = (flags >> 5) & 1u;
    g.player_los = (flags >> 6) & 1u;
    g.stay = (flags >> 7) & 1u;
    const std::uint8_t more = b.next();
    g.sees_armed_partner = more & 1u;
    g.chosen_waiter = (more >> 1) & 1u;
    g.release_flag = (more >> 2) & 1u;
    g.skip_door_use = (more >> 3) & 1u;
    g.line_landed = (more >> 4) & 1u;
    g.fast_fade = (more >> 5) & 1u;
    g.aim_ready = (more >> 6) & 1u;
    g.burst_done = (more >> 7) & 1u;
    g.clip = b.next() % 2 != 0 ? 0 : 5;
    g.clip_size = 8;
    g.hearing_stage = static_cast<std::uint8_t>(b.next() % 5);
    g.turned = b.next() & 1u;
    g.look_step = b.next() & 1u;
    g.warn_count = b.next() % 5;
    g.converted_state = b.next() % 3 == 0 ? std::uint8_t{0x07} : std::uint8_t{0};
    g.return_state = b.next() % 2 != 0 ? std::uint8_t{0x04} : std::uint8_t{0};
    g.previous_state = 0x56;
    g.script_id = b.next() % 3 == 0 ? 0x6000168u : 0u;
    g.script_go = b.next() & 1u;
    // Braces evaluate left to right, so the three bytes are drawn in word order. They land in bits
    // 20 to 27, 12 to 19 and 16 to 23: byte 0x81 in the first word makes 0x08100000.
    g.bit_words = {static_cast<std::uint32_t>(b.next()) << 20, static_cast<std::uint32_t>(b.next()) << 12,
                   static_cast<std::uint32_t>(b.next()) << 16};
    // The target and the slot are drawn separately, so a guard may have either one without the
    // other.
    if (b.next() % 3 == 0) g.dash_target = Vec3{1.0f, 0.0f, 3.0f};
    if (b.next() % 3 == 0) g.hold_slot = 1;
    return g;
}

}  // namespace

// The references point at this object's own members, so they hold only while it exists.
BareLevel::BareLevel() {
    refs.drone_types = &types;
    refs.anim_tables = &anims;
    refs.nav = &nav;
    refs.weapons = &weapons;
    refs.drone_type_rows = &rows;
    refs.ai_points = &points;
    refs.cover_points = &cover;
    refs.speech_lines = &lines;
}

std::vector<std::uint8_t> table_states() {
    std::vector<std::uint8_t> out;
    // The counter is an int because a byte would wrap to 0 before reaching 256. The result is in
    // ascending order, and listing another state changes which state a given input byte selects.
    for (int s = 0; s < 256; ++s)
        if (ai::state_row(static_cast<ai::DroneState>(s)).listed) out.push_back(static_cast<std::uint8_t>(s));
    return out;
}

// Each pass takes at least one byte, so the loop ends; empty input gives a report with no
// dispatches.
MessageDriveReport drive_guard_messages(std::span<const std::uint8_t> bytes, const ai::TickRefs& refs) {
    static const std::vector<std::uint8_t> states = table_states();
    MessageDriveReport report;
    ByteSource b(bytes);
    while (!b.empty()) {
        const std::uint8_t state = states[b.next() % states.size()];
        // Covers message numbers 0 to 40: byte 45 gives message 4.
        const auto msg = static_cast<ai::DroneMsg>(b.next() % 41);
        const std::uint32_t seed = b.next() | static_cast<std::uint32_t>(b.next()) << 8;
        objects::Drone g = random_guard(b, state);
        Rng rng = Rng::for_level(seed);
        const std::uint32_t now = 1000;
        ai::dispatch_message(g, refs, rng, now, msg);
        ++report.dispatches;
        // The guard was built for this pass, so its log holds this one dispatch's changes.
        const int changes = static_cast<int>(g.state_log.size());
        report.most_changes = std::max(report.most_changes, changes);
        if (changes > ai::MAX_CHANGES_PER_DISPATCH)
            report.faults.push_back(
                fmt::format("state {:#x} message {}: {} changes", state, ai::msg_kind(msg), changes));
        // Checks each state entered on the way, since a later change could hide a bad one in
        // between.
        for (const objects::StateLogEntry& e : g.state_log)
            if (!ai::state_row(e.state).listed)
                report.faults.push_back(fmt::format("state {:#x} message {}: entered {:#x} outside the table", state,
                                                    ai::msg_kind(msg), e.state));
        // Looks at a request still pending after the dispatch; 0 counts as no request.
        if (g.state_request && *g.state_request != 0 && !ai::state_row(*g.state_request).listed)
            report.faults.push_back(fmt::format("state {:#x} message {}: requested {:#x} outside the table", state,
                                                ai::msg_kind(msg), *g.state_request));
    }
    return report;
}

}  // namespace gw::test
