/*
 * Decides which draws a frame records and puts the survivors in drawing order.
 * collect_visible_draws runs keep_draw on each draw and turns a kept one into a sort record, which
 * sort_visible_records then orders by class, key and draw index. FilterCaches::prepare builds the
 * sorted hidden centres and the per-draw switched flags, the forms in which keep_draw reads such
 * data from its FilterFrame. Centres are matched by the bit patterns of their floats, so a list
 * and a draw must carry identical bits to meet.
 */
#include "render/draw_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "core/float_text.hpp"
#include "core/switches.hpp"

namespace gw::render {

namespace {

// Below this many entries insertion sorts faster than the general sort.
constexpr std::size_t INSERTION_SORT_BELOW = 21;
// A cel-culled draw this close (squared, beyond its radius) is worth a line.
constexpr float DIFF_REACH_SQ = 400.0f;
constexpr float ORDER_STEP = 10.0f;
constexpr float ORDER_BASE = 90000.0f;

std::array<std::uint32_t, 3> bits_of(const std::array<float, 3>& c) {
    return {std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]), std::bit_cast<std::uint32_t>(c[2])};
}

// Unlike a float comparison, this tells 0.0 from -0.0 and lets a NaN match itself.
bool same_bits(const std::array<float, 3>& a, const std::array<float, 3>& b) { return bits_of(a) == bits_of(b); }

bool holds_bits(std::span<const std::array<float, 3>> list, const std::array<float, 3>& c) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return same_bits(e, c); });
}

// std::sort may reorder entries that compare equal, so the order given must separate whatever has
// to stay apart: sorts_before falls back on the draw index, and centre_bits_less ties only on
// identical centres.
template <typename T, typename Less>
void insertion_or_sort(std::vector<T>& items, Less less) {
    if (items.size() < INSERTION_SORT_BELOW) {
        for (std::size_t i = 1; i < items.size(); ++i)
            for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j)
                std::swap(items[j], items[j - 1]);
        return;
    }
    std::sort(items.begin(), items.end(), less);
}

float distance_sq(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return x * x + y * y + z * z;
}

// The class above the key's place in the IEEE total order (negative
// numbers flipped whole, positive ones above them), as one unsigned word.
std::uint64_t sort_word(const SortRecord& r) {
    // 1.0 (0x3F800000) becomes 0xBF800000, -1.0 (0xBF800000) becomes 0x407FFFFF and -2.0
    // (0xC0000000) becomes 0x3FFFFFFF, so plain unsigned comparison puts them in the order -2, -1,
    // 1.
    const auto bits = std::bit_cast<std::uint32_t>(r.key);
    const std::uint32_t ordered = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return std::uint64_t{r.cls} << 32 | ordered;
}

std::uint8_t byte_at(std::span<const std::uint8_t> table, std::uint64_t index, const char* name) {
    if (index >= table.size())
        index_stop(name, index, table.size());
    return table[index];
}

}  // namespace

void index_stop(const char* table, std::uint64_t index, std::uint64_t size) {
    fmt::print(stderr, "internal error: index {} beyond the {} table of {} entries\n", index, table, size);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

Frustum frustum_planes(const Matrix& m) {
    // In column-major storage a row's elements lie four apart: row 3 is m[3], m[7], m[11] and
    // m[15].
    auto row = [&](int i) { return FrustumPlane{m[i], m[4 + i], m[8 + i], m[12 + i]}; };
    const FrustumPlane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto combine = [&](const FrustumPlane& r, float sign) {
        FrustumPlane p{r3[0] + sign * r[0], r3[1] + sign * r[1], r3[2] + sign * r[2], r3[3] + sign * r[3]};
        // The offset is divided by the normal's length too, so plane values are distances that can
        // be compared with a radius. The floor avoids a division by zero when the normal vanishes.
        const float length = std::max(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-12f);
        for (float& v : p)
            v /= length;
        return p;
    };
    return {combine(r0, 1), combine(r0, -1), combine(r1, 1), combine(r1, -1), combine(r2, 1), combine(r2, -1)};
}

bool frustum_test(std::span<const FrustumPlane> planes, const std::array<float, 3>& c, float radius) {
    // True means cull, the opposite sense of box_in_frustum_step. With radius 2, a centre at -1.5
    // from a plane still reaches across it and is kept, while one at -2.5 is outside.
    for (const FrustumPlane& p : planes)
        // A NaN compares false: never outside.
        if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -radius)
            return true;
    return false;
}

FilterSwitches FilterSwitches::of_process() {
    // The values are matched to the fields by position; since four of them are bools, a changed
    // field order would still compile.
    return {cull_on(), draws_on(), room_cull_on() && cel_cull_on(), cull_diff_on(), skip_materials()};
}

// This is not numeric order: compared as unsigned words, -1.0 comes after 1.0. Sorting and lookup
// only need to agree on it.
bool centre_bits_less(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return bits_of(a) < bits_of(b);
}

