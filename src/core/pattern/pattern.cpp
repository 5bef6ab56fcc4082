#include "core/pattern/pattern.h"

#include <algorithm>

#include <QList>
#include <QString>

namespace orlim {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/** Decodes one UTF-8 sequence at text[i]; 0 for a malformed one. */
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b >= 0xc2 && b <= 0xdf) { len = 2; cp = b & 0x1fu; min = 0x80; }
    else if (b >= 0xe0 && b <= 0xef) { len = 3; cp = b & 0x0fu; min = 0x800; }
    else if (b >= 0xf0 && b <= 0xf4) { len = 4; cp = b & 0x07u; min = 0x10000; }
    else return 0;
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xc0u) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3fu);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

std::vector<Pattern::Char> charsOf(std::string_view text, bool caseSensitive) {
    std::vector<Pattern::Char> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back({caseSensitive ? c : asciiLower(c), true, i});
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(text, i, cp);
        if (len == 0 || caseSensitive) {
            out.push_back({0, false, i});
            i += std::max<std::size_t>(len, 1);
            continue;
        }
        for (const char32_t lower : QString::fromUcs4(&cp, 1).toLower().toUcs4()) {
            if (lower < 0x80) out.push_back({static_cast<char>(lower), true, i});
            else out.push_back({0, false, i});
        }
        i += len;
    }
    return out;
}

}  // namespace

Pattern::Pattern(PatternField field, std::string text, bool caseSensitive)
    : field_(field), caseSensitive_(caseSensitive), text_(std::move(text)),
      compared_(caseSensitive ? text_ : QString::fromStdString(text_).toLower().toStdString()),
      chars_(charsOf(text_, caseSensitive)) {}

bool Pattern::asksForMoreThan(std::string_view lead) const {
    if (compared_.empty()) return false;
    const Pattern leadOnly(field_, std::string(lead), caseSensitive_);
    return compared_ != leadOnly.compared_;
}

std::string Pattern::prefixFromField(Network network, std::string_view typed) {
    return std::string(leadingChars(network)).append(typed);
}

std::string_view Pattern::fieldFromPrefix(Network network, std::string_view prefix) {
    const std::string_view lead = leadingChars(network);
    return prefix.starts_with(lead) ? prefix.substr(lead.size()) : prefix;
}

ConfigPatterns::ConfigPatterns(const VanityConfig& config)
    : prefix(PatternField::prefix, config.prefix(), config.caseSensitive()),
      suffix(PatternField::suffix, config.suffix(), config.caseSensitive()),
      contains(PatternField::contains, config.contains(), config.caseSensitive()) {}

}  // namespace orlim
