/*
 * Builds searchlight and light placements and puts them with one lamp model into a Level or an
 * archive. The archive path reuses the same placement functions and converts their results into
 * the builder's specs, so a tag changed in one of them reaches both forms.
 */
#include "support/game/objects/searchlight_kit.hpp"

#include "support/level/level_archive.hpp"

namespace gw::test {

Placement searchlight_placement(const SearchlightSpec& spec) {
    namespace tag = searchlight_tag;
    Placement p;
    p.kind_word = spec.kind_word;
    p.position = spec.position;
    p.angles = spec.angles;
    // The role and both limits are always written, but the three channels only when set. A channel
    // of 0 thus yields a tag with value 0, which differs from having no tag.
    p.params.push_back({tag::ROLE, spec.role});
    if (spec.on) p.params.push_back({tag::ON, *spec.on});
    if (spec.off) p.params.push_back({tag::OFF, *spec.off});
    if (spec.alarm) p.params.push_back({tag::ALARM, *spec.alarm});
    p.params.push_back({tag::LIMIT_A, spec.limit_a});
    p.params.push_back({tag::LIMIT_B, spec.limit_b});
    return p;
}

std::vector<Placement> searchlight_group(Vec3 at, std::optional<std::uint32_t> alarm, std::optional<std::uint32_t> on,
                                         std::optional<std::uint32_t> off) {
    std::vector<Placement> out;
    // Only the role 1 part, at the group's centre, is given channels and limits; the other four
    // sit half a unit from it along one axis and keep the spec's default limits. It comes first in
    // the list, ahead of role 0.
    out.push_back(searchlight_placement(
        {.role = 1, .position = at, .on = on, .off = off, .alarm = alarm, .limit_a = 30, .limit_b = 60}));
    out.push_back(searchlight_placement({.role = 0, .position = {at.x, at.y - 0.5f, at.z}}));
    out.push_back(searchlight_placement({.role = 2, .position = {at.x + 0.5f, at.y, at.z}}));
    out.push_back(searchlight_placement({.role = 3, .position = {at.x, at.y, at.z + 0.5f}}));
    out.push_back(searchlight_placement({.role = 4, .position = {at.x - 0.5f, at.y, at.z}}));
    return out;
}

Placement light_placement(const PlacedLightSpec& spec) {
    namespace tag = light_tag;
    Placement p;
    p.kind_word = spec.kind_word;
    p.position = spec.position;
    // The assignment fixes the order of the eight tags that are always present; the optional value
    // follows them as a ninth.
    p.params = {{tag::RADIUS, static_cast<std::uint32_t>(spec.radius)},
                {tag::RED, spec.red},
                {tag::GREEN, spec.green},
                {tag::BLUE, spec.blue},
                {tag::CHANNEL, spec.channel},
                {tag::BLINK, spec.blink},
                {tag::PERIOD, spec.period},
                {tag::MASK, spec.mask}};
    if (spec.value) p.params.push_back({tag::VALUE, *spec.value});
    return p;
}

Level searchlight_level(std::vector<Placement> placements, std::vector<MapLight> lights) {
    Level level;
    LevelPart part;
    part.kind = 1;
    part.name = "main";
    // The lamp is the part's only entity, so it has index 0. This function files nothing in the
    // level's id map, which leaves the index as the way to reach it.
    LevelEntity lamp;
    lamp.name = "lamp";
    lamp.bounds_radius = LAMP_RADIUS;
    lamp.box_min = {-0.5f, -0.5f, -0.5f};
    lamp.box_max = {0.5f, 0.5f, 0.5f};
    part.entities.push_back(lamp);
    part.placements = std::move(placements);
    part.lights = std::move(lights);
    level.parts.push_back(std::move(part));
    return level;
}

std::vector<std::uint8_t> searchlight_archive() {
    std::vector<PlacementSpec> specs;
    // Carries over the kind, position and tags and ties each row to model 0, the lamp. Angles are
    // not passed on, so a placement that needs them must have them set on its spec; none of those
    // added below sets any.
    auto add = [&](const Placement& p) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> params;
        for (const PlacementParam& q : p.params) params.push_back({q.tag, q.value});
        specs.push_back(place_index(p.kind_word, 0, {p.position.x, p.position.y, p.position.z}, params));
    };
    for (const Placement& p : searchlight_group({0, 10, 0})) add(p);
    // This role 2 part comes before its role 1 part, the reverse of the order in
    // searchlight_group, and sits one unit from it along z.
    add(searchlight_placement({.role = 2, .position = {20, 10, 1}}));
    add(searchlight_placement({.role = 1, .position = {20, 10, 0}, .on = 7, .limit_a = 10, .limit_b = 80}));
    add(light_placement({.channel = 3, .blink = 20, .period = 90, .mask = 3, .value = 5, .position = {4, 3, 4}}));
    // Repeats the radius and box of the lamp in searchlight_level; change both together to keep
    // the two forms alike.
    EntitySpec lamp;
    lamp.name = "lamp";
    lamp.bounds_radius = LAMP_RADIUS;
    lamp.box_min = {-0.5f, -0.5f, -0.5f};
    lamp.box_max = {0.5f, 0.5f, 0.5f};
    LevelChainBuilder chain;
    chain.model(lamp);
    chain.placements(specs);
    chain.lights({{{1, 5, 1}, 64, {0.5f, 0.5f, 1.0f}}, {{-3, 2, 0}, 4, {1, 0, 0}}});
    return LevelArchiveBuilder{}.chain("searchlights", 1, chain).build().bytes;
}

}  // namespace gw::test
