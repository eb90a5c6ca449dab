// The program's JSON: a value tree read from a byte text and the string
// writer. The reader takes standard JSON and is lenient about the form of
// numbers (a leading plus, leading zeros, a point with no digit on one side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace gw {

struct JsonValue;
// One member of an object: its key, then its value. Declared apart from the
// value so that the value can hold a list of them while it is incomplete.
struct JsonMember;

// Members in the order of the text; duplicate keys are all kept.
using JsonMembers = std::vector<JsonMember>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
    // Null, Bool, Number, String, Array, Object.
    std::variant<std::monostate, bool, double, std::string, JsonArray, JsonMembers> kind;

    bool is_null() const { return kind.index() == 0; }
    const bool* as_bool() const { return std::get_if<bool>(&kind); }
    const double* as_number() const { return std::get_if<double>(&kind); }
    const std::string* as_string() const { return std::get_if<std::string>(&kind); }
    const JsonArray* as_array() const { return std::get_if<JsonArray>(&kind); }
    const JsonMembers* as_object() const { return std::get_if<JsonMembers>(&kind); }

    // The value of the first member whose key equals `name` byte for byte;
    // none for a value that is not an object or has no such member.
    const JsonValue* get(std::string_view name) const;

    bool operator==(const JsonValue&) const = default;
};

struct JsonMember {
    std::string first;  // the key
    JsonValue second;   // the value
    bool operator==(const JsonMember&) const = default;
};

// Deeper nesting than this fails: a hostile reply must not exhaust the stack.
inline constexpr std::size_t JSON_MAX_DEPTH = 64;

// Reads one value at `position`, after any white space, and leaves `position`
// just after it. None on any failure (no detail); what follows is not looked at.
std::optional<JsonValue> json_parse(std::string_view text, std::size_t& position);

// One value followed by nothing but white space, or none.
std::optional<JsonValue> json_parse_whole(std::string_view text);

// The number when the value is a number without a fractional part in the
// type's range; otherwise none.
std::optional<std::uint32_t> json_number_to_u32(const JsonValue& value);
std::optional<std::uint8_t> json_number_to_u8(const JsonValue& value);

// The text as a JSON string literal, quotes included.
std::string json_quote(std::string_view text);

}  // namespace gw
