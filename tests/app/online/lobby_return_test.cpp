// Leaving an online match that cannot go on: every combination of session,
// level, front end and online entry lands on the right page with its notice,
// the backdrop level asked for only when a game level was in play, and the
// match's online state gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/online/online.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_mp_net.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace lobby_return_test {

enum class HeldSessions { Match, FrontEndOnly, None };
enum class HeldLevel { InPlay, Backdrop, None };
enum class HeldEntry { Host, Join, None };

struct ReturnRow {
    const char* name;
    HeldSessions sessions;
    HeldLevel level;
    bool menu;
    HeldEntry entry;
    ui::Page page;
};

// An App in the state of the row, its sessions one scripted session that the
// front end's next bind gets too.
struct ReturnKit {
    explicit ReturnKit(const ReturnRow& r)
        : config{"GW_CONFIG_DIR", dir.path().string().c_str()},
          k(r.level == HeldLevel::None ? std::nullopt : std::optional(test::mission_level())) {
        auto [sh, raw] = test::ScriptedSession::make();
        shared = sh;
        s = raw;
        k.app.config_folder = dir.path();
        k.app.session_factory = [this](std::uint16_t) -> std::expected<net::SharedSession, std::string> {
            ++binds;
            return shared;
        };
        k.app.mpnet_maker = [](net::SharedSession) -> std::unique_ptr<net::MpNet> {
            return std::make_unique<test::ScriptedMpNet>();
        };
        if (r.level == HeldLevel::Backdrop) k.app.level_id = ui::FRONT_END_LEVEL;
        if (r.sessions == HeldSessions::Match) k.app.match_session = shared;
        if (r.sessions != HeldSessions::None) k.app.lobby_session = shared;
        if (r.menu) {
            ui::MenuState m = ui::MenuState::reset(true);
            m.page = ui::Page::MpLobby;
            m.mission = 7;  // a cursor the kept front end still has
            m.music_choice = 56;
            m.music_toggle = 1;
            k.app.front_end.emplace(std::move(m));
        }
        k.app.menu_music = {12, 0};
        k.app.screen_offset = {5, -3};
        if (r.entry == HeldEntry::Host) k.app.rejoin_target = RejoinTarget{"7777", true};
        if (r.entry == HeldEntry::Join) k.app.rejoin_target = RejoinTarget{"10.0.0.2:5000", false};
        k.app.late_join = 3;
        k.app.join_arm = JoinArm{3, 40};
        k.app.handover_record = HandoverRecord{};
        k.app.late_join_swap = LateJoinSwap{};
        k.app.resyncing = true;
        k.app.debrief_wait = DebriefWait{};
        k.app.input.mouse_captured = true;
    }

    test::TempDir dir;
    test::ScopedVariable config;
    test::AppKit k;
    net::SharedSession shared;
    test::ScriptedSession* s = nullptr;
    int binds = 0;
};

