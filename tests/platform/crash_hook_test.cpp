// The failure chain: the description's two forms, the order in which the
// hooks run (newest first, each handing on, a failing hook passed over, the
// default report last), the core's fatal errors and escaping exceptions
// routed into it, and the numbered stack trace.
#include "platform/crash_hook.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

#include "core/diag.hpp"

namespace gw::platform {
namespace {

TEST(CrashHook, TheDescriptionNamesThePlaceThenTheMessage) {
    const std::source_location here = std::source_location::current();
    const std::string place = fmt::format("{}:{}:{}", here.file_name(), here.line(), here.column());
    EXPECT_EQ((Failure{here, "the check failed"}.describe()), place + "\nthe check failed");
    EXPECT_EQ((Failure{here, ""}.describe()), place);
}

void say(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void install_three() {
    install_failure_hook([](const Failure& f, const PreviousHook& previous) {
        say("[oldest]\n");
        previous(f);
    });
    install_failure_hook([](const Failure&, const PreviousHook&) -> void { throw std::runtime_error("broken hook"); });
    install_failure_hook([](const Failure& f, const PreviousHook& previous) {
        say(("[newest " + f.message + "]\n").c_str());
        previous(f);
    });
}

TEST(CrashHookDeathTest, TheHooksRunNewestFirstAndTheDefaultReportLast) {
    EXPECT_DEATH(
        {
            install_three();
            raise_failure(Failure{std::source_location::current(), "raised"});
        },
        "\\[newest raised\\]\n\\[oldest\\]\n[^\n]*crash_hook_test.cpp:[0-9]+:[0-9]+\nraised\n");
}

TEST(CrashHookDeathTest, FatalErrorsAndEscapingExceptionsRunTheChain) {
    EXPECT_DEATH(
        {
            install_three();
            fatal_error("GPU device", "lost");
        },
        "\\[newest GPU device: lost\\]\n\\[oldest\\]\n[^\n]*crash_hook_test.cpp:[0-9]+:[0-9]+\nGPU device: lost\n");
    EXPECT_DEATH(
        {
            install_three();
            std::terminate();
        },
        "\\[newest std::terminate called\\]\n");
}

TEST(CrashHook, TheStackTraceHasOneNumberedFramePerLine) {
    const std::string trace = capture_stack_trace();
    EXPECT_TRUE(std::regex_search(trace, std::regex("^0: [^\n]+\n1: [^\n]+"))) << trace;
}

}  // namespace
}  // namespace gw::platform