bool sorted_centres_hold(std::span<const std::array<float, 3>> sorted, const std::array<float, 3>& centre) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), centre, centre_bits_less);
    return at != sorted.end() && same_bits(*at, centre);
}

void FilterCaches::prepare(std::span<const RenderDraw> draws, std::span<const std::array<float, 3>> switched_centres,
                           std::span<const std::array<float, 3>> hidden_centres) {
    // The sizes are compared first because std::equal takes the second list's length on trust.
    const bool same_centres =
        switched_copy.size() == switched_centres.size() &&
        std::equal(switched_copy.begin(), switched_copy.end(), switched_centres.begin(), same_bits);
    // Flags are rebuilt only when the draw count or the switched centres change, so reusing them
    // relies on the draws keeping their layers, centres and order between calls.
    if (switched_flags.size() != draws.size() || !same_centres) {
        switched_flags.assign(draws.size(), 0);
        if (!switched_centres.empty())
            for (std::size_t i = 0; i < draws.size(); ++i)
                switched_flags[i] = draws[i].layer == static_cast<std::uint8_t>(DrawLayer::World) &&
                                            holds_bits(switched_centres, draws[i].centre)
                                        ? 1
                                        : 0;
        switched_copy.assign(switched_centres.begin(), switched_centres.end());
    }
    hidden_sorted.assign(hidden_centres.begin(), hidden_centres.end());
    insertion_or_sort(hidden_sorted, centre_bits_less);
}

std::optional<std::uint64_t> palette_entry_of(const RenderDraw& d, std::span<const std::uint32_t> palette_bases,
                                              std::uint32_t attachment_base) {
    if (d.binding == 0)
        return d.slot < palette_bases.size() ? std::optional<std::uint64_t>(palette_bases[d.slot]) : std::nullopt;
    if (d.binding == 2)
        return std::nullopt;
    // Widened before the addition, so a large base cannot wrap round to a low entry.
    return std::uint64_t{attachment_base} + d.attach_offset;
}

std::string cull_diff_line(std::uint64_t i, const RenderDraw& d) {
    const std::string cel = d.cel ? fmt::format("Some({})", *d.cel) : std::string("None");
    return fmt::format("[culldiff] draw {} node {} cel {} chain {} centre [{}, {}, {}] r {:.2f}\n", i, d.node, cel,
                       d.chain, debug_float(d.centre[0]), debug_float(d.centre[1]), debug_float(d.centre[2]),
                       d.radius);
}

