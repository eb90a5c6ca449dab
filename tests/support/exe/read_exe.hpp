// Reads one table from an executable's bytes as a caller does: opens the
// executable, then runs the reader on it. The result is the open's error or the
// reader's result, so a test checks both with one expectation.
//
//   EXPECT_EQ(test::error_of(test::read_exe(elf.bytes, load_snd2lbl)), "Snd2Lbl size 0xc");
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "core/buf.hpp"
#include "formats/exe/executable.hpp"

namespace gw::test {

template <class Reader>
std::invoke_result_t<Reader, const Executable&> read_exe(Bytes elf, Reader&& reader) {
    GW_TRY(const Executable exe, Executable::open(elf));
    return std::invoke(std::forward<Reader>(reader), exe);
}

}  // namespace gw::test
