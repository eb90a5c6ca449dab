#include "core/switches.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace gw {
namespace {

// Sets or clears a variable for the length of one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() { unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

TEST(Switches, ReadPresenceAndTextByTheirRules) {
    struct Row {
        const char* name;
        const char* value;  // nullptr: unset
        bool present;
        std::optional<std::string> text;
    };
    const Row rows[] = {
        {"unset", nullptr, false, std::nullopt},
        {"empty", "", true, ""},
        {"plain", "1", true, "1"},
        {"two-byte", "caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"four-byte", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        {"stray byte", "a\xFF", true, std::nullopt},
        {"overlong", "\xC0\xAF", true, std::nullopt},
        {"surrogate", "\xED\xA0\x80", true, std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", true, std::nullopt},
        {"truncated", "\xE2\x82", true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedVariable variable("GW_TEST_SWITCH_RULES", row.value);
        EXPECT_EQ(switch_present("GW_TEST_SWITCH_RULES"), row.present);
        EXPECT_EQ(switch_text("GW_TEST_SWITCH_RULES"), row.text);
    }
}

TEST(Switches, ReadTheEnvironmentAtEveryCall) {
    EXPECT_FALSE(switch_present("GW_TEST_SWITCH_LIVE"));
    const ScopedVariable variable("GW_TEST_SWITCH_LIVE", "x");
    EXPECT_TRUE(switch_present("GW_TEST_SWITCH_LIVE"));
    EXPECT_EQ(switch_text("GW_TEST_SWITCH_LIVE"), "x");
}

TEST(OnceSwitch, KeepsItsFirstAnswer) {
    struct Row {
        const char* name;
        SwitchRule rule;
        const char* first;  // the value at the first read; nullptr: unset
        bool on;
    };
    const Row rows[] = {
        {"GW_TEST_ONCE_PRESENT_EMPTY", SwitchRule::Present, "", true},
        {"GW_TEST_ONCE_PRESENT_BYTES", SwitchRule::Present, "\xFF", true},
        {"GW_TEST_ONCE_PRESENT_UNSET", SwitchRule::Present, nullptr, false},
        {"GW_TEST_ONCE_TEXT_EMPTY", SwitchRule::Text, "", true},
        {"GW_TEST_ONCE_TEXT_BYTES", SwitchRule::Text, "\xFF", false},
        {"GW_TEST_ONCE_TEXT_UNSET", SwitchRule::Text, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OnceSwitch once(row.name, row.rule);
        {
            const ScopedVariable variable(row.name, row.first);
            EXPECT_EQ(once.on(), row.on);
        }
        // The opposite state afterwards changes nothing.
        const ScopedVariable flipped(row.name, row.on ? nullptr : "1");
        EXPECT_EQ(once.on(), row.on);
    }
}

TEST(OnceSwitch, GivesEveryThreadTheSameFirstAnswer) {
    const ScopedVariable variable("GW_TEST_ONCE_THREADS", "");
    const OnceSwitch once("GW_TEST_ONCE_THREADS", SwitchRule::Present);
    std::vector<int> answers(8, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) threads.emplace_back([&, i] { answers[i] = once.on() ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(answers, std::vector<int>(8, 1));
}

}  // namespace
}  // namespace gw
