// The profile pages' input: CnSelect, CnMenu and the name page, with the
// profile box they answer and the tick that does the file work.
#include "ui/name_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_folder.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/key_grid.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_tick.hpp"
#include "ui/profiles.hpp"

namespace gw::ui {
namespace name_entry_test {

test::MemoryFolder& memory(MenuState& m) { return static_cast<test::MemoryFolder&>(*m.profile_folder); }

// A state on `page` over a folder of real profile files.
MenuState over_profiles(Page page, std::initializer_list<const char*> names) {
    MenuState m = test::MenuKit().folder({}).build();
    for (const char* n : names) (void)script::Profile::save(memory(m), script::Profile::make(n));
    menu_set_settings_folder(m, m.settings_folder);
    m.page = page;
    m.fade = 0;
    return m;
}

void type(MenuState& m, std::string_view text) {
    for (const char c : text) name_key(m, static_cast<unsigned char>(c));
}

TEST(CnSelect, RowsAndTheDeleteQuestion) {
    MenuState m = over_profiles(Page::CnSelect, {});
    m.cursor = 1;
    EXPECT_FALSE(menu_input(m, MenuAction::Down));  // two rows: new profile and "Default"
    EXPECT_FALSE(menu_input(m, MenuAction::ButtonY));
    m.cursor = 0;
    EXPECT_FALSE(menu_input(m, MenuAction::ButtonY));

    MenuState d = over_profiles(Page::CnSelect, {"al", "bo"});
    d.cursor = 3;
    EXPECT_TRUE(menu_input(d, MenuAction::ButtonY));
    EXPECT_EQ(d.profile_box.kind, BOX_QUESTION);
    EXPECT_EQ(d.profile_box.state, STEP_ASK_DELETE);
    EXPECT_EQ(d.profile_box.buttons, 0x24u);
    EXPECT_EQ(d.profile_prompt, 1u);
    // Back ends the operation; Accept starts the delete, which the tick does.
    MenuState kept = over_profiles(Page::CnSelect, {"al", "bo"});
    kept.cursor = 3;
    ASSERT_TRUE(menu_input(kept, MenuAction::ButtonY));
    EXPECT_TRUE(menu_input(kept, MenuAction::Back));
    EXPECT_EQ(kept.profile_box.kind, BOX_NONE);
    EXPECT_EQ(kept.profile_prompt, 0u);
    EXPECT_TRUE(memory(kept).files.contains("bo.profile"));
    EXPECT_TRUE(menu_input(d, MenuAction::Accept));
    EXPECT_EQ(d.profile_box.kind, BOX_RUNNING);
    EXPECT_TRUE(memory(d).files.contains("bo.profile"));  // no file work inside an input
    menu_tick(d);
    EXPECT_FALSE(memory(d).files.contains("bo.profile"));
    EXPECT_EQ(d.profile_names, std::vector<std::string>{"al"});
    EXPECT_EQ(d.cursor, 2u);
}

TEST(CnSelect, AcceptPicksAProfileOrOpensTheNamePage) {
    MenuState m = over_profiles(Page::CnSelect, {"al"});
    m.cursor = 2;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.page, Page::CnMenu);
    EXPECT_EQ(m.cursor, 1u);
    EXPECT_EQ(m.profile_name, "al");
    EXPECT_EQ(m.loaded_name, "al");

    MenuState n = over_profiles(Page::CnSelect, {});
    EXPECT_TRUE(menu_input(n, MenuAction::Accept));
    EXPECT_EQ(n.page, Page::CnName);
    EXPECT_EQ(n.name_mode, 1);
    EXPECT_EQ(n.name_edit, "PLAYER");
    EXPECT_EQ(n.key_code, NAME_DONE);
}

// A profile that does not load shows the retry box; its Accept loads the same row again.
TEST(CnSelect, AFailedLoadRetriesTheSameRow) {
    MenuState m = over_profiles(Page::CnSelect, {"al"});
    memory(m).files["al.profile"] = {1, 2, 3};
    EXPECT_FALSE(load_profile_at(m, 2, 1));
    EXPECT_EQ(m.profile_box.kind, BOX_ERROR);
    EXPECT_EQ(m.profile_box.state, STEP_LOAD_FAILED);
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));  // answered with code 8
    EXPECT_EQ(m.profile_box.shown, 1);               // failed again: the box is back
    EXPECT_EQ(m.profile_box.state, STEP_LOAD_FAILED);
    (void)script::Profile::save(memory(m), script::Profile::make("al"));
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.profile_box.shown, 0);
    EXPECT_EQ(m.loaded_name, "al");
}

