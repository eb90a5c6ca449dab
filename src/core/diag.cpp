/*
 * Sends diagnostics to stderr, flushed at once, and ends the process on a fatal error, whose
 * message goes to one shared atomic handler or, with none set, to stderr.
 */
#include "core/diag.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gw {
namespace {

std::atomic<FailureHandler> FAILURE_HANDLER{nullptr};

}  // namespace

void set_failure_handler(FailureHandler handler) { FAILURE_HANDLER.store(handler); }

void diag_text(std::string_view text) {
    // Results ignored on purpose: nothing is to be done about a lost log line.
    if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) std::clearerr(stderr);
    std::fflush(stderr);
}

void diag_line(std::string_view line) {
    // Joined first so that text and newline go out in one write.
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    diag_text(text);
}

void fatal_error(std::string_view what, std::string_view cause, std::source_location where) {
    std::string line(what);
    if (!cause.empty()) {
        line += ": ";
        line += cause;
    }
    // Loaded once, so a concurrent change cannot null it before the call; a handler that returns
    // still leads to exit.
    if (const FailureHandler handler = FAILURE_HANDLER.load())
        handler(line, where);
    else
        diag_line(line);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace gw
