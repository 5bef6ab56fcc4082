// SPDX-License-Identifier: MIT
// UTF-8 as every reader of outside text in this program takes it: patterns, passphrases, names
// echoed in messages. One decoder, so that what one place accepts another never refuses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orlim::utf8 {

[[nodiscard]] constexpr bool isContinuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/**
 * The length of the well-formed UTF-8 sequence at `text[i]` (1 for ASCII) and its code point, or
 * 0 for a byte that begins none: a stray continuation byte, a sequence cut short, an overlong
 * form, a surrogate, or a value past U+10FFFF.
 */
[[nodiscard]] constexpr std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& cp) noexcept {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    char32_t least = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (!isContinuation(text[i + k])) return 0;
        cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

/** The index of the first byte that begins no well-formed sequence, if any. */
[[nodiscard]] constexpr std::optional<std::size_t> firstInvalidByte(std::string_view text) noexcept {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceAt(text, i, cp);
        if (len == 0) return i;
        i += len;
    }
    return std::nullopt;
}

/** The characters of well-formed text: every sequence has one byte that is no continuation byte. */
[[nodiscard]] constexpr std::size_t characters(std::string_view text) noexcept {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

/** The character that begins at byte `i`, with the continuation bytes that follow it. */
[[nodiscard]] constexpr std::string_view characterAt(std::string_view text, std::size_t i) noexcept {
    std::size_t len = 1;
    while (i + len < text.size() && isContinuation(text[i + len])) ++len;
    return text.substr(i, len);
}

}  // namespace orlim::utf8
