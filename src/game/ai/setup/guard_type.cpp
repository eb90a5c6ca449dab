/*
 * Turns a guard's placement fields into mode numbers, team, start action and captain values,
 * changing the guard in place. init_type asks mode_for for the base mode with argument 0, then for
 * the mode itself, and for a second mode when the wake fields call for one; the later steps read
 * what these wrote. mode_for may also edit property bits, so calling it is not a pure lookup.
 * promote_captain scales the health and first class byte it finds, so both must hold their values
 * before it runs.
 */
#include "game/ai/setup/guard_type.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/console_convert.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/setup/type_bit_writes.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t SCRIPTED_LEVEL = 0x07000007;
constexpr std::string_view SNIPER_ROUTINE = "NDrone2_initDTYPE_Sniper";

// Property k exists when the table has more than k descriptors. With the empty table init_type
// falls back to, every property counts as absent.
bool present(const DroneTypes& types, std::uint32_t k) { return k < types.bit_descs.size(); }
bool has(const objects::Drone& g, const DroneTypes& types, std::uint32_t k) { return has_bits(g, types, k); }

// A property's mode: `when_absent` without the property, else by its value.
std::uint8_t by_property(const objects::Drone& g, const DroneTypes& types, std::uint32_t k, std::uint8_t when_set,
                         std::uint8_t otherwise, std::uint8_t when_absent) {
    if (!present(types, k)) return when_absent;
    return has(g, types, k) ? when_set : otherwise;
}

// Arguments 0, 1 and those above 5 all give mode 0. Argument 2 depends on the alert: 1.0 or more
// gives 25, less gives 2.
std::uint8_t by_argument(const objects::Drone& g, const DroneTypes& types, std::uint8_t k) {
    switch (k) {
        case 2: return g.alert >= 1.0f ? 25 : 2;
        case 3: return by_property(g, types, 86, 14, 7, 7);
        case 4: return 4;
        case 5: return 21;
        default: return 0;
    }
}

// A type entry's two actions: the default in the low half of its word, the
// start action in the high half.
std::uint16_t start_action_of(const DroneTypeSetting& s) { return static_cast<std::uint16_t>(s.word >> 16); }

// Rounds a double toward zero to single precision.
float toward_zero(double v) {
    float f = static_cast<float>(v);
    // The conversion may land farther from zero than v, and one step back corrects that. For
    // example 0.1 converts to about 0.1000000015 and is stepped down to about 0.0999999940.
    if (std::isfinite(f) && std::fabs(static_cast<double>(f)) > std::fabs(v)) f = std::nextafter(f, 0.0f);
    return f;
}

// Zero, infinity and not-a-number are refused; a negative modifier passes.
bool usable(float m) { return m != 0.0f && std::isfinite(m); }

}  // namespace

std::uint8_t mode_for(objects::Drone& g, const DroneTypes& types, std::uint32_t level_id, std::uint8_t t,
                      std::uint8_t k) {
    const float w = g.alert;
    // With argument 0, property 16 outranks the type class and the level, and returns before any
    // property is edited.
    if (k == 0 && present(types, 16) && has(g, types, 16)) return 16;
    if (t >= 10 && t <= 16) {
        if (t == 16) return 30;
        // A nonzero argument skips the class switch, so the level's property edits below happen
        // with argument 0 alone. Class 16 has already returned 30 for any argument.
        if (k != 0) return by_argument(g, types, k);
        switch (t) {
            case 12: return g.variant == 12 ? 17 : 12;
            case 13:
                if (level_id == SCRIPTED_LEVEL) clear(g, types, 31);
                if (g.variant == 15) return 23;
                return w < 1.0f ? 9 : 10;
            case 14:
                if (!present(types, 78)) return w >= 1.0f ? 10 : 9;
                if (has(g, types, 78)) return 5;
                return w >= 1.0f ? 10 : 9;
            case 15: return 13;
            default:  // 10, 11
                if (level_id == SCRIPTED_LEVEL) {
                    clear(g, types, 31);
                    set(g, types, 84);
                }
                if (w >= 1.0f) return 10;
                // The model flag counts only below alert 1.0; an alerted guard has already been
                // given mode 10.
                return g.model_flag_b != 0 ? 18 : 9;
        }
    }
    // Classes above 16 miss both this test and the switch, so argument 0 gives them mode 0.
    if (t <= 9 && k == 0 && level_id == SCRIPTED_LEVEL) return by_property(g, types, 75, 22, 19, 19);
    return by_argument(g, types, k);
}

