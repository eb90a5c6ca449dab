#include "render/collect.hpp"

#include "render/draw_filter.hpp"

namespace gw::render {

std::vector<std::uint64_t> collect_range(std::uint64_t start, std::uint64_t end, bool exhausted) {
    std::vector<std::uint64_t> out;
    if (exhausted || end < start)
        return out;
    out.reserve(end - start + 1);
    for (std::uint64_t v = start;; ++v) {
        out.push_back(v);
        if (v == end)
            break;
    }
    return out;
}

std::vector<std::uint8_t> collect_node_cel_flags(std::span<const std::optional<std::uint32_t>> node_cels,
                                                 std::span<const std::uint8_t> cel_set) {
    std::vector<std::uint8_t> out;
    out.reserve(node_cels.size());
    for (const auto& cel : node_cels) {
        if (!cel) {
            out.push_back(1);
            continue;
        }
        if (*cel >= cel_set.size())
            index_stop("cel set", *cel, cel_set.size());
        out.push_back(cel_set[*cel]);
    }
    return out;
}

bool box_in_frustum_step(const NodeBox& box, std::span<const std::array<float, 4>> planes) {
    for (const auto& p : planes) {
        auto corner = [&](int k) { return p[k] >= 0.0f ? box.max[k] : box.min[k]; };
        if (p[0] * corner(0) + p[1] * corner(1) + p[2] * corner(2) + p[3] < 0.0f)
            return false;
    }
    return true;
}

std::vector<std::uint8_t> collect_node_box_flags(std::span<const NodeBox> boxes,
                                                 std::span<const std::array<float, 4>> planes) {
    std::vector<std::uint8_t> out;
    out.reserve(boxes.size());
    for (const NodeBox& box : boxes)
        out.push_back(box_in_frustum_step(box, planes) ? 1 : 0);
    return out;
}

}  // namespace gw::render
