// Front-end states for tests, built from a fresh one over a memory folder of
// profiles, and a printer of the three request lists the front end leaves
// for the application, so that a failed comparison shows what was queued.
//
//   ui::MenuState m = test::MenuKit().page(ui::Page::Results).failed(true).level(0x07000016).build();
//   ui::MenuState p = test::MenuKit().folder({"al.profile", "bea.profile"}).build();  // profile_names al, bea
//   EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues 471/255 1136/255; music 0:0 1:471");
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "support/memory_folder.hpp"
#include "ui/menu_state.hpp"
#include "ui/page_switch.hpp"

namespace gw::test {

class MenuKit {
public:
    // A fresh state with its start-up requests already taken by the application.
    explicit MenuKit(bool all_unlocked = false) : state_(ui::MenuState::reset(all_unlocked)) { drop_requests(); }

    MenuKit& page(ui::Page p) {
        state_.page = p;
        return *this;
    }
    MenuKit& failed(bool f) {
        state_.results_failed = f ? 1 : 0;
        return *this;
    }
    // The level being played.
    MenuKit& level(std::uint32_t id) {
        state_.flow.current_level = id;
        return *this;
    }
    MenuKit& screen(std::uint32_t id) {
        state_.flow.screen_id = id;
        return *this;
    }
    MenuKit& flow(std::initializer_list<std::uint8_t> states) {
        state_.flow.states = states;
        return *this;
    }
    // Exactly these missions unlocked.
    MenuKit& unlocked(std::initializer_list<std::size_t> missions) {
        state_.unlocked = {};
        for (std::size_t m : missions) state_.unlocked.at(m) = 1;
        return *this;
    }
    MenuKit& profiles(std::initializer_list<const char*> names, std::string chosen = {}) {
        state_.profile_names.assign(names.begin(), names.end());
        state_.profile_name = std::move(chosen);
        return *this;
    }
    // A settings folder holding these files, listed as the front end lists it.
    MenuKit& folder(std::initializer_list<const char*> files, std::string path = "/cfg/profiles") {
        auto memory = std::make_shared<MemoryFolder>();
        for (const char* f : files) memory->files[f] = {};
        state_.profile_folder = std::move(memory);
        ui::menu_set_settings_folder(state_, ui::SettingsFolder{std::move(path), 1});
        return *this;
    }
    // The front-end music as left by an earlier page entry (or not).
    MenuKit& music(bool playing, std::uint32_t choice = 0) {
        state_.front_end_music = playing ? 1 : 0;
        state_.music_started = playing ? 1 : 0;
        state_.music_choice = choice;
        return *this;
    }

    ui::MenuState build() { return std::move(state_); }

private:
    void drop_requests() {
        state_.sound_cues.clear();
        state_.music_stops.clear();
        state_.music_requests.clear();
    }
    ui::MenuState state_;
};

// The three request lists as one line: "stops 471 1136; cues 471/255; music 0:0 1:471".
inline std::string menu_requests_text(const ui::MenuState& m) {
    std::string out = "stops";
    for (std::uint32_t id : m.music_stops) out += fmt::format(" {}", id);
    out += "; cues";
    for (const ui::SoundCue& c : m.sound_cues) out += fmt::format(" {}/{}", c.id, c.kind);
    out += "; music";
    for (const ui::MusicRequest& r : m.music_requests) out += fmt::format(" {}:{}", r.code, r.value);
    return out;
}

}  // namespace gw::test
