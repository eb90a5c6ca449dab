// A text table for page tests: string n (its id, bank 0) reads "text n" for
// n from 1 to `count`, unless `chosen` names its own text for n.
//
//   const TextTable texts = test::numbered_texts(1700, {{709, "Bonus"}});  // get(709) "Bonus", get(3) "text 3"
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "formats/text/text_table.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::test {

inline TextTable numbered_texts(std::uint32_t count, const std::map<std::uint32_t, std::string>& chosen = {}) {
    TextTableBuilder b;
    for (std::uint32_t n = 1; n <= count; ++n) {
        const auto it = chosen.find(n);
        b.add_string(it != chosen.end() ? it->second : fmt::format("text {}", n));
    }
    b.fixups({0});
    FormatResult<TextTable> table = TextTable::parse(b.build().bytes);
    if (!table) throw std::logic_error("the numbered text table does not read back");
    return std::move(*table);
}

}  // namespace gw::test
