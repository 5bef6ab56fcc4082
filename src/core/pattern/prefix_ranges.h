// SPDX-License-Identifier: MIT
// Ruling a key out by its address prefix before the address is hashed into its checksum.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/pattern/pattern.h"

namespace orlim {

/**
 * A Base58Check address is the Base58 of one 25-byte number: version, 20 payload bytes, then a
 * four-byte checksum. Texts of one length that begin with the same characters are the texts of
 * one range of such numbers, and the checksum moves a number by less than 2^32; so the payload
 * alone tells whether some checksum could give the address a prefix. A key whose payload
 * cannot is dropped without the two SHA-256 and the Base58 of its address: that is the case
 * for nearly every key of a prefix search. Keys that may match are checked on their real text.
 */
class Base58PrefixRanges {
public:
    /**
     * The ranges of every alternative of `prefix` together (compared as the filter compares
     * them, so ignoring case where it does) for `network`. Nothing when they would not help:
     * the network's addresses are not Base58Check, the field is empty, an alternative is only
     * "1"s (leading zero bytes), or the alternatives have too many spellings between them.
     */
    [[nodiscard]] static std::optional<Base58PrefixRanges> of(Network network, const PatternSet& prefix);

    /** False only when no checksum gives the address of `payload` one of the prefixes. */
    [[nodiscard]] bool mayMatch(std::span<const std::uint8_t, 20> payload) const noexcept;

    /** Spellings of all alternatives beyond which ranges cost more than they save. */
    static constexpr std::size_t kMaxSpellings = 16384;

private:
    /** A 256-bit number, most significant byte first: compared as bytes, it compares as a number. */
    using Number = std::array<std::uint8_t, 32>;
    struct Range {
        Number lo, hi;  // inclusive
    };

    std::uint8_t version_ = 0;
    std::vector<Range> ranges_;  // sorted and disjoint
};

}  // namespace orlim
