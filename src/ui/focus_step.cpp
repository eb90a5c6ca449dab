/*
 * Finds the element that a direction key moves the focus to, by walking a linked chain of
 * rectangles. Each usable element that overlaps the focused one across the direction gets a score
 * in one of two lists: ahead, or behind for the wrap. The lowest score ahead wins; the wrap list
 * counts only when nothing lies ahead.
 */
#include "ui/focus_step.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gw::ui {
namespace {

constexpr std::int16_t NO_SCORE = 9999;
constexpr std::uint8_t NEVER_CHOSEN_KIND = 13;

// Clamping before the cast keeps distant elements within 16 bits, and truncation makes scores less
// than one unit apart equal.
std::int16_t to_score(float v) { return static_cast<std::int16_t>(std::trunc(std::clamp(v, -32768.0f, 32767.0f))); }

struct Entry {
    std::uint64_t index;
    std::int16_t score;
};

}  // namespace

std::optional<std::uint64_t> focus_step(std::span<const FocusElement> elements, bool search, std::uint64_t start,
                                        std::uint64_t current, std::uint8_t direction) {
    if (!search || start >= elements.size() || current >= elements.size()) return std::nullopt;
    const FocusElement& f = elements[current];
    std::vector<Entry> primary;
    std::vector<Entry> wrap;
    const auto add = [](std::vector<Entry>& list, std::uint64_t index, float value) {
        // A score that comes out as exactly 9999 means no candidate, so such an element is
        // dropped.
        const std::int16_t score = to_score(value);
        if (score != NO_SCORE) list.push_back({index, score});
    };
    // Each element is visited once, so that a chain looping back ends.
    std::vector<bool> seen(elements.size(), false);
    for (std::uint64_t i = start; i < elements.size() && !seen[i];) {
        seen[i] = true;
        const FocusElement& c = elements[i];
        if (i != current && c.w != 0 && c.h != 0 && c.hidden == 0 && c.kind != NEVER_CHOSEN_KIND) {
            // dx and dy are measured between top-left corners, ex and ey from the focused
            // element's far edges to the candidate's near ones. An overlap across therefore needs
            // dx < w and ex > 0, or dy < h and ey > 0.
            const float dx = static_cast<float>(f.x - c.x);
            const float dy = static_cast<float>(f.y - c.y);
            const std::int32_t ex = f.x + f.w - c.x;
            const std::int32_t ey = f.y + f.h - c.y;
            const float w = c.w;
            const float h = c.h;
            const bool across_h = dx < w && ex > 0;
            const bool across_v = dy < h && ey > 0;
            switch (direction) {
                case 0:
                    // Upward, sideways offset weighs a twentieth of the distance. From (100, 100),
                    // 20 × 20, an equal box at (100, 60) scores 80 and one at (110, 70) scores 61,
                    // so the second wins.
                    if (dy > h && across_h)
                        add(primary, i, 2.0f * std::abs(dy) + 0.1f * std::abs(dx));
                    else if (ey < 0 && across_h)
                        add(wrap, i, 0.1f * std::abs(dx) + 2.0f * static_cast<float>(ey));
                    break;
                case 1:
                    // The distance ahead runs from the focused bottom edge to the candidate's top.
                    // Wrap scores subtract the distance, so the farthest element has the lowest
                    // one.
                    if (dy < h && across_h)
                        add(primary, i, 2.0f * static_cast<float>(std::abs(ey)) + 0.1f * std::abs(dx));
                    else if (dy > h && across_h)
                        add(wrap, i, 0.1f * std::abs(dx) - 2.0f * dy);
                    break;
                case 2:
                    if (dx > w && across_v)
                        add(primary, i, std::abs(dx) + std::abs(dy));
                    else if (ex < 0 && across_v)
                        add(wrap, i, std::abs(dy) + static_cast<float>(ex));
                    break;
                case 3:
                    if (dx < w && across_v)
                        add(primary, i, static_cast<float>(std::abs(ex)) + std::abs(dy));
                    else if (dx > w && across_v)
                        add(wrap, i, std::abs(dy) - dx);
                    break;
                default: break;
            }
        }
        // A next index past the list ends the walk too, through the loop's condition.
        if (c.has_next == 0) break;
        i = c.next;
    }
    const auto by_score = [](const Entry& a, const Entry& b) { return a.score < b.score; };
    // The stable sort leaves equal scores in chain order, so the element met first wins a tie.
    std::ranges::stable_sort(primary, by_score);
    std::ranges::stable_sort(wrap, by_score);
    if (!primary.empty()) return primary.front().index;
    if (!wrap.empty()) return wrap.front().index;
    return std::nullopt;
}

}  // namespace gw::ui
