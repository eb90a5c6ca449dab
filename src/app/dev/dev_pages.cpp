// The developer panel's pages: every row of the current page built afresh
// from the panel and the live game, the weapon list three pages and the HTTP
// panel share, the filter, the guard state names the overlay prints and the
// overlay's world-space lines and rings.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/app.hpp"
#include "core/text.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::app {

namespace {

constexpr std::uint8_t FIRST_GADGET = 74;

const sim::Sim* game_sim(const App& app) {
    return app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
}

DevAction action(DevActionKind kind, DevAction::Payload payload = {}) { return DevAction{kind, payload}; }

std::string hex2(std::uint32_t v) { return fmt::format("0x{:02x}", v); }

struct PageRows {
    std::string_view filter;
    std::vector<DevEntry> rows;

    void add(std::string label, std::string_view help, DevAction a) {
        rows.push_back(DevEntry{std::move(label), help, a});
    }
    // A filtered row: only when the filter matches `on`.
    void add_if(std::string_view on, std::string label, std::string_view help, DevAction a) {
        if (filter_matches(filter, on)) add(std::move(label), help, a);
    }
};

struct IndexRow {
    std::string_view label, help;
};
constexpr std::array<IndexRow, 9> INDEX_ROWS{{
    {"Weapons", "give the player any weapon by its game name (Enter = equip + draw)"},
    {"Gadgets", "gadget inventory: giving one only puts it in the inventory"},
    {"Grenades/explosives", "frag/stun/smoke/mine x5 (the game's own ids 0x34-0x37)"},
    {"Ammo/health/armour", "full health, full armour, +3 clips per owned weapon"},
    {"NPCs", "spawn by skin and mode, clear NPCs, arena mode"},
    {"Teleport", "named spots + save/restore the player's place"},
    {"Level", "jump to any level (carries health/weapons)"},
    {"Toggles", "god, infinite ammo, noclip, AI overlay, portal cull, interp, fps"},
    {"Screenshot", "numbered PNG + the --player-at spot to re-render it"},
}};

void no_level_row(PageRows& p) { p.add("(no level loaded)", "load a level first", action(DevActionKind::BackToIndex)); }

void weapons_page(PageRows& p, const App* game) {
    if (game == nullptr) return no_level_row(p);
    p.add_if("test weapon", "test weapon (in hand)",
             "Enter: draw the held weapon, fire it 3 times, reload \u2014 watch the game window",
             action(DevActionKind::TestWeapon));
    p.add_if("level kit", "level kit", "the game's own loadout for this level", action(DevActionKind::LevelKit));
    const std::vector<WeaponListEntry> list = weapon_list(*game);
    p.rows.reserve(p.rows.size() + list.size());
    std::string label;
    for (const WeaponListEntry& w : list) {
        if (w.gadget) continue;
        // Put together by hand: this page is rebuilt for every key and draw.
        constexpr std::string_view HEX = "0123456789abcdef";
        label.assign("0x");
        label.push_back(HEX[w.id >> 4]);
        label.push_back(HEX[w.id & 15]);
        label.push_back(' ');
        label.append(w.name);
        if (!w.fp) label.append(" (no fp model)");
        if (!filter_matches(p.filter, label)) continue;
        p.add(label, "Enter: equip + draw (full clip). Ammo in the Ammo page.",
              action(DevActionKind::Give, DevGive{w.id, std::nullopt}));
    }
}

void gadgets_page(PageRows& p, const App* game) {
    if (game == nullptr) return no_level_row(p);
    for (const WeaponListEntry& w : weapon_list(*game)) {
        if (!w.gadget) continue;
        std::string label = fmt::format("{} {}", hex2(w.id), w.name);
        p.add_if(label, label, "Enter: into the inventory (gadget fire-side is per gadget)",
                 action(DevActionKind::Give, DevGive{w.id, std::nullopt}));
    }
}

void grenades_page(PageRows& p, const App* game) {
    if (game == nullptr) return no_level_row(p);
    for (const WeaponListEntry& w : weapon_list(*game)) {
        if (w.id < 0x34 || w.id > 0x37) continue;
        std::string label = fmt::format("{} {} x5", hex2(w.id), w.name);
        p.add_if(label, label, "Enter: five into the inventory (frag = 0x34, the game's own id)",
                 action(DevActionKind::Give, DevGive{w.id, std::uint16_t{5}}));
    }
}

void ammo_page(PageRows& p, const App* game) {
    p.add("full health", "health 100 (the recorder cheat's ceiling)", action(DevActionKind::FullHealth));
    p.add("full armour", "armour 50 (the armour-take refuse threshold)", action(DevActionKind::FullArmour));
    p.add("ammo for every owned weapon", "+3 clips into each owned weapon's spare", action(DevActionKind::AmmoAll));
    const sim::Sim* sim = game != nullptr ? game_sim(*game) : nullptr;
    if (sim == nullptr) return;
    const std::vector<std::uint8_t>& owned = sim->drones.inventory.held;
    for (const WeaponListEntry& w : weapon_list(*game)) {
        if (w.id >= owned.size() || owned[w.id] != 1) continue;
        std::string label = fmt::format("+ammo {} {}", hex2(w.id), w.name);
        p.add_if(label, label, "Enter: +3 clips of this weapon's ammo", action(DevActionKind::AmmoFor, w.id));
    }
}

bool slot_is_free(const DevNpcRecords& r, std::uint16_t slot) {
    return slot >= r.slots.size() || r.slots[slot].occupied == 0;
}

void npcs_page(PageRows& p, const DevPanel& panel, const App* game) {
    const std::string_view mode = npc_mode_name(panel.npc_mode);
    p.add(fmt::format("mode: {} (Enter cycles)", mode),
          "the spawned guard's AI mode (0 normal / 2 sniper / 0x10 ambush)", action(DevActionKind::CycleNpcMode));
    p.add("spawn at crosshair", "a guard of the level's first active skin, at the crosshair",
          action(DevActionKind::SpawnAtCrosshair, panel.npc_mode));
    if (game != nullptr) {
        const DevNpcRecords& r = game->dev_npcs;
        const bool loaded = game->scene.has_value();
        std::vector<std::uint32_t> seen;
        for (const NpcPoolEntry& e : r.pool) {
            if (std::ranges::find(seen, e.skin) != seen.end()) continue;
            seen.push_back(e.skin);
            const auto total = std::ranges::count_if(r.pool, [&](const NpcPoolEntry& o) { return o.skin == e.skin; });
            const auto free =
                loaded ? std::ranges::count_if(e.slots, [&](std::uint16_t s) { return slot_is_free(r, s); }) : 0;
            std::string label = fmt::format("skin {:08x} ({}/{})", e.skin, free, total);
            p.add_if(label, label, "Enter: spawn in front of the player, facing them (a free pool slot)",
                     action(DevActionKind::SpawnSkin, e.skin));
        }
    }
    p.add("remove spawned NPCs", "despawn every NPC spawned from the pool", action(DevActionKind::ClearNpcs));
    p.add("arena mode (clear level)", "remove NPCs, pickups, triggers, spawner templates",
          action(DevActionKind::Arena));
}

void teleport_page(PageRows& p, const App* game) {
    p.add("teleport: save spot", "save the player's current spot - restore later", action(DevActionKind::SaveSpot));
    p.add("teleport: load spot", "return the player to the saved spot", action(DevActionKind::LoadSpot));
    const bool loaded = game != nullptr && game->scene.has_value();
    const std::string prefix = loaded ? fmt::format("{:02x}", game->level_id & 0xFFu) : std::string();
    for (std::uint64_t i = 0; i < NAMED_SPOTS.size(); ++i) {
        const NamedSpot& s = NAMED_SPOTS[i];
        if (!s.name.starts_with(prefix)) continue;
        std::string label = fmt::format("{} ({:.2f}, {:.2f}, {:.2f})", s.name, s.x, s.y, s.z);
        p.add_if(label, label, "Enter: the player stands there, grounded on the next ticks",
                 action(DevActionKind::GoToSpot, i));
    }
}

void level_page(PageRows& p) {
    for (const std::uint32_t id : DEV_LEVELS) {
        std::string label = fmt::format("level: {:08x}", id);
        p.add_if(label, label, "jump to this level (carries health/weapons)", action(DevActionKind::JumpToLevel, id));
    }
}

void toggles_page(PageRows& p, const DevPanel& panel) {
    const auto on = [](bool b) { return b ? "ON" : "OFF"; };
    p.add(fmt::format("god: {}", on(panel.god)),
          panel.god ? "the player takes no damage - toggle off to test death"
                    : "the player takes no damage when ON - toggle to test death",
          action(DevActionKind::ToggleGod));
    p.add(fmt::format("ammo: {}", on(panel.infinite_ammo)),
          panel.infinite_ammo ? "clip refills each tick - toggle off to test reloads"
                              : "clip refills each tick when ON - toggle to test reloads",
          action(DevActionKind::ToggleInfiniteAmmo));
    p.add(fmt::format("reload: {}", on(!panel.no_reload)),
          panel.no_reload ? "the clip never empties (no reload needed) - toggle to test reloads"
                          : "the clip never empties while OFF is shown - toggle to test reloads",
          action(DevActionKind::ToggleNoReload));
    const bool rapid = RAPID_FIRE.load();
    p.add(fmt::format("rapid fire: {}", on(rapid)),
          rapid ? "every weapon fires each tick from a full clip (port-only) - toggle off for the game's rates"
                : "every weapon fires each tick from a full clip when ON (port-only)",
          action(DevActionKind::ToggleRapidFire));
    p.add("noclip (N key)", "walk through walls - N toggles, like this row", action(DevActionKind::ToggleNoclip));
    p.add(fmt::format("AI overlay: {} (F1)", on(panel.ai_overlay)), "state/alert/health over each guard - toggle or F1",
          action(DevActionKind::ToggleAiOverlay));
    p.add(fmt::format("portal culling: {}", on(panel.portal_culling)),
          "the game's visibility walk - off draws every cel", action(DevActionKind::TogglePortalCulling));
    p.add(fmt::format("interpolation: {}", on(panel.interpolation)),
          "render between ticks - off renders whole ticks (GW_NOINTERP)", action(DevActionKind::ToggleInterpolation));
    p.add(fmt::format("fps display: {}", on(panel.fps_display)), "render fps top right - wall-clock display only",
          action(DevActionKind::ToggleFps));
    p.add("time: 1x", "normal speed (60 Hz)", action(DevActionKind::SetTimeScale, 1.0f));
    p.add("time: 0.25x", "quarter speed - watch AI frame-by-frame", action(DevActionKind::SetTimeScale, 0.25f));
    p.add("time: pause", "freeze the sim; F11 advances one tick", action(DevActionKind::SetTimeScale, 0.0f));
}

}  // namespace

