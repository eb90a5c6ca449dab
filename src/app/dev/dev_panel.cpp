// What the developer panel's rows do, the player's move and the guard spawn
// they use, the text fold of everything the panel draws, the per-frame
// cheats and the weapon test's tick.
#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "app/app.hpp"
#include "core/text.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"

namespace gw::app {

namespace {

constexpr std::uint32_t FALLBACK_SKIN = 0x05000006;
constexpr float CROSSHAIR_RAY = 30.0f;
constexpr float NEAR_GUARD_SQUARED = 900.0f;

sim::Sim* panel_sim(App& app) { return app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr; }

std::string_view on_off_text(bool on) { return on ? "ON" : "OFF"; }
std::string weapon_hex(std::uint32_t id) { return fmt::format("0x{:02x}", id); }

std::string run(App& app, DevParams params, DevActionResult* result = nullptr) {
    DevReply reply = run_dev_command(app, params);
    if (result != nullptr && reply.switch_request) result->equip = reply.switch_to;
    return std::move(reply.reply_text);
}

Vec3 body_position(App& app) {
    const sim::Sim* sim = panel_sim(app);
    return sim != nullptr && sim->local_slot.body ? sim->local_slot.body->position : Vec3{};
}

// The view direction of the player's body; straight ahead along +z without one.
Vec3 body_view(App& app) {
    const sim::Sim* sim = panel_sim(app);
    return sim != nullptr && sim->local_slot.body ? sim->local_slot.body->view_dir() : Vec3{0.0f, 0.0f, 1.0f};
}

std::string spawn_at_crosshair(DevPanel& panel, App& app, std::uint8_t mode, Vec3 camera) {
    const Vec3 v = body_view(app);
    const Vec3 e = camera;
    Vec3 target{e.x + 5.0f * v.x, e.y, e.z + 5.0f * v.z};
    if (const sim::Sim* sim = panel_sim(app); sim != nullptr && sim->world)
        if (const std::optional<float> t = dev_view_ray(*sim->world, e, v))
            target = {e.x + CROSSHAIR_RAY * *t * v.x, e.y + CROSSHAIR_RAY * *t * v.y + 1.0f,
                      e.z + CROSSHAIR_RAY * *t * v.z};
    panel.npc_mode = mode;
    const std::optional<std::uint64_t> k = spawn_guard_at(panel, app, target);
    if (!k) return fmt::format("spawn failed ({}) \u2014 no free slot or no sim", npc_mode_name(mode));
    return fmt::format("guard #{}: spawned ({}) at ({:.1f},{:.1f},{:.1f})", *k, npc_mode_name(mode), target.x, target.y,
                       target.z);
}

// The guard nearest the player (x and z) among those present and not dying,
// within 30 m; the first of equals.
std::optional<std::uint64_t> nearest_guard(App& app) {
    const sim::Sim* sim = panel_sim(app);
    if (sim == nullptr) return std::nullopt;
    const Vec3 p = body_position(app);
    std::optional<std::uint64_t> best;
    float best_d = NEAR_GUARD_SQUARED;
    for (std::uint64_t i = 0; i < sim->drones.guards.size(); ++i) {
        const objects::Drone& g = sim->drones.guards[i];
        if (g.in_play == 0 || g.dying != 0) continue;
        const float dx = g.pos.x - p.x, dz = g.pos.z - p.z;
        const float d = dx * dx + dz * dz;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

std::string act_on_guard(DevPanel& panel, App& app, DevActionKind kind) {
    struct Texts {
        std::string_view done, none;
    };
    const Texts texts = kind == DevActionKind::ForceGrenade
                            ? Texts{": forced grenade throw \u2014 watch the lob", "no guard within 30 m to force"}
                        : kind == DevActionKind::HopImpulse
                            ? Texts{": impulse applied \u2014 watch the hop", "no guard within 30 m to impulse"}
                            : Texts{": SpecialDeath triggered \u2014 watch the fall", "no guard within 30 m"};
    const std::optional<std::uint64_t> k = nearest_guard(app);
    if (!k) {
        if (panel.touched.empty()) return std::string(texts.none);
        return fmt::format("guard #{}{}", panel.touched.back(), texts.done);
    }
    objects::Drone& g = panel_sim(app)->drones.guards[*k];
    if (kind == DevActionKind::ForceGrenade) {
        g.state = 0x2D;
        g.state_request.reset();
        g.grenade_weapon = 0x35;
        if (g.grenades <= 0) g.grenades = 5;
        g.throw_request = 1;
    } else if (kind == DevActionKind::HopImpulse) {
        g.velocity.y = 8.0f;
        g.falling = 1;
        g.on_ground = 0;
    } else {
        g.state_request = 0x46;
        g.velocity.y = 4.0f;
    }
    panel.touched.push_back(*k);
    return fmt::format("guard #{}{}", *k, texts.done);
}

std::string start_weapon_test(DevPanel& panel, App& app) {
    const sim::Sim* sim = panel_sim(app);
    if (sim == nullptr) return "no game";
    const std::uint8_t held = sim->player.weapon.current;
    if (held == 0) return "no weapon in hand \u2014 give one first (its row on this page)";
    panel.test = WeaponTest{0, 0, held, 0, 0, 0};
    return fmt::format(
        "testing weapon {}: draw \u2192 3 shots \u2192 reload (close the menu, or use the dev window, "
        "and watch the game window)",
        weapon_hex(held));
}

std::string time_scale_text(float s) {
    if (s == 0.0f) return "time scale: paused (F11=step)";
    if (s == 1.0f) return "time scale: 1\u00d7";
    return "time scale: 0.25\u00d7";
}

// The held weapon's clip kept at its capacity (infinite ammunition or no
// reload), except while the zoomed special view of weapons 0x32 and 0x33 is
// up; then the gun's counters follow the inventory's.
void top_up_held_clip(const DevPanel& panel, sim::Sim& sim) {
    const WeaponTable& t = *sim.weapons;
    objects::Inventory& inv = sim.drones.inventory;
    player::WeaponState& gun = sim.player.weapon;
    const std::uint8_t h = gun.current;
    const std::size_t s = t.base_of(h);
    const auto cap = static_cast<std::int16_t>(t.word_92(s));
    const bool inside = h < t.weapons.size();
    const bool special_view = (h == 0x32 || h == 0x33) && sim.player.zoom_active != 0 && inside && t.word_b0(h) != 0 &&
                              t.word_b0(h) == float_bits(sim.player.zoom);
    const bool clip_listed = s < inv.loaded.size();
    if (!special_view && cap > 0) {
        if ((panel.no_reload || panel.infinite_ammo) && clip_listed) inv.loaded[s] = std::max(inv.loaded[s], cap);
        if (panel.infinite_ammo) gun.clip = std::max(gun.clip, static_cast<std::uint32_t>(cap));
    }
    const std::size_t kind = t.ammo_type(h);
    if (clip_listed && kind < inv.rounds.size()) {
        const auto unsigned_count = [](std::int16_t v) {
            return static_cast<std::uint32_t>(std::max<std::int16_t>(v, 0));
        };
        gun.clip = std::max(gun.clip, unsigned_count(inv.loaded[s]));
        gun.reserve = std::max(gun.reserve, unsigned_count(inv.rounds[kind]));
    }
}

}  // namespace

DevActionResult DevPanel::apply(App& app, const DevAction& a, Vec3 camera, float heading, bool noclip) {
    DevActionResult r;
    std::string& m = r.message;
    const auto give_id = [](std::uint8_t id) { return weapon_hex(id); };
    switch (a.kind) {
        case DevActionKind::Close:
            open = false;
            m = "menu closed";
            break;
        case DevActionKind::GoToPage:
            page = std::min<std::uint64_t>(a.get<std::uint64_t>(), DEV_LAST_PAGE);
            selection = 0;
            filter.text.clear();
            m = fmt::format("page: {}", DEV_PAGES[page]);
            break;
        case DevActionKind::BackToIndex:
            filter.text.clear();
            selection = 0;
            page = 0;
            m = "page: menu";
            break;
        case DevActionKind::Give: {
            const DevGive g = a.get<DevGive>();
            DevParams params{{"do", "weapon"}, {"id", give_id(g.weapon)}};
            if (g.count) params.push_back({"rounds", fmt::format("{}", *g.count)});
            m = run(app, std::move(params), &r);
            break;
        }
        case DevActionKind::TestWeapon: m = start_weapon_test(*this, app); break;
        case DevActionKind::AmmoFor: m = run(app, {{"do", "ammo_for"}, {"id", give_id(a.get<std::uint8_t>())}}); break;
        case DevActionKind::AmmoAll: m = run(app, {{"do", "ammo_all"}}); break;
        case DevActionKind::LevelKit: m = run(app, {{"do", "levelkit"}}); break;
        case DevActionKind::FullHealth: m = run(app, {{"do", "health"}}); break;
        case DevActionKind::FullArmour: m = run(app, {{"do", "armour"}}); break;
        case DevActionKind::SpawnSkin:
            m = run(app, {{"do", "npc"},
                          {"skin", fmt::format("{:08x}", a.get<std::uint32_t>())},
                          {"mode", fmt::format("{}", npc_mode_value(npc_mode))}});
            break;
        case DevActionKind::CycleNpcMode:
            npc_mode = static_cast<std::uint8_t>((npc_mode + 1) % 3);
            m = fmt::format("NPC mode: {}", npc_mode_name(npc_mode));
            break;
        case DevActionKind::ClearNpcs: m = run(app, {{"do", "clear_npcs"}}); break;
        case DevActionKind::Arena: m = run(app, {{"do", "arena"}}); break;
        case DevActionKind::GoToSpot: {
            const std::uint64_t i = a.get<std::uint64_t>();
            if (i >= NAMED_SPOTS.size()) {
                m = "bad spot";
                break;
            }
            const NamedSpot& s = NAMED_SPOTS[i];
            teleport_player(app, {s.x, s.y, s.z}, heading);
            r.moved = true;
            m = fmt::format("teleported: {} ({:.2f},{:.2f},{:.2f})", s.name, s.x, s.y, s.z);
            break;
        }
        case DevActionKind::SpawnAtCrosshair: m = spawn_at_crosshair(*this, app, a.get<std::uint8_t>(), camera); break;
        case DevActionKind::ForceGrenade:
        case DevActionKind::HopImpulse:
        case DevActionKind::SpecialDeath: m = act_on_guard(*this, app, a.kind); break;
        case DevActionKind::ToggleGod:
            god = !god;
            m = fmt::format("god mode: {}", on_off_text(god));
            break;
        case DevActionKind::ToggleInfiniteAmmo:
            infinite_ammo = !infinite_ammo;
            m = fmt::format("infinite ammo: {}", on_off_text(infinite_ammo));
            break;
        case DevActionKind::ToggleNoReload:
            no_reload = !no_reload;
            m = fmt::format("no reload: {}", on_off_text(no_reload));
            break;
        case DevActionKind::ToggleRapidFire: {
            const bool now = !RAPID_FIRE.load();
            RAPID_FIRE.store(now);
            m = fmt::format("rapid fire: {}", on_off_text(now));
            break;
        }
        case DevActionKind::SaveSpot: {
            const Vec3 p = body_position(app);
            saved_spot = p;
            m = fmt::format("spot saved at ({:.1f},{:.1f},{:.1f})", p.x, p.y, p.z);
            break;
        }
        case DevActionKind::LoadSpot:
            if (!saved_spot) {
                m = "no saved spot \u2014 use 'save spot' first";
                break;
            }
            teleport_player(app, *saved_spot, heading);
            r.moved = true;
            m = fmt::format("restored to ({:.1f},{:.1f},{:.1f})", saved_spot->x, saved_spot->y, saved_spot->z);
            break;
        case DevActionKind::SetTimeScale:
            time_scale = a.get<float>();
            m = time_scale_text(time_scale);
            break;
        case DevActionKind::JumpToLevel: {
            const std::uint32_t id = a.get<std::uint32_t>();
            r.level = id;
            m = fmt::format("loading {:08x}.bin ..", id & ~0x00F00000u);
            break;
        }
        case DevActionKind::ToggleNoclip:
            r.noclip = !noclip;
            m = noclip ? "noclip: OFF" : "noclip: ON \u2014 walk through walls";
            break;
        case DevActionKind::ToggleAiOverlay:
            ai_overlay = !ai_overlay;
            m = fmt::format("AI overlay: {}", on_off_text(ai_overlay));
            break;
        case DevActionKind::TogglePortalCulling:
            portal_culling = !portal_culling;
            m = fmt::format("portal culling: {}", on_off_text(portal_culling));
            break;
        case DevActionKind::ToggleInterpolation:
            interpolation = !interpolation;
            m = fmt::format("interpolation: {}", on_off_text(interpolation));
            break;
        case DevActionKind::ToggleFps:
            fps_display = !fps_display;
            m = fmt::format("fps display: {}", on_off_text(fps_display));
            break;
        case DevActionKind::Screenshot:
            r.screenshot = true;
            m = "screenshot";
            break;
        case DevActionKind::None: break;
    }
    return r;
}

void teleport_player(App& app, Vec3 point, float heading) {
    sim::Sim* sim = panel_sim(app);
    if (sim == nullptr || !sim->world) return;
    sim->local_slot.body = world::Body::spawn(*sim->world, point, heading);
}

std::optional<std::uint64_t> spawn_guard_at(DevPanel& panel, App& app, Vec3 point) {
    sim::Sim* sim = panel_sim(app);
    if (sim == nullptr) return std::nullopt;
    std::uint32_t skin = FALLBACK_SKIN;
    for (const objects::Drone& g : sim->drones.guards)
        if (g.in_play != 0 && g.awake != 0 && g.dying == 0 && g.health > 0.0f && g.drawn != 0) {
            skin = g.character_id;
            break;
        }
    DevNpcRecords& r = app.dev_npcs;
    const auto entry =
        std::ranges::find_if(r.pool, [&](const NpcPoolEntry& e) { return e.skin == skin && pool_entry_free(r, e); });
    if (entry == r.pool.end()) return std::nullopt;

    const Vec3 player = body_position(app);
    const float heading = std::atan2(player.x - point.x, player.z - point.z);
    const auto n = static_cast<std::uint32_t>(sim->drones.guards.size());
    const std::uint32_t mode = npc_mode_value(panel.npc_mode);
    const std::uint64_t k = spawn_dev_guard(*sim, *entry, point, heading, npc_seed(n), mode);
    objects::Drone& g = sim->drones.guards[k];
    g.in_play = 1;
    g.awake = 1;
    g.grenade_weapon = 0x35;
    g.grenades = 5;
    r.spawned.push_back(k);
    for (const std::uint16_t s : entry->slots) {
        if (s < r.slots.size()) r.slots[s] = {1, k};
        if (s < r.slot_aux.size()) r.slot_aux[s] = GuardSlotAux{};
    }
    return k;
}

std::string fold_panel_text(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = utf8_decode(text, at);
        at += std::max<std::size_t>(c.length, 1);
        if (c.code == U'\u2013' || c.code == U'\u2014')
            out.push_back('-');
        else if (c.code == U'\u2192')
            out.push_back('>');
        else if (c.code < 0x80)
            out.push_back(static_cast<char>(c.code));
        else
            out.push_back('?');
    }
    if (out.size() <= limit) return out;
    out.resize(limit < 2 ? 0 : limit - 2);
    return out + "..";
}

void DevPanel::apply_cheats(App& app) {
    sim::Sim* sim = panel_sim(app);
    if (god && sim != nullptr) {
        objects::Health& h = sim->drones.player_health;
        h.health = 100.0f;
        h.armour = 50.0f;
        h.pain = 0.0f;
    }
    if (sim != nullptr && (infinite_ammo || no_reload)) {
        objects::Inventory& inv = sim->drones.inventory;
        const std::uint32_t level = sim->drones.level_id;
        if (infinite_ammo && sim->drones.frame % 30 == 0) {
            if (snapshot_level != level) {
                snapshot_level = level;
                clip_snapshot.clear();
                spare_snapshot.clear();
            }
            clip_snapshot.resize(inv.loaded.size());
            spare_snapshot.resize(inv.rounds.size());
            const auto hold = [](std::int16_t& count, std::int16_t& best) {
                if (count > best) best = count;
                if (count < best) count = best;
            };
            for (std::size_t w = 0; w < inv.loaded.size(); ++w)
                if (w < inv.held.size() && inv.held[w] != 0) hold(inv.loaded[w], clip_snapshot[w]);
            for (std::size_t k = 0; k < inv.rounds.size(); ++k) hold(inv.rounds[k], spare_snapshot[k]);
        }
        if (sim->weapons) top_up_held_clip(*this, *sim);
    }
    touched.clear();
}

void test_weapon_step(DevPanel& panel, App& game) {
    WeaponTest& t = panel.test;
    if (!t.running()) return;
    const sim::Sim* sim = panel_sim(game);
    if (sim == nullptr) return;
    const player::PlayerState& p = sim->player;
    const std::string w = weapon_hex(t.weapon);
    const auto status = [&](std::string text, std::uint32_t frames) {
        panel.status = std::move(text);
        panel.status_timer = frames;
    };
    const auto end = [&] { t.reload_input = 2; };
    ++t.ticks;
    const bool reloading = p.weapon.gun_phase != 0;
    switch (t.phase) {
        case 0: {
            const std::uint8_t drawn = p.weapon.switch_state == player::switch_state::IDLE ? p.weapon.current : 0;
            if (t.ticks >= 2 && drawn == t.weapon) {
                t.phase = 1;
                t.ticks = 0;
                status(fmt::format("testing {}: firing ({}/3 shot ticks)\u2026", w, t.shots), DEV_PROGRESS_FRAMES);
            } else if (t.ticks > 120) {
                status(fmt::format("test weapon {}: the draw never completed in 120 ticks", w), DEV_RESULT_FRAMES);
                end();
            } else {
                status(fmt::format("testing {}: drawing\u2026", w), DEV_PROGRESS_FRAMES);
            }
            return;
        }
        case 1:
            if (p.fired_this_tick) ++t.shots;
            if (t.shots >= 3 || t.ticks >= 241) {
                t.phase = 2;
                t.ticks = 0;
                status(fmt::format("testing {}: reloading\u2026", w), DEV_PROGRESS_FRAMES);
            } else {
                status(fmt::format("testing {}: firing ({}/3 shot ticks)\u2026", w, t.shots), DEV_PROGRESS_FRAMES);
            }
            return;
        case 2: {
            bool may_succeed = true;
            if (reloading) {
                t.reload_seen = 1;
                t.reload_input = 0;
                may_succeed = false;
            } else if (p.weapon.switch_state != player::switch_state::IDLE) {
                t.reload_input = 0;
            } else {
                t.reload_input = p.weapon.fired ? 0 : 1;
            }
            if (may_succeed && t.reload_seen != 0) {
                status(fmt::format("test weapon {}: draw ok, {} shot ticks, reload ok", w, t.shots), DEV_RESULT_FRAMES);
                end();
            } else if (t.ticks > 300) {
                status(fmt::format("test weapon {}: draw ok, {} shot ticks, reload {} (timed out)", w, t.shots,
                                   reloading ? "ok" : "did not start (clip full or gadget?)"),
                       DEV_RESULT_FRAMES);
                end();
            } else {
                status(fmt::format("testing {}: reloading\u2026", w), DEV_PROGRESS_FRAMES);
            }
            return;
        }
        default: end(); return;
    }
}

}  // namespace gw::app
