/*
 * Moves objects along their key paths, one tick at a time, when a channel is set or a touch is
 * reported. A waiting mover that is triggered notes its start sound and moves in the same tick. A
 * single run ends at the stop time or past the last key, while a looping one starts again from 0.
 */
#include "game/objects/channel_movers.hpp"

#include <optional>

#include "core/console_convert.hpp"

namespace gw::script {
namespace {

constexpr float STOP_REACH = 0.0002f;

// Touch bits 0, 1 and 2 each need their matching mover flag: a touch byte of 2 triggers a mover
// with MOVER_TOUCH_1 and no other.
bool touched(const objects::PathObject& m, std::span<const std::uint8_t> touch, std::size_t i) {
    if (i >= touch.size()) return false;
    const std::uint8_t t = touch[i];
    return ((t & 1) != 0 && (m.flags & MOVER_TOUCH_0) != 0) || ((t & 2) != 0 && (m.flags & MOVER_TOUCH_1) != 0) ||
           ((t & 4) != 0 && (m.flags & MOVER_TOUCH_2) != 0);
}

void take_sample(objects::PathObject& m, std::uint16_t last) {
    if (const std::optional<Mat4> placed = m.keys.sample(0, last, m.path_time, m.smooth)) m.transform = *placed;
}

}  // namespace

void channel_movers_step(objects::PathMovers& movers, Channels& channels, std::span<const std::uint8_t> touch,
                         std::uint32_t frame) {
    for (std::size_t i = 0; i < movers.movers.size(); ++i) {
        objects::PathObject& m = movers.movers[i];
        if (m.keys.keys.size() < 2) continue;
        const auto last = static_cast<std::uint16_t>(m.keys.keys.size() - 1);
        const bool active = touched(m, touch, i) || (m.channel != 0 && channels.is_set(m.channel));
        // Reached with the channel unset, so active here means touched: a touch writes 1 and
        // anything else writes 0. A channel already set is left alone.
        if ((m.flags & MOVER_NO_CHANNEL_WRITE) == 0 && m.channel != 0 && !channels.is_set(m.channel))
            channels.set(m.channel, active ? 1 : 0, frame);
        // With 11 keys and a rate of 50 the step is 10 / 50 = 0.2 keys, so a full run takes about
        // 50 ticks.
        const float step = static_cast<float>(last) / static_cast<float>(m.rate);
        if (m.state == MOVER_WAITING) {
            if (!active) continue;
            if (m.start_sound != objects::NO_START_SOUND)
                movers.sound_notes.push_back(
                    {m.start_sound, {m.transform[3][0], m.transform[3][1], m.transform[3][2]}});
            m.state = MOVER_ONCE;
        }
        if (m.state == MOVER_ONCE) {
            take_sample(m, last);
            m.path_time += step;
            // The path time is kept, so the next trigger resumes from this stop instead of the
            // beginning.
            if (m.path_time > m.stop_time && m.path_time - m.stop_time < STOP_REACH) m.state = MOVER_WAITING;
            if (saturate_i32(m.path_time) > last) {
                m.path_time = 0.0f;
                // With tag1 at 0 the mover can be triggered again; otherwise it halts, and no
                // branch here leaves that state.
                m.state = m.tag1 == 0 ? MOVER_WAITING : MOVER_HALTED;
            }
        } else if (m.state == MOVER_LOOP) {
            take_sample(m, last);
            const float p = m.path_time + step;
            m.path_time = saturate_i32(p) > last ? 0.0f : p;
        }
    }
}

}  // namespace gw::script