std::vector<DevEntry> DevPanel::build_pages(const App* game) const {
    PageRows p{filter.text, {}};
    switch (page) {
        case 0:
            for (std::uint64_t i = 0; i < INDEX_ROWS.size(); ++i)
                p.add(std::string(INDEX_ROWS[i].label), INDEX_ROWS[i].help, action(DevActionKind::GoToPage, i + 1));
            break;
        case 1: weapons_page(p, game); break;
        case 2: gadgets_page(p, game); break;
        case 3: grenades_page(p, game); break;
        case 4: ammo_page(p, game); break;
        case 5: npcs_page(p, *this, game); break;
        case 6: teleport_page(p, game); break;
        case 7: level_page(p); break;
        case 8: toggles_page(p, *this); break;
        case 9:
            p.add("screenshot + log spot", "gw-shots/NNN-<level>.png + a .txt with the --player-at spot (F12)",
                  action(DevActionKind::Screenshot));
            break;
        default: p.add("(empty page)", "back to the index", action(DevActionKind::BackToIndex)); break;
    }
    return std::move(p.rows);
}

std::vector<WeaponListEntry> weapon_list(const App& game) {
    std::vector<WeaponListEntry> out;
    const sim::Sim* sim = game.scene ? game_sim(game) : nullptr;
    if (sim == nullptr || !sim->weapons) return out;
    const WeaponTable& t = *sim->weapons;
    const TextTable* texts = game.text_table ? &*game.text_table : nullptr;
    const auto none_as_zero = [](std::uint32_t v) { return v == 0xFFFFFFFFu ? 0u : v; };
    for (std::size_t id = 1; id <= 113; ++id) {
        if ((id >= 71 && id <= 73) || id >= 95) continue;
        const std::uint32_t name = t.name_text_id(id);
        const bool named = name != 0 && name != 0xFFFFFFFFu;
        // The raw projectile word: 0xFFFFFFFF counts as set here.
        const std::uint32_t projectile = t.word_at(id, (0x5C - 48) / 4);
        if (!named && t.word_80(id) == 0 && projectile == 0 && t.byte_04(id) != 1) continue;
        if (id >= t.weapons.size()) continue;
        WeaponListEntry e;
        e.id = static_cast<std::uint8_t>(id);
        e.name = weapon_display_name(texts, t, e.id);
        const std::uint32_t ammo_text = t.ammo_text_id(t.ammo_type(id));
        if (texts != nullptr && ammo_text != 0)
            if (const std::optional<std::string_view> a = texts->get(ammo_text)) e.ammo = trim_white_space(*a);
        e.label = name;
        e.held = none_as_zero(t.word_at(id, (0x7C - 48) / 4));
        e.tp = t.word_80(id);
        e.proj = none_as_zero(projectile);
        e.clip = static_cast<std::int16_t>(t.word_92(id));
        e.fp = sim->view_model_weapons.contains(e.id);
        e.gadget = id >= FIRST_GADGET;
        e.sel = t.byte_04(id) == 1;
        e.cls = t.byte_06(id);
        out.push_back(std::move(e));
    }
    return out;
}

