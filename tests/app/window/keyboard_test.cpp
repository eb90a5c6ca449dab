// The game window's keys driven with made-up key events: no SDL, no display.
#include "app/window/keyboard.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/draw/display_settings.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_mp_net.hpp"
#include "support/platform/fake_window.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/ui/action_marks.hpp"

// A named namespace: the unity build puts this file beside other tests' helpers.
namespace gw::app::keyboard_test {

using platform::Key;
using ui::Page;

// Every event in these tests is sent under this one window id, so no case here covers an event for
// another window.
constexpr platform::WindowId GAME = 1;

// One key event in the order that WindowKey takes it. The defaults make a bare {Key::KeyW} a first
// press; {Key::KeyW, false} is its release and {Key::KeyW, true, true} an auto-repeat of a key
// that is still down.
struct Press {
    Key key;
    bool pressed = true;
    bool repeat = false;
};

// An App with or without a level, and a fake window.
struct Rig {
    // The kit owns the App, so references from app() and fe() are good only as long as the Rig
    // lives.
    test::AppKit k;
    // Shared with the kit, so a test can set the clipboard or size before a key and read them back
    // after it. Null when the Rig is built without a window.
    std::shared_ptr<test::FakeWindow> window;

    // By default there is a level, no front end and a window, which is the state of play in a
    // mission. Menu tests pass (false, true) to get a front end with no level behind it.
    explicit Rig(bool level = true, bool front_end = false, bool with_window = true)
        : k(level ? std::optional(test::mission_level()) : std::nullopt) {
        // alt_down lives outside the App and outlives any Rig. Without this reset, and the one in
        // the destructor, an Alt left down by one case would turn Enter in the next case into the
        // full-screen toggle.
        alt_down = 0;
        if (front_end) {
            ui::MenuState& m = k.app.front_end.emplace();
            // A state list with a single entry. Its last entry is the one on top, as the movie
            // case shows: {1, MOVIE_STATE} becomes {1} when the movie is skipped.
            m.flow.states = {1};
            test::ready_for_marks(m);
        }
        if (with_window) window = k.give_window(false, false);
    }
    ~Rig() { alt_down = 0; }
    App& app() { return k.app; }
    // Reads the optional without a check, so a test may call it only while a front end exists; the
    // tests that expect one to appear check that first.
    ui::MenuState& fe() { return *k.app.front_end; }
    // The mark of the action a page took.
    std::vector<std::string> seen() {
        // The result has no entry or one. It is a vector so that it compares directly with a
        // table's calls, where {} means that no page acted. No front end also gives {}, which lets
        // the game and panel cases share the same check.
        std::vector<std::string> out;
        if (!k.app.front_end) return out;
        if (auto mark = test::action_mark(fe(), k.app.pending_level.has_value())) out.push_back(*mark);
        return out;
    }
    // Sends the key through App::window_event and not straight to a key handler, so the choice
    // between front end, panel and game is tested as well.
    void key(Key key, bool pressed = true, bool repeat = false) {
        k.app.window_event(GAME, platform::WindowKey{key, pressed, repeat});
    }
    // Sends the presses in order to the same App. Nothing is released at the end: a Control or Alt
    // pressed here without a release still counts as down for the next key() call.
    void keys(std::initializer_list<Press> presses) {
        for (const Press& p : presses) key(p.key, p.pressed, p.repeat);
    }
    // Puts a new panel in place of any earlier one. A closed panel is not the same as no panel:
    // with a closed one P pauses and F is swallowed, while without one both are game input.
    void give_panel(bool open) {
        k.app.dev_panel = std::make_unique<DevState>();
        k.app.dev_panel->open = open;
    }
};

// A file that can't be opened gives an empty string and no error, so a missing display.toml shows
// up as a failed comparison in the test.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a load that is started but never finishes, for the case where keys arrive while the front
// end is loading.
PendingLoad never_answering_load() {
    auto [sender, receiver] = platform::make_channel<LoadOutcome>();
    // The senders are static so that they outlive this call. A sender destroyed on return would
    // leave the receiver with its other end gone, which is not the same as a load still under way.
    static std::vector<platform::Sender<LoadOutcome>> kept;  // the load stays in flight
    kept.push_back(std::move(sender));
    return PendingLoad(std::move(receiver), std::chrono::steady_clock::now());
}

// Walks the order in which a key is offered around: a running load drops it, then the front end,
// then an open panel, and the game gets what is left. All cases have a level, so the game could
// take the key if nothing stood before it.
TEST(Keyboard, EachModeTakesTheKeyInTurn) {
    enum class Mode { FrontEnd, FrontEndLoading, PanelOpen, Game };
    struct Case {
        const char* name;
        Mode mode;
        Press press;
        std::vector<std::string> calls;
        // Whether the key is in the game's held_keys afterwards. A menu or panel that lets a key
        // through by mistake shows up here even if it leaves no mark.
        bool held;
    };
    const Case cases[] = {
        {"the front end takes W", Mode::FrontEnd, {Key::KeyW}, {"input 0"}, false},
        {"a running load drops the key", Mode::FrontEndLoading, {Key::KeyW}, {}, false},
        {"an open panel keeps W from the game", Mode::PanelOpen, {Key::KeyW}, {}, false},
        {"the game holds W", Mode::Game, {Key::KeyW}, {}, true},
        {"no key at all is ignored", Mode::Game, {Key::Unidentified}, {}, false},
        {"a release over the front end reaches the game", Mode::FrontEnd, {Key::KeyW, false}, {}, false},
    };
    for (const Case& c : cases) {
        // Loading is a front end with a pending load on top, so both modes need the front end;
        // only the line below tells them apart.
        Rig rig(true, c.mode == Mode::FrontEnd || c.mode == Mode::FrontEndLoading);
        if (c.mode == Mode::FrontEndLoading) rig.app().pending_load.emplace(never_answering_load());
        if (c.mode == Mode::PanelOpen) rig.give_panel(true);
        rig.key(c.press.key, c.press.pressed, c.press.repeat);
        EXPECT_EQ(rig.seen(), c.calls) << c.name;
        EXPECT_EQ(rig.app().input.held_keys.contains(c.press.key), c.held) << c.name;
    }
}

// W goes down in play and comes up after a front end has opened. If the menu swallowed the release
// as it does a press, W would stay in held_keys and still count as down once the menu closes.
TEST(Keyboard, TheGameForgetsAReleasedKeyEvenOverTheFrontEnd) {
    Rig rig;
    rig.key(Key::KeyW);
    EXPECT_TRUE(rig.app().input.pressed_keys.contains(Key::KeyW));
    rig.app().front_end.emplace();
    rig.key(Key::KeyW, false);
    EXPECT_FALSE(rig.app().input.held_keys.contains(Key::KeyW));
}

// The skip is an extra effect of the key and does not use it up: each case, skipped or not, must
// also leave the key in held_keys.
TEST(Keyboard, RAndArrowDownSkipAPlayingCutSceneAndGoOn) {
    struct Case {
        const char* name;
        Key key;
        bool repeat;
        bool playing;
        bool skip;
    };
    const Case cases[] = {
        {"R", Key::KeyR, false, true, true},
        {"ArrowDown", Key::ArrowDown, false, true, true},
        {"a repeat", Key::KeyR, true, true, false},
        {"another key", Key::KeyT, false, true, false},
        {"nothing playing", Key::KeyR, false, false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        script::ScriptObject player;
        // The scripted object has to be filled in before push_back, because the list takes a copy;
        // later changes to player would not reach the simulation. Slot 0 is the one that plays or
        // stands idle.
        player.state = 2;
        player.slots[0].emplace();
        player.slots[0]->state = c.playing ? script::STATE_PLAYING : 0;
        rig.k.sim().drones.scripted_objects.push_back(player);
        rig.key(c.key, true, c.repeat);
        // A skip shows as tick_flag 1. The repeat case must leave it 0, so holding R through one
        // scene does not also skip the next.
        EXPECT_EQ(rig.k.sim().drones.nis_scripts.tick_flag, c.skip ? 1 : 0) << c.name;
        EXPECT_TRUE(rig.app().input.held_keys.contains(c.key)) << c.name;  // still game input
    }
}

// Checks the mapping twice for each key: menu_key's own answer, and what a page does when the key
// arrives as an event, both as a first press and as a repeat.
TEST(Keyboard, MenuKeysAndTheirRepeats) {
    struct Case {
        Key key;
        int input;  // -1: none
        // True for keys that move or step, which go on acting while held. Accept and Back keys are
        // false, so a held Enter does not run on through the pages that follow.
        bool repeats;
    };
    const Case cases[] = {
        {Key::KeyW, 0, true},       {Key::ArrowUp, 0, true},   {Key::KeyS, 1, true},      {Key::ArrowDown, 1, true},
        {Key::Enter, 2, false},     {Key::Space, 2, false},    {Key::Backspace, 3, false}, {Key::Escape, 3, false},
        {Key::KeyE, 4, true},       {Key::Tab, 4, true},       {Key::KeyA, 5, true},      {Key::ArrowLeft, 5, true},
        {Key::KeyD, 6, true},       {Key::ArrowRight, 6, true}, {Key::KeyQ, 7, true},     {Key::Delete, 7, true},
        {Key::KeyX, -1, false},     {Key::NumpadEnter, -1, false},
    };
    // The mission list reads Left as Back and Right as Accept; ButtonX leaves no mark of its own.
    const auto mark = [](int input) {
        // Turns the input a key maps to into the mark this page leaves. ArrowLeft is input 5 but
        // is seen as "input 3", the same as Backspace; ArrowRight is 6 and is seen as "input 2",
        // the same as Enter.
        if (input == 5) return std::string("input 3");
        if (input == 6) return std::string("input 2");
        if (input == 7) return std::string("input");
        return "input " + std::to_string(input);
    };
    for (const Case& c : cases) {
        const std::optional<MenuKey> mk = menu_key(c.key);
        EXPECT_EQ(mk ? static_cast<int>(mk->input) : -1, c.input) << platform::key_name(c.key);
        // Each pass gets a new Rig, so the repeat arrives without a first press before it and the
        // mark can't be left over from the pass before.
        for (bool repeat : {false, true}) {
            Rig rig(false, true);
            rig.key(c.key, true, repeat);
            std::vector<std::string> want;
            // A mark is expected when the key is mapped and is either a first press or one that
            // repeats. Enter gives "input 2" on the press and nothing on the repeat; ArrowUp gives
            // "input 0" both times; KeyX gives nothing at all.
            if (c.input >= 0 && (!repeat || c.repeats)) want.push_back(mark(c.input));
            EXPECT_EQ(rig.seen(), want) << platform::key_name(c.key) << (repeat ? " repeat" : "");
        }
    }
}

// ArrowDown has two meanings in a menu. While a movie, a temporary page or a notice is showing, a
// first press ends that and is used up; otherwise it is the Down input.
TEST(Keyboard, SkipKeysEndAMovieOrATemporaryPageFirst) {
    struct Case {
        const char* name;
        std::uint8_t top;
        bool temporary;
        std::uint8_t notice_mode;
        bool repeat;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a movie is skipped", ui::MOVIE_STATE, false, 0, false, {}},
        {"a temporary page is left", 1, true, 0, false, {}},
        {"a shown notice is dismissed", 1, false, 1, false, {}},
        {"otherwise ArrowDown is Down", 1, false, 0, false, {"input 1"}},
        {"a repeat never skips", ui::MOVIE_STATE, false, 0, true, {"input 1"}},
    };
    for (const Case& c : cases) {
        Rig rig(false, true);
        // The case's state goes on top of an ordinary one, so that a skipped movie has something
        // to return to.
        rig.fe().flow.states = {1, c.top};
        rig.fe().temporary_page = c.temporary;
        rig.fe().notice_mode = c.notice_mode;
        rig.fe().notice_flags = {true, true};
        rig.key(Key::ArrowDown, true, c.repeat);
        // A movie's top takes only Confirm, so the repeat's Down reaches no page.
        std::vector<std::string> want = c.calls;
        if (c.repeat) want.clear();
        EXPECT_EQ(rig.seen(), want) << c.name;
        // An empty list of marks would also fit a key that was simply lost, so the skipped movie
        // is confirmed by its state being gone from the list.
        if (c.top == ui::MOVIE_STATE && !c.repeat) {
            EXPECT_EQ(rig.fe().flow.states, (std::vector<std::uint8_t>{1}));  // the movie state went
        }
    }
}

// On the port row of the host page digits edit the number and other keys keep their menu meaning.
// While hosting, a digit is neither typed nor passed on.
TEST(Keyboard, HostPortEntryTypesDigits) {
    struct Case {
        const char* name;
        Key key;
        bool hosting;
        // The port is a number and not text. Typing 7 after 12 gives 12 * 10 + 7 = 127, and
        // Backspace divides, 12 / 10 = 1. After 6553 the 7 would make 65537, above the highest
        // port 65535, so the value stays as it was.
        std::uint32_t port;
        std::uint32_t want_port;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a digit is typed", Key::Digit7, false, 12, 127, {}},
        {"a port past 65535 is refused", Key::Digit7, false, 6553, 6553, {}},
        {"Backspace erases a digit", Key::Backspace, false, 12, 1, {}},
        {"a letter falls to the menu keys", Key::KeyW, false, 12, 12, {"input"}},
        {"a hosted lobby types nothing", Key::Digit7, true, 12, 12, {}},
        {"keys without a character are menu keys", Key::ArrowUp, false, 12, 12, {"input"}},
    };
    for (const Case& c : cases) {
        Rig rig(false, true);
        rig.fe().page = Page::MpHost;
        rig.fe().cursor = 0;  // the port row
        rig.fe().hosting = c.hosting ? 1 : 0;
        rig.fe().port = c.port;
        rig.key(c.key);
        EXPECT_EQ(rig.fe().port, c.want_port) << c.name;
        EXPECT_EQ(rig.seen(), c.calls) << c.name;
    }
}

TEST(Keyboard, JoinPageCopiesTheShareCodeAndPastesAFriendsCode) {
    Rig rig(false, true);
    rig.fe().page = Page::MpJoin;
    rig.fe().online_entry.text = "";
    auto net = std::make_unique<test::ScriptedMpNet>();
    // Kept because the unique_ptr is moved into the front end below. The move leaves the object
    // where it is, so this pointer is good until mpnet is reset near the end of the test; don't
    // read it after that.
    test::ScriptedMpNet* seen = net.get();
    net->accept = true;  // the pasted code is taken
    // The third text, "K7Q-22", is the one that Control+C must put on the clipboard.
    net->advice = net::MpReach{true, "Internet: open (UPnP)", "K7Q-22", std::nullopt, ""};
    rig.fe().mpnet = std::move(net);
    rig.window->clipboard = "  FRIEND-9 \n";

    // Control is not released here, so the V sent on its own further down is still Control+V. The
    // left Control key is used at the end of the test, so both sides are covered.
    rig.keys({{Key::ControlRight}, {Key::KeyC}});
    EXPECT_EQ(rig.window->clipboard, "K7Q-22");
    // The copy has just replaced the clipboard, so the friend's code is put back before the paste.
    // Its blanks and line break must be gone when the code reaches the interface.
    rig.window->clipboard = "  FRIEND-9 \n";
    rig.key(Key::KeyV);
    EXPECT_EQ(seen->pasted, (std::vector<std::string>{"FRIEND-9"}));

    // Without Control, C and V are plain keys; the Control release ends it.
    rig.keys({{Key::ControlRight, false}, {Key::KeyV}});
    // The count is still 1 from the paste before, so the plain V pasted nothing.
    EXPECT_EQ(seen->pasted.size(), 1u);

    // Without an interface the clipboard keys do nothing at all.
    rig.fe().mpnet.reset();
    rig.window->clipboard = "untouched";
    rig.keys({{Key::ControlLeft}, {Key::KeyC}});
    EXPECT_EQ(rig.window->clipboard, "untouched");
}

// On this page the letters are text, so the menu's letter keys don't act as menu keys here; Enter,
// Space and Escape still do. Each case starts from the same text and remembered target and checks
// all four results, so an unwanted side effect shows too.
TEST(Keyboard, JoinByCodePage) {
    struct Case {
        const char* name;
        bool ctrl;
        Key key;
        bool with_net;
        // nullopt stands for an empty clipboard, both before the key and in clipboard_after.
        std::optional<std::string> clipboard;
        std::vector<std::string> calls;
        std::optional<std::string> clipboard_after;
        std::string text;
        // The remembered text, join_target. Control+C sets it to the typed text even when it is
        // the joiner's own code that goes to the clipboard; a paste with an empty clipboard falls
        // back on it.
        std::string target;
    };
    const net::MpReach advice{false, "The host has no port forward", std::nullopt, "MINE-1", "Send the host your code"};
    const Case cases[] = {
        {"Ctrl+C copies the joiner's own code", true, Key::KeyC, true, std::nullopt, {}, "MINE-1", "10.0.0.2:7777",
         "10.0.0.2:7777"},
        {"without an interface the typed text", true, Key::KeyC, false, std::nullopt, {}, "10.0.0.2:7777",
         "10.0.0.2:7777", "10.0.0.2:7777"},
        {"Ctrl+V pastes the clipboard", true, Key::KeyV, false, " 1.2.3.4:5 ", {}, " 1.2.3.4:5 ",
         "10.0.0.2:77771.2.3.4:5", "host.example"},
        {"an empty clipboard pastes the remembered text", true, Key::KeyV, false, std::nullopt, {}, std::nullopt,
         "10.0.0.2:7777HOST.EXAM", "host.example"},
        {"Backspace", false, Key::Backspace, false, std::nullopt, {}, std::nullopt, "10.0.0.2:777", "host.example"},
        {"Enter confirms", false, Key::Enter, false, std::nullopt, {"input"}, std::nullopt, "10.0.0.2:7777",
         "host.example"},
        {"Space confirms", false, Key::Space, false, std::nullopt, {"input"}, std::nullopt, "10.0.0.2:7777",
         "host.example"},
        {"Escape goes back", false, Key::Escape, false, std::nullopt, {"input"}, std::nullopt, "10.0.0.2:7777",
         "host.example"},
        {"C without Control is typed", false, Key::KeyC, false, std::nullopt, {}, std::nullopt, "10.0.0.2:7777C",
         "host.example"},
        {"the arrows type nothing", false, Key::ArrowLeft, false, std::nullopt, {}, std::nullopt, "10.0.0.2:7777",
         "host.example"},
        {"the keypad's point types a full stop", false, Key::NumpadDecimal, false, std::nullopt, {}, std::nullopt,
         "10.0.0.2:7777.", "host.example"},
    };
    for (const Case& c : cases) {
        Rig rig(false, true);
        rig.fe().page = Page::MpNetJoin;
        rig.fe().join_text = "10.0.0.2:7777";
        rig.fe().join_target = "host.example";
        if (c.with_net) {
            auto net = std::make_unique<test::ScriptedMpNet>();
            net->advice = advice;
            rig.fe().mpnet = std::move(net);
        }
        rig.window->clipboard = c.clipboard;
        // Control comes down as an event of its own. The copy and paste cases expect no marks, so
        // this press must not act as a menu key either.
        if (c.ctrl) rig.key(Key::ControlLeft);
        rig.key(c.key);
        EXPECT_EQ(rig.seen(), c.calls) << c.name;
        EXPECT_EQ(rig.window->clipboard, c.clipboard_after) << c.name;
        EXPECT_EQ(rig.fe().join_text, c.text) << c.name;
        EXPECT_EQ(rig.fe().join_target, c.target) << c.name;
    }
}

// Pastes into an empty join field, so join_text afterwards is just what the cleaning and the
// filter let through.
TEST(Keyboard, PastedTextIsCleanedAndFiltered) {
    struct Case {
        const char* name;
        std::string text;
        std::string typed;
    };
    // A megabyte of digits between spaces: the field takes the first 22 digits.
    std::string big;
    // Adds a digit and a space each time, "0 1 2 ...", up to 1048576 characters. The spaces
    // matter: a paste cut to 22 characters before filtering would leave 11 digits, while the right
    // order, filter first, gives 22.
    for (std::size_t i = 0; big.size() < (1u << 20); ++i) big += {static_cast<char>('0' + i % 10), ' '};
    // The first text is written as two literals because a hex escape takes as many hex digits as
    // follow it: "\xfec" would be read as one escape and not as the byte fe and the letter c.
    const Case cases[] = {
        {"invalid bytes are dropped", std::string("ab\xff\xfe" "c"), "ABC"},
        {"a megabyte fills the field with its first allowed characters", big, "0123456789012345678901"},
        {"letters are upper-cased, spaces dropped", "ab-1:c d", "AB-1:CD"},
        {"white space around is trimmed", " \t x \r\n", "X"},
    };
    for (const Case& c : cases) {
        Rig rig(false, true);
        rig.fe().page = Page::MpNetJoin;
        rig.window->clipboard = c.text;
        rig.keys({{Key::ControlLeft}, {Key::KeyV}});
        EXPECT_EQ(rig.fe().join_text, c.typed) << c.name;
    }
}

// The typed keys of the name page go to its name: letters and digits as
// upper-case codes, Backspace as Delete; a key the name cannot take falls to
// the menu keys.
TEST(Keyboard, CodenameEntry) {
    struct Case {
        const char* name;
        Key key;
        std::string before;
        // With 1 the name is still the offered one and the first letter replaces it, "PLAYER" to
        // "K". With 0 the character is added to what is there, "AB" to "AB4".
        std::uint8_t ack;
        std::string after;
        std::vector<std::string> calls;
    };
    // The full name has eight characters, so W is not typed and acts as a menu key, which the mark
    // shows. Backspace on an empty name must leave no mark: it does not turn into Back and leave
    // the page. Semicolon is neither a name character nor a menu key.
    const Case cases[] = {
        {"a letter replaces the offered name", Key::KeyK, "PLAYER", 1, "K", {}},
        {"a digit is typed", Key::Digit4, "AB", 0, "AB4", {}},
        {"a full name falls to the menu keys", Key::KeyW, "ABCDEFGH", 0, "ABCDEFGH", {"input"}},
        {"Backspace takes one character", Key::Backspace, "AB", 0, "A", {}},
        {"Backspace on an empty name keeps the page", Key::Backspace, "", 0, "", {}},
        {"Semicolon has no name character", Key::Semicolon, "AB", 0, "AB", {}},
    };
    for (const Case& c : cases) {
        Rig rig(false, true);
        rig.fe().page = Page::CnName;
        rig.fe().name_mode = 1;
        rig.fe().name_edit = c.before;
        rig.fe().name_message_ack = c.ack;
        rig.key(c.key, true, false);
        EXPECT_EQ(rig.fe().name_edit, c.after) << c.name;
        EXPECT_EQ(rig.seen(), c.calls) << c.name;
    }
}

// An open panel takes every key in the table, including those that do nothing in it, so held_keys
// must stay empty throughout.
TEST(Keyboard, PanelKeys) {
    struct Case {
        const char* name;
        Key key;
        bool repeat;
        std::uint32_t page_after;
        std::string filter_after;
        bool open_after, overlay_after, step_after;
    };
    const Case cases[] = {
        {"PageDown pages on and clears the filter", Key::PageDown, false, 4, "", true, false, false},
        {"PageUp pages back", Key::PageUp, false, 2, "", true, false, false},
        {"Backspace takes the filter's last character", Key::Backspace, false, 3, "a", true, false, false},
        {"a letter is typed lowered", Key::KeyM, false, 3, "abm", true, false, false},
        {"a held letter types again", Key::KeyM, true, 3, "abm", true, false, false},
        {"a key without a character", Key::Semicolon, false, 3, "ab", true, false, false},
        {"F1 shows the guards' overlay", Key::F1, false, 3, "ab", true, true, false},
        {"F11 steps one tick", Key::F11, false, 3, "ab", true, false, true},
        {"Escape closes", Key::Escape, false, 3, "ab", false, false, false},
        {"F2 closes", Key::F2, false, 3, "ab", false, false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.give_panel(true);
        // Read again after the key, also in the two cases that close the panel. Closing must
        // therefore only clear open and keep the object alive.
        DevPanel& panel = *rig.app().dev_panel;
        // Page 3 has neighbours on both sides, so PageDown must give 4 and PageUp 2. The filter
        // starts as "ab" to tell a cleared filter from an untouched one; with text in it Backspace
        // takes a character and the page stays.
        panel.page = 3;
        panel.filter.text = "ab";
        rig.key(c.key, true, c.repeat);
        EXPECT_EQ(panel.page, c.page_after) << c.name;
        EXPECT_EQ(panel.filter.text, c.filter_after) << c.name;
        EXPECT_EQ(panel.open, c.open_after) << c.name;
        EXPECT_EQ(panel.ai_overlay, c.overlay_after) << c.name;
        // With the panel open F11 steps although no case sets time_scale. DeveloperKeysOnTheLevel
        // shows the closed panel, which needs time_scale at 0 first.
        EXPECT_EQ(panel.step_request, c.step_after) << c.name;
        // Closing over a level captures the pointer again.
        EXPECT_EQ(rig.app().input.mouse_captured, !c.open_after) << c.name;
        EXPECT_TRUE(rig.app().input.held_keys.empty()) << c.name;
    }
}

// A panel with fixed pages: page 0 has three entries, every other none.
struct PagedPanel final : DevPanel {
    std::vector<DevEntry> build_pages(const App*) const override {
        std::vector<DevEntry> rows;
        if (page != 0) return rows;
        // Each row has its index as the action's kind, so a returned action tells which row was
        // chosen.
        for (std::uint8_t i = 0; i < 3; ++i) rows.push_back(DevEntry{"e", "", DevAction{DevActionKind{i}, {}}});
        return rows;
    }
};

TEST(DevPanelNavigation, EntriesWrapPagesStopAndTheFilterHoldsTwentyFourBytes) {
    const App app;
    PagedPanel panel;
    // Starting from row 0 of three, Up wraps to 2 and then goes to 1; Down goes to 2 and wraps to
    // 0. Moving never returns an action, only Enter does.
    const std::pair<DevNav, std::uint64_t> moves[] = {
        {DevNav::Up, 2}, {DevNav::Up, 1}, {DevNav::Down, 2}, {DevNav::Down, 0}};
    for (const auto& [command, selection] : moves) {
        EXPECT_EQ(panel.navigate(&app, command), std::nullopt);
        EXPECT_EQ(panel.selection, selection);
    }
    panel.selection = 7;  // past the end: held to the last entry
    EXPECT_EQ(panel.selected_action(&app), (DevAction{DevActionKind{2}, {}}));
    EXPECT_EQ(panel.navigate(&app, DevNav::Enter), (DevAction{DevActionKind{2}, {}}));
    // Twelve steps run past the last page, which must stop there and not wrap to 0. Changing page
    // also puts the selection back to 0; it was 7 before this loop.
    for (int i = 0; i < 12; ++i) panel.navigate(&app, DevNav::NextPage);
    EXPECT_EQ(panel.page, DEV_LAST_PAGE);
    EXPECT_EQ(panel.selection, 0u);
    EXPECT_EQ(panel.selected_action(&app), std::nullopt);
    for (int i = 0; i < 12; ++i) panel.navigate(&app, DevNav::PreviousPage);
    EXPECT_EQ(panel.page, 0u);
    // Thirty pushes are more than the filter takes. The text ends at LIMIT + 1 characters, so
    // LIMIT itself is not the greatest length, and Q is stored in lower case.
    for (int i = 0; i < 30; ++i) panel.push_filter_char(U'Q');
    EXPECT_EQ(panel.filter.text, std::string(DevText::LIMIT + 1, 'q'));
    // Three presses of Backspace show its order: first the filter's "x" goes and page 5 stays,
    // then the panel returns to page 0 with the selection at 0, then nothing is left to undo.
    panel.page = 5;
    panel.selection = 2;
    panel.filter.text = "x";
    panel.navigate(&app, DevNav::Backspace);
    EXPECT_EQ(panel.page, 5u);  // the character first
    panel.navigate(&app, DevNav::Backspace);
    EXPECT_EQ(panel.page, 0u);
    EXPECT_EQ(panel.selection, 0u);
    panel.navigate(&app, DevNav::Backspace);  // on the index: nothing
    EXPECT_EQ(panel.page, 0u);
    // An empty page: the entry keys have nothing to move over.
    panel.page = 1;
    panel.navigate(&app, DevNav::Down);
    EXPECT_EQ(panel.selection, 0u);
}

// Keys in play, with no front end and no open panel. A key either becomes game input, and is then
// both held and pressed, or is taken as a command and is in neither set.
TEST(Keyboard, GameKeys) {
    struct Case {
        const char* name;
        Key key;
        // A panel that exists but is closed. It claims P, T, F and F3 for itself, while Space
        // still goes through to the game.
        bool panel;
        bool captured;
        bool noclip;
        bool held;  // became game input
    };
    const Case cases[] = {
        {"1 selects a weapon while captured", Key::Digit1, false, true, false, false},
        {"1 does nothing while free", Key::Digit1, false, false, false, false},
        {"Q steps the weapon", Key::KeyQ, false, true, false, false},
        {"G asks", Key::KeyG, false, true, false, false},
        {"Q in the free camera does nothing", Key::KeyQ, false, true, true, false},
        {"F1 without a panel does nothing", Key::F1, false, true, false, false},
        {"F11 without a panel does nothing", Key::F11, false, true, false, false},
        {"P without a panel is game input", Key::KeyP, false, true, false, true},
        {"P with a panel pauses", Key::KeyP, true, true, false, false},
        {"T with a panel switches auto-aim", Key::KeyT, true, true, false, false},
        {"F is swallowed by the panel", Key::KeyF, true, true, false, false},
        {"F3 is swallowed by the panel", Key::F3, true, true, false, false},
        {"F without a panel is game input", Key::KeyF, false, true, false, true},
        {"C without a panel is game input", Key::KeyC, false, true, false, true},
        {"[ without a panel is game input", Key::BracketLeft, false, true, false, true},
        {"K without a panel is game input", Key::KeyK, false, true, false, true},
        {"Space is game input", Key::Space, true, true, false, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.panel) rig.give_panel(false);
        rig.app().input.mouse_captured = c.captured;
        rig.app().input.noclip = c.noclip;
        rig.key(c.key);
        const InputState& in = rig.app().input;
        EXPECT_EQ(in.held_keys.contains(c.key), c.held) << c.name;
        EXPECT_EQ(in.pressed_keys.contains(c.key), c.held) << c.name;
        // These requests are worked out from the key and the flags and not listed in the table, so
        // each is also checked to stay unset for every other key. Q gives -1 only with a captured
        // pointer and no free camera.
        EXPECT_EQ(in.weapon_select_request.has_value(), c.key == Key::Digit1 && c.captured) << c.name;
        EXPECT_EQ(in.weapon_step, c.key == Key::KeyQ && c.captured && !c.noclip ? -1 : 0) << c.name;
        EXPECT_EQ(in.g_request, c.key == Key::KeyG) << c.name;
        EXPECT_EQ(in.dev_pause, c.key == Key::KeyP && c.panel) << c.name;
        EXPECT_EQ(in.auto_aim, c.key == Key::KeyT && c.panel) << c.name;
    }
}

TEST(Keyboard, WeaponKeysAndARepeatHeldOnly) {
    // The request holds the weapon's number and not the digit on the key: 1 asks for 2, 2 for 22
    // and 3 for 36.
    const std::pair<Key, std::uint8_t> weapons[] = {{Key::Digit1, 2}, {Key::Digit2, 22}, {Key::Digit3, 36}};
    for (const auto& [key, weapon] : weapons) {
        Rig rig;
        rig.app().input.mouse_captured = true;
        rig.key(key);
        EXPECT_EQ(rig.app().input.weapon_select_request, weapon);
    }
    Rig rig;
    // A repeat with no press before it. It counts as held but not as newly pressed, so an action
    // bound to the press itself does not fire again and again while the key is down.
    rig.key(Key::KeyW, true, true);
    EXPECT_TRUE(rig.app().input.held_keys.contains(Key::KeyW));
    EXPECT_FALSE(rig.app().input.pressed_keys.contains(Key::KeyW));
}

// One App goes through all the keys in turn, so the order matters: the panel is closed and the
// clock runs until the lines that change them.
TEST(Keyboard, DeveloperKeysOnTheLevel) {
    Rig rig;
    rig.give_panel(false);
    rig.app().front_end.reset();
    // T also writes the player's setting, so there must be a settings copy to read it from. It
    // starts at 0: the first T gives 1 and the second 0 again.
    rig.app().settings_copy.emplace();

    rig.key(Key::KeyT);
    EXPECT_EQ(rig.app().settings_copy->get(AUTO_AIM_ROW), 1);
    rig.key(Key::KeyT);
    EXPECT_EQ(rig.app().settings_copy->get(AUTO_AIM_ROW), 0);

    rig.key(Key::KeyK);
    const ai::Drones& d = rig.k.sim().drones;
    // Three channels spread over the range stand for the rest that K sets.
    for (std::uint32_t c : {1u, 128u, 255u}) EXPECT_EQ(d.channels.value(c), 1) << c;

    // F11 steps only while the panel's clock is stopped.
    rig.key(Key::F11);
    EXPECT_FALSE(rig.app().dev_panel->step_request);
    rig.app().dev_panel->time_scale = 0.0f;
    rig.key(Key::F11);
    EXPECT_TRUE(rig.app().dev_panel->step_request);

    // F2 opens the panel and frees the pointer; F2 again (a panel key now) closes it.
    rig.app().input.mouse_captured = true;
    rig.key(Key::F2);
    EXPECT_TRUE(rig.app().dev_panel->open);
    EXPECT_FALSE(rig.app().input.mouse_captured);
    rig.key(Key::F2);
    EXPECT_FALSE(rig.app().dev_panel->open);
    EXPECT_TRUE(rig.app().input.mouse_captured);

    // N switches the free camera.
    rig.key(Key::KeyN);
    EXPECT_TRUE(rig.app().input.noclip);
    EXPECT_FALSE(rig.app().input.held_keys.contains(Key::KeyN));

    // F8 opens the mission-end front end after an outro.
    rig.key(Key::F8);
    // Stops the test here if no front end opened, because the next line reads into it.
    ASSERT_TRUE(rig.app().front_end);
    EXPECT_FALSE(rig.app().front_end->show_results);
}

TEST(Keyboard, BracketsBrowseTheStartAnimations) {
    Rig rig;
    rig.give_panel(false);
    // Any value but 0 will do. It makes the check after the loop mean something: choosing an
    // animation must start it again from frame 0.
    rig.app().frame_value = 2.5;
    // Having none chosen comes before index 0. ] goes from none to 0 and then 1; [ goes back to 0,
    // then to none, and a further [ stays at none and does not wrap below zero.
    const std::pair<Key, std::optional<std::uint64_t>> steps[] = {
        {Key::BracketRight, 0}, {Key::BracketRight, 1}, {Key::BracketLeft, 0}, {Key::BracketLeft, std::nullopt},
        {Key::BracketLeft, std::nullopt}};
    for (const auto& [key, want] : steps) {
        rig.key(key);
        EXPECT_EQ(rig.app().start_sequence, want);
    }
    EXPECT_EQ(rig.app().frame_value, 0.0);
    // rfind with position 0 can match only at the start, so this tests the title's beginning and
    // leaves the rest of it open.
    EXPECT_EQ(rig.window->title().rfind("gw-view \u2014 ", 0), 0u) << rig.window->title();
}

TEST(CollisionReport, SortedNamesWithinTheMargins) {
    // Two boxes share the name "wall", and "wall" comes before "crate". The report must name each
    // once and in alphabetical order, whatever the order of the boxes.
    const std::vector<scene::ColliderBox> boxes = {
        {"wall", {0, 0, 0}, {1, 1, 1}},
        {"crate", {0, 0, 0}, {1, 1, 1}},
        {"wall", {-5, -5, -5}, {5, 5, 5}},
        {"far", {10, 10, 10}, {11, 11, 11}},
    };
    struct Case {
        Vec3 at;
        const char* line;
    };
    // A box counts up to 0.5 beyond its sides and top and up to 2 below its floor, the edges
    // included. At [1.5, -2.0, -0.5] the unit crate is touched with all three at the limit; the
    // big wall contains the point anyway, so crate is the name that proves it.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, "coll: at [0.5, 0.5, 0.5] touching: crate, wall"},
        {{1.5f, -2.0f, -0.5f}, "coll: at [1.5, -2.0, -0.5] touching: crate, wall"},  // every margin at its edge
        {{10.0f, 8.0f, 10.0f}, "coll: at [10.0, 8.0, 10.0] touching: far"},         // two below counts
        {{10.0f, 7.9f, 10.0f}, "coll: at [10.0, 7.9, 10.0] touching: (nothing in range)"},
        {{11.6f, 11.0f, 11.0f}, "coll: at [11.6, 11.0, 11.0] touching: (nothing in range)"},
        {{10.0f, 11.6f, 10.0f}, "coll: at [10.0, 11.6, 10.0] touching: (nothing in range)"},
    };
    for (const Case& c : cases) EXPECT_EQ(collision_report_line(boxes, c.at), c.line);
}

TEST(CollisionReport, LabelsTouchingKeepBoxOrderAndRepeats) {
    // A comparison with NaN is false, so a box or point that has one must touch nothing. The "nan"
    // box would contain the first point by its other sides; a check written as "not outside" would
    // let it in.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<scene::ColliderBox> boxes = {
        {"b", {0, 10, 0}, {4, 12, 4}},
        {"a", {0, 10, 0}, {4, 12, 4}},
        {"b", {-1, 0, -1}, {5, 20, 5}},
        {"nan", {nan, 0, 0}, {9, 20, 9}},
    };
    struct Case {
        Vec3 at;
        std::vector<std::string_view> want;
    };
    const Case cases[] = {
        {{2, 8.1f, 2}, {"b", "a", "b"}},  // 1.9 below the floor
        {{2, 7.9f, 2}, {"b"}},            // 2.1 below: only the tall box
        {{5.5f, 11, 2}, {"b"}},           // 0.5 beyond a side of the tall box
        {{5.6f, 11, 2}, {}},              // 0.6 beyond
        {{2, 20.5f, 2}, {"b"}},
        {{2, 20.6f, 2}, {}},
        {{nan, 11, 2}, {}},
        {{2, 11, nan}, {}},
    };
    // Unlike the report line, this keeps the order of the boxes and names b twice.
    for (const Case& c : cases) EXPECT_EQ(labels_touching(boxes, c.at), c.want) << c.at.x << " " << c.at.y;
    // A zero capacity means that a miss allocates no memory, so the vector must not be reserved in
    // advance.
    EXPECT_EQ(labels_touching(boxes, {100, 0, 0}).capacity(), 0u);
}

// Escape depends on what is loaded. With no level it first frees a captured pointer and ends the
// program only when the pointer is already free; on a level it opens the Pause page unless the
// level blocks that.
TEST(Keyboard, EscapeInTheGame) {
    struct Case {
        const char* name;
        bool level;
        std::uint32_t level_id;
        bool captured;
        bool pause_block;
        bool exits;
        bool pause_page;
    };
    const Case cases[] = {
        {"no level, a captured pointer is freed", false, 0, true, false, false, false},
        {"no level, a free pointer ends the program", false, 0, false, false, true, false},
        {"the front-end level counts as none", true, ui::FRONT_END_LEVEL, false, false, true, false},
        {"a level opens the Pause page", true, 0x07000005, true, false, false, true},
        {"the pause block keeps it shut", true, 0x07000005, true, true, false, false},
    };
    for (const Case& c : cases) {
        Rig rig(c.level);
        rig.app().level_id = c.level_id;
        rig.app().input.mouse_captured = c.captured;
        // There is a scene only when the Rig was built with a level, so the flag can't be set in
        // the other cases.
        if (c.level) rig.app().scene->pause_block = c.pause_block;
        rig.key(Key::Escape);
        EXPECT_EQ(rig.app().exit_requested, c.exits) << c.name;
        // The pointer ends up free in every case, also where the pause block keeps the page from
        // opening.
        EXPECT_FALSE(rig.app().input.mouse_captured) << c.name;
        EXPECT_EQ(rig.app().front_end.has_value(), c.pause_page) << c.name;
        if (!c.pause_page) continue;
        EXPECT_EQ(rig.fe().flow.states, (std::vector<std::uint8_t>{2})) << c.name;
        EXPECT_EQ(rig.fe().flow.current_level, c.level_id) << c.name;
        // Index 1 belongs to level 0x07000005, as in the table of PausePageMissionIndexByLevel; a
        // new level in the cases above needs its own index here.
        EXPECT_EQ(rig.fe().mission, 1u) << c.name;
        EXPECT_EQ(rig.fe().page, Page::Pause) << c.name;
        EXPECT_FLOAT_EQ(rig.app().scene->pause_fade, 1.0f) << c.name;
        EXPECT_FALSE(rig.app().input.held_keys.contains(Key::Escape)) << c.name;
    }
}

TEST(Keyboard, PausePageMissionIndexByLevel) {
    // Read from a new menu state and not written as a number, so the last row still holds if that
    // default changes.
    const std::uint64_t fresh = ui::MenuState::reset(false).mission;
    // The index follows neither the order nor the size of the level ids, so it can't be computed
    // from them and each pair is listed.
    const std::pair<std::uint32_t, std::uint64_t> rows[] = {
        {0x09000001, 0}, {0x07000005, 1}, {0x09000005, 2}, {0x09000006, 3}, {0x07000001, 4},  {0x07000009, 5},
        {0x0700000C, 6}, {0x07000011, 7}, {0x09000002, 8}, {0x09000003, 9}, {0x07000014, 10}, {0x0700001B, 11},
        {0x07000002, fresh}};  // any other level keeps what the new front end has
    for (const auto& [level, index] : rows) {
        Rig rig;
        rig.app().level_id = level;
        rig.key(Key::Escape);
        ASSERT_TRUE(rig.app().front_end);
        EXPECT_EQ(rig.fe().mission, index) << std::hex << level;
    }
}

TEST(WindowSizes, PresetsByWidthThatFitTheMonitor) {
    struct Case {
        // The window's width and height, then the monitor's.
        std::uint32_t w, h, mw, mh;
        bool larger;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> want;
    };
    using P = std::pair<std::uint32_t, std::uint32_t>;
    // The next preset is found by width alone, but it must fit the monitor in both directions; an
    // exact fit counts. Going down, presets that don't fit are passed over: from 3000 on a 1000 x
    // 700 monitor the answer is 800 x 600.
    const Case cases[] = {
        {800, 600, 1920, 1080, true, P{1280, 960}},
        {800, 600, 1920, 1080, false, P{640, 480}},
        {1280, 960, 1920, 1080, true, std::nullopt},      // 1600 × 1200 is too tall for the monitor
        {1920, 1440, 2560, 1600, true, std::nullopt},     // already the largest
        {640, 480, 1920, 1080, false, std::nullopt},      // already the smallest
        {1000, 10, 1920, 1440, true, P{1280, 960}},       // the height is not compared
        {700, 700, 1920, 1440, false, P{640, 480}},       // between presets
        {3000, 2000, 1920, 1440, false, P{1920, 1440}},
        {3000, 2000, 1000, 700, false, P{800, 600}},
        {800, 600, 0, 0, true, std::nullopt},             // an unknown monitor fits nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(pick_window_size(c.w, c.h, c.mw, c.mh, c.larger), c.want)
            << c.w << "x" << c.h << " on " << c.mw << "x" << c.mh << (c.larger ? " larger" : " smaller");
}

TEST(Keyboard, AltEnterTogglesFullScreenAndStoresIt) {
    test::TempDir dir;
    // Set before the Rig is built, so the App never sees the real settings folder. The folder is
    // declared first and so is removed last, after the App is gone and the variable is put back.
    const test::ScopedVariable config("GW_CONFIG_DIR", dir.path().c_str());
    dir.write_text("display.toml", "fullscreen = false\nwidth = 800\nheight = 600\n");
    Rig rig;
    rig.window->size = {800, 600};

    // Only the first Enter press may toggle. If the release or the repeat did so too, the window
    // would be back out of full screen. Alt stays down, so the keypad's Enter below toggles it
    // back.
    rig.keys({{Key::AltLeft}, {Key::Enter}, {Key::Enter, false}, {Key::Enter, true, true}});
    EXPECT_TRUE(rig.window->is_fullscreen());
    // Only the fullscreen line may change; the stored width and height are written back as they
    // were.
    EXPECT_EQ(read_file(dir.path() / "display.toml"), "fullscreen = true\nwidth = 800\nheight = 600\n");
    rig.key(Key::NumpadEnter);
    EXPECT_FALSE(rig.window->is_fullscreen());
    EXPECT_EQ(read_file(dir.path() / "display.toml"), "fullscreen = false\nwidth = 800\nheight = 600\n");
    // Alt itself goes on to the game; Enter with it does not.
    EXPECT_EQ(rig.app().input.held_keys, (std::set<Key>{Key::AltLeft}));

    // With Alt up again Enter is game input.
    rig.keys({{Key::AltLeft, false}, {Key::Enter}});
    EXPECT_FALSE(rig.window->is_fullscreen());
    EXPECT_TRUE(rig.app().input.held_keys.contains(Key::Enter));
}

TEST(Keyboard, LosingTheFocusLetsGoOfAltAndControl) {
    Rig rig;
    // Neither key is ever released in this test. When the focus goes, the releases may reach
    // another window, so the loss of focus itself has to clear both.
    rig.keys({{Key::AltLeft}, {Key::ControlLeft}});
    rig.app().window_event(GAME, platform::WindowFocus{false});
    // Alt+Tab away and back: Enter is a plain key again, not a full-screen toggle.
    rig.app().window_event(GAME, platform::WindowFocus{true});
    rig.key(Key::Enter);
    EXPECT_FALSE(rig.window->is_fullscreen());
    EXPECT_TRUE(rig.app().input.held_keys.contains(Key::Enter));
    EXPECT_EQ(rig.app().input.control_keys, 0);
}

TEST(Keyboard, AltPageKeysStepThePresetSizes) {
    test::TempDir dir;
    const test::ScopedVariable config("GW_CONFIG_DIR", dir.path().c_str());
    // The file holds no size, so the first step must add width and height. Its fullscreen = true
    // must survive, although the window itself is not in full screen at that point.
    dir.write_text("display.toml", "fullscreen = true\n");
    Rig rig;
    rig.window->size = {800, 600};
    test::FakeWindowSystem windows;
    // Of the presets above 1280 x 960, the next is 1600 x 1200 and too tall for 1080 lines, so one
    // step up is all that this monitor allows.
    windows.monitor = platform::DesktopRect{0, 0, 1920, 1080};
    rig.app().gpu->windows = &windows;

    rig.keys({{Key::AltRight}, {Key::PageUp}});
    EXPECT_EQ(rig.window->size, (std::pair<std::uint32_t, std::uint32_t>{1280, 960}));
    EXPECT_EQ(read_file(dir.path() / "display.toml"), "fullscreen = true\nwidth = 1280\nheight = 960\n");
    rig.key(Key::PageUp);  // nothing larger fits: the size stays
    rig.key(Key::PageDown, true, true);  // a repeat does nothing
    EXPECT_EQ(rig.window->size, (std::pair<std::uint32_t, std::uint32_t>{1280, 960}));
    rig.key(Key::PageDown);
    EXPECT_EQ(rig.window->size, (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
    // In full screen the size keys do nothing.
    rig.window->set_borderless_fullscreen(true);
    rig.key(Key::PageDown);
    EXPECT_EQ(rig.window->size, (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
}

TEST(Keyboard, DisplayKeyWriteErrorsArePrinted) {
    test::TempDir dir;
    // The settings folder's path names an ordinary file, so the write fails for every user, also
    // for one whom folder permissions would not stop.
    const test::ScopedVariable config("GW_CONFIG_DIR", (dir.path() / "file").c_str());
    dir.write_text("file", "a file where the folder should be");
    Rig rig;
    testing::internal::CaptureStderr();
    rig.keys({{Key::AltLeft}, {Key::Enter}});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[display] display dir ", 0), 0u) << err;
    // A failed write is only reported; the window still changes.
    EXPECT_TRUE(rig.window->is_fullscreen());
}

TEST(Keyboard, BugReportKeyFilesOnePerHold) {
    const test::TempDir cache;
    const test::ScopedVariable cache_home("XDG_CACHE_HOME", cache.path().c_str());
    const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", "1");
    Rig rig;
    // Stands in for the picture and fails, so the test needs no graphics device. The report must
    // still be made and announced without it.
    rig.app().report_capture = [](const std::filesystem::path&) -> std::expected<void, Error> {
        return std::unexpected(Error("no picture"));
    };
    testing::internal::CaptureStderr();
    rig.keys({{Key::F10}, {Key::F10, true, true}, {Key::F10, true, true}, {Key::F10, false}});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("[bug-report] ")) << err;
    // The search starts after the first prefix, so a second report from one of the repeats would
    // be found here.
    EXPECT_EQ(err.find("[bug-report] ", 1), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_TRUE(rig.app().input.held_keys.empty());
}

TEST(Keyboard, HeldScreenshotKeyKeepsAFilePerRepeat) {
    // The repeats draw their pictures at once and so need a Vulkan driver; without the variable
    // the test is skipped and does not fail.
    if (std::getenv("VK_DRIVER_FILES") == nullptr) GTEST_SKIP() << "no lavapipe ICD (CTest sets VK_DRIVER_FILES to it)";
    test::TempDir dir;
    const test::ScopedVariable config("GW_CONFIG_DIR", dir.path().c_str());
    Rig rig;  // a window: the first picture waits for the next frame, the others are drawn at once
    testing::internal::CaptureStderr();
    // Unlike F10, F12 acts on repeats too: one press and two repeats make three pictures.
    rig.keys({{Key::F12}, {Key::F12, true, true}, {Key::F12, true, true}});
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (std::size_t at = err.find("[spot] "); at != std::string::npos; at = err.find("[spot] ", at + 1)) ++lines;
    EXPECT_EQ(lines, 3u) << err;
    // Three numbers were given out: the pending picture keeps the first.
    std::size_t notes = 0;
    // Counts the text notes, one for each picture, and not the pictures, because the first picture
    // is still waiting for a frame that this test never draws.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "gw-shots"))
        notes += entry.path().extension() == ".txt" ? 1 : 0;
    EXPECT_EQ(notes, 3u);
    ASSERT_TRUE(rig.app().spot_request);
    // The waiting picture took its number when the key went down, so the two drawn after it did
    // not take "001".
    EXPECT_EQ(rig.app().spot_request->filename().string().substr(0, 3), "001");
}

}  // namespace gw::app::keyboard_test
