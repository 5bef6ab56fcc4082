// SPDX-License-Identifier: MIT
// How hard a vanity pattern is: the chance that one random key's address meets it, and the
// figures the window and orlim-cli derive from that chance.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/models/network.h"

namespace orlim {

/** An alternative of a field that no address of the network can ever meet. */
struct ImpossibleAlternative {
    std::string text;  // as given (a prefix with the network's leading characters)
    /**
     * The byte index in `text` of the first character (the last one for a suffix) that can
     * never stand where the field puts it; empty for a text that is merely longer than any
     * address, where no one character is to blame.
     */
    std::optional<std::size_t> badCharIndex;
    /**
     * For a prefix that is only longer than every address that begins as it does (in Base58 the
     * first digits bound the length, "1a…" has at most 33 characters): the bytes of `text` that
     * make the shortest such beginning, and the most characters an address with it has.
     * badCharIndex is then empty.
     */
    struct LengthBound {
        std::size_t beginningBytes;
        int longest;
    };
    std::optional<LengthBound> tooLong;
};

/** How likely one random address meets one field (prefix, suffix or contains) of a pattern. */
struct PatternVerdict {
    /**
     * That some alternative of the field matches: 1 for an empty field, 0 when none ever can.
     * Exact for prefixes and suffixes. For contains, the chance that some alternative stands
     * somewhere in the address, each address counted once however often a text occurs in it:
     * exact for Base58 and for hexadecimal addresses, and for Bech32 up to the small dependence
     * of its checksum on the program. A list of more alternatives than one count takes (some
     * dozens of characters in all) combines groups of them as if they were independent.
     */
    double probability = 1.0;
    /** The alternatives that can never match, in the order given; all of them when 0. */
    std::vector<ImpossibleAlternative> impossible;
};

/** The chance per key for a whole configuration, and the verdict on each of its fields. */
struct Difficulty {
    /**
     * Product of the three field probabilities; 0 when any field can never match, or when the
     * prefix and the suffix cannot stand in one address together.
     */
    double p = 1.0;
    PatternVerdict prefix;
    PatternVerdict suffix;
    PatternVerdict contains;
    /**
     * Each field alone can match, but prefix and suffix together cannot: the address is too
     * short for any prefix with any suffix, and where they overlap they want different characters.
     */
    bool prefixSuffixClash = false;
};

/**
 * The chance that one random key's address passes the match filter for `config`.
 *
 * Prefix and suffix are exact under the model that hash outputs are uniform (the low digits of
 * a long address count as uniform where they provably are to within 2^-44); contains as the
 * field's verdict says. The three fields are treated as independent. Cheap enough to run on
 * every keystroke.
 */
[[nodiscard]] Difficulty estimateDifficulty(const VanityConfig& config);

/**
 * Keys needed for a 50 % chance of at least one match: ln 0.5 / ln(1 − p); +inf for p ≤ 0,
 * 0 for p ≥ 1.
 */
[[nodiscard]] double keysForHalfChance(double p);

/** 1 − (1 − p)^checked, the chance that at least one match is among `checked` keys. */
[[nodiscard]] double chanceFoundBy(double p, double checked);

}  // namespace orlim
