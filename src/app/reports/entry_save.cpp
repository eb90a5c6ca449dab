#include "app/reports/entry_save.hpp"

#include <string>

#include "core/buf.hpp"
#include "core/short_list.hpp"

namespace gw::app {

namespace {

// The list grows with what the data holds, not with the count: a count from
// a damaged file cannot reserve more than the bytes it would read.
template <class T, class Read>
std::expected<std::vector<T>, Error> read_list(EntrySaveReader& reader, std::uint64_t count, Read read) {
    std::vector<T> values;
    for (std::uint64_t i = 0; i < count; ++i) {
        const FormatResult<T> value = read(reader.data, reader.position);
        if (!value) return std::unexpected(Error(std::string(ENTRY_SAVE_TRUNCATED)));
        short_list_push(values, *value);
        reader.position += sizeof(T);
    }
    return values;
}

}  // namespace

std::expected<std::vector<std::uint32_t>, Error> read_u32_list(EntrySaveReader& reader, std::uint64_t count) {
    return read_list<std::uint32_t>(reader, count, read_u32_le);
}

std::expected<std::vector<std::uint16_t>, Error> read_u16_list(EntrySaveReader& reader, std::uint64_t count) {
    return read_list<std::uint16_t>(reader, count, read_u16_le);
}

}  // namespace gw::app
