// The game window's keys. Every key is a physical position, so the same keys
// act whatever the keyboard layout types; the order of the checks below
// decides which part of the program a key belongs to.
#include "app/window/keyboard.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/app.hpp"
#include "app/draw/display_settings.hpp"
#include "app/draw/screenshots.hpp"
#include "app/draw/window_tables.hpp"
#include "app/entry/settings_file.hpp"
#include "app/entry/startup_services.hpp"
#include "app/online/net_advice.hpp"
#include "core/diag.hpp"
#include "core/float_text.hpp"
#include "core/short_list.hpp"
#include "core/text.hpp"
#include "game/script/script_object.hpp"
#include "scene/visibility.hpp"
#include "ui/name_entry.hpp"
#include "ui/page_switch.hpp"
#include "ui/pointer.hpp"

namespace gw::app {

// One flag stands for both Alt keys: key_event writes it and tests it for the display chords, and
// the focus-loss handler in window_handlers.cpp resets it together with the Control bits.
std::uint8_t alt_down = 0;

namespace {

using platform::Key;

// What a character key types into a text entry, as the front end takes it.
std::optional<char32_t> typed_char(Key key) {
    const std::int32_t c = keycode_char(key);
    // A negative code means the key types nothing. It has to be caught before the cast, which
    // would turn it into a huge char32_t.
    if (c < 0) return std::nullopt;
    return static_cast<char32_t>(c);
}

// The code the codename entry takes for a backspace.

bool is_enter(Key k) { return k == Key::Enter || k == Key::NumpadEnter; }

// Writing the settings file may fail without undoing anything: the window keeps its new state and
// the error text goes to the diagnostic output.
void print_display_error(const std::expected<void, std::string>& written) {
    if (!written) diag_text(fmt::format("[display] {}\n", written.error()));
}

void toggle_fullscreen(platform::Window& window) {
    // The new state comes from the window itself and not from the settings file, so the toggle
    // stays right even when the file is missing or out of date.
    const bool on = !window.is_fullscreen();
    window.set_borderless_fullscreen(on);
    const auto path = display_toml_path();
    // With no settings path the switch still happens, but it isn't remembered.
    if (path) print_display_error(set_fullscreen_setting(*path, on));
}

// Moves the window one step up or down from its current drawable size, as pick_window_size chooses
// within the monitor's size, then stores the result. The caller must have checked gpu.window,
// which is dereferenced at once.
void step_window_size(GpuState& gpu, bool larger) {
    platform::Window& window = *gpu.window;
    const auto [w, h] = window.drawable_size();
    const auto [mw, mh] =
        monitor_size(gpu.windows != nullptr ? gpu.windows->monitor_rect(window) : std::nullopt);
    const auto next = pick_window_size(w, h, mw, mh, larger);
    // No next size means there is nothing to change, so neither the window nor the file is
    // touched.
    if (!next) return;
    window.request_inner_size(next->first, next->second);
    const auto path = display_toml_path();
    if (!path) return;
    // The stored settings are loaded first and only the size fields replaced, so the file's other
    // display settings survive the rewrite.
    DisplaySettings settings = load_display_settings(*path);
    settings.has_size = true;
    settings.width = next->first;
    settings.height = next->second;
    print_display_error(save_display_settings(*path, settings));
}

}  // namespace

// Maps a physical key to the front end's input, or to nothing for a key the menus don't use.
// Directions and the two button actions repeat while held; Accept and Back don't, so holding Enter
// or Escape can't run through several pages. front_end_key applies that rule.
std::optional<MenuKey> menu_key(Key key) {
    using ui::MenuAction;
    switch (key) {
        case Key::KeyW:
        case Key::ArrowUp: return MenuKey{MenuAction::Up, true};
        case Key::KeyS:
        case Key::ArrowDown: return MenuKey{MenuAction::Down, true};
        case Key::Enter:
        case Key::Space: return MenuKey{MenuAction::Accept, false};
        case Key::Backspace:
        case Key::Escape: return MenuKey{MenuAction::Back, false};
        case Key::KeyE:
        case Key::Tab: return MenuKey{MenuAction::ButtonY, true};
        case Key::KeyA:
        case Key::ArrowLeft: return MenuKey{MenuAction::Left, true};
        case Key::KeyD:
        case Key::ArrowRight: return MenuKey{MenuAction::Right, true};
        case Key::KeyQ:
        case Key::Delete: return MenuKey{MenuAction::ButtonX, true};
        default: return std::nullopt;
    }
}

// The ids don't follow the mission order, so the index needs a table and can't be computed:
// 0x07000005 gives 1, while 0x07000001 gives 4. For an id outside the table escape_key leaves the
// front end's mission as it was.
std::optional<std::uint32_t> mission_index_for_level(std::uint32_t level_id) {
    switch (level_id) {
        case 0x09000001: return 0;
        case 0x07000005: return 1;
        case 0x09000005: return 2;
        case 0x09000006: return 3;
        case 0x07000001: return 4;
        case 0x07000009: return 5;
        case 0x0700000C: return 6;
        case 0x07000011: return 7;
        case 0x09000002: return 8;
        case 0x09000003: return 9;
        case 0x07000014: return 10;
        case 0x0700001B: return 11;
        default: return std::nullopt;
    }
}

// The returned views don't own their text, so they must not outlive the names they point to. As an
// example of the uneven margins, a box with y from 0 to 3 accepts points from -2 to 3.5.
std::vector<std::string_view> labels_touching(std::span<const scene::ColliderBox> boxes, Vec3 point) {
    std::vector<std::string_view> labels;
    for (const scene::ColliderBox& b : boxes) {
        if (point.x >= b.min.x - 0.5f && point.x <= b.max.x + 0.5f && point.z >= b.min.z - 0.5f &&
            point.z <= b.max.z + 0.5f && point.y >= b.min.y - 2.0f && point.y <= b.max.y + 0.5f)
            short_list_push(labels, b.name);
    }
    return labels;
}

std::string collision_report_line(std::span<const scene::ColliderBox> boxes, Vec3 point) {
    std::vector<std::string_view> names = labels_touching(boxes, point);
    // std::unique drops only neighbouring repeats, so the names must be sorted first: wall, floor,
    // wall becomes floor, wall, wall and then floor, wall.
    std::ranges::sort(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const std::string touching = names.empty() ? std::string("(nothing in range)") : fmt::format("{}", fmt::join(names, ", "));
    return fmt::format("coll: at [{}, {}, {}] touching: {}", debug_float(point.x), debug_float(point.y),
                       debug_float(point.z), touching);
}

std::string pasted_text(std::string_view text, std::size_t limit) {
    // Repair comes first, so the trimming and the character count below work on well-formed UTF-8.
    // The trimmed view points into this string, which must stay alive until the final copy.
    const std::string clean = utf8_lossy(text);
    const std::string_view trimmed = trim_white_space(clean);
    std::size_t chars = 0;
    std::size_t end = 0;
    while (end < trimmed.size()) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The
        // loop stops at the first byte of the character past the limit, never inside one: with
        // limit 2, "aéb" is cut after three bytes, giving "aé".
        if ((static_cast<unsigned char>(trimmed[end]) & 0xC0) != 0x80) {
            if (chars == limit) break;
            ++chars;
        }
        ++end;
    }
    return std::string(trimmed.substr(0, end));
}

// Builds the menu state on first use and returns the same one afterwards. The state is filled in a
// local variable and stored last, so front_end, which other handlers test to see whether the menus
// are shown, is never set half prepared.
ui::MenuState& App::ensure_front_end() {
    if (!front_end) {
        ui::MenuState menu = ui::MenuState::reset(ALL_UNLOCKED.load());
        restore_front_end_records(menu);
        const LoadedSettings settings = load_settings(config_folder);
        // A note from loading is reported but doesn't stop the menu: the options that came back
        // are applied either way.
        if (settings.note) diag_text(fmt::format("[settings] {}\n", *settings.note));
        ui::apply_option_settings(menu, settings.options);
        menu.screen_offset = screen_offset;
        front_end.emplace(std::move(menu));
    }
    return *front_end;
}

// Routes one key event. Each block either returns, which keeps the key from everything below, or
// lets it fall through, so moving a block changes who gets the key.
void App::key_event(platform::WindowId /*window*/, const platform::WindowKey& k) {
    if (k.key == Key::Unidentified) return;
    // True for the initial press alone, not for releases or auto-repeat. Toggles and single-shot
    // commands test this so a held key acts once.
    const bool first = k.pressed && !k.repeat;

    // Control is tracked in every mode: the online pages read it whatever took the key.
    if (k.key == Key::ControlLeft || k.key == Key::ControlRight) {
        // Each Control key has its own bit, so letting go of one doesn't hide the other: with both
        // down the value is 3, and releasing the left leaves 3 & ~1 = 2, which still counts as
        // Control held.
        const std::uint8_t bit = k.key == Key::ControlLeft ? 1 : 2;
        input.control_keys =
            static_cast<std::uint8_t>(k.pressed ? (input.control_keys | bit) : (input.control_keys & ~bit));
    }

    // Alt and the display keys.
    if (k.key == Key::AltLeft || k.key == Key::AltRight) {
        // There is no return here: the Alt key itself carries on to the modes below.
        alt_down = k.pressed ? 1 : 0;
    } else if (alt_down != 0 && is_enter(k.key)) {
        // Repeats and releases of Enter are swallowed too while Alt is down, so the chord never
        // reaches a menu as Accept.
        if (first && gpu && gpu->window) toggle_fullscreen(*gpu->window);
        return;
    } else if (alt_down != 0 && (k.key == Key::PageUp || k.key == Key::PageDown)) {
        // Sizes are stepped only in windowed mode. In fullscreen the chord does nothing but is
        // still consumed.
        if (first && gpu && gpu->window && !gpu->window->is_fullscreen()) step_window_size(*gpu, k.key == Key::PageUp);
        return;
    }

    // A skippable cut-scene is skipped by R or ArrowDown, whatever else the key does.
    if (first && (k.key == Key::KeyR || k.key == Key::ArrowDown) && scene && scene->scene.sim) {
        sim::Sim& sim = *scene->scene.sim;
        // The flag is only raised here, and the key goes on to its usual handler, so ArrowDown can
        // skip a scene and still count as a game key.
        if (script::cutscene_skippable(sim.drones.scripted_objects)) sim.drones.nis_scripts.tick_flag = 1;
    }

    // This runs before any mode takes the key, so a screenshot can be made over the menus and the
    // panel too. Repeats aren't filtered: holding the key saves again with each repeat.
    if (k.pressed && k.key == Key::F12) {
        diag_text(fmt::format("[spot] {}\n", save_screenshot(*this)));
        return;
    }
    if (first && k.key == Key::F10) {
        diag_text(fmt::format("[bug-report] {}\n", player_report()));
        return;
    }

    // Only presses belong to the front end. Releases go on, and with the panel closed they reach
    // game_key, which takes the key out of held_keys; without that, a key held while the menu
    // opened would stay held. During a load, presses are dropped.
    if (k.pressed && front_end) {
        if (!pending_load) front_end_key(k);
        return;
    }
    if (dev_panel && dev_panel->open) {
        if (k.pressed) panel_key(k);
        return;
    }
    game_key(k);
}

// Handles a press, first or repeated, for the page in front. Pages with a text field come before
// the general menu mapping because letters such as W and S also move the cursor. The caller has
// checked that front_end exists.
void App::front_end_key(const platform::WindowKey& k) {
    ui::MenuState& fe = *front_end;
    const bool first = !k.repeat;
    const Key key = k.key;

    if (first && (key == Key::KeyR || key == Key::ArrowDown)) {
        if (fe.flow.top() == ui::MOVIE_STATE) {
            fe.flow.skip_movie();
            return;
        }
        // A temporary page, or a notice in mode 1 with both flags set, is closed by the same two
        // keys. In all other cases they go on, and ArrowDown moves the cursor as usual.
        if (fe.temporary_page || (fe.notice_mode == 1 && fe.notice_flags[0] && fe.notice_flags[1])) {
            ui::menu_restore_page(fe);
            return;
        }
    }
    const bool ctrl = input.control_keys != 0;

    // The host page's port row takes digits while the lobby is not hosted yet.
    if (fe.page == ui::Page::MpHost && fe.cursor == 0 && fe.hosting == 0) {
        // A key the row refuses isn't consumed. It falls through to the menu mapping below, so
        // arrows, Enter and Escape keep working while the cursor is on this row.
        bool handled = false;
        if (key == Key::Backspace)
            handled = ui::menu_erase_char(fe);
        else if (const auto c = typed_char(key))
            handled = ui::menu_type_char(fe, *c);
        if (handled) {
            apply_menu_actions();
            return;
        }
    }

    if (ctrl && (key == Key::KeyC || key == Key::KeyV) && fe.page == ui::Page::MpJoin && fe.online_entry.text) {
        // Without an online session the chord is still consumed, so C or V can't go on to act as
        // an ordinary key.
        if (!fe.mpnet) return;
        platform::Window* window = gpu && gpu->window ? gpu->window.get() : nullptr;
        if (key == Key::KeyC) {
            // The clipboard is written only when there is a code to copy; otherwise its present
            // content stays.
            const auto code = take_first_advice_text(fe.mpnet->reach_advice());
            if (code && window) window->clipboard_set_text(*code);
        } else if (window) {
            if (auto text = window->clipboard_get_text())
                (void)fe.mpnet->add_punch_target(pasted_text(*text, PASTE_LIMIT));
        }
        return;
    }

    // This page consumes every key, as the return at its end shows. The order of the branches
    // matters: Control chords come before typing so that C and V aren't entered as letters, and
    // Enter, Space and Escape become menu inputs before typed_char is asked.
    if (fe.page == ui::Page::MpNetJoin) {
        platform::Window* window = gpu && gpu->window ? gpu->window.get() : nullptr;
        if (ctrl && key == Key::KeyC) {
            // The entry is committed before anything is copied, so join_text is read in its
            // committed form. It is the fallback when the session has no advice text to give.
            const bool taken = ui::menu_join_commit(fe);
            std::optional<std::string> text;
            if (fe.mpnet) text = take_second_advice_text(fe.mpnet->reach_advice());
            if (window) window->clipboard_set_text(text ? *text : fe.join_text);
            if (taken) apply_menu_actions();
        } else if (ctrl && key == Key::KeyV) {
            // Starting out as an error lets a missing window and a failed clipboard read share one
            // path: both paste the current join_target instead.
            std::expected<std::string, std::string> got = std::unexpected(std::string());
            if (window) got = window->clipboard_get_text();
            // Only the start of a long clipboard text is looked at: the field holds 22 characters.
            const std::string text =
                got ? pasted_text(std::string_view(*got).substr(0, ui::PASTE_SCAN_BYTES), ui::PASTE_SCAN_BYTES)
                    : fe.join_target;
            if (ui::menu_paste(fe, text)) apply_menu_actions();
        } else if (key == Key::Backspace) {
            if (ui::menu_erase_char(fe)) apply_menu_actions();
        } else if (key == Key::Enter || key == Key::Space || key == Key::Escape) {
            const ui::MenuAction in = key == Key::Escape ? ui::MenuAction::Back : ui::MenuAction::Accept;
            menu_input(in);
        } else if (const auto c = typed_char(key)) {
            if (ui::menu_type_char(fe, *c)) apply_menu_actions();
        }
        return;
    }

    // While a name is being edited, letters and digits go to the entry first, so W or A types
    // instead of moving the cursor. A character that name_key refuses falls through to the menu
    // mapping.
    if (fe.page == ui::Page::CnName && fe.name_mode != 0) {
        if (key == Key::Backspace) {
            // When there is nothing left for the entry to delete, Backspace leaves the page, but
            // only on a fresh press. Holding it to clear a name therefore stops at the empty
            // field.
            if (!ui::name_key(fe, ui::NAME_DELETE) && first) menu_input(ui::MenuAction::Back);
            return;
        }
        if (const auto c = keycode_alnum(key))
            if (ui::name_key(fe, static_cast<std::uint32_t>(static_cast<unsigned char>(ascii_upper(*c))))) return;
    }

    if (const auto mk = menu_key(key); mk && (first || mk->repeats)) menu_input(mk->input);
}

// Receives presses only, repeats included, so holding an arrow keeps scrolling. A key without a
// case of its own goes into the panel's filter if it has an ASCII character. The caller has
// checked that dev_panel exists.
void App::panel_key(const platform::WindowKey& k) {
    DevPanel& panel = *dev_panel;
    switch (k.key) {
        case Key::ArrowUp: panel.navigate(this, DevNav::Up); return;
        case Key::ArrowDown: panel.navigate(this, DevNav::Down); return;
        case Key::PageUp: panel.navigate(this, DevNav::PreviousPage); return;
        case Key::PageDown: panel.navigate(this, DevNav::NextPage); return;
        case Key::Backspace: panel.navigate(this, DevNav::Backspace); return;
        case Key::Enter:
            if (const auto action = panel.selected_action(this)) spot_command(*action);
            return;
        case Key::Escape:
        case Key::F2:
            panel.open = false;
            // The mouse goes back to the game only if there is a scene to look around in;
            // otherwise the pointer stays free.
            if (scene) set_mouse_captured(true);
            return;
        case Key::F1: panel.ai_overlay = !panel.ai_overlay; return;
        case Key::F11: panel.step_request = true; return;
        default:
            if (const auto c = key_code_to_ascii(k.key)) panel.push_filter_char(static_cast<unsigned char>(*c));
            return;
    }
}

void App::escape_key() {
    // The front end's own level doesn't count as loaded: pausing needs a scene and a real level.
    const bool loaded = scene && level_id != 0 && level_id != ui::FRONT_END_LEVEL;
    if (!loaded) {
        // Outside a level Escape works in two stages: the first press frees a captured mouse, the
        // next one asks the program to exit.
        if (input.mouse_captured)
            set_mouse_captured(false);
        else
            exit_requested = true;
        return;
    }
    // While a cut-scene owns the camera, Escape does nothing and even the mouse stays captured.
    if (scene->scene.sim && scene::cutscene_camera(*scene->scene.sim)) return;
    // This comes before the pause_block test, so where pausing is blocked Escape still frees the
    // pointer.
    set_mouse_captured(false);
    if (scene->pause_block) return;
    ui::MenuState& fe = ensure_front_end();
    fe.flow.current_level = level_id;
    if (const auto index = mission_index_for_level(level_id)) fe.mission = *index;
    // The whole list of states is replaced, so nothing left from earlier front-end use lies
    // beneath the pause page.
    fe.flow.states = {2};
    ui::menu_pause_open(fe);
    scene->pause_fade = 1.0f;
}

void App::game_key(const platform::WindowKey& k) {
    // Releases are handled before any other test, so a key leaves held_keys even if the mouse was
    // freed or a mode changed while it was down.
    if (!k.pressed) {
        input.held_keys.erase(k.key);
        return;
    }
    DevPanel* panel = dev_panel.get();
    const bool captured = input.mouse_captured;
    switch (k.key) {
        case Key::Escape: escape_key(); return;
        case Key::Digit1:
        case Key::Digit2:
        case Key::Digit3: {
            static constexpr std::uint8_t WEAPONS[] = {2, 22, 36};
            if (captured)
                input.weapon_select_request =
                    WEAPONS[static_cast<std::uint16_t>(k.key) - static_cast<std::uint16_t>(Key::Digit1)];
            return;
        }
        case Key::KeyQ:
            // Here as in the cases above, the key is consumed even when its condition fails, so it
            // never enters held_keys.
            if (captured && !input.noclip) input.weapon_step = -1;
            return;
        case Key::KeyG:
            if (captured && !input.noclip) input.g_request = true;
            return;
        case Key::F1:
            if (panel) panel->ai_overlay = !panel->ai_overlay;
            return;
        case Key::F2:
            // A separate developer window takes precedence over the panel drawn in the game: F2
            // then frees the mouse and raises that window instead of toggling the panel.
            if (dev_window) {
                set_mouse_captured(false);
                dev_window->raise();
            } else if (panel) {
                panel->open = !panel->open;
                if (panel->open)
                    set_mouse_captured(false);
                else if (scene)
                    set_mouse_captured(true);
            }
            return;
        // key_event takes the first press of F10, so only its repeats get here. Returning keeps
        // them out of the held keys.
        case Key::F10: return;
        case Key::F11:
            // A single step is accepted only while the panel's time scale has stopped the game.
            if (panel && panel->time_scale <= 0.0f) panel->step_request = true;
            return;
        default: break;
    }
    // Developer keys exist only with a panel. Without one, P, T, N and the rest are recorded below
    // like any other game key.
    if (panel && dev_game_key(k.key)) return;
    input.held_keys.insert(k.key);
    // held_keys lasts until the release, while pressed_keys gets the initial press alone, so
    // auto-repeat can't look like a new press.
    if (!k.repeat) input.pressed_keys.insert(k.key);
}

// Returns true when the key was consumed, even if it changed nothing; false sends it on to the
// game's key sets.
bool App::dev_game_key(Key key) {
    switch (key) {
        case Key::F8:
        case Key::F9: open_mission_end_menu(key == Key::F8); return true;
        case Key::KeyP: input.dev_pause = !input.dev_pause; return true;
        case Key::KeyT: {
            input.auto_aim = !input.auto_aim;
            const std::int32_t value = input.auto_aim ? 1 : 0;
            // The switch is copied into the open menu's options and the settings copy where they
            // exist, so neither keeps showing the old value.
            if (front_end) front_end->options.set(AUTO_AIM_ROW, value);
            if (settings_copy) settings_copy->set(AUTO_AIM_ROW, value);
            return true;
        }
        case Key::KeyN: set_free_camera(!input.noclip); return true;
        case Key::KeyK:
            if (scene && scene->scene.sim) {
                ai::Drones& d = scene->scene.sim->drones;
                // Sets channels 1 to 255 to 1, all stamped with the current frame; channel 0 is
                // left alone.
                for (std::uint32_t c = 1; c <= 255; ++c) d.channels.set(c, 1, d.frame);
            }
            return true;
        case Key::KeyC: {
            const Vec3 at = scene ? camera.position : input.free_cam_pos;
            // Without a scene the report uses the free camera's position and an empty list, so it
            // names nothing in range.
            const std::span<const scene::ColliderBox> boxes =
                scene ? std::span<const scene::ColliderBox>(scene->scene.collider_boxes)
                      : std::span<const scene::ColliderBox>();
            diag_text(collision_report_line(boxes, at) + "\n");
            return true;
        }
        case Key::BracketLeft:
        case Key::BracketRight: {
            // No sequence sits just below sequence 0. From none, the right bracket gives 0, then
            // 1; the left one goes back to 0, then to none, and stays there. Testing for more than
            // 0 keeps the unsigned-style count from stepping below zero.
            if (key == Key::BracketLeft)
                start_sequence = start_sequence && *start_sequence > 0 ? std::optional(*start_sequence - 1) : std::nullopt;
            else
                start_sequence = start_sequence ? *start_sequence + 1 : 0;
            // The frame position restarts so the newly chosen sequence begins at its start.
            frame_value = 0.0;
            if (gpu && gpu->window && scene) {
                const std::string text =
                    scene->scene.start_animations(start_sequence.has_value(), start_sequence.value_or(0));
                gpu->window->set_title(fmt::format("gw-view \u2014 {}", text));
            }
            return true;
        }
        // These keys are consumed without doing anything here, which keeps them out of held_keys
        // while the panel exists.
        case Key::KeyF:
        case Key::F3: return true;
        default: return false;
    }
}

}  // namespace gw::app
