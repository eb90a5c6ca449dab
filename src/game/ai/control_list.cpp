#include "game/ai/control_list.hpp"

#include <algorithm>

namespace gw::ai {

void sort_control_list(std::vector<ControlEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return a.key != b.key ? a.key > b.key : a.kind < b.kind;
    });
}

std::vector<DueMessage> take_due_messages(std::vector<DelayedMessage>& pending, std::uint32_t frame) {
    std::vector<DueMessage> due;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const DelayedMessage m = pending[i];
        if (message_due(m.due, frame))
            due.push_back({m.guard, m.message});
        else
            pending[kept++] = m;
    }
    pending.resize(kept);
    return due;
}

}  // namespace gw::ai
