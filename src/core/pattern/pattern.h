// SPDX-License-Identifier: MIT
// What one field of a search asks for, parsed once, for every place that reads a pattern: the
// match filter, the difficulty model, the form and the command line.
#pragma once

#include <array>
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
    /**
     * The compared text character by character, for the difficulty model. Made on each call:
     * a list of millions of alternatives would otherwise hold them all, while the filter,
     * which holds its patterns for the whole search, never reads them.
     */
    [[nodiscard]] std::vector<Char> chars() const;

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

    /**
     * The stored prefix for what the user typed after the network's leading characters: each
     * alternative gets them in front; a field with none at all is the leading characters alone.
     */
    [[nodiscard]] static std::string prefixFromField(Network network, std::string_view typed);
    /** The inverse: the stored prefix with each alternative's leading characters taken off. */
    [[nodiscard]] static std::string fieldFromPrefix(Network network, std::string_view prefix);

private:
    PatternField field_ = PatternField::contains;
    bool caseSensitive_ = true;
    std::string text_;
    std::string compared_;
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

/**
 * The alternatives of a field's text: its parts between commas, blanks around them trimmed, the
 * empty ones dropped. No address holds a comma or a blank, so a text without commas is its own
 * one alternative, and a comma never changes what a text that could match asks for.
 */
[[nodiscard]] std::vector<std::string_view> splitAlternatives(std::string_view text);

/**
 * The indices of `texts` in the order a trie walks them: character by character from the first
 * (from the last for a suffix), each text before those that begin (end) with it, equal texts by
 * index. Quick for millions of texts, whose first characters mostly decide.
 */
[[nodiscard]] std::vector<std::uint32_t> walkOrder(const std::vector<std::string_view>& texts, PatternField field);

/**
 * The compared texts of many alternatives in a trie, so that one address is checked against all
 * of them in time that grows with the address, not with their number: a prefix walks down from
 * the first character, a suffix from the last, and "contains" runs the trie as an Aho-Corasick
 * automaton. Texts with a character no address has (anything not ASCII) are left out.
 */
class AlternativeMatcher {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    /**
     * Transitions in a table of nodes × characters, while it takes no more entries than this:
     * one look-up a character instead of a search among a node's edges (and, for contains, its
     * fail links). Some thousands of short alternatives fit; past that the edges are searched.
     */
    static constexpr std::size_t kMaxTableEntries = std::size_t{1} << 20;

    AlternativeMatcher() = default;
    /**
     * `texts[i]` as the filter compares it, for `field`; a match reports its index i. The
     * transitions go in a table when it takes at most `maxTableEntries`.
     */
    AlternativeMatcher(PatternField field, const std::vector<std::string_view>& texts,
                       std::size_t maxTableEntries = kMaxTableEntries);

    /** The index of an alternative the folded address meets where `field` puts it; kNone if none. */
    [[nodiscard]] std::size_t find(std::string_view foldedAddress) const noexcept;

private:
    [[nodiscard]] std::int32_t child(std::int32_t node, unsigned char c) const noexcept;
    void buildTable(const std::vector<std::int32_t>& breadthFirst, std::size_t maxEntries);

    PatternField field_ = PatternField::prefix;
    struct Node {
        std::uint32_t firstEdge = 0, edgeCount = 0;
        std::int32_t fail = 0;  // contains: the longest proper suffix of this node's text that is a node
        std::int32_t match = -1;  // an alternative ending here, or (contains) at a suffix of it
    };
    std::vector<Node> nodes_;
    std::vector<unsigned char> edgeChar_;  // each node's edges, sorted by character
    std::vector<std::int32_t> edgeNode_;
    std::array<std::int32_t, 128> rootNext_{};  // the root's edges; -1: none
    std::array<std::uint8_t, 128> symbol_{};     // a character's column in the table; 0: in no alternative
    std::size_t symbols_ = 1;
    std::vector<std::int32_t> table_;  // next node by node and column; -1: no alternative goes on
};

/** What a field's alternatives are parsed for. */
enum class PatternUse : std::uint8_t {
    matching,  // addresses are checked against them
    judging,   // only their alternatives are read (the difficulty model): no matcher is built
};

/**
 * One field with all its alternatives: it matches an address when any alternative does, and
 * matches every address when it has none (an empty field, as before alternatives existed).
 */
class PatternSet {
public:
    PatternSet() = default;
    /** With PatternUse::judging, matchesAs must not be called: there is nothing to match with. */
    PatternSet(PatternField field, std::string_view text, bool caseSensitive, PatternUse use = PatternUse::matching);

    [[nodiscard]] PatternField field() const noexcept { return field_; }
    [[nodiscard]] bool caseSensitive() const noexcept { return caseSensitive_; }
    [[nodiscard]] bool empty() const noexcept { return alternatives_.empty(); }
    /** The alternatives in the order given, each once (by the text the filter compares). */
    [[nodiscard]] const std::vector<Pattern>& alternatives() const noexcept { return alternatives_; }

    /**
     * Whether some alternative meets the folded address where the field (F) wants it; one
     * alternative keeps the inline rule, which is quickest.
     */
    template <PatternField F>
    [[nodiscard]] bool matchesAs(std::string_view foldedAddress) const noexcept {
        if (alternatives_.empty()) return true;
        if (single_) return alternatives_[0].matchesAs<F>(foldedAddress);
        return matcher_.find(foldedAddress) != AlternativeMatcher::kNone;
    }
    /** Whether every alternative asks for more than `lead`; false for an empty field. */
    [[nodiscard]] bool asksForMoreThan(std::string_view lead) const;

private:
    PatternField field_ = PatternField::contains;
    bool caseSensitive_ = true;
    std::vector<Pattern> alternatives_;
    bool single_ = false;  // one alternative: compared directly, which is quickest
    AlternativeMatcher matcher_;
};

/** The three fields of a configuration, parsed. */
struct ConfigPatterns {
    explicit ConfigPatterns(const VanityConfig& config, PatternUse use = PatternUse::matching);

    PatternSet prefix;
    PatternSet suffix;
    PatternSet contains;

    /** Whether any field holds text at all. */
    [[nodiscard]] bool any() const noexcept { return !prefix.empty() || !suffix.empty() || !contains.empty(); }
};

}  // namespace orlim