TEST(CnMenu, SaveWritesTheChosenProfileThenGoesBackToTheList) {
    MenuState m = over_profiles(Page::CnMenu, {"al"});
    m.profile_name = "al";
    m.loaded_name = "al";
    m.profile = script::Profile::make("al");
    m.unlocked = {1, 1, 1};
    m.cursor = 6;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    // The file exists: the box asks first, and its Accept starts the write.
    EXPECT_EQ(m.profile_box.kind, BOX_QUESTION);
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    menu_tick(m);
    EXPECT_EQ(m.page, Page::CnSelect);
    EXPECT_EQ(script::Profile::load(memory(m), "al.profile")->progress.mission_bits, 7u);

    MenuState g = over_profiles(Page::CnMenu, {});
    g.profile_name = "Default";
    g.cursor = 6;
    EXPECT_TRUE(menu_input(g, MenuAction::Accept));
    EXPECT_EQ(g.page, Page::CnSelect);
    EXPECT_EQ(g.cursor, 1u);
    g.page = Page::CnMenu;
    g.cursor = 2;
    EXPECT_FALSE(menu_input(g, MenuAction::Accept));
}

// Typing on the name page: the offered name is replaced, a name never
// passes 8 characters, Delete takes one whole character.
TEST(NameKey, TypingKeepsToEightCharacters) {
    MenuState m = over_profiles(Page::CnSelect, {});
    open_name_entry(m, 0x4000001B);
    EXPECT_TRUE(name_key(m, 'B'));
    EXPECT_EQ(m.name_edit, "B");
    type(m, "CDEFGHI");
    EXPECT_EQ(m.name_edit, "BCDEFGHI");
    EXPECT_FALSE(name_key(m, 'J'));
    EXPECT_FALSE(name_key(m, NAME_SPACE));
    EXPECT_TRUE(name_key(m, NAME_DELETE));
    EXPECT_EQ(m.name_edit, "BCDEFGH");
    EXPECT_TRUE(name_key(m, NAME_SPACE));
    EXPECT_EQ(m.name_edit, "BCDEFGH ");

    m.name_edit = "A\xC3\xA9";  // A, e acute
    EXPECT_TRUE(name_key(m, NAME_DELETE));
    EXPECT_EQ(m.name_edit, "A");
    m.name_edit.clear();
    EXPECT_TRUE(name_key(m, NAME_DELETE));
    EXPECT_EQ(m.name_edit, "");
    EXPECT_FALSE(name_key(m, 7));  // not printable
}

