// Bounds-checked little-endian reads and the error types of every reader of
// disc and game data. Nothing here indexes a buffer without a check first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/core.h>


namespace gw {

using Bytes = std::span<const std::uint8_t>;

struct FormatError {
    enum class Kind { OutOfBounds, Invalid };
    Kind kind = Kind::Invalid;
    // OutOfBounds only; declared in this order on purpose (debug form follows it).
    const char* what = "";  // always a static text, so building the error allocates nothing
    std::uint64_t offset = 0;
    std::uint64_t len = 0;
    std::uint64_t size = 0;
    std::string text;  // Invalid only: the whole message
    // Prefixes added by callers on the way out ("box 3: ", "read replay "), outermost first.
    std::string context;

    static FormatError out_of_bounds(const char* what, std::uint64_t offset, std::uint64_t len,
                                     std::uint64_t size) {
        FormatError e;
        e.kind = Kind::OutOfBounds;
        e.what = what;
        e.offset = offset;
        e.len = len;
        e.size = size;
        return e;
    }
    static FormatError invalid(std::string text) {
        FormatError e;
        e.kind = Kind::Invalid;
        e.text = std::move(text);
        return e;
    }

    // The same error with `prefix` in front of its message and of any earlier context.
    FormatError with_context(std::string_view prefix) && {
        context.insert(0, prefix);
        return std::move(*this);
    }
    FormatError with_context(std::string_view prefix) const& { return FormatError(*this).with_context(prefix); }

    std::string message() const;  // what users and logs see
    std::string debug() const;    // variant and fields, numbers in decimal
    bool operator==(const FormatError&) const;
};

template <class T>
using FormatResult = std::expected<T, FormatError>;

// Evaluates the result `expr`; on an error returns it unchanged from the
// enclosing function, else moves the value into `lhs`, which is a declaration
// (`GW_TRY(const auto count, read_u32_le(b, 0));`) or an existing lvalue
// (`GW_TRY(part.lights, read_lights(payload));`). Declares a hidden variable,
// so a `case` that uses it needs its own braces.
#define GW_TRY(lhs, expr) GW_TRY_IMPL_(lhs, expr, GW_TRY_NAME_(__COUNTER__))
// Evaluates the result `expr` and returns its error unchanged, if any.
#define GW_TRY_VOID(expr)                                                                                       \
    do {                                                                                                        \
        if (auto gw_try_void_ = (expr); !gw_try_void_) return std::unexpected(std::move(gw_try_void_).error()); \
    } while (0)

#define GW_TRY_NAME2_(n) gw_try_##n##_
#define GW_TRY_NAME_(n) GW_TRY_NAME2_(n)
#define GW_TRY_IMPL_(lhs, expr, tmp)                          \
    auto tmp = (expr);                                        \
    if (!tmp) return std::unexpected(std::move(tmp).error()); \
    lhs = std::move(*tmp)

namespace detail {
// True when `len` bytes at `at` fit in `size`; by subtraction, so nothing wraps.
constexpr bool fits(std::uint64_t at, std::uint64_t len, std::uint64_t size) {
    return at <= size && size - at >= len;
}
}  // namespace detail

inline FormatResult<std::uint8_t> read_u8(Bytes bytes, std::uint64_t at) {
    if (!detail::fits(at, 1, bytes.size()))
        return std::unexpected(FormatError::out_of_bounds("u8", at, 1, bytes.size()));
    return bytes[at];
}

inline FormatResult<std::uint16_t> read_u16_le(Bytes bytes, std::uint64_t at) {
    if (!detail::fits(at, 2, bytes.size()))
        return std::unexpected(FormatError::out_of_bounds("u16", at, 2, bytes.size()));
    const std::uint8_t* p = bytes.data() + at;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline FormatResult<std::uint32_t> read_u32_le(Bytes bytes, std::uint64_t at) {
    if (!detail::fits(at, 4, bytes.size()))
        return std::unexpected(FormatError::out_of_bounds("u32", at, 4, bytes.size()));
    const std::uint8_t* p = bytes.data() + at;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// A float is read as "u32": its bits as an IEEE single.
inline FormatResult<float> read_f32_le(Bytes bytes, std::uint64_t at) {
    GW_TRY(const std::uint32_t bits, read_u32_le(bytes, at));
    return std::bit_cast<float>(bits);
}

inline FormatResult<Bytes> sub_slice(Bytes bytes, std::uint64_t at, std::uint64_t len, const char* what) {
    if (!detail::fits(at, len, bytes.size()))
        return std::unexpected(FormatError::out_of_bounds(what, at, len, bytes.size()));
    return bytes.subspan(at, len);
}

// Unchecked helpers for callers that checked a whole structure first.
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// The base of the formatters of types printed as one text: it takes no format
// spec and writes the text itself (fmt::format_to and the string formatter's
// own output are defined in fmt/format.h), so it needs only fmt/core.h, which
// every source reaching this header parses in half the time fmt/format.h takes.
struct TextFormatter {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    static fmt::format_context::iterator write(fmt::format_context& ctx, std::string_view text) {
        auto out = ctx.out();
        for (const char c : text) {
            *out++ = c;
        }
        return out;
    }
};

}  // namespace gw

template <>
struct fmt::formatter<gw::FormatError> : gw::TextFormatter {
    auto format(const gw::FormatError& e, fmt::format_context& ctx) const {
        return gw::TextFormatter::write(ctx, e.message());
    }
};
