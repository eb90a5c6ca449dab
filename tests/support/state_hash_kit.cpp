/*
 * Fills a match-state hash input and writes out the bytes its hash covers, without calling the
 * hash code itself. One Values generator supplies nearly all the numbers, so the order of the
 * draws decides what each member holds. state_hash_bytes then walks the members in hash order,
 * using small helpers for points, records and optionals, and plain_fnv1a folds the result into one
 * number. Field order, length prefixes and presence bytes are all part of the layout, so changing
 * one changes the hash.
 */
#include "support/state_hash_kit.hpp"

#include "support/le_writer.hpp"

namespace gw::test {
namespace {

// Source of the test values. Each call moves the shared state on, so adding or removing a draw
// shifts every value drawn after it.
class Values {
public:
    // The multiplier is one more than a multiple of 4 and the increment is odd, so the sequence
    // runs through all 32-bit values before it repeats one. Two members filled from whole draws
    // therefore differ, and swapping them would show in the bytes.
    std::uint32_t next() { return n_ = n_ * 2654435761u + 0x9E3779B9u; }
    // Uses bits 7 to 22 of a draw. Unlike whole words, these shorter values can repeat.
    std::uint16_t half() { return static_cast<std::uint16_t>(next() >> 7); }
    HashPoint point() { return {next(), next(), next()}; }
    HashFormA form_a() { return {point(), next(), point(), point()}; }
    HashFormB form_b() {
        HashFormB b;
        b.lead = {half(), half(), half()};
        b.word = (std::uint64_t{next()} << 32) | next();
        b.trail = {half(), half(), half()};
        b.first = point();
        b.second = point();
        b.record = form_a();
        return b;
    }

private:
    std::uint32_t n_ = 1;
};

// A point carries a 64-bit length before its three words, 20 bytes in all.
void point(LeWriter& w, const HashPoint& p) {
    w.u64(3);
    for (const std::uint32_t v : p) w.u32(v);
}

// An absent record is a single 0 byte. A present one is 65 bytes: the 1, three points of 20 and
// the value's 4.
void form_a(LeWriter& w, const std::optional<HashFormA>& a) {
    if (!a) {
        w.u8(0);
        return;
    }
    w.u8(1);
    point(w, a->first);
    w.u32(a->value);
    point(w, a->second);
    point(w, a->third);
}

// The lead and trail halves go out bare, with no length, while word has a presence byte and the
// points bring their own lengths.
void form_b(LeWriter& w, const HashFormB& b) {
    for (const auto v : b.lead) w.u16(v);
    w.u8(b.word ? 1 : 0);
    if (b.word) w.u64(*b.word);
    for (const auto v : b.trail) w.u16(v);
    point(w, b.first);
    point(w, b.second);
    form_a(w, b.record);
}

// The presence byte is written in both cases, so an absent value still leaves a trace in the
// bytes.
void optional_form_b(LeWriter& w, const std::optional<HashFormB>& b) {
    w.u8(b ? 1 : 0);
    if (b) form_b(w, *b);
}

void optional_point(LeWriter& w, const std::optional<HashPoint>& p) {
    w.u8(p ? 1 : 0);
    if (p) point(w, *p);
}

void optional_u64(LeWriter& w, const std::optional<std::uint64_t>& v) {
    w.u8(v ? 1 : 0);
    if (v) w.u64(*v);
}

}  // namespace

MpStateHashInput filled_state_hash_input(std::size_t form_c_per_list) {
    Values v;
    MpStateHashInput s;
    for (auto& e : s.slot_entries) e = {v.next(), v.next(), v.next()};
    s.settings_byte = 0x5A;
    s.settings_word = v.next();
    s.settings_half = v.half();
    for (auto& x : s.settings_values) x = v.next();
    s.settings_half_2 = v.half();
    for (auto& x : s.settings_tail) x = v.next();
    for (int r = 0; r < 3; ++r) {
        std::array<std::uint8_t, 18> codes{};
        for (auto& c : codes) c = static_cast<std::uint8_t>(v.next());
        s.code_records.push_back(codes);
    }
    s.state_words = {v.next(), v.next(), v.next()};
    for (int m = 0; m < 4; ++m)
        s.messages.push_back(
            {{v.next(), v.next(), v.next(), v.next()}, {v.next(), v.next(), v.next(), v.next()}, v.half()});
    for (auto& score : s.scores) {
        score.position = v.point();
        score.halves = {v.half(), v.half(), v.half(), v.half()};
        score.score = v.next();
        score.counter_a = v.next();
        score.deaths = v.next();
        score.counter_b = v.next();
        score.half = v.half();
        score.byte = static_cast<std::uint8_t>(v.next());
    }
    for (auto& x : s.team_values) x = v.next();
    s.flags = {1, 0xFE};
    s.flags_word = v.next();
    // With form_c_per_list at 0 the lists stay empty and draw nothing, so the members filled below
    // get other values than with 8.
    for (auto& list : s.form_c_lists)
        for (std::size_t k = 0; k < form_c_per_list; ++k) {
            HashFormC c;
            for (auto& a : c.arrays) a = {v.next(), v.next(), v.next(), v.next()};
            for (auto& t : c.triples) t = v.point();
            c.record = v.form_a();
            list.push_back(c);
        }
    for (auto& b : s.form_b_pair) b = v.form_b();
    for (auto& p : s.point_pair) p = v.point();
    for (int k = 0; k < 3; ++k) s.form_b_list.push_back(v.form_b());
    for (auto& b : s.form_b_four) b = v.form_b();
    // Has to be set for marker_point to count, since the writer skips the point when there is no
    // marker.
    s.marker = 0x0123456789ABCDEFu;
    s.marker_point = v.point();
    s.form_b_last = v.form_b();
    for (auto& p : s.last_points) p = v.point();
    for (auto& a : s.form_a_four) a = v.form_a();
    s.track_half = v.half();
    for (int k = 0; k < 5; ++k)
        s.tracks.push_back({v.point(), {v.next(), v.next()}, (std::uint64_t{v.next()} << 32) | v.next()});
    s.tail = {v.next(), v.next()};
    return s;
}

std::vector<std::uint8_t> state_hash_bytes(const MpStateHashInput& s) {
    LeWriter w;
    // Some fixed-size arrays are preceded by a 64-bit length, here a literal 16, while others such
    // as settings_values go out bare. The lengths must stay exactly where they are.
    w.u64(16);
    for (const auto& e : s.slot_entries)
        for (const auto x : e) w.u32(x);
    w.u8(s.settings_byte).u32(s.settings_word).u16(s.settings_half);
    for (const auto x : s.settings_values) w.u32(x);
    w.u16(s.settings_half_2);
    for (const auto x : s.settings_tail) w.u32(x);
    w.u64(s.code_records.size());
    // Each code takes four bytes: 0x41 is written as 41 00 00 00, just like a 32-bit word.
    for (const auto& r : s.code_records)
        for (const auto c : r) w.u8(c).zeros(3);
    for (const auto x : s.state_words) w.u32(x);
    w.u64(s.messages.size());
    for (const auto& m : s.messages) {
        // Both word groups of a message have their own length, in addition to the message count
        // above.
        w.u64(4);
        for (const auto x : m.first) w.u32(x);
        w.u64(4);
        for (const auto x : m.second) w.u32(x);
        w.u16(m.half);
    }
    w.u64(16);
    for (const auto& score : s.scores) {
        optional_point(w, score.position);
        for (const auto x : score.halves) w.u16(x);
        w.u32(score.score).u32(score.counter_a).u32(score.deaths).u32(score.counter_b).u16(score.half).u8(score.byte);
    }
    for (const auto x : s.team_values) w.u32(x);
    w.u8(s.flags[0]).u8(s.flags[1]).u32(s.flags_word);
    for (const auto& list : s.form_c_lists) {
        // The size is written for an empty list too, so moving a record from one list to the next
        // changes the bytes.
        w.u64(list.size());
        for (const auto& c : list) {
            for (const auto& a : c.arrays) {
                w.u64(4);
                for (const auto x : a) w.u32(x);
            }
            // One length covers the group of triples, and their words follow bare. Calling point()
            // here would add a length to each.
            w.u64(4);
            for (const auto& t : c.triples)
                for (const auto x : t) w.u32(x);
            form_a(w, c.record);
        }
    }
    for (const auto& b : s.form_b_pair) optional_form_b(w, b);
    for (const auto& p : s.point_pair) optional_point(w, p);
    // List elements have no presence byte, as the size already tells how many follow. The fixed
    // groups around the list are optionals and do have one.
    w.u64(s.form_b_list.size());
    for (const auto& b : s.form_b_list) form_b(w, b);
    for (const auto& b : s.form_b_four) optional_form_b(w, b);
    optional_u64(w, s.marker);
    // Without a marker not even the point's presence byte is written, so a point set on its own
    // leaves the bytes unchanged.
    if (s.marker) optional_point(w, s.marker_point);
    optional_form_b(w, s.form_b_last);
    for (const auto& p : s.last_points) optional_point(w, p);
    for (const auto& a : s.form_a_four) form_a(w, a);
    w.u16(s.track_half);
    w.u64(s.tracks.size());
    for (const auto& t : s.tracks) {
        point(w, t.point);
        w.u32(t.words[0]).u32(t.words[1]).u64(t.wide);
    }
    for (const auto& x : s.tail) optional_u64(w, x);
    return w.bytes;
}

std::uint64_t plain_fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const std::uint8_t b : bytes) {
        // The xor comes before the multiplication; the other order is plain FNV-1 and gives other
        // results. Empty input returns the start value.
        h ^= b;
        h *= 0x100000001B3u;
    }
    return h;
}

}  // namespace gw::test
