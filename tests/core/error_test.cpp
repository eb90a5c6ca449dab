/*
 * Checks how an error's message and causes move when causes are appended and contexts wrapped
 * around, and that errors converted from the readers' own types keep their texts.
 */
#include "core/error.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/buf.hpp"
#include "core/io_error.hpp"

namespace gw {
namespace {

TEST(Error, ChainsCausesInOrderAndWrapsUnderContext) {
    Error e("the game ended with exit code 3");
    EXPECT_EQ(error_chain_text(e), "the game ended with exit code 3");
    e.with_cause("first").with_cause("second");
    EXPECT_EQ(error_chain_text(e), "the game ended with exit code 3: first: second");

    // Wrapping turns the old message into the first cause, ahead of the causes already held, so
    // the chain still reads from the outermost step to the innermost.
    const Error outer = e.context("load level 07000005");
    EXPECT_EQ(outer.message(), "load level 07000005");
    EXPECT_EQ(outer.causes(), (std::vector<std::string>{"the game ended with exit code 3", "first", "second"}));
    EXPECT_EQ(error_chain_text(outer), "load level 07000005: the game ended with exit code 3: first: second");
    EXPECT_EQ(error_chain_text(Error("a").with_cause("b").context("c").context("d")), "d: c: a: b");
}

TEST(Error, KeepsTheTextsOfTheReadersErrors) {
    EXPECT_EQ(Error::from(IoError::from_errno(ENOENT)).message(), "No such file or directory");
    EXPECT_EQ(Error::from(IoError::eof()).message(), "failed to fill whole buffer");
    // The wording is compared with the source error's own message, so only a loss in the
    // conversion fails here.
    const FormatError bounds = FormatError::out_of_bounds("u32", 0x10, 4, 0x12);
    EXPECT_EQ(Error::from(bounds).message(), bounds.message());
    EXPECT_EQ(Error::from(FormatError::invalid("bad magic")).message(), "bad magic");
}

}  // namespace
}  // namespace gw
