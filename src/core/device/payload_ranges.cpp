// SPDX-License-Identifier: MIT
#include "core/device/payload_ranges.h"

#include <algorithm>

#include "core/crypto/encoding.h"
#include "core/pattern/prefix_ranges.h"

namespace orlim::device {

namespace {

/**
 * The range of payloads whose first `bits` bits are `digits`' values of `bitsPerDigit` bits
 * each, most significant first; payloads beyond 160 bits of digits are cut off.
 */
PayloadRange rangeOfDigits(const std::vector<unsigned>& digits, unsigned bitsPerDigit) {
    PayloadRange r{};
    r.hi.fill(0xff);
    unsigned bit = 0;
    for (const unsigned d : digits) {
        for (unsigned b = bitsPerDigit; b-- > 0 && bit < 160; ++bit) {
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            if ((d >> b) & 1) r.lo[bit / 8] |= mask;
            else r.hi[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
    return r;
}

/** Sorted by lower end, overlapping and touching ranges joined. */
std::vector<PayloadRange> merged(std::vector<PayloadRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const PayloadRange& a, const PayloadRange& b) { return a.lo < b.lo; });
    std::vector<PayloadRange> out;
    for (const PayloadRange& r : ranges) {
        if (!out.empty() && r.lo <= out.back().hi) out.back().hi = std::max(out.back().hi, r.hi);
        else out.push_back(r);
    }
    return out;
}

/**
 * The ranges of addresses "<lead><digits>" where each digit is one character of `alphabet`:
 * nothing when an alternative does not start with `lead` or asks for nothing after it.
 */
std::optional<std::vector<PayloadRange>> digitRanges(const PatternSet& prefix, std::string_view lead,
                                                     std::string_view alphabet, unsigned bitsPerDigit,
                                                     bool lowerCaseDigits) {
    std::vector<PayloadRange> ranges;
    for (const Pattern& alternative : prefix.alternatives()) {
        const std::string& compared = alternative.compared();
        if (compared.size() <= lead.size() || compared.compare(0, lead.size(), lead) != 0) return std::nullopt;
        std::vector<unsigned> digits;
        bool possible = true;
        for (char c : std::string_view(compared).substr(lead.size())) {
            if (lowerCaseDigits && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            const std::size_t v = alphabet.find(c);
            if (v == std::string_view::npos) {
                possible = false;  // this alternative matches no address; the others may
                break;
            }
            digits.push_back(static_cast<unsigned>(v));
        }
        if (possible) ranges.push_back(rangeOfDigits(digits, bitsPerDigit));
    }
    if (ranges.empty()) return std::nullopt;
    return merged(std::move(ranges));
}

}  // namespace

std::optional<std::vector<PayloadRange>> prefixPayloadRanges(Network network, const PatternSet& prefix) {
    if (prefix.empty()) return std::nullopt;
    const NetworkInfo& info = networkInfo(network);
    switch (info.addressText) {
    case AddressText::base58Check: {
        const auto base58 = Base58PrefixRanges::of(network, prefix);
        if (!base58) return std::nullopt;
        std::vector<PayloadRange> ranges;
        for (const auto& [lo, hi] : base58->payloadRanges()) ranges.push_back({lo, hi});
        if (ranges.empty()) return std::nullopt;
        return ranges;
    }
    case AddressText::eip55Hex:
        // The checksum casing is decided on the host; the device compares the digits' values.
        return digitRanges(prefix, info.leadingChars, "0123456789abcdef", 4, true);
    case AddressText::bech32:
        // Bech32 is lower case: an upper-case letter that was not folded matches no address.
        return digitRanges(prefix, info.leadingChars, crypto::kBech32Alphabet, 5, false);
    }
    return std::nullopt;
}

}  // namespace orlim::device
