#include "app/frame/tick_steps.hpp"

#include <bit>

#include <fmt/format.h>

namespace gw::app {

namespace {

void put_u32(net::InputEntry& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get_u32(const net::InputEntry& in, std::size_t at) {
    return std::uint32_t{in[at]} | std::uint32_t{in[at + 1]} << 8 | std::uint32_t{in[at + 2]} << 16 |
           std::uint32_t{in[at + 3]} << 24;
}

constexpr std::uint32_t GOLDEN = 2654435769u;

}  // namespace

net::InputEntry pack_slot_input(const sim::SlotInput& in) {
    net::InputEntry out{};
    for (std::size_t i = 0; i < 4; ++i) put_u32(out, 4 * i, std::bit_cast<std::uint32_t>(in.analog[i]));
    put_u32(out, 16, in.aim);
    out[20] = in.bytes[0];
    out[21] = in.bytes[1];
    out[22] = in.weapon;
    out[23] = in.aim_weapon;
    out[24] = in.byte;
    out[25] = in.option ? 1 : 0;
    out[26] = in.option.value_or(0);
    for (std::size_t i = 0; i < 8; ++i) out[27 + i] = in.buttons[i];
    for (std::size_t i = 0; i < 3; ++i) out[35 + i] = in.flags[i];
    return out;
}

sim::SlotInput unpack_slot_input(const net::InputEntry& e) {
    sim::SlotInput in;
    for (std::size_t i = 0; i < 4; ++i) in.analog[i] = std::bit_cast<float>(get_u32(e, 4 * i));
    in.aim = get_u32(e, 16);
    in.bytes = {e[20], e[21]};
    in.weapon = e[22];
    in.aim_weapon = e[23];
    in.byte = e[24];
    if (e[25] != 0) in.option = e[26];
    for (std::size_t i = 0; i < 8; ++i) in.buttons[i] = e[27 + i];
    for (std::size_t i = 0; i < 3; ++i) in.flags[i] = e[35 + i];
    return in;
}

sim::SlotInput local_slot_input(const sim::TickInput& in) {
    sim::SlotInput s;
    s.analog = in.analog;
    s.bytes = {static_cast<std::uint8_t>(in.buttons), static_cast<std::uint8_t>(in.buttons >> 8)};
    s.buttons = in.button_bytes;
    s.byte = static_cast<std::uint8_t>(in.word >> 8);
    return s;
}

void take_row_entry(sim::TickInput& in, const sim::SlotInput& entry) {
    in.analog = entry.analog;
    in.buttons = static_cast<std::uint16_t>(entry.bytes[0] | entry.bytes[1] << 8);
    in.button_bytes = entry.buttons;
    in.word = static_cast<std::uint16_t>((in.word & 0x00FFu) | entry.byte << 8);
}

SlotSeeds late_join_seeds(std::uint32_t slot) {
    const std::uint32_t spread = slot * GOLDEN;
    return {((spread ^ 0x5EED0B0Bu) * GOLDEN) ^ 0x06595ADBu, spread ^ 0x7E6756E3u};
}

std::string crash_context_text(const sim::Sim& sim, bool online) {
    const auto& d = sim.drones;
    Vec3 pos;
    float yaw = 0.0f, pitch = 0.0f;
    std::uint8_t substate = 0;
    if (sim.local_slot.body) {
        pos = sim.local_slot.body->position;
        yaw = sim.local_slot.body->heading;
        pitch = sim.local_slot.body->pitch;
        substate = sim.local_slot.body->substate;
    }
    const auto& mission = d.missions.mission;
    return fmt::format(
        "level: {:08x}\ntick: {}\ndifficulty: {}\nplayer: pos [{:.2f}, {:.2f}, {:.2f}] yaw {:.3f} pitch {:.3f} "
        "substate {} health {:.1f} armour {:.1f}\nweapon: {:#04x} clip {} spare {}\nmission: internal state {} "
        "base {:#010x}\nonline: {}",
        d.level_id, d.frame, d.difficulty, pos.x, pos.y, pos.z, yaw, pitch, substate, d.player_health.health,
        d.player_health.armour, d.player_weapon, sim.player.weapon.clip, sim.player.weapon.reserve, mission.state,
        static_cast<std::uint32_t>(mission.mission), online);
}

std::string net_rate_line(std::uint32_t tick, double seconds, std::uint32_t stalls, const net::TransferStats& stats) {
    const std::string rtt = stats.rtt_ms ? fmt::format("{:.0f}", *stats.rtt_ms) : std::string("-");
    return fmt::format("[netrate] tick {} at {:.1f} s ({:.1f}/s), stalls {}, rtt {} ms, delay {} ticks, sent {} B / {} pkts\n",
                       tick, seconds, static_cast<double>(tick) / std::max(seconds, 0.001), stalls, rtt,
                       stats.input_delay, stats.bytes_sent, stats.datagrams_sent);
}

}  // namespace gw::app