TEST(ReturnToLobby, EachStateLandsOnItsPageWithTheNotice) {
    using P = ui::Page;
    const std::vector<ReturnRow> rows = {
        {"match, level, menu, host", HeldSessions::Match, HeldLevel::InPlay, true, HeldEntry::Host, P::MpHost},
        {"match, level, no menu, join", HeldSessions::Match, HeldLevel::InPlay, false, HeldEntry::Join, P::MpNetJoin},
        {"match, backdrop, menu, join", HeldSessions::Match, HeldLevel::Backdrop, true, HeldEntry::Join, P::MpNetJoin},
        {"front end only, no level, menu, none", HeldSessions::FrontEndOnly, HeldLevel::None, true, HeldEntry::None, P::MpMode},
        {"no session, no level, no menu, host", HeldSessions::None, HeldLevel::None, false, HeldEntry::Host, P::MpHost},
        {"no session, level, menu, none", HeldSessions::None, HeldLevel::InPlay, true, HeldEntry::None, P::MpMode},
    };
    const std::string message = "State desync at tick 900\n(slot 2's bodies)\nReturning to the lobby";
    for (const ReturnRow& r : rows) {
        SCOPED_TRACE(r.name);
        ReturnKit o(r);
        const bool in_play = r.level == HeldLevel::InPlay;
        testing::internal::CaptureStderr();
        o.k.app.return_to_lobby(message);
        const std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines.rfind("[net] " + message + "\n", 0), 0u) << lines;

        App& app = o.k.app;
        // Only the match's session is left; the front end's is dropped without it.
        EXPECT_EQ(o.s->left, r.sessions == HeldSessions::Match ? 1u : 0u);
        EXPECT_FALSE(app.match_session);
        EXPECT_FALSE(app.debrief_wait || app.late_join || app.join_arm || app.handover_record ||
                     app.late_join_swap || app.rejoin_target);
        EXPECT_FALSE(app.resyncing);
        // The host and join pages get a network interface at once, over a fresh session.
        const bool networked = r.page == P::MpHost || r.page == P::MpNetJoin;
        EXPECT_EQ(o.binds, networked ? 1 : 0);
        EXPECT_EQ(app.lobby_session != nullptr, networked);

        ASSERT_TRUE(app.front_end);
        const ui::MenuState& m = *app.front_end;
        EXPECT_EQ(m.page, r.page);
        EXPECT_EQ(m.notice.value_or(""), message);
        EXPECT_EQ(m.mpnet != nullptr, networked);
        EXPECT_EQ(m.screen_offset, (std::array<std::int32_t, 2>{5, -3}));
        if (r.entry == HeldEntry::Host) {
            EXPECT_EQ(m.port, 7777u);
        } else if (r.entry == HeldEntry::Join) {
            EXPECT_EQ(m.join_text, "10.0.0.2:5000");
        }
        // A kept front end keeps its cursors; one rebuilt over a level in play does not.
        EXPECT_EQ(m.mission, r.menu && !in_play ? 7u : 0u);
        // The music selection crosses a level: from the old front end, else the App's.
        if (in_play) {
            EXPECT_EQ(m.music_choice, r.menu ? 56u : 12u);
            EXPECT_EQ(m.flow.states, (std::vector<std::uint8_t>{2, 3, 8}));
            EXPECT_EQ(m.flow.current_level, ui::FRONT_END_LEVEL);
            EXPECT_EQ(m.flow.level, ui::FRONT_END_LEVEL);
            EXPECT_EQ(m.flow.fade_length, 84u);
            EXPECT_EQ(m.flow.screen_id, ui::page_screen(r.page));
            EXPECT_EQ(m.load_pending, 1u);
            EXPECT_EQ(m.load_level, ui::FRONT_END_LEVEL);
        } else {
            EXPECT_EQ(m.load_pending, 0u);
            EXPECT_TRUE(m.flow.states.size() <= 1) << "the flow is not touched";
        }
        // The pointer is given back whenever a level is there, the backdrop too.
        EXPECT_EQ(app.input.mouse_captured, r.level == HeldLevel::None);
    }
}

// The screen ids the backdrop's fade ends on.
TEST(ReturnToLobby, TheOnlinePagesScreens) {
    EXPECT_EQ(ui::page_screen(ui::Page::MpMode), 0x50000001u);
    EXPECT_EQ(ui::page_screen(ui::Page::MpHost), 0x50000002u);
    EXPECT_EQ(ui::page_screen(ui::Page::MpNetJoin), 0x50000003u);
}

// Through the update's online step: the host leaving a running match.
TEST(ReturnToLobby, TheHostLeavingTheMatchLandsOnTheJoinPageWithOneLine) {
    const ReturnRow r{"host left", HeldSessions::Match, HeldLevel::InPlay, false, HeldEntry::Join, ui::Page::MpNetJoin};
    ReturnKit o(r);
    o.s->pumps.push_back({net::HostLeft{}});
    testing::internal::CaptureStderr();
    online_match_events(o.k.app);
    // The return's line, then the settings' note of a folder without a settings file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              fmt::format("[net] The host left the match\n[settings] no settings file at {} \u2014 the defaults stand\n",
                          (o.dir.path() / "settings.toml").string()));
    ASSERT_TRUE(o.k.app.front_end);
    EXPECT_EQ(o.k.app.front_end->page, ui::Page::MpNetJoin);
    EXPECT_EQ(o.k.app.front_end->join_text, "10.0.0.2:5000");
    EXPECT_EQ(o.s->left, 1u);
}

}  // namespace lobby_return_test
}  // namespace gw::app
