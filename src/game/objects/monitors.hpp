// Monitors: the security screens of a level. Using one shows the first
// working camera of its group, using it again steps along the group, and past
// the last camera it switches off and rests for a few ticks. The shown
// camera's channel is held set every tick.
//
// The cameras are the level's panning camera objects; a monitor reads and
// writes only five of their fields (`PathRotator` carries them), so the operations take any camera list
// whose elements carry them: `channel`, `is_camera`, `watched`, `group`, `state`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

inline constexpr std::uint8_t MONITOR_KIND = 0x30;
// A camera in this state is switched off (broken) and shows nothing.
inline constexpr std::uint16_t CAMERA_OFF = 3;

struct Monitor {
    std::optional<std::uint64_t> camera;
    std::uint64_t placement = 0;
    Vec3 centre{};
    float enabled = 1.0f;
    std::uint8_t group = 0;
    // 0 idle, 2 showing, 9 down to 4 resting after switching off, 1 about to be idle.
    std::uint8_t state = 0;
};

// The camera fields a monitor uses, for callers and tests without the full camera objects.
struct MonitorCamera {
    std::uint16_t channel = 0;
    std::uint8_t is_camera = 0;
    std::uint8_t watched = 0;
    std::uint8_t group = 0;
    std::uint16_t state = 0;
};

struct MonitorView {
    std::size_t monitor = 0;
    std::uint64_t camera = 0;
    bool operator==(const MonitorView&) const = default;
};

struct Monitors {
    std::vector<Monitor> list;

    static constexpr std::uint8_t IDLE = 0, SHOWING = 2, SWITCHED_OFF = 9;

    // The primary part's kind-0x30 placements in order; empty without a primary part.
    static Monitors build(const Level& level);

    template <class Camera>
    bool use_monitor(std::size_t index, std::span<const Camera> cameras);
    template <class Camera>
    bool next_camera(std::size_t index, std::span<const Camera> cameras);
    template <class Camera>
    void step(std::span<Camera> cameras, Channels& channels, std::uint32_t source);
    std::optional<MonitorView> active() const;

private:
    // The camera list's state may be a plain number or an enumeration of the same values.
    template <class Camera>
    static bool is_off(const Camera& c) {
        return static_cast<std::uint16_t>(c.state) == CAMERA_OFF;
    }
    template <class Camera>
    static bool qualifies(const Camera& c, std::uint8_t group) {
        return c.is_camera == 1 && c.group == group && !is_off(c);
    }
    template <class Camera>
    static std::optional<std::uint64_t> find(std::span<const Camera> cameras, std::uint8_t group, std::uint64_t from,
                                             std::uint64_t to) {
        for (std::uint64_t i = from; i < to && i < cameras.size(); ++i)
            if (qualifies(cameras[i], group)) return i;
        return std::nullopt;
    }
    template <class Camera>
    static void advance(Monitor& m, std::span<const Camera> cameras);
};

template <class Camera>
void Monitors::advance(Monitor& m, std::span<const Camera> cameras) {
    std::optional<std::uint64_t> next;
    if (m.camera && *m.camera < cameras.size()) next = find(cameras, m.group, *m.camera + 1, cameras.size());
    if (next) {
        m.camera = next;
    } else {
        m.camera.reset();
        m.state = SWITCHED_OFF;
    }
}

template <class Camera>
bool Monitors::use_monitor(std::size_t index, std::span<const Camera> cameras) {
    if (index >= list.size()) return false;
    Monitor& m = list[index];
    if (m.state == IDLE) {
        const std::optional<std::uint64_t> first = find(cameras, m.group, 0, cameras.size());
        if (!first) return false;
        m.camera = first;
        m.state = SHOWING;
        return true;
    }
    if (m.state != SHOWING) return false;
    advance(m, cameras);
    return true;
}

template <class Camera>
bool Monitors::next_camera(std::size_t index, std::span<const Camera> cameras) {
    if (index >= list.size() || list[index].state != SHOWING) return false;
    advance(list[index], cameras);
    return true;
}

template <class Camera>
void Monitors::step(std::span<Camera> cameras, Channels& channels, std::uint32_t source) {
    const std::span<const Camera> view(cameras);
    for (Monitor& m : list) {
        if (m.state == 1 || (m.state >= 5 && m.state <= 9)) {
            --m.state;
        } else if (m.state == 4) {
            m.state = IDLE;
        } else if (m.state == SHOWING && m.camera) {
            const std::uint64_t at = *m.camera;
            if (at < cameras.size() && !is_off(cameras[at])) {
                channels.set(cameras[at].channel, 1, source);
                cameras[at].watched = true;
                continue;
            }
            // The shown camera went off (or is gone): look past it first, then from the start.
            std::optional<std::uint64_t> next;
            if (at < cameras.size()) next = find(view, m.group, at + 1, cameras.size());
            if (!next) next = find(view, m.group, 0, cameras.size());
            if (next) {
                m.camera = next;
                channels.set(cameras[*next].channel, 1, source);
                cameras[*next].watched = true;
            } else {
                m.camera.reset();
                m.state = SWITCHED_OFF;
            }
        }
    }
}

}  // namespace gw::objects
