// Where the source tree is, for tests that run scripts kept beside them.
#pragma once

#include <filesystem>
#include <string_view>

namespace gw::test {

// `relative` (e.g. "tests/core/deflate_reference.py") inside the source tree.
std::filesystem::path source_path(std::string_view relative);

}  // namespace gw::test
