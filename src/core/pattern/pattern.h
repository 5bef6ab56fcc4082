// What one field of a search asks for, parsed once, for every place that reads a pattern: the
// match filter, the difficulty model, the form and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/network.h"

namespace orlim {

/** Where in an address a field's text must stand. */
enum class PatternField : std::uint8_t { prefix, suffix, contains };

/**
 * One field's text as given, and as the filter compares it: when case is ignored, lower-cased
 * once here with Unicode's language-independent mapping (which can turn a non-ASCII character
 * into ASCII, such as the Kelvin sign into "k", or into several characters). Addresses are
 * ASCII, so their Unicode lower case is ASCII's; see foldAddress.
 */
class Pattern {
public:
    /** One character of the compared text; a non-ASCII one never stands in an address. */
    struct Char {
        char ch;                // the ASCII character, when `ascii`
        bool ascii;
        std::size_t byteIndex;  // where its source character starts in text()
    };

    /** The empty pattern: asks for nothing, matches every address. */
    Pattern() = default;
    Pattern(PatternField field, std::string text, bool caseSensitive);

    [[nodiscard]] PatternField field() const noexcept { return field_; }
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    [[nodiscard]] bool caseSensitive() const noexcept { return caseSensitive_; }
    [[nodiscard]] bool empty() const noexcept { return text_.empty(); }
    /** The text as the filter compares it with a (folded) address. */
    [[nodiscard]] const std::string& compared() const noexcept { return compared_; }
    /** The compared text character by character, for the difficulty model. */
    [[nodiscard]] const std::vector<Char>& chars() const noexcept { return chars_; }

    /**
     * Whether `address`, already folded as foldAddress does for this pattern's case rule, has
     * the text where the field wants it. The empty pattern matches everything.
     */
    [[nodiscard]] bool matches(std::string_view foldedAddress) const noexcept {
        switch (field_) {
        case PatternField::prefix: return matchesAs<PatternField::prefix>(foldedAddress);
        case PatternField::suffix: return matchesAs<PatternField::suffix>(foldedAddress);
        case PatternField::contains: return matchesAs<PatternField::contains>(foldedAddress);
        }
        return false;
    }
    /**
     * The same for a caller that knows the field: the filter runs this for every key on the
     * main thread, so the rule is inline and chosen at compile time.
     */
    template <PatternField F>
    [[nodiscard]] bool matchesAs(std::string_view foldedAddress) const noexcept {
        if (compared_.empty()) return true;
        if constexpr (F == PatternField::prefix) return foldedAddress.starts_with(compared_);
        else if constexpr (F == PatternField::suffix) return foldedAddress.ends_with(compared_);  // longer: no match
        else return foldedAddress.find(compared_) != std::string_view::npos;
    }

    /** Whether the text asks for more than `lead`, the characters every address begins with. */
    [[nodiscard]] bool asksForMoreThan(std::string_view lead) const;

    /** The stored prefix for what the user typed after the network's leading characters. */
    [[nodiscard]] static std::string prefixFromField(Network network, std::string_view typed);
    /** The inverse: the stored prefix without the network's leading characters. */
    [[nodiscard]] static std::string_view fieldFromPrefix(Network network, std::string_view prefix);

private:
    PatternField field_ = PatternField::contains;
    bool caseSensitive_ = true;
    std::string text_;
    std::string compared_;
    std::vector<Char> chars_;
};

/**
 * An address as the filter compares it: unchanged when case matters, otherwise ASCII
 * lower-cased into `buffer` (which must hold the address). No allocation: this runs per key.
 */
[[nodiscard]] inline std::string_view foldAddress(std::string_view address, bool caseSensitive,
                                                  std::span<char> buffer) noexcept {
    if (caseSensitive) return address;
    const std::size_t n = address.size() < buffer.size() ? address.size() : buffer.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = address[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return {buffer.data(), n};
}

/** The three fields of a configuration, parsed. */
struct ConfigPatterns {
    explicit ConfigPatterns(const VanityConfig& config);

    Pattern prefix;
    Pattern suffix;
    Pattern contains;

    /** Whether any field holds text at all. */
    [[nodiscard]] bool any() const noexcept { return !prefix.empty() || !suffix.empty() || !contains.empty(); }
};

}  // namespace orlim
