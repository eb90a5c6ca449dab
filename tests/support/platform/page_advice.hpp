// The large-page advice the program installs at start-up, for the benchmarks
// that time a level's build as the program runs it.
#pragma once

#include "core/page_advice.hpp"
#include "platform/memory.hpp"

namespace gw::test {

// Installs the program's advice for its lifetime when `on`, else leaves the
// process without one.
class ProgramPageAdvice {
public:
    explicit ProgramPageAdvice(bool on) : on_(on) {
        if (on_) set_large_table_advice(&platform::advise_large_pages);
    }
    ~ProgramPageAdvice() {
        if (on_) set_large_table_advice(nullptr);
    }
    ProgramPageAdvice(const ProgramPageAdvice&) = delete;
    ProgramPageAdvice& operator=(const ProgramPageAdvice&) = delete;

private:
    bool on_;
};

}  // namespace gw::test
