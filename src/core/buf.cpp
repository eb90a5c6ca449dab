/*
 * Renders a FormatError as a message or as a debug form and compares two of them. Each function
 * branches on the kind first, because only that kind's fields carry meaning.
 */
#include "core/buf.hpp"

#include <cstring>

#include <fmt/core.h>

namespace gw {

std::string FormatError::message() const {
    if (kind == Kind::Invalid) return context + text;
    return fmt::format("{}read out of bounds for {} at {:#x} (+{:#x}) in a {:#x}-byte buffer", context, what, offset,
                       len, size);
}

std::string FormatError::debug() const {
    const std::string base = kind == Kind::Invalid
                                 ? fmt::format("Invalid({:?})", text)
                                 : fmt::format("OutOfBounds {{ what: {:?}, offset: {}, len: {}, size: {} }}",
                                               std::string_view(what), offset, len, size);
    return context.empty() ? base : fmt::format("Context({:?}, {})", context, base);
}

bool FormatError::operator==(const FormatError& o) const {
    if (kind != o.kind || context != o.context) return false;
    if (kind == Kind::Invalid) return text == o.text;
    // Compared as text, not as pointers: equal literals from different source files may have
    // different addresses.
    return std::string_view(what) == o.what && offset == o.offset && len == o.len && size == o.size;
}

}  // namespace gw
