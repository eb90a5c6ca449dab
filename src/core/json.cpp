/*
 * Parses JSON text by recursive descent into a tree of values, and has helpers that look up
 * members, narrow numbers to integers and quote strings. A Reader moves through the text with a
 * position it holds by reference, so the caller sees how far it got. The first character of a
 * value picks the branch, and lists and objects call back into the same method for their items,
 * one level deeper. A failure comes back as an empty optional that is passed straight up, with the
 * position left where reading stopped.
 */
#include "core/json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/text.hpp"

namespace gw {

// A linear search in text order. The reader keeps repeated names, so the first one wins here. Null
// means either that this is no object or that the name is missing; a returned pointer points into
// this value and is good only while it stays unchanged.
const JsonValue* JsonValue::get(std::string_view name) const {
    const JsonMembers* members = as_object();
    if (!members) return nullptr;
    for (const auto& [key, value] : *members) {
        if (key == name) return &value;
    }
    return nullptr;
}

namespace {

// Just these four: the form feed and vertical tab that isspace would accept are refused.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    Reader(std::string_view text, std::size_t& at) : text_(text), at_(at) {}

    // `depth` counts the lists and objects already open around this value.
    std::optional<JsonValue> value(std::size_t depth) {
        skip_space();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '"') {
            ++at_;
            auto s = string();
            if (!s) return std::nullopt;
            return JsonValue{std::move(*s)};
        }
        if (c == '[' || c == '{') {
            // Each level of nesting uses more of the call stack, so this limit bounds the
            // recursion. The outermost list is met at depth 0, so exactly JSON_MAX_DEPTH levels
            // are accepted.
            if (depth >= JSON_MAX_DEPTH) return std::nullopt;
            ++at_;
            return c == '[' ? array(depth + 1) : object(depth + 1);
        }
        if (c == 't') return word("true", JsonValue{true});
        if (c == 'f') return word("false", JsonValue{false});
        if (c == 'n') return word("null", JsonValue{});
        // Any other character ends up here too; one that cannot be in a number gives an empty run
        // and so a failure.
        return number();
    }

    void skip_space() {
        while (at_ < text_.size() && is_json_space(text_[at_])) ++at_;
    }

private:
    // Does not look past the word: of "truex" it takes "true" and leaves the "x" for the caller to
    // refuse. At the end of the text substr gives a shorter piece, which compares unequal.
    std::optional<JsonValue> word(std::string_view w, JsonValue v) {
        if (text_.substr(at_, w.size()) != w) return std::nullopt;
        at_ += w.size();
        return v;
    }

    // Takes the longest run of number characters first and checks it afterwards, so "1-2" fails as
    // a whole instead of being read as 1.
    std::optional<JsonValue> number() {
        const std::size_t start = at_;
        const auto in_run = [](char c) { return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; };
        while (at_ < text_.size() && in_run(text_[at_])) ++at_;
        std::string_view run = text_.substr(start, at_ - start);
        if (run.empty()) return std::nullopt;
        // The grammar: [sign] digits with at most one point (one digit at
        // least) [(E|e) [sign] digits].
        std::size_t i = 0;
        bool negative = false;
        if (run[i] == '+' || run[i] == '-') negative = run[i++] == '-';
        std::size_t digits = 0, point = 0;
        std::ptrdiff_t order = 0;  // decimal order of the first non-zero digit, for out-of-range results
        bool nonzero = false;
        for (; i < run.size() && (is_digit(run[i]) || run[i] == '.'); ++i) {
            if (run[i] == '.') {
                if (++point > 1) return std::nullopt;
                continue;
            }
            ++digits;
            if (run[i] != '0' && !nonzero) nonzero = true;
            // The order is that of the form 0.ddd times ten to the order: "123" gives 3, "0.001"
            // gives -2. Zeros ahead of the first non-zero digit count only after the point, and
            // then downwards.
            if (nonzero && point == 0) ++order;
            if (!nonzero && point == 1) --order;
        }
        if (digits == 0) return std::nullopt;
        std::int64_t exponent = 0;
        if (i < run.size()) {
            if (run[i] != 'e' && run[i] != 'E') return std::nullopt;
            ++i;
            bool exp_negative = false;
            if (i < run.size() && (run[i] == '+' || run[i] == '-')) exp_negative = run[i++] == '-';
            if (i == run.size()) return std::nullopt;
            for (; i < run.size(); ++i) {
                if (!is_digit(run[i])) return std::nullopt;
                // Further digits are checked but no longer added, so the exponent stays below
                // 1000000 and cannot overflow. It serves only the out-of-range case below;
                // from_chars reads the exponent itself.
                if (exponent < 100000) exponent = exponent * 10 + (run[i] - '0');
            }
            if (exp_negative) exponent = -exponent;
        }
        // from_chars takes no leading plus, so either sign is cut off and a minus is applied at
        // the end, which also keeps "-0" a negative zero.
        const std::string_view unsigned_run = run.substr(run[0] == '+' || run[0] == '-' ? 1 : 0);
        double magnitude = 0;
        const auto [end, err] =
            std::from_chars(unsigned_run.data(), unsigned_run.data() + unsigned_run.size(), magnitude);
        if (err == std::errc::result_out_of_range) {
            // from_chars reports too large and too small with the same code and leaves `magnitude`
            // alone, so the order decides: "1e400" gives 1 + 400 and becomes infinity, "1e-400"
            // gives 1 - 400 and becomes zero.
            magnitude = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (err != std::errc() || end != unsigned_run.data() + unsigned_run.size()) {
            return std::nullopt;
        }
        return JsonValue{negative ? -magnitude : magnitude};
    }

    std::optional<std::uint16_t> hex4() {
        // The position never passes the end of the text here, so the subtraction cannot wrap.
        if (text_.size() - at_ < 4) return std::nullopt;
        std::uint16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            unsigned digit = 0;
            if (is_digit(c)) digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
            unit = static_cast<std::uint16_t>(unit * 16 + digit);
        }
        return unit;
    }

