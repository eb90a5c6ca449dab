// The Unicode tables of the text helpers against ICU itself: every scalar
// value's White_Space and full lower-case mapping, and the final-sigma rule.
#include <gtest/gtest.h>

#include "core/text.hpp"

#ifdef GW_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#endif

namespace gw {
namespace {

#ifdef GW_HAVE_ICU
// ICU's full lower-case mapping of a UTF-8 text, in the root locale.
std::string icu_lower(std::string_view s) {
    std::vector<UChar> in(s.size() * 2 + 4), out(s.size() * 4 + 16);
    int32_t in_len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(in.data(), static_cast<int32_t>(in.size()), &in_len, s.data(), static_cast<int32_t>(s.size()), &err);
    const int32_t out_len = u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(), in_len, "", &err);
    std::string utf8(static_cast<std::size_t>(out_len) * 3 + 4, '\0');
    int32_t utf8_len = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8_len, out.data(), out_len, &err);
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    utf8.resize(static_cast<std::size_t>(utf8_len));
    return utf8;
}
#endif

std::string utf8_of(char32_t c) {
    std::string s;
    utf8_append(s, c);
    return s;
}

TEST(TextCase, AgreesWithIcuOnEveryScalarValue) {
#ifndef GW_HAVE_ICU
    GTEST_SKIP() << "ICU (libicu-dev) is not installed";
#else
    int white_mismatch = 0, lower_mismatch = 0;
    std::string chunk = "A";  // a cased start, so each chunk is checked in a cased context
    char32_t chunk_first = 0;
    for (char32_t c = 0; c <= 0x110000; ++c) {
        // Chunks of 4096 characters keep the run short; only a sigma looks at
        // its neighbours, and the final-sigma test covers those.
        if (c == 0x110000 || chunk.size() > 4096 * 3) {
            if (to_lower(chunk) != icu_lower(chunk) && ++lower_mismatch < 5)
                ADD_FAILURE() << "lower case from U+" << std::hex << static_cast<std::uint32_t>(chunk_first);
            chunk = "A";
            chunk_first = c;
        }
        if (c == 0x110000) break;
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (is_white_space(c) != (u_isUWhiteSpace(static_cast<UChar32>(c)) != 0) && ++white_mismatch < 5)
            ADD_FAILURE() << "White_Space of U+" << std::hex << static_cast<std::uint32_t>(c);
        chunk += utf8_of(c);
    }
    EXPECT_EQ(white_mismatch, 0);
    EXPECT_EQ(lower_mismatch, 0);
#endif
}

TEST(TextCase, LowersWithTheFinalSigmaRule) {
    struct Row {
        const char* text;
        const char* lower;
    };
    const Row rows[] = {
        {"\xCE\xA3", "\xCF\x83"},                                  // alone: not final
        {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"},                  // after a letter, at the end
        {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},  // inside a word
        {"\xCE\x91\xCE\xA3 x", "\xCE\xB1\xCF\x82 x"},              // before a space
        {"\xCE\x91'\xCE\xA3", "\xCE\xB1'\xCF\x82"},                // an apostrophe is case-ignorable
        {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},
        {"1\xCE\xA3", "1\xCF\x83"},  // a digit is not cased
        {"\xC4\xB0", "i\xCC\x87"},   // one character, two out
        {"ANNA \xC3\x84", "anna \xC3\xA4"},
        {"a\xFF"
         "B",
         "a\xFF"
         "b"},  // invalid bytes stay
    };
    for (const Row& row : rows) {
        EXPECT_EQ(to_lower(row.text), row.lower) << row.text;
#ifdef GW_HAVE_ICU
        if (utf8_valid(row.text)) {
            EXPECT_EQ(icu_lower(row.text), row.lower) << row.text;
        }
#endif
    }
}

}  // namespace
}  // namespace gw