std::string weapon_display_name(const TextTable* texts, const WeaponTable& table, std::uint8_t weapon) {
    const std::uint32_t name = table.name_text_id(weapon);
    if (texts != nullptr && name != 0 && name != 0xFFFFFFFFu)
        if (const std::optional<std::string_view> text = texts->get(name)) {
            const std::string_view trimmed = trim_white_space(*text);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    if (weapon == 1) return "Fist";
    return fmt::format("{} 0x{:02x}", weapon > 73 ? "gadget" : "weapon", weapon);
}

bool filter_matches(std::string_view filter, std::string_view label) {
    if (filter.empty()) return true;
    // The label lowered as it is compared, not copied: the weapon pages test
    // every weapon's label on every build.
    const auto same = [](char l, char f) { return ascii_lower(l) == f; };
    return !std::ranges::search(label, filter, same).empty();
}

std::string_view drone_state_name(std::int8_t state) {
    struct Name {
        std::uint8_t state;
        std::string_view name;
    };
    static constexpr std::array NAMES{
        Name{0x00, "Global"},
        Name{0x01, "WaitSwitch"},
        Name{0x04, "Idle"},
        Name{0x05, "Alert"},
        Name{0x06, "InitPatrol"},
        Name{0x07, "Patrol"},
        Name{0x29, "SniperIdle"},
        Name{0x2A, "SniperAim"},
        Name{0x2B, "SniperFire"},
        Name{0x2C, "SniperReload"},
        Name{0x2D, "GrenadeThrow"},
        Name{0x37, "Ambush"},
        Name{0x38, "AmbushWait"},
        Name{0x3F, "SurrenderAnim"},
        Name{0x40, "Surrendered"},
        Name{0x41, "UnsurrenderAnim"},
        Name{0x44, "DeathAnim"},
        Name{0x46, "SpecialDeath"},
        Name{0x47, "Dead"},
        Name{0x48, "Fade"},
        Name{0x49, "FadeFast"},
        Name{0x55, "BulletImpact"},
        Name{0x56, "Attack"},
        Name{0x58, "Combat"},
        Name{0x59, "CombatNoMove"},
        Name{0x5A, "OutOfRange"},
        Name{0x5B, "NewSighting"},
        Name{0x5C, "NoSight"},
        Name{0x5E, "CombatWait"},
        Name{0x5F, "NoRoute"},
        Name{0x60, "NoOpponent"},
        Name{0x62, "AlertToPos"},
        Name{0x63, "GoToGoal"},
        Name{0x65, "SearchArea"},
        Name{0x66, "DrawWeapon"},
        Name{0x67, "AimStand"},
        Name{0x68, "AimStandFire"},
        Name{0x69, "AimStandReload"},
        Name{0x6D, "AimBackoff"},
        Name{0x6F, "AimCrouch"},
        Name{0x70, "AimCrouchFire"},
        Name{0x71, "AimCrouchReload"},
        Name{0x73, "StepAimL"},
        Name{0x74, "StepAimR"},
        Name{0x75, "StrafeAimL"},
        Name{0x76, "StrafeAimR"},
        Name{0x77, "StrafeDodgeL"},
        Name{0x78, "StrafeDodgeR"},
        Name{0x79, "RollL"},
        Name{0x7A, "RollR"},
        Name{0x7F, "Stuck"},
        Name{0x86, "RecoverFromScary"},
        Name{0x8C, "RunForCover"},
        Name{0x93, "CoverInit"},
        Name{0x94, "CoverIdle"},
        Name{0x95, "CoverAim"},
        Name{0x96, "CoverFire"},
        Name{0x97, "Sniper_PopUp"},
        Name{0x98, "SniperReload"},
        Name{0x99, "CoverReturn"},
        Name{0x9A, "CoverTypeChange"},
        Name{0x9B, "CoverLeave"},
        Name{0x9C, "CoverLeaveNow"},
        Name{0xA2, "HeardNoise"},
        Name{0xA3, "HeardNoiseAware"},
        Name{0xA4, "HeardNoiseSuspect"},
        Name{0xA5, "HeardNoiseAlert"},
    };
    const auto byte = static_cast<std::uint8_t>(state);
    for (const Name& n : NAMES)
        if (n.state == byte) return n.name;
    return "Unknown";
}

namespace {

using Clip2 = std::array<float, 2>;

// The point's clip x and y; (2, 2), off screen, where w vanishes.
Clip2 project(const std::array<float, 16>& m, Vec3 p) {
    const auto row = [&](int r) { return m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r]; };
    const float w = row(3);
    if (std::abs(w) < 1e-6f) return {2.0f, 2.0f};
    return {row(0) / w, row(1) / w};
}

constexpr std::int32_t WORLD_LAYER = 65;

void segment(render::DrawList2d& list, Clip2 a, Clip2 b, std::array<float, 4> colour) {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 1e-6f);
    const float nx = -dy / length * 0.004f, ny = dx / length * 0.004f;
    const render::Rgba rgba{colour[0], colour[1], colour[2], colour[3]};
    const auto v = [&](Clip2 p, float s) {
        return render::Vertex2d{p[0] + s * nx, p[1] + s * ny, 0, 0, rgba.r, rgba.g, rgba.b, rgba.a};
    };
    list.push_rect(WORLD_LAYER, {v(a, 1), v(b, 1), v(b, -1), v(a, 1), v(b, -1), v(a, -1)}, rgba);
}

}  // namespace

void draw_world_line(render::DrawList2d& list, Vec3 a, Vec3 b, std::array<float, 4> colour,
                     const std::array<float, 16>& view_projection) {
    const Clip2 pa = project(view_projection, a), pb = project(view_projection, b);
    if (std::abs(pa[0]) > 1.5f || std::abs(pb[0]) > 1.5f) return;
    segment(list, pa, pb, colour);
}

void draw_world_ring(render::DrawList2d& list, Vec3 centre, float radius, std::array<float, 4> colour,
                     const std::array<float, 16>& view_projection) {
    const Clip2 c = project(view_projection, centre);
    if (std::abs(c[0]) > 1.5f) return;
    const Clip2 edge = project(view_projection, {centre.x + radius, centre.y, centre.z});
    const float r = std::max(std::abs(edge[0] - c[0]), 0.01f);
    Clip2 previous{c[0] + r, c[1]};
    for (int k = 1; k <= 8; ++k) {
        const float theta = static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / 8.0f;
        const Clip2 next{c[0] + r * std::cos(theta), c[1] + r * std::sin(theta)};
        segment(list, previous, next, colour);
        previous = next;
    }
}

}  // namespace gw::app