void init_type(objects::Drone& g, const TickRefs& refs) {
    static const DroneTypes NO_TYPES;
    const DroneTypes& types = refs.drone_types != nullptr ? *refs.drone_types : NO_TYPES;
    const std::uint32_t level = refs.level_id;
    // Equal arguments leave no different second mode to wake into, and 101 is treated as no wake
    // mode. This must come first, because the wake mode decides further down whether a second mode
    // is worked out.
    if (g.mode_arg == g.alt_mode_arg || g.wake_mode == 101) g.wake_mode = 0;
    // Argument 0 is what reaches the class switch, so the level's property edits are made here
    // even when the guard's own argument is nonzero.
    g.base_type = mode_for(g, types, level, g.type_class, 0);
    std::uint8_t m = mode_for(g, types, level, g.type_class, g.mode_arg);
    // Kind 24 replaces both results with 29, but property edits made by the two calls above
    // remain.
    if (g.variant == 24) {
        m = 29;
        g.base_type = 29;
    }
    g.drone_type = m;
    g.close_range = m == 13 ? 2.0f : 4.0f;

    const std::size_t n = types.bit_descs.size();
    const auto clear_58_59 = [&] {
        // Setting or clearing property k needs at least k + 1 descriptors: 60 for property 59,
        // while a table of exactly 59 still holds 58.
        if (n >= 60) {
            clear(g, types, 59);
            clear(g, types, 58);
        } else if (n == 59) {
            clear(g, types, 58);
        }
    };
    if (m == 13) {
        // Mode 13 overwrites health and the first class byte, so any scaling done earlier is lost,
        // and a guard that has already lived is back at 100.
        g.health = 100.0f;
        g.max_health = 100.0f;
        g.class_params[0] = 0;
        if (n >= 61) set(g, types, 60);
        if (n >= 55) set(g, types, 54);
        if (n >= 54) set(g, types, 53);
    } else if (m == 12) {
        if (n >= 53) clear(g, types, 52);
        if (n >= 55) clear(g, types, 54);
        clear_58_59();
    } else if (m == 17) {
        clear_58_59();
    }

    std::uint8_t s = 0;
    // A second mode needs a wake mode and, besides, either a wake channel or an alert floor below
    // 1.0.
    if (g.wake_mode != 0 && g.wake_mode != 101 && (g.wake_channel != 0 || g.alert_floor < 1.0f))
        s = mode_for(g, types, level, g.type_class, g.alt_mode_arg);
    if (g.variant == 24) s = 0;
    g.wake_type = s;

    // Type classes 10 to 14 are the other teams.
    constexpr std::uint8_t TEAMS[] = {3, 3, 2, 3, 3};
    // Signed arithmetic makes classes below 10 negative instead of wrapping into the table. Class
    // 12 gives index 2, hence team 2 with its view off; class 15 gives 5 and falls to team 1.
    const int c = int{g.type_class} - 10;
    if (c >= 0 && c < 5) {
        g.team = TEAMS[c];
        g.view_on = c == 2 ? 0 : 1;
    } else {
        g.team = 1;
        g.view_on = 1;
    }

    const auto& entries = types.settings;
    if (g.drone_type < entries.size()) {
        const std::optional<std::string>& name = entries[g.drone_type].init_routine;
        // A prefix match, so a longer routine name with this beginning counts too. The flag is
        // only ever raised here: a rerun with another mode leaves it set.
        if (name && name->size() >= SNIPER_ROUTINE.size() && std::string_view(*name).starts_with(SNIPER_ROUTINE))
            g.sniper = 1;
    }

    std::uint16_t start = 0;
    if (s != 0) {
        const bool s_valid = s < entries.size(), m_valid = g.drone_type < entries.size();
        // The second mode's start action comes first; if it is 0 the main mode's entry is used
        // instead. A word of 0x00120003 holds start action 0x12, which is 18.
        if (s_valid && (start_action_of(entries[s]) != 0 || !m_valid))
            start = start_action_of(entries[s]);
        else if (m_valid)
            start = start_action_of(entries[g.drone_type]);
    }
    auto action = static_cast<std::uint8_t>(start & 0xFF);
    // Without a second mode, a guard with a wake channel or a high second alert takes its action
    // from its default state, so the mode and properties must be settled by now. Default state 46,
    // for example, gives action 18.
    if (s == 0 && action == 0 && (g.wake_channel != 0 || g.alt_alert >= 1.0f)) {
        switch (default_state(g, refs)) {
            case 4:
            case 5:
            case 6:
            case 8:
            case 48:
            case 49:
            case 54:
            case 55:
            case 133:
            case 137: action = 86; break;
            case 16:
            case 46:
            case 50: action = 18; break;
            case 41: action = 42; break;
            case 166: action = 167; break;
            default: action = 0; break;
        }
    }
    g.wake_state = action;
    // A start action must not be left with wake mode 0, so 100 fills the gap; a wake mode already
    // there is kept.
    if (action != 0 && g.wake_mode == 0) g.wake_mode = 100;
}

