// SPDX-License-Identifier: MIT
#include <string_view>

#include <gtest/gtest.h>

#include "core/text/trim.h"
#include "core/text/utf8.h"

namespace {

using namespace std::string_view_literals;
using orlim::utf8::sequenceAt;

// Cases from Markus Kuhn's "UTF-8 decoder capability and stress test" (UTF-8-test.txt): the
// boundaries of each length, and what a decoder must refuse.
TEST(Utf8Test, SequencesAreDecodedAndMalformedOnesRefused) {
    const struct {
        std::string_view bytes;
        std::size_t length;  // 0: refused
        char32_t codePoint;
    } cases[] = {
        {"\x00"sv, 1, 0x0},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xEF\xBF\xBE", 3, 0xFFFE},  // a non-character, but well formed
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xCE\xBA", 2, 0x3BA},  // the kappa of "κόσμε"
        // Refused:
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\x80", 0, 0},              // unexpected continuation bytes
        {"\xBF", 0, 0},
        {"\xC2", 0, 0},  // last byte missing
        {"\xE0\x80", 0, 0},
        {"\xF0\x90\x80", 0, 0},
        {"\xC2\x41", 0, 0},  // a start byte followed by no continuation
        {"\xFE", 0, 0},      // impossible bytes
        {"\xFF", 0, 0},
        {"\xC0\xAF", 0, 0},  // overlong '/'
        {"\xE0\x80\xAF", 0, 0},
        {"\xF0\x80\x80\xAF", 0, 0},
        {"\xC1\xBF", 0, 0},  // the longest overlong of each length
        {"\xE0\x9F\xBF", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        {"\xED\xA0\x80", 0, 0},  // surrogates U+D800 and U+DFFF
        {"\xED\xBF\xBF", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        char32_t cp = 0xFFFFFFFF;
        const std::size_t length = sequenceAt(c.bytes, 0, cp);
        EXPECT_EQ(length, c.length);
        if (c.length != 0) {
            EXPECT_EQ(cp, c.codePoint);
        }
        EXPECT_EQ(orlim::utf8::firstInvalidByte(c.bytes), c.length == 0 ? std::optional<std::size_t>(0) : std::nullopt);
    }
}

TEST(Utf8Test, TextIsWalkedByCharacters) {
    constexpr std::string_view kosme = "\xCE\xBA\xE1\xBD\xB9\xCF\x83\xCE\xBC\xCE\xB5";  // "κόσμε"
    EXPECT_EQ(orlim::utf8::characters(kosme), 5u);
    EXPECT_EQ(orlim::utf8::firstInvalidByte(kosme), std::nullopt);
    EXPECT_EQ(orlim::utf8::characterAt(kosme, 2), "\xE1\xBD\xB9");
    EXPECT_EQ(orlim::utf8::characterAt("ab", 1), "b");
    // A sequence cut at the end of the text is named where it begins.
    EXPECT_EQ(orlim::utf8::firstInvalidByte("abc\xE1\xBD"), 3u);
}

TEST(TrimTest, OnlyTheGivenBlanksGoAndOnlyAtTheEnds) {
    using orlim::text::trimmed;
    EXPECT_EQ(trimmed(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimmed(" \r\n"), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed("\ta\t", " \r"), "\ta\t");  // a tab that separates fields stays
}

}  // namespace