    // Starts just after the opening quote and ends just after the closing one. Text that runs out
    // before the closing quote is a failure.
    std::optional<std::string> string() {
        std::string out;
        while (at_ < text_.size()) {
            // A run of plain ASCII goes over in one piece.
            std::size_t end = at_;
            while (end < text_.size()) {
                const auto b = static_cast<unsigned char>(text_[end]);
                if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
                ++end;
            }
            out.append(text_.substr(at_, end - at_));
            at_ = end;
            if (at_ >= text_.size()) break;
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c == '\\') {
                if (++at_ >= text_.size()) return std::nullopt;
                const char e = text_[at_++];
                switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    const auto first = hex4();
                    if (!first) return std::nullopt;
                    char32_t code = *first;
                    // A high surrogate counts only with a low one escaped right after it: D83D and
                    // DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Either half alone is
                    // refused.
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.substr(at_, 2) != "\\u") return std::nullopt;
                        at_ += 2;
                        const auto second = hex4();
                        if (!second || *second < 0xDC00 || *second > 0xDFFF) return std::nullopt;
                        code = 0x10000 + (code - 0xD800) * 0x400 + (*second - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return std::nullopt;
                    }
                    utf8_append(out, code);
                    break;
                }
                default: return std::nullopt;
                }
                continue;
            }
            // Control characters must be escaped; a raw newline inside a string is refused.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            const Utf8Char ch = utf8_decode(text_, at_);
            if (!ch.valid) return std::nullopt;
            out.append(text_.substr(at_, ch.length));
            at_ += ch.length;
        }
        return std::nullopt;
    }

    // After "[" or "{": `close` ends the list, "," separates its items.
    bool separator(char close, bool& done) {
        // True means that reading may go on: either a comma was taken, or the closing bracket was
        // and `done` is set. The end of the text or any other character gives false.
        skip_space();
        if (at_ >= text_.size()) return false;
        if (text_[at_] == ',') {
            ++at_;
            return true;
        }
        if (text_[at_] == close) {
            ++at_;
            done = true;
            return true;
        }
        return false;
    }

    std::optional<JsonValue> array(std::size_t depth) {
        JsonArray items;
        skip_space();
        // The empty list needs its own test, because the loop below expects an item first. For the
        // same reason "[1,]" fails: after the comma a value must follow.
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return JsonValue{std::move(items)};
        }
        for (bool done = false; !done;) {
            auto item = value(depth);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            if (!separator(']', done)) return std::nullopt;
        }
        return JsonValue{std::move(items)};
    }

    std::optional<JsonValue> object(std::size_t depth) {
        JsonMembers members;
        skip_space();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return JsonValue{std::move(members)};
        }
        for (bool done = false; !done;) {
            // The key is read as a value of any kind and refused afterwards unless it is a string.
            auto key = value(depth);
            if (!key || !key->as_string()) return std::nullopt;
            skip_space();
            if (at_ >= text_.size() || text_[at_] != ':') return std::nullopt;
            ++at_;
            auto item = value(depth);
            if (!item) return std::nullopt;
            members.emplace_back(std::move(std::get<std::string>(key->kind)), std::move(*item));
            if (!separator('}', done)) return std::nullopt;
        }
        return JsonValue{std::move(members)};
    }

    std::string_view text_;
    std::size_t& at_;
};

}  // namespace

// On success `position` is just after the value; following space is not skipped, so a caller can
// go on reading from there.
std::optional<JsonValue> json_parse(std::string_view text, std::size_t& position) {
    return Reader(text, position).value(0);
}

std::optional<JsonValue> json_parse_whole(std::string_view text) {
    std::size_t at = 0;
    Reader reader(text, at);
    auto value = reader.value(0);
    if (!value) return std::nullopt;
    reader.skip_space();
    // Only white space may follow the value: "1 2" is refused.
    if (at != text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> json_number_to_u32(const JsonValue& value) {
    const double* n = value.as_number();
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. Infinity fails the upper bound, 1.5 fails the trunc test, and negative zero
    // passes and gives 0.
    if (!n || std::isnan(*n) || *n < 0 || *n > 4294967295.0 || std::trunc(*n) != *n) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint8_t> json_number_to_u8(const JsonValue& value) {
    const auto n = json_number_to_u32(value);
    if (!n || *n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

std::string json_quote(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters below; as unsigned values they are copied unchanged, so UTF-8 text stays as
        // it is.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += HEX[b >> 4];
                out += HEX[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace gw