// Done refuses a name with its message (and no file work); the next key starts afresh.
TEST(NameKey, DoneRefusesNamesItCannotKeep) {
    struct Case {
        const char* name;
        std::string typed;
        NameMessage message;
    };
    const Case cases[] = {
        {"a path stays out of the folder", "../X", {1, MESSAGE_REFUSED, NAME_REFUSED_TEXT}},
        {"blanks only", "   ", {1, MESSAGE_REFUSED, NAME_REFUSED_TEXT}},
        {"too long is refused silently", std::string(40, 'A'), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = over_profiles(Page::CnSelect, {"al"});
        open_name_entry(m, 0x4000001B);
        m.name_edit = c.typed;
        m.name_message_ack = 0;
        EXPECT_FALSE(name_key(m, NAME_DONE));
        EXPECT_EQ(m.name_message, c.message);
        EXPECT_EQ(m.profile_box.kind, BOX_NONE);
        menu_tick(m);
        EXPECT_EQ(memory(m).files.size(), 1u);
        EXPECT_EQ(m.page, Page::CnName);
    }
    MenuState m = over_profiles(Page::CnName, {});
    m.name_edit = "../X";
    name_key(m, NAME_DONE);
    EXPECT_EQ(m.name_message_ack, 1);
    EXPECT_TRUE(name_key(m, 'Q'));
    EXPECT_EQ(m.name_edit, "Q");
    EXPECT_EQ(name_refusal(script::Profile::NameError::Clash), 2);
}

// The whole way: the name typed, Done, and the tick writes "agent.profile"
// and opens the new profile's controls page.
TEST(NameKey, DoneCreatesTheProfileInTheTick) {
    MenuState m = over_profiles(Page::CnSelect, {});
    ASSERT_TRUE(menu_input(m, MenuAction::Accept));
    type(m, "AGENT");
    m.key_code = NAME_DONE;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.name_edit, "agent");
    EXPECT_EQ(m.name_done.set, 1u);
    EXPECT_TRUE(memory(m).files.empty());
    menu_tick(m);
    EXPECT_TRUE(memory(m).files.contains("agent.profile"));
    EXPECT_EQ(m.loaded_name, "agent");
    EXPECT_EQ(m.page, Page::CnControls);
}

// Done on a name whose file exists asks to overwrite it: Accept writes over
// it, Back abandons the operation and keeps the page.
TEST(NameKey, AnExistingNameAsksToOverwrite) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        MenuState m = over_profiles(Page::CnSelect, {"al"});
        script::Profile old = script::Profile::make("al");
        old.progress.mission_bits = 0xFF;
        (void)script::Profile::save(memory(m), old);
        open_name_entry(m, 0x4000001B);
        m.name_edit = "AL";
        m.name_message_ack = 0;
        EXPECT_TRUE(name_key(m, NAME_DONE));
        EXPECT_EQ(m.name_message, (NameMessage{1, MESSAGE_OVERWRITE, 0}));
        EXPECT_EQ(m.profile_box.kind, BOX_QUESTION);
        EXPECT_TRUE(menu_input(m, accept ? MenuAction::Accept : MenuAction::Back));
        menu_tick(m);
        const auto back = script::Profile::load(memory(m), "al.profile");
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->progress.mission_bits, accept ? 3u : 0xFFu);
        EXPECT_EQ(m.page, accept ? Page::CnControls : Page::CnName);
        EXPECT_EQ(m.profile_box.kind, BOX_NONE);
    }
}

TEST(NamePage, ArrowsWalkTheKeyboard) {
    MenuState m = over_profiles(Page::CnSelect, {});
    open_name_entry(m, 0x4000001B);
    EXPECT_TRUE(menu_input(m, MenuAction::Left));  // Done to Space
    EXPECT_EQ(m.key_code, NAME_SPACE);
    EXPECT_EQ(m.sound_cues.back().id, 474u);
    m.key_code = '0';
    EXPECT_TRUE(menu_input(m, MenuAction::Down));
    EXPECT_EQ(m.key_code, static_cast<std::uint32_t>('A'));
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));  // types the selected key
    EXPECT_EQ(m.name_edit, "A");
}

TEST(CodeKeyboard, KeysTypeAndDoneMarks) {
    MenuState m = over_profiles(Page::CnMenu, {});
    m.cursor = 0;
    ASSERT_TRUE(menu_input(m, MenuAction::Accept));
    ASSERT_EQ(m.page, Page::CnName);
    EXPECT_EQ(m.name_mode, 0);
    EXPECT_EQ(m.name_edit, "");
    m.code_key = 10;
    for (int i = 0; i < 9; ++i) code_key_press(m);
    EXPECT_EQ(m.code_edit, "AAAAAAAA");
    m.code_key = KEY_DELETE;
    code_key_press(m);
    EXPECT_EQ(m.code_edit, "AAAAAAA");
    m.code_key = KEY_DONE;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.code_done, 1);
    EXPECT_EQ(m.code_edit, "AAAAAAA");
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.page, Page::CnMenu);
    EXPECT_EQ(m.code_edit, "");
    EXPECT_EQ(m.code_done, 0);
}

}  // namespace name_entry_test
}  // namespace gw::ui
