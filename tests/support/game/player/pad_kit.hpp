// The pad mapping's test kit: a stick response curve read back from an
// executable the way the game loads it, player tunables, pad frames, a
// scripted pad of any length, and the feed of the mapper's state and a frame's
// controls into a state hash. Inline, so the support library needs no
// simulation code.
//
//   player::InputMapper mapper = test::pad_mapper(2);
//   for (std::uint32_t f = 0; f < 600; ++f) {
//       const test::PadFrame in = test::scripted_pad(f);
//       const auto c = player::map_analog_input(mapper, in.pad, tuning, in.zoom, in.fine_aim);
//       test::hash_mapper(h, mapper, c);
//   }
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/executable.hpp"
#include "game/player/analog_input.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"

namespace gw::test {

// A curve shaped like a game's: a dead zone over the first 12 entries, then
// the square of the deflection past it, reaching 255 at entry 127; entry 128
// (past full deflection) stays 255. Integer arithmetic only.
inline StickResponse stick_curve() {
    StickResponse out{};
    constexpr std::uint32_t DEAD = 12, SPAN = 127 - DEAD;
    for (std::uint32_t i = DEAD; i < out.size(); ++i) {
        const std::uint32_t d = std::min(i, 127u) - DEAD;
        out[i] = static_cast<std::uint8_t>((255 * d * d + SPAN * SPAN / 2) / (SPAN * SPAN));
    }
    return out;
}

// `table` placed under the stick table's symbol and read back through the executable.
inline StickResponse stick_table_through_executable(const StickResponse& table) {
    ElfBuilder b;
    append_stick_mapping(b, table);
    auto exe = Executable::open(b.build().bytes);
    if (!exe) throw std::logic_error(exe.error().message());
    const std::optional<StickResponse> read = load_stick_mapping(*exe);
    if (!read) throw std::logic_error("the stick table did not read back");
    return *read;
}

// A fresh mapper around the curve above, in `scheme`.
inline player::InputMapper pad_mapper(std::uint16_t scheme = 0) {
    return player::InputMapper{.stick = stick_table_through_executable(stick_curve()), .scheme = scheme};
}

inline player::PadState pad(std::uint16_t buttons, std::uint8_t lx = player::AXIS_REST,
                            std::uint8_t ly = player::AXIS_REST, std::uint8_t rx = player::AXIS_REST,
                            std::uint8_t ry = player::AXIS_REST) {
    return player::PadState{.buttons = buttons, .rx = rx, .ry = ry, .lx = lx, .ly = ly};
}

// Player tunables of the size a game uses; every other value is 0.
inline TuningTable pad_tuning() {
    TuningTable t;
    t.Plr_AimSpeed_X = 0.8f;
    t.Plr_AimSpeed_Y = 0.6f;
    t.Plr_AimTurnSpeed_X = 0.05f;
    t.Plr_AimTurnSpeed_Y = 0.04f;
    t.Plr_ScopeSpeed_X_Mul = 2.0f;
    t.Plr_ScopeSpeed_X_Steps = 20.0f;
    t.Plr_ScopeSpeed_Y_Mul = 1.5f;
    t.Plr_ScopeSpeed_Y_Steps = 16.0f;
    t.Plr_NoAimTurnSpeed_X = 0.03f;
    t.Plr_NoAimTurnSpeed_X_Mul = 2.5f;
    t.Plr_NoAimTurnSpeed_X_Steps = 30.0f;
    t.Plr_NoAimTurnSpeed_Y = 0.025f;
    t.Plr_NoAimTurnSpeed_Y_Mul = 2.0f;
    t.Plr_NoAimTurnSpeed_Y_Steps = 24.0f;
    return t;
}

struct PadFrame {
    player::PadState pad;
    float zoom = 1.0f;
    bool fine_aim = false;
};

// A pad played in twelve phases of 50 frames, then again: rest, a full turn,
// an eased turn, walking with taps, aiming to the box edge (right, then up and
// left at zoom 2 with fine aim), releasing aim, every button in turn, a
// sweeping right stick, the left stick in the snap zones, every button with
// both sticks at their far corner, and a combination press.
inline PadFrame scripted_pad(std::uint32_t frame) {
    const std::uint32_t t = frame % 50;
    const auto wave = [&](std::uint32_t speed) {  // 0 … 255 … 0, a triangle
        const std::uint32_t p = (t * speed) % 512;
        return static_cast<std::uint8_t>(p < 256 ? p : 511 - p);
    };
    PadFrame f;
    switch (frame / 50 % 12) {
        case 0: break;
        case 1: f.pad = pad(0, player::AXIS_REST, player::AXIS_REST, 255); break;
        case 2: f.pad = pad(0, player::AXIS_REST, player::AXIS_REST, 223, 150); break;
        case 3: f.pad = pad(t % 10 < 3 ? 0x2001 : 0, 40, 30); break;
        case 4: f.pad = pad(0x0004, player::AXIS_REST, player::AXIS_REST, 255, 100); break;
        case 5:
            f.pad = pad(0x0004, player::AXIS_REST, player::AXIS_REST, 0, 0);
            f.zoom = 2.0f;
            f.fine_aim = true;
            break;
        case 6: f.pad = pad(t < 25 ? 0x0004 : 0); break;
        case 7: f.pad = pad(static_cast<std::uint16_t>(1u << (t % 16))); break;
        case 8: f.pad = pad(t % 7 == 0 ? 0x0010 : 0, player::AXIS_REST, player::AXIS_REST, wave(11), wave(17)); break;
        case 9: f.pad = pad(0x1000, 31, static_cast<std::uint8_t>(101 + t)); break;
        case 10: f.pad = pad(0xFFFF, 0, 0, 255, 255); break;
        case 11: f.pad = pad(0x1000, 20, player::AXIS_REST, 240); break;
    }
    return f;
}

// Every field of the mapper's state, then every field of the frame's controls, in order.
inline void hash_mapper(StateHash& h, const player::InputMapper& m, const player::PlayerControl& c) {
    h.add(m.stick).add(m.scheme).add(m.invert_look).add(m.start_confirm);
    h.add(m.turn_speed).add(m.look_speed).add(m.aim_turn_speed).add(m.aim_look_speed);
    h.add(m.aim_yaw_offset).add(m.aim_pitch_offset).add(m.previous_buttons);
    h.add(c.move).add(c.turn).add(c.look).add(c.aim_axis).add(c.digital_axis);
    h.add(c.step_16_15).add(c.step_11_10).add(c.filled_elsewhere_a).add(c.filled_elsewhere_choice);
    h.add(c.action7_pressed).add(c.action8_pressed).add(c.aiming).add(c.aim_axis_active);
    h.add(c.filled_elsewhere_flag_a).add(c.action9_held).add(c.filled_elsewhere_flag_b).add(c.action14_held);
    h.add(c.filled_elsewhere_flag_c).add(c.action13_pressed).add(c.filled_elsewhere_b).add(c.slots);
}

}  // namespace gw::test
