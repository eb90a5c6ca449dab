/*
 * Reads the driver's library path out of the ICD's JSON by plain text search and opens that
 * library so that it is never unloaded.
 */
#include "support/render/driver_kept.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <dlfcn.h>

namespace gw::test {

void keep_driver_loaded() {
    // The static makes the work run once per process; a failed first try is not repeated.
    static const bool kept = [] {
        const char* files = std::getenv("VK_DRIVER_FILES");
        std::ifstream json(files ? files : "");
        const std::string text{std::istreambuf_iterator<char>(json), {}};
        const std::string key = "\"library_path\"";
        const auto at = text.find(key);
        if (at == std::string::npos)
            return false;
        const auto open = text.find('"', text.find(':', at) + 1);
        const auto close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        // `RTLD_NODELETE` keeps the library mapped whoever closes it, so the handle is not stored.
        return dlopen(text.substr(open + 1, close - open - 1).c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

}  // namespace gw::test
