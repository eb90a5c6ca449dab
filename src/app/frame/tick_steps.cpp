/*
 * Translates a tick's input between its local, slot and network forms, and builds join seeds and
 * diagnostic text. Local input goes out through local_slot_input and to_input_record. A row's
 * entry comes back through to_slot_input, and take_row_entry then writes it over the local input,
 * leaving the fields that the record does not carry.
 */
#include "app/frame/tick_steps.hpp"

#include <bit>

#include <fmt/core.h>

#include "app/reports/player_report.hpp"

namespace gw::app {

namespace {

constexpr std::uint32_t GOLDEN = 2654435769u;


}  // namespace

net::InputRecord to_input_record(const sim::SlotInput& in) {
    net::InputRecord r;
    r.analog = in.analog;
    // The 32-bit aim is split low half first: 0x12345678 becomes 0x5678 and 0x1234, and
    // to_slot_input joins them in the same order.
    r.word_a = static_cast<std::uint16_t>(in.aim);
    r.word_b = static_cast<std::uint16_t>(in.aim >> 16);
    r.byte_a = in.bytes[0];
    r.byte_b = in.bytes[1];
    r.byte_c = in.weapon;
    r.byte_d = in.aim_weapon;
    r.byte_e = in.byte;
    r.choice = in.option;
    // Any nonzero byte becomes true, so a button value of 5 comes back from the record as 1.
    for (std::size_t i = 0; i < r.buttons.size(); ++i) r.buttons[i] = in.buttons[i] != 0;
    for (std::size_t i = 0; i < r.flags.size(); ++i) r.flags[i] = in.flags[i] != 0;
    return r;
}

sim::SlotInput to_slot_input(const net::InputRecord& r) {
    sim::SlotInput in;
    in.analog = r.analog;
    in.aim = std::uint32_t{r.word_a} | std::uint32_t{r.word_b} << 16;
    in.bytes = {r.byte_a, r.byte_b};
    in.weapon = r.byte_c;
    in.aim_weapon = r.byte_d;
    in.byte = r.byte_e;
    in.option = r.choice;
    for (std::size_t i = 0; i < in.buttons.size(); ++i) in.buttons[i] = r.buttons[i] ? 1 : 0;
    for (std::size_t i = 0; i < in.flags.size(); ++i) in.flags[i] = r.flags[i] ? 1 : 0;
    return in;
}

sim::SlotInput local_slot_input(const sim::TickInput& in) {
    sim::SlotInput s;
    s.analog = in.analog;
    s.bytes = {static_cast<std::uint8_t>(in.buttons), static_cast<std::uint8_t>(in.buttons >> 8)};
    s.buttons = in.button_bytes;
    // Only the direction byte is passed on; the zoom step in the word's low byte has no place in
    // the slot input.
    s.byte = static_cast<std::uint8_t>(in.word >> 8);
    return s;
}

net::InputRecord local_input_record(const sim::TickInput& in, std::uint8_t use_press, std::uint8_t reload_press) {
    net::InputRecord r = to_input_record(local_slot_input(in));
    r.buttons[RECORD_USE_BUTTON] = r.buttons[RECORD_USE_BUTTON] || use_press != 0;
    r.flags[RECORD_SECOND_FLAG] = reload_press != 0;
    return r;
}

void take_row_entry(sim::TickInput& in, const sim::SlotInput& entry) {
    in.analog = entry.analog;
    in.buttons = static_cast<std::uint16_t>(entry.bytes[0] | entry.bytes[1] << 8);
    in.button_bytes = entry.buttons;
    // The local zoom step is kept and the directions come from the row: word 0x05FF with entry
    // byte 0x01 gives 0x01FF.
    in.word = static_cast<std::uint16_t>((in.word & 0x00FFu) | entry.byte << 8);
}

SlotSeeds late_join_seeds(std::uint32_t slot) {
    // The product wraps modulo 2^32, and because the multiplier is odd, different slots get
    // different values in both seeds; slot 0 has a spread of 0.
    const std::uint32_t spread = slot * GOLDEN;
    return {((spread ^ 0x5EED0B0Bu) * GOLDEN) ^ 0x06595ADBu, spread ^ 0x7E6756E3u};
}

std::string crash_context_text(const sim::Sim& sim, bool online) {
    const auto& d = sim.drones;
    const auto& mission = d.missions.mission;
    return fmt::format("level: {:08x}\ntick: {}\ndifficulty: {}\n{}\n{}\nmission: internal state {} base {:#010x}\nonline: {}",
                       d.level_id, d.frame, d.difficulty, player_state_line(sim), weapon_line(sim), mission.state,
                       static_cast<std::uint32_t>(mission.mission), online);
}

std::string net_rate_line(std::uint32_t tick, double seconds, std::uint32_t stalls, const net::NetStats& stats) {
    const std::string rtt = stats.rtt_known ? fmt::format("{:.0f}", stats.worst_rtt_ms) : std::string("-");
    // The lower bound of 0.001 s keeps a zero time from dividing by zero; tick 600 at 10 s prints
    // 60.0/s.
    return fmt::format("[netrate] tick {} at {:.1f} s ({:.1f}/s), stalls {}, rtt {} ms, delay {} ticks, sent {} B / {} pkts\n",
                       tick, seconds, static_cast<double>(tick) / std::max(seconds, 0.001), stalls, rtt,
                       stats.current_delay, stats.bytes_sent, stats.packets_sent);
}

}  // namespace gw::app