bool keep_draw(const FilterFrame& f, std::uint64_t i, const RenderDraw& d, DrawStats& stats) {
    const bool world = d.layer == static_cast<std::uint8_t>(DrawLayer::World);
    // 1-2. Skipped by number, hidden by the frame.
    if (std::find(f.switches.skip.begin(), f.switches.skip.end(), i) != f.switches.skip.end())
        return false;
    // The hidden list may be shorter than the draws; a draw past its end counts as not hidden.
    if (i < f.draw_hidden.size() && f.draw_hidden[i] != 0)
        return false;
    // 3. The group switch; bits from 32 on are never set.
    if (d.group_mode != 2) {
        // The range test also guards the shift, which is undefined for 32 and above. With mask 4
        // and bit 2, mode 1 keeps the draw and mode 0 drops it; bit 40 reads as clear, so mode 0
        // keeps it.
        const bool set = d.group_bit < 32 && ((f.group_mask >> d.group_bit) & 1u) != 0;
        if (set != ((d.group_mode & 1) != 0))
            return false;
    }
    // 4-5. Hidden and switched centres.
    if (!f.hidden_sorted.empty() && world && sorted_centres_hold(f.hidden_sorted, d.centre))
        return false;
    // A switched draw survives only if its centre is also among the shown ones. No layer test is
    // needed here, as prepare flags world draws only.
    if (!f.switched_centres.empty() && byte_at(f.switched_flags, i, "switched flags") == 1 &&
        (f.shown_centres.empty() || !holds_bits(f.shown_centres, d.centre)))
        return false;
    // 6. A parked palette entry.
    if (const auto entry = palette_entry_of(d, f.palette_bases, f.attachment_base);
        entry && *entry < f.palette_positions.size() && f.palette_positions[*entry][1] <= PARKED_Y) {
        // Parked draws share the frustum counter, though no plane has been tested yet.
        if (f.switches.count)
            ++stats.frustum_culled;
        return false;
    }
    // 7-8. Effects always; the frustum for the world, for the rest with GW_CULL.
    if (d.layer == static_cast<std::uint8_t>(DrawLayer::Effect))
        return true;
    // Draws of pass 4 skip the frustum test in whichever layer they are.
    if ((world || f.switches.cull_all_layers) && d.pass != 4 && frustum_test(f.planes, d.centre, d.radius)) {
        if (f.switches.count)
            ++stats.frustum_culled;
        return false;
    }
    // 9-10. Cel visibility of world draws.
    if (!world || !f.switches.cel_cull)
        return true;
    // When the walk ran and the draw has a node, the walk's result alone decides and
    // node_visibility is not read. Otherwise the draw's cel is looked up there, and a draw without
    // a cel is kept.
    if (f.walk_cels && d.node != NO_NODE) {
        // A draw placed at the eye is seen from wherever the eye stands.
        if (d.node == NODE_AT_EYE)
            return true;
        if (byte_at(*f.walk_cels, d.node, "walk cels") != 0 ||
            (d.node < f.isolated_cels.size() && f.isolated_cels[d.node] != 0))
            return true;
    } else if (!d.cel || byte_at(f.node_visibility, *d.cel, "node visibility") != 0) {
        return true;
    }
    // 11. Cel-culled.
    if (f.switches.count)
        ++stats.cel_culled;
    // Reports only draws that the frustum would have let through; the planes are tested here
    // because pass 4 draws arrive untested. With radius 5 the limit is 25 + 400 = 425, a distance
    // of about 20.6.
    if (f.switches.cull_diff && distance_sq(f.eye, d.centre) < d.radius * d.radius + DIFF_REACH_SQ &&
        !frustum_test(f.planes, d.centre, d.radius)) {
        const std::string line = cull_diff_line(i, d);
        if (f.diff_out)
            *f.diff_out += line;
        else
            std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return false;
}

SortRecord sort_record_of(const FilterFrame& f, std::uint64_t i, const RenderDraw& d) {
    SortRecord r;
    // Passes 0 to 3 get classes 0, 2, 4 and 6, which leaves 3 for pass 4, so it sorts between
    // passes 1 and 2.
    r.cls = static_cast<std::uint8_t>(d.pass == 4 ? 3 : 2 * d.pass);
    r.draw = i;
    if (d.pass == 3) {
        // Negated so that ascending order runs from far to near: squared distances 100 and 4 give
        // -100, then -4.
        r.key = -distance_sq(f.eye, d.centre);
    } else if (d.pass == 1 && d.chain == NO_NODE) {
        r.key = distance_sq(f.eye, d.centre);
    } else if (d.pass == 1) {
        std::uint32_t v = d.chain;
        // The portal order replaces the chain only for a node it marks visible; otherwise the
        // chain stands.
        if (f.portal_order && d.node < f.portal_order->size() && (*f.portal_order)[d.node].visible != 0)
            v = (*f.portal_order)[d.node].order;
        // Order 3 gives 30 - 90000 = -89970. The key stays negative while v is below 9000, which
        // puts these draws ahead of the pass 1 draws keyed by squared distance.
        r.key = static_cast<float>(v) * ORDER_STEP - ORDER_BASE;
    }
    return r;
}

// Flattened: the keep test and the key inline into the one loop over the draws.
[[gnu::flatten]] void collect_visible_draws(const FilterFrame& f, std::span<const RenderDraw> draws,
                                            std::vector<SortRecord>& out, DrawStats& stats) {
    // The index must be the draw's place in the full list, since the skip list, the hidden list
    // and the switched flags are all looked up by it.
    for (std::uint64_t i = 0; i < draws.size(); ++i)
        if (keep_draw(f, i, draws[i], stats))
            out.push_back(sort_record_of(f, i, draws[i]));
}

bool sorts_before(const SortRecord& a, const SortRecord& b) {
    const std::uint64_t wa = sort_word(a), wb = sort_word(b);
    // The draw index settles equal words, so the result does not depend on the sorting algorithm.
    return wa < wb || (wa == wb && a.draw < b.draw);
}

void sort_visible_records(std::vector<SortRecord>& records, std::vector<SortPair>& scratch) {
    if (records.size() < INSERTION_SORT_BELOW) {
        insertion_or_sort(records, sorts_before);
        return;
    }
    // Sorting (word, draw) pairs compares two plain numbers, where the records
    // would rebuild each word at every comparison.
    scratch.clear();
    for (const SortRecord& r : records)
        scratch.emplace_back(sort_word(r), r.draw);
    // Pairs compare by word, then by draw, which is the same order as sorts_before.
    std::sort(scratch.begin(), scratch.end());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [word, draw] = scratch[i];
        const auto ordered = static_cast<std::uint32_t>(word);
        // Undoes sort_word: a set top bit marks a positive key and is cleared, and other values
        // are flipped back whole, so 0x407FFFFF returns to 0xBF800000, which is -1.0.
        const std::uint32_t bits = (ordered & 0x80000000u) != 0 ? ordered & 0x7FFFFFFFu : ~ordered;
        // The record is rebuilt from the pair alone, so anything in it besides key, class and draw
        // index would be lost on this path but kept by the insertion sort.
        records[i] = {std::bit_cast<float>(bits), static_cast<std::uint8_t>(word >> 32), draw};
    }
}

void sort_visible_records(std::vector<SortRecord>& records) {
    std::vector<SortPair> scratch;
    sort_visible_records(records, scratch);
}

}  // namespace gw::render
