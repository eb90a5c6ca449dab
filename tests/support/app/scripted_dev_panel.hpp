// A developer panel whose operations answer what the test scripted and note
// what they were asked: the current page's rows, the entry under the pointer and the
// result of applying an action.
//
//   auto panel = std::make_unique<test::ScriptedDevPanel>();
//   panel->under_pointer = 1;
//   panel->rows = test::dev_rows({7, 255});
//   app.dev_panel = std::move(panel);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/dev/dev.hpp"

namespace gw::test {

struct ScriptedDevPanel : app::DevPanel {
    struct Selected {
        std::array<float, 2> pointer{};
        float aspect = 0.0f;
    };
    struct Applied {
        app::DevAction action;
        Vec3 free_cam_pos;
        float free_cam_yaw = 0.0f;
        bool noclip = false;
    };

    std::vector<app::DevEntry> rows;
    std::optional<std::uint32_t> under_pointer;
    app::DevActionResult result;

    mutable std::vector<Selected> selected;
    mutable std::size_t pages_built = 0;
    std::vector<Applied> applied;

    std::vector<app::DevEntry> build_pages(const app::App* /*game*/) const override {
        ++pages_built;
        return rows;
    }
    std::optional<std::uint32_t> select(const app::App& /*app*/, std::array<float, 2> at, float aspect) const override {
        selected.push_back({at, aspect});
        return under_pointer;
    }
    app::DevActionResult apply(app::App& /*app*/, const app::DevAction& action, Vec3 free_cam_pos, float free_cam_yaw,
                               bool noclip) override {
        applied.push_back({action, free_cam_pos, free_cam_yaw, noclip});
        return result;
    }
};

// Rows whose actions have these kinds, each with its index as a u64 payload.
inline std::vector<app::DevEntry> dev_rows(std::initializer_list<std::uint8_t> kinds) {
    std::vector<app::DevEntry> rows;
    std::uint64_t n = 0;
    for (const std::uint8_t kind : kinds) {
        app::DevEntry entry;
        entry.label = "entry";
        entry.action = {app::DevActionKind{kind}, n++};
        rows.push_back(entry);
    }
    return rows;
}

}  // namespace gw::test
