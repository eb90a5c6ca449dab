/*
 * Sets environment variables around the switch readers and checks which values they accept and
 * when they read. switch_present() and switch_text() look at the environment on each call, while
 * the Once types and FastSwitch keep the answer of their first read. The tests for kept answers
 * therefore read once inside a ScopedVariable, change or clear the variable, and read again. The
 * threaded tests let several threads race for that first read. Frame ranges are parsed from plain
 * strings and compared with a second, simpler parser.
 */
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
        // A null value means that the variable must be absent, which differs from an empty one, so
        // an inherited value is removed as well.
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Clears the variable whatever it held before, so the class suits names that belong to a test
    // alone. Of two guards on the same name, the inner one ends by unsetting it for the outer one
    // too.
    ~ScopedVariable() { unsetenv(name_); }
    // A copy would clear the variable at its own end, while the first guard still counts on it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
};

TEST(Switches, ReadPresenceAndTextByTheirRules) {
    struct Row {
        const char* name;
        const char* value;  // nullptr: unset
        bool present;
        std::optional<std::string> text;
    };
    // Presence looks at raw bytes, while text must also be valid UTF-8. F4 8F BF BF is U+10FFFF,
    // the last code point, and F4 90 80 80 would be the one after it. C0 AF spells "/" in two
    // bytes instead of one, ED A0 80 is the surrogate U+D800, and E2 82 lacks its third byte. An
    // empty value is still a text, not nullopt.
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
    // This read comes before the variable is set; a reader that kept its first answer would fail
    // the next check.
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
    // The two rules part only on the byte 0xFF, which is present but no valid text. An empty value
    // turns both on.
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
        // Built before the variable is set, so the answer has to come from the first on() and not
        // from the constructor.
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
    // -1 marks a slot that no thread has written. The vector has its full size before the threads
    // start, and each thread writes its own int; the packed bits of a vector<bool> could not be
    // written side by side without a race.
    std::vector<int> answers(8, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) threads.emplace_back([&, i] { answers[i] = once.on() ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(answers, std::vector<int>(8, 1));
}

TEST(OnceNumber, ReadsAPlainDecimalOnceAndKeepsIt) {
    struct Row {
        const char* name;
        const char* first;  // nullptr: unset
        std::optional<std::uint64_t> given;
    };
    // 18446744073709551615 is 2^64 - 1; one more is refused rather than wrapped or clamped. A
    // leading plus is accepted, but a minus, a space or one stray byte at the end rejects the
    // whole value.
    const Row rows[] = {
        {"GW_TEST_NUMBER_PLAIN", "7", 7},
        {"GW_TEST_NUMBER_PLUS", "+2", 2},
        {"GW_TEST_NUMBER_ZERO", "0", 0},
        {"GW_TEST_NUMBER_MAX", "18446744073709551615", 18446744073709551615ull},
        {"GW_TEST_NUMBER_OVER", "18446744073709551616", std::nullopt},
        {"GW_TEST_NUMBER_MINUS", "-1", std::nullopt},
        {"GW_TEST_NUMBER_SPACE", " 1", std::nullopt},
        {"GW_TEST_NUMBER_WORD", "abc", std::nullopt},
        {"GW_TEST_NUMBER_EMPTY", "", std::nullopt},
        {"GW_TEST_NUMBER_BYTES", "1\xFF", std::nullopt},
        {"GW_TEST_NUMBER_UNSET", nullptr, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OnceNumber once(row.name);
        {
            const ScopedVariable variable(row.name, row.first);
            EXPECT_EQ(once.given(), row.given);
        }
        // Refused and unset rows must stay without a number too, although a valid "5" is there
        // now. Their fallback gives 9, while the row "0" gives 0, because zero is a given number.
        const ScopedVariable changed(row.name, "5");
        EXPECT_EQ(once.given(), row.given);
        EXPECT_EQ(once.value_or(9), row.given.value_or(9));
    }
}

TEST(OnceText, KeepsTheFirstTextAndEnvFlagOnceTheFirstPresence) {
    const OnceText text("GW_TEST_TEXT_ONCE");
    {
        const ScopedVariable variable("GW_TEST_TEXT_ONCE", "first");
        EXPECT_EQ(text.value(), "first");
    }
    // The guard has unset the variable by now, so this text can only come from the kept value.
    EXPECT_EQ(text.value(), "first");
    const OnceText bytes("GW_TEST_TEXT_BYTES");
    {
        const ScopedVariable variable("GW_TEST_TEXT_BYTES", "\xC0\xAF");
        EXPECT_EQ(bytes.value(), std::nullopt);
    }
    static const OnceSwitch flag = env_flag_once("GW_TEST_FLAG_ONCE");
    {
        const ScopedVariable variable("GW_TEST_FLAG_ONCE", "\xFF");  // presence looks at raw bytes
        EXPECT_TRUE(flag.on());
    }
    EXPECT_TRUE(flag.on());
}

// The range as a second, plain reading: two runs of digits, each after an
// optional "+", around the first "-", and nothing else.
FrameRange plain_range(const std::string& text) {
    std::size_t at = 0;
    // Reads one number at the shared position and moves it past the digits. It fails when no digit
    // follows the optional plus, or when the value exceeds 32 bits.
    const auto number = [&](std::uint64_t& out) {
        if (at < text.size() && text[at] == '+') ++at;
        const std::size_t start = at;
        out = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            out = out * 10 + static_cast<std::uint64_t>(text[at] - '0');
            // Checking after each digit keeps the sum small enough for 64 bits. "4294967296"
            // reaches 429496729, then 429496729 * 10 + 6 = 4294967296, one above the limit.
            if (out > 0xFFFFFFFFu) return false;
            ++at;
        }
        return at > start;
    };
    std::uint64_t first = 0, last = 0;
    // A default FrameRange stands for frames 0 to 17, so each failure ends in the same fallback.
    if (!number(first) || at >= text.size() || text[at] != '-') return {};
    ++at;
    // The second number must end the text: in "1-2-3" it stops at index 3 of 5, so the range is
    // refused.
    if (!number(last) || at != text.size()) return {};
    return FrameRange{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

TEST(HashDebugRange, TwoNumbersAroundTheFirstDashElseFramesZeroToSeventeen) {
    // A reversed range such as 20-10 is kept as written, neither swapped nor refused.
    const std::pair<std::string, FrameRange> rows[] = {
        {"120-125", {120, 125}}, {"+120-+125", {120, 125}}, {"0-0", {0, 0}},         {"20-10", {20, 10}},
        {"letters", {0, 17}},    {"7", {0, 17}},            {"-5", {0, 17}},         {"3-", {0, 17}},
        {"a-3", {0, 17}},        {"1-2-3", {0, 17}},        {" 1-2", {0, 17}},       {"1-2 ", {0, 17}},
        {"+-1", {0, 17}},        {"1--2", {0, 17}},         {"4294967295-1", {4294967295u, 1}},
        {"4294967296-5", {0, 17}}, {"", {0, 17}},           {"++1-2", {0, 17}},      {"1-+", {0, 17}},
    };
    for (const auto& [text, range] : rows) {
        EXPECT_EQ(hash_debug_range(text), range) << text;
        EXPECT_EQ(plain_range(text), range) << text;
    }
}

TEST(OnceNumber, GivesEveryThreadTheSameFirstAnswer) {
    // Declared first and so destroyed last: the variable is cleared only after the threads have
    // been joined, and the environment does not change while they read it.
    const ScopedVariable variable("GW_TEST_NUMBER_THREADS", "42");
    const OnceNumber once("GW_TEST_NUMBER_THREADS");
    const OnceSwitch flag = env_flag_once("GW_TEST_NUMBER_THREADS");
    // The form every named reader uses: its first read publishes through an atomic byte.
    const FastSwitch fast("GW_TEST_NUMBER_THREADS");
    // 0 is also the fallback passed to value_or() below, so a thread that saw no number shows up
    // as a difference from 42.
    std::vector<std::uint64_t> answers(8, 0);
    std::vector<int> flags(8, -1), fast_flags(8, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            answers[i] = once.value_or(0);
            flags[i] = flag.on() ? 1 : 0;
            fast_flags[i] = fast.on() ? 1 : 0;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(answers, std::vector<std::uint64_t>(8, 42));
    EXPECT_EQ(flags, std::vector<int>(8, 1));
    EXPECT_EQ(fast_flags, std::vector<int>(8, 1));
}

}  // namespace
}  // namespace gw
