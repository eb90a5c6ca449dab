// gw-fuzz-seeds DIR: writes DIR/<target>/<seed> for every registered fuzz target.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "seeds/seeds.hpp"

namespace gw::test {
namespace {
std::map<std::string, std::vector<std::function<std::vector<Seed>()>>>& registry() {
    // Built on first use, because the registrations are static objects in other source files and
    // the order in which those are initialised is not fixed. A plain global map could still be
    // unconstructed when the first one runs.
    static std::map<std::string, std::vector<std::function<std::vector<Seed>()>>> r;
    return r;
}
}  // namespace

SeedRegistration::SeedRegistration(const char* target, std::function<std::vector<Seed>()> make) {
    // Stores the function without calling it; the seeds are made later, in main. A target
    // registered twice keeps both makers.
    registry()[target].push_back(std::move(make));
}
}  // namespace gw::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gw-fuzz-seeds DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& [target, makers] : gw::test::registry()) {
        std::filesystem::create_directories(root / target);
        for (const auto& make : makers) {
            for (const gw::test::Seed& seed : make()) {
                // Truncating replaces a file left by an earlier run. Two seeds of one target with
                // the same name would leave only the later one.
                std::ofstream out(root / target / seed.name, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                          static_cast<std::streamsize>(seed.bytes.size()));
                if (!out) {
                    std::fprintf(stderr, "cannot write seed %s/%s\n", target.c_str(), seed.name.c_str());
                    return 1;
                }
            }
        }
    }
    return 0;
}
