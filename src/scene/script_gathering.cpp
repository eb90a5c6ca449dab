/*
 * Collects the script ids that the primary part's placements name, adds a fixed set, and walks the
 * nested-script operations from there to get a visit order and a weight for each nested script.
 * The worklist is taken from its back, so ids at its front are visited last and a new child is
 * visited right after its parent. A second pair of walks, over sets only, finds what the counted
 * placements alone can reach. Both walks enter a child once, so scripts that nest each other still
 * end.
 */
#include "scene/script_gathering.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

#include "game/script/script_object.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t FIRST_SCRIPT_ID = 0x06000000;
constexpr std::uint32_t FRONT_FIRST = 0x06000045, FRONT_SECOND = 0x06000044;  // always listed, in this order
constexpr std::uint8_t KIND_ACTOR = 0xD9, KIND_TRIGGERED = 41, KIND_PAIR = 47, KIND_SHOWN = 49;
constexpr std::uint8_t KIND_COUNTED = 56, KIND_COUNTED_MORE = 57;
constexpr std::array<std::uint32_t, 3> COUNTED_TAGS{0, 1, 2};
constexpr std::array<std::uint32_t, 7> COUNTED_MORE_TAGS{0, 1, 2, 8, 9, 10, 11};
constexpr std::uint64_t MAX_WEIGHT = 16;

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Calls `f` with the id of every nested-script operation of `id`'s streams,
// up to each stream's end mark.
template <class F>
void for_each_nested(DecodedScripts& scripts, std::uint32_t id, F&& f) {
    const std::vector<std::vector<ScriptOp>>* streams = scripts.streams(id);
    if (!streams) return;
    for (const std::vector<ScriptOp>& ops : *streams)
        for (const ScriptOp& op : ops) {
            // Ends this stream only; the loop goes on with the script's next stream.
            if (op.code == SCRIPT_OP_END) break;
            if (op.code == SCRIPT_OP_SCRIPT && op.word1 != 0) f(op.word1);
        }
}

}  // namespace

bool is_base_script(std::uint32_t id) { return std::ranges::find(BASE_SCRIPTS, id) != BASE_SCRIPTS.end(); }

std::uint64_t ScriptGathering::actors_naming(std::uint32_t id) const {
    // An actor with the same id in both slots adds 1, not 2.
    return static_cast<std::uint64_t>(
        std::ranges::count_if(actors, [id](const std::array<std::uint32_t, 2>& a) { return a[0] == id || a[1] == id; }));
}

std::set<std::uint32_t> reachable_scripts(DecodedScripts& scripts, std::vector<std::uint32_t> ids) {
    std::set<std::uint32_t> seen(ids.begin(), ids.end());
    while (!ids.empty()) {
        // Copied out before the pop, since the callback below may grow `ids` and move its storage.
        const std::uint32_t id = ids.back();
        ids.pop_back();
        for_each_nested(scripts, id, [&](std::uint32_t child) {
            if (seen.insert(child).second) ids.push_back(child);
        });
    }
    return seen;
}

ScriptGathering gather_scripts(const Level& level, DecodedScripts& scripts) {
    ScriptGathering g;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return g;
    const std::vector<Placement>& placements = level.parts[*primary].placements;

    for (std::size_t n = 0; n < placements.size(); ++n)
        if (placements[n].kind() == KIND_ACTOR)
            if (const auto actor = script::ScriptObject::from_placement(n, placements[n])) g.actors.push_back(actor->script_ids);

    std::vector<std::uint32_t> list;
    for (const auto& ids : g.actors)
        for (const std::uint32_t id : ids)
            if (id != 0) list.push_back(id);
    // These ids must reach FIRST_SCRIPT_ID to count as scripts, whereas for KIND_PAIR any nonzero
    // value is taken.
    for (const Placement& p : placements)
        if (p.kind() == KIND_TRIGGERED)
            if (const auto v = p.find_param(1); v && *v >= FIRST_SCRIPT_ID) list.push_back(*v);
    for (const Placement& p : placements)
        if (p.kind() == KIND_PAIR)
            for (const std::uint32_t tag : {4u, 5u})
                if (const auto v = p.find_param(tag); v && *v != 0) list.push_back(*v);
    for (const Placement& p : placements)
        if (p.kind() == KIND_SHOWN)
            if (const auto v = p.find_param(0); v && *v >= FIRST_SCRIPT_ID) {
                list.push_back(*v);
                g.kind49_ids.push_back(*v);
            }
    list.insert(list.end(), BASE_SCRIPTS.begin(), BASE_SCRIPTS.end());
    // FRONT_SECOND goes in before FRONT_FIRST, so that FRONT_FIRST ends up ahead when both are
    // missing. One already listed keeps its place.
    if (!contains(list, FRONT_SECOND)) list.insert(list.begin(), FRONT_SECOND);
    if (!contains(list, FRONT_FIRST)) list.insert(list.begin(), FRONT_FIRST);

    for (const Placement& p : placements) {
        std::span<const std::uint32_t> tags;
        if (p.kind() == KIND_COUNTED) tags = COUNTED_TAGS;
        else if (p.kind() == KIND_COUNTED_MORE) tags = COUNTED_MORE_TAGS;
        // Other kinds leave `tags` empty and add nothing. A placement naming one id under two tags
        // adds 2.
        for (const std::uint32_t tag : tags)
            if (const auto v = p.find_param(tag); v && *v >= FIRST_SCRIPT_ID) ++g.counts[*v];
    }
    // Taken before the counted ids join the list; otherwise `placement_only` below would always
    // come out empty.
    const std::vector<std::uint32_t> base_list = list;

    // The counted ids (ascending, as the ordered map holds them) go in front.
    std::vector<std::uint32_t> front;
    for (const auto& [id, count] : g.counts)
        if (!contains(list, id)) front.push_back(id);
    list.insert(list.begin(), front.begin(), front.end());

    // Guards only the children: repeats already in `list` stay, and each visit adds its weight
    // again.
    std::set<std::uint32_t> seen(list.begin(), list.end());
    while (!list.empty()) {
        const std::uint32_t s = list.back();
        list.pop_back();
        g.visit_order.push_back(s);
        if (!scripts.streams(s)) continue;
        // The weight comes from the script's own standing, not from what its parents gave it. With
        // 20 counted placements it is 16, and a child nested in two operations gets 32; that
        // child, if neither base, counted nor named by an actor, hands on just 1.
        std::uint64_t w = 0;
        if (is_base_script(s)) w = 4;
        else if (const auto c = g.counts.find(s); c != g.counts.end()) w = std::clamp<std::uint64_t>(c->second, 1, MAX_WEIGHT);
        else w = std::clamp<std::uint64_t>(g.actors_naming(s), 1, MAX_WEIGHT);
        for_each_nested(scripts, s, [&](std::uint32_t child) {
            g.weights[child] += w;
            if (seen.insert(child).second) list.push_back(child);
        });
    }

    std::vector<std::uint32_t> counted;
    for (const auto& [id, count] : g.counts) counted.push_back(id);
    const std::set<std::uint32_t> from_counts = reachable_scripts(scripts, std::move(counted));
    const std::set<std::uint32_t> from_base = reachable_scripts(scripts, base_list);
    // Needs both ranges in ascending order, which the sets provide.
    std::ranges::set_difference(from_counts, from_base, std::inserter(g.placement_only, g.placement_only.end()));
    return g;
}

}  // namespace gw::scene
