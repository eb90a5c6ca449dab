// Writes sequence table entries (.bin kind 5). No tool outside this project reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace gw::test {

class SequenceTableBuilder {
public:
    SequenceTableBuilder(std::uint32_t id, std::uint16_t value = 0, bool flag = false)
        : id_(id), value_(value), flag_(flag) {}
    // A record with its stated count `n` and exactly the values given (the
    // reader expects n + 3 for kind 0, n + 2 for kinds 1 to 4, n otherwise).
    SequenceTableBuilder& record(std::uint8_t kind, std::uint8_t n, std::vector<std::uint16_t> values);
    // Bits 9 to 14 of the count word, which readers ignore.
    SequenceTableBuilder& unused_count_bits(std::uint16_t bits);
    std::vector<std::uint8_t> build() const;

private:
    struct Record {
        std::uint8_t kind, n;
        std::vector<std::uint16_t> values;
    };
    std::uint32_t id_;
    std::uint16_t value_;
    bool flag_;
    std::uint16_t unused_ = 0;
    std::vector<Record> records_;
};

}  // namespace gw::test
