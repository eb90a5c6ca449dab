// The licence notices of the open-source libraries in the program, kept in
// the executable and written into the configuration folder at every
// launcher start.
#pragma once

#include <optional>
#include <filesystem>
#include <string_view>

namespace gw::app {

inline constexpr std::string_view NOTICES_FILE = "THIRD_PARTY_NOTICES.txt";

// The whole text: UTF-8 with CR LF line ends, made when the build is configured.
std::string_view notices_text();

// Writes the text to NOTICES_FILE in `folder` (made first when missing) unless
// the file there already holds exactly it. Every failure is passed over.
void write_notices_file(const std::filesystem::path& folder);
// The same into the configuration folder; nothing without one.
void write_notices_file();

}  // namespace gw::app
