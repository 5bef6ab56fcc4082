// SPDX-License-Identifier: MIT
#include "core/pattern/prefix_ranges.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/crypto/encoding.h"

namespace orlim {

namespace {

using Number = std::array<std::uint8_t, 32>;

/** The value of Base58 digits (no leading "1"s), at most 43 of them: 58^43 < 2^256. */
Number fromDigits(std::string_view digits) {
    std::array<std::uint32_t, 8> limbs{};  // least significant first
    for (const char c : digits) {
        std::uint64_t carry = crypto::kBase58Alphabet.find(c);
        for (auto& limb : limbs) {
            carry += std::uint64_t{limb} * 58;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }
    Number n{};
    for (std::size_t i = 0; i < limbs.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b)
            n[31 - 4 * i - b] = static_cast<std::uint8_t>(limbs[i] >> (8 * b));
    return n;
}

/** 256^k, and 256^k − 1. */
Number powerOf256(std::size_t k) {
    Number n{};
    n[31 - k] = 1;
    return n;
}
Number belowPowerOf256(std::size_t k) {
    Number n{};
    std::fill(n.end() - static_cast<std::ptrdiff_t>(k), n.end(), std::uint8_t{0xff});
    return n;
}

/**
 * Every address spelling of the compared prefix: itself, and where case is ignored each letter
 * in both cases that Base58 has. Empty when some character stands in no address; false when
 * there would be more than `limit`.
 */
bool spellingsOf(const std::string& compared, bool caseSensitive, std::size_t limit,
                 std::vector<std::string>& out) {
    out.assign(1, std::string());
    for (const char c : compared) {
        std::string options;
        if (crypto::kBase58Alphabet.find(c) != std::string_view::npos) options += c;
        if (!caseSensitive && c >= 'a' && c <= 'z') {
            const char upper = static_cast<char>(c - 'a' + 'A');
            if (crypto::kBase58Alphabet.find(upper) != std::string_view::npos) options += upper;
        }
        if (options.empty()) {
            out.clear();
            return true;
        }
        if (out.size() * options.size() > limit) return false;
        std::vector<std::string> longer;
        longer.reserve(out.size() * options.size());
        for (const std::string& s : out)
            for (const char o : options) longer.push_back(s + o);
        out = std::move(longer);
    }
    return true;
}

}  // namespace

std::optional<Base58PrefixRanges> Base58PrefixRanges::of(Network network, const PatternSet& prefix) {
    const NetworkInfo& info = networkInfo(network);
    // Every alternative has one spelling at least: a list longer than the limit is refused at once.
    if (info.addressText != AddressText::base58Check || prefix.empty() || prefix.alternatives().size() > kMaxSpellings)
        return std::nullopt;
    Base58PrefixRanges r;
    r.version_ = info.versionByte;
    std::size_t spellingsLeft = kMaxSpellings;
    for (const Pattern& alternative : prefix.alternatives()) {
        const std::string& compared = alternative.compared();
        // Leading "1"s stand for zero bytes, not digits: a prefix of nothing else is left to the text.
        const std::size_t ones = compared.find_first_not_of('1');
        if (ones == std::string::npos || ones > 24) return std::nullopt;

        std::vector<std::string> spellings;
        if (!spellingsOf(compared, prefix.caseSensitive(), spellingsLeft, spellings)) return std::nullopt;
        spellingsLeft -= spellings.size();
        // A text of `ones` "1"s and then digits that do not start with "1" is the address of
        // exactly the 25-byte numbers with `ones` leading zero bytes and that digits' value. For
        // each length the digits can have (25 bytes take at most 35), the spelling followed by
        // the least and by the greatest digits bounds one range.
        const Number fewestZeros = powerOf256(24 - ones);  // the byte after the zeros is not zero
        const Number mostValue = belowPowerOf256(25 - ones);
        for (const std::string& sp : spellings) {
            const std::string_view digits = std::string_view(sp).substr(ones);
            for (std::size_t length = digits.size(); length <= 35; ++length) {
                const std::size_t pad = length - digits.size();
                const Number lo = std::max(fromDigits(std::string(digits) + std::string(pad, '1')), fewestZeros);
                const Number hi = std::min(fromDigits(std::string(digits) + std::string(pad, 'z')), mostValue);
                if (lo <= hi) r.ranges_.push_back({lo, hi});
            }
        }
    }
    // Spellings of one prefix never share a number, but one alternative may begin with
    // another, and then its ranges lie inside the other's: merged, they are disjoint again.
    std::sort(r.ranges_.begin(), r.ranges_.end(), [](const Range& a, const Range& b) { return a.lo < b.lo; });
    std::vector<Range> merged;
    for (const Range& x : r.ranges_) {
        if (!merged.empty() && x.lo <= merged.back().hi) merged.back().hi = std::max(merged.back().hi, x.hi);
        else merged.push_back(x);
    }
    r.ranges_ = std::move(merged);
    return r;
}

bool Base58PrefixRanges::mayMatch(std::span<const std::uint8_t, 20> payload) const noexcept {
    // The address's number with the least and with the greatest checksum.
    Number lo{};
    lo[7] = version_;
    std::memcpy(lo.data() + 8, payload.data(), payload.size());
    Number hi = lo;
    std::fill(hi.begin() + 28, hi.end(), std::uint8_t{0xff});
    const auto it = std::partition_point(ranges_.begin(), ranges_.end(), [&](const Range& r) { return r.hi < lo; });
    return it != ranges_.end() && it->lo <= hi;
}

}  // namespace orlim
