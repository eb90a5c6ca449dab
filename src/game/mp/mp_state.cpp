#include "game/mp/mp_state.hpp"

#include <fmt/format.h>

#include "core/console_convert.hpp"

namespace gw::mp {

void MpState::apply_bot_setting(MpBot& bot) const {
    if (bot_setting_on != 1 || bot_setting_mode == 0) return;
    bot.mode = bot_setting_mode;
    bot.counter = bot_setting_count < 2 ? 1 : static_cast<std::uint16_t>(bot_setting_count);
}

bool MpState::reset_objective(std::uint64_t tagged) {
    const std::uint64_t cls = tagged & 0xF000;
    const std::uint64_t c = tagged & ~std::uint64_t{0xF000};
    auto to_base = [](ObjectiveRecord& o) {
        if (o.state == 2) return false;
        o.state = 2;
        o.word = 0;
        return true;
    };
    auto clear = [](LinkedPair& p) {
        if (p.active == 0) return false;
        p.active = 0;
        p.linked = 0;
        return true;
    };
    bool applied = false;
    switch (scenario) {
        case 0x20000004:
            if (cls == 0x1000 && c < 2) applied = to_base(objectives[c]);
            if (cls == 0x2000 && c < 2) applied = clear(carriers[c]);
            break;
        case 0x20000040:
        case 0x20000080:
            if (cls == 0x5000) applied = to_base(objectives[3]);
            break;
        case 0x20000100:
            if (cls == 0x7000) applied = to_base(objectives[6]);
            if (cls == 0x8000 && c < 2) applied = clear(second_pairs[c]);
            break;
        case 0x20000200:
            if (cls == 0x6000 && c < 2) applied = to_base(objectives[c + 4]);
            break;
        case 0x40000800:
        case 0x60001000:
            if (cls == 0x4000) applied = to_base(objectives[2]);
            break;
        case 0x60000008:
            if (cls == 0x3000 && c < points.size()) {
                points[c].claim = 0;
                applied = true;
            }
            break;
        default: break;
    }
    if (applied) changes.push_back(tagged);
    return applied;
}

HudFigures hud_game_figures(const MpFiguresView& view, std::uint32_t team_game, std::uint32_t status,
                            std::uint32_t own_team) {
    constexpr std::uint32_t GREY = 0x7F7F7FFF;
    HudFigures f;
    const bool three = team_game != 0 || status != 0 || view.scenario == SCENARIO_1024;
    if (three) {
        f.icons.push_back({3, 0x3000188, 16.0f, 16.0f, GREY, 30, 1});
        f.icons.push_back({4, 0x3000187, 16.0f, 34.0f, GREY, 30, 1});
        f.icons.push_back({5, 0x3000186, 16.0f, 52.0f, GREY, 30, 1});
    } else {
        f.icons.push_back({4, 0x3000187, 16.0f, 17.0f, GREY, 30, 1});
        f.icons.push_back({5, 0x3000186, 16.0f, 35.0f, GREY, 30, 1});
    }

    const MpPlayerFigures* own = nullptr;
    for (const MpPlayerFigures& p : view.players)
        if (p.player == view.local_player) {
            own = &p;
            break;
        }
    const std::int32_t t = own ? own->first : 0, u = own ? own->second : 0;
    std::string figures = fmt::format("{}\n{}", t, u);
    if ((view.scenario == SCENARIO_1024 || view.scenario == 0x40000800) && own)
        figures = fmt::format("{}\n{}", saturate_i32(own->value), figures);
    else if (team_game == 0)
        figures = "\n" + figures;
    const std::size_t team = own_team == 0 ? 0 : 1;
    if (team_game == 0) {
        f.text = std::move(figures);
        f.text_colour = 0x000000FF;
    } else {
        f.text = fmt::format("{} - {}\n{}", saturate_i32(view.team_scores[team]),
                             saturate_i32(view.team_scores[1 - team]), figures);
        f.text_colour = own_team != 0 ? 0x0000FFFF : 0xFF0000FF;
    }

    auto objective = [&](std::uint64_t slot, std::uint32_t sprite, float x, float y, std::uint32_t colour) {
        f.icons.push_back({slot, sprite, x, y, colour, 30, 0});
    };
    const std::array<std::uint8_t, 4>& b = view.objective_bytes;
    switch (view.scenario) {
        case SCENARIO_1024:
            if (view.flags[0].flag == 1 && view.flags[0].holder == view.local_player)
                objective(1, 0x3000180, 16.0f, 384.0f, GREY);
            if (view.flags[1].flag == 1 && view.flags[1].holder == view.local_player)
                objective(2, 0x3000189, 16.0f, 368.0f, GREY);
            break;
        case SCENARIO_TEAM_FLAGS: {
            const ObjectiveHolder& h = view.holders[own_team == 1 ? 0 : 1];
            if (h.held != 0 && h.holder == view.local_player)
                objective(1, 0x3000182, 16.0f, 376.0f, own_team == 1 ? 0xFF0000FF : 0x0040FFFF);
            break;
        }
        case 0x20000100:
            if (b[3] != 0) objective(1, 0x300018A, 16.0f, 376.0f, GREY);
            break;
        case 0x20000200:
            if (b[0] != 0) {
                objective(1, 0x300018B, 16.0f, 376.0f, GREY);
                if (b[1] != 0) objective(2, 0x300018C, 16.0f, 376.0f, GREY);
            } else if (b[1] == 1) {
                objective(2, 0x300018C, 16.0f, 376.0f, GREY);
            }
            break;
        case 0x60000008: {
            constexpr std::uint64_t SLOTS[3] = {1, 2, 6};
            for (std::uint64_t l = 0; l < 3; ++l) {
                std::uint32_t colour = GREY;
                for (const ObjectivePointView& p : view.points)
                    if (p.index == l) {
                        colour = p.state == 1 ? 0x2D61D2FF : p.state == 0 ? 0xD22D35FF : GREY;
                        break;
                    }
                objective(SLOTS[l], 0x3000185, 16.0f + 16.0f * static_cast<float>(l), 352.0f, colour);
            }
            break;
        }
        default: break;
    }
    f.text_y = three ? 30.0f : 13.0f;
    return f;
}

std::vector<std::uint64_t> collect_team_slots(const MpState& mp, std::size_t first, std::size_t end,
                                              std::uint32_t team, std::optional<std::uint64_t> excluded) {
    std::vector<std::uint64_t> out;
    for (std::size_t s = first; s < end && s < mp.slots.size(); ++s) {
        const MpSlot& slot = mp.slots[s];
        if (slot.in_match != 0 && (team == 2 || slot.team == team) && excluded != s) out.push_back(s);
    }
    return out;
}

std::vector<std::uint64_t> collect_active_team_slots(const MpState& mp, std::size_t first, std::size_t end,
                                                     std::uint32_t team) {
    std::vector<std::uint64_t> out;
    for (std::size_t s = first; s < end && s < mp.slots.size(); ++s) {
        const MpSlot& slot = mp.slots[s];
        if (slot.in_match != 0 && slot.out_flag == 0 && slot.team == team) out.push_back(s);
    }
    return out;
}

}  // namespace gw::mp
