// Small expectations shared by the tests of every library.
#pragma once

#include <expected>
#include <string>

namespace gw::test {

// The message of a failed result, or "(no error)" for a value, so that one
// EXPECT_EQ both checks that a read failed and shows what it returned instead.
template <class T, class E>
std::string error_of(const std::expected<T, E>& result) {
    return result ? std::string("(no error)") : result.error().message();
}

}  // namespace gw::test
