/*
 * Seeds plain ASCII, a two-byte character, a three-byte sequence cut short and a four-byte
 * character.
 */
#include "seeds/seeds.hpp"

GW_SEEDS(utf8) {
    const std::string samples[] = {"GLASSWING", "caf\xC3\xA9", "\xE2\x82", "\xF0\x9F\x98\x80"};
    std::vector<gw::test::Seed> out;
    int i = 0;
    for (const std::string& s : samples) out.push_back({"sample" + std::to_string(i++), {s.begin(), s.end()}});
    return out;
}