CaptainModifiers captain_modifiers(const TuningTable* tuning) {
    // All three modifiers are then 0, which counts as unusable: a captain still gets its flag and
    // skin but keeps its other values.
    if (tuning == nullptr) return {};
    return {tuning->DroneCaptain_Mod_Health, tuning->DroneCaptain_Mod_BulletDamage,
            tuning->DroneCaptain_Mod_BulletAccuracy};
}

std::vector<std::string> unusable_captain_modifiers(const CaptainModifiers& m) {
    std::vector<std::string> out;
    if (!usable(m.health)) out.emplace_back("DroneCaptain_Mod_Health");
    if (!usable(m.damage)) out.emplace_back("DroneCaptain_Mod_BulletDamage");
    if (!usable(m.accuracy)) out.emplace_back("DroneCaptain_Mod_BulletAccuracy");
    return out;
}

void promote_captain(objects::Drone& g, const DroneTypes& types, std::uint32_t difficulty,
                     const CaptainModifiers& mod) {
    // Any other difficulty leaves this empty and promotes nobody. On difficulty 2, a kind-3 guard
    // with property 5 set gets skin 0x05000006; a kind without a listed skin stays an ordinary
    // guard.
    std::optional<std::uint32_t> property;
    if (difficulty == 1) property = 9;
    if (difficulty == 2) property = 5;
    if (difficulty == 3) property = 8;
    if (property && present(types, *property) && has(g, types, *property)) {
        std::uint32_t skin = 0;
        switch (g.variant) {
            case 1: skin = 0x05000038; break;
            case 2: skin = 0x0500002F; break;
            case 3: skin = 0x05000006; break;
            case 6: skin = 0x05000093; break;
            case 7: skin = 0x050000B2; break;
            default: break;
        }
        if (skin != 0) {
            g.captain = 1;
            g.character_id = skin;
            // A modifier the tuning could not give (0, or not finite) would
            // make a dead captain or an undefined aim: it leaves its field.
            if (usable(mod.health)) {
                // The factor applies to the current health, and the maximum then follows the
                // result, not the earlier maximum. Each further call multiplies again.
                g.health = toward_zero(static_cast<double>(g.health) * static_cast<double>(mod.health));
                g.max_health = g.health;
            }
            if (usable(mod.damage)) g.damage_scale = mod.damage;
            if (usable(mod.accuracy)) {
                const float aim = static_cast<float>(g.class_params[0]) * (1.0f / mod.accuracy);
                // A larger modifier lowers the byte: 10 with modifier 2.0 gives 5. The clamp must
                // precede the narrowing, since 100 with modifier 0.25 gives 400, which would wrap
                // to 144 instead of stopping at 255.
                g.class_params[0] = static_cast<std::uint8_t>(saturate_u32(std::clamp(aim, 0.0f, 255.0f)));
            }
        }
    }
    // From here on the changes apply to guards that were not promoted as well.
    const std::size_t n = types.bit_descs.size();
    if (g.type_class == 12) {
        if (n >= 21) clear(g, types, 20);
        if (n >= 22) clear(g, types, 21);
        if (n >= 23) clear(g, types, 22);
    }
    if (g.variant == 9 && n >= 77) set(g, types, 76);
}

}  // namespace gw::ai
