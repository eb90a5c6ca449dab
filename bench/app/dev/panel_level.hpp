// The developer panel benchmarks' level: the kit's level with 114 weapons
// held, 91 of them listed by the weapons page.
#pragma once

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/app.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::bench {

// Every weapon the list considers is named ("carbine 0", "pistol 1" ...), so
// it holds 91, and the filter keeps about half of them.
struct PanelLevel {
    test::AppKit k;
    app::DevPanel& panel;
    PanelLevel() : panel(*(k.app.dev_panel = std::make_unique<app::DevPanel>())) {
        k.app.phase_trace = nullptr;
        test::TextTableBuilder texts;
        test::WeaponTableBuilder t(114);
        for (std::size_t n = 0; n < 114; ++n) {
            const std::uint32_t name = texts.add_string(fmt::format("{} {}", n % 2 == 0 ? "carbine" : "pistol", n));
            t.weapon(n).name_text(name).ammo_kind(static_cast<std::uint8_t>(n % 34)).clip_size(8);
        }
        texts.fixups({0});
        k.app.text_table = *TextTable::parse(texts.build().bytes);
        sim().weapons = t.build();
        sim().drones.inventory = objects::Inventory::empty(115, 34);
        std::ranges::fill(sim().drones.inventory.held, std::uint8_t{1});
        std::ranges::fill(sim().drones.inventory.loaded, std::int16_t{5});
        sim().player.weapon.current = 5;
        panel.page = 1;
        panel.filter.text = "a";
        panel.no_reload = true;
    }
    sim::Sim& sim() { return k.sim(); }
};

}  // namespace gw::bench
