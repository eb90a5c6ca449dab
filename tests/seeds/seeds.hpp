// Seed inputs for the fuzz targets, made by the same builders the tests use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gw::test {

struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Registers a function that makes the seeds of one fuzz target.
struct SeedRegistration {
    SeedRegistration(const char* target, std::function<std::vector<Seed>()> make);
};

}  // namespace gw::test

#define GW_SEED_CAT2(a, b) a##b
#define GW_SEED_CAT(a, b) GW_SEED_CAT2(a, b)
// GW_SEEDS(target) { return {...}; } defines the seeds of the fuzz target `target`.
#define GW_SEEDS(target)                                                                             \
    static std::vector<gw::test::Seed> GW_SEED_CAT(seeds_, target)();                               \
    static const gw::test::SeedRegistration GW_SEED_CAT(seed_registration_, target){#target,        \
                                                                                    &GW_SEED_CAT(seeds_, target)}; \
    static std::vector<gw::test::Seed> GW_SEED_CAT(seeds_, target)()
