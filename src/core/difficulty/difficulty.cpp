// SPDX-License-Identifier: MIT
// The difficulty model: counts, with exact integers, the payload values whose address text
// meets a pattern, and turns the count into a chance only at the end.
#include "core/difficulty/difficulty.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/crypto/encoding.h"
#include "core/pattern/pattern.h"

namespace orlim {

namespace {

__extension__ typedef unsigned __int128 Wide;

// Payload values stay below 2^200 and counts of them below 2^206, so 256 bits leave room for
// every intermediate product.
struct U256 {
    std::array<std::uint64_t, 4> w{};  // least significant limb first

    static U256 of(std::uint64_t v) {
        U256 r;
        r.w[0] = v;
        return r;
    }
    static U256 pow2(unsigned k) {
        U256 r;
        r.w[k / 64] = std::uint64_t{1} << (k % 64);
        return r;
    }


    U256& operator+=(const U256& o) {
        unsigned carry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const Wide s = Wide{w[i]} + o.w[i] + carry;
            w[i] = static_cast<std::uint64_t>(s);
            carry = static_cast<unsigned>(s >> 64);
        }
        return *this;
    }
    U256& operator-=(const U256& o) {
        unsigned borrow = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const Wide d = Wide{w[i]} - o.w[i] - borrow;
            w[i] = static_cast<std::uint64_t>(d);
            borrow = static_cast<unsigned>(d >> 64) & 1u;
        }
        return *this;
    }
    friend U256 operator+(U256 a, const U256& b) { return a += b; }
    friend U256 operator-(U256 a, const U256& b) { return a -= b; }

    // Truncated to 256 bits; callers never need more.
    friend U256 operator*(const U256& a, const U256& b) {
        U256 r;
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; i + j < 4; ++j) {
                const Wide t = Wide{a.w[i]} * b.w[j] + r.w[i + j] + carry;
                r.w[i + j] = static_cast<std::uint64_t>(t);
                carry = static_cast<std::uint64_t>(t >> 64);
            }
        }
        return r;
    }

    /** Divides in place and returns the remainder. */
    std::uint32_t divSmall(std::uint32_t d) {
        Wide rem = 0;
        for (std::size_t i = 4; i-- > 0;) {
            const Wide cur = rem << 64 | w[i];
            w[i] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint32_t>(rem);
    }

    [[nodiscard]] double toDouble() const {
        double r = 0;
        for (std::size_t i = 4; i-- > 0;) r = r * 0x1p64 + static_cast<double>(w[i]);
        return r;
    }

    friend std::strong_ordering operator<=>(const U256& a, const U256& b) {
        for (std::size_t i = 4; i-- > 0;)
            if (a.w[i] != b.w[i]) return a.w[i] <=> b.w[i];
        return std::strong_ordering::equal;
    }
    friend bool operator==(const U256&, const U256&) = default;
};

constexpr int kMaxDigits = 35;  // 58^35 > 2^200 > every payload value
constexpr int kPayloadBits = 192;  // the uniform part after the version byte

const std::array<U256, kMaxDigits + 1>& powers58() {
    static const auto table = [] {
        std::array<U256, kMaxDigits + 1> t;
        t[0] = U256::of(1);
        for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * U256::of(58);
        return t;
    }();
    return table;
}

/** Base58 digits of x without leading zero digits; 0 for x = 0. */
int digitCount(const U256& x) {
    const auto& pow = powers58();
    int n = 0;
    while (n <= kMaxDigits && pow[static_cast<std::size_t>(n)] <= x) ++n;
    return n;
}

/** A value below or equal to 58^L seen as exactly L digits, with the parts a count needs. */
class DigitView {
public:
    DigitView(U256 x, int length) : length_(length) {
        const auto& pow = powers58();
        const auto len = static_cast<std::size_t>(length);
        full_ = x == pow[len];
        if (full_) return;
        for (std::size_t i = len; i-- > 0;) digits_[i] = static_cast<std::uint8_t>(x.divSmall(58));
        for (std::size_t i = 0; i < len; ++i)
            top_[i + 1] = top_[i] * U256::of(58) + U256::of(digits_[i]);
        for (std::size_t i = len; i-- > 0;)
            low_[i] = low_[i + 1] + U256::of(digits_[i]) * pow[len - 1 - i];
    }

    /** Whether the value is 58^L itself, which has no L-digit form. */
    [[nodiscard]] bool full() const noexcept { return full_; }
    /** Digit i of the L-digit form, the most significant first. */
    [[nodiscard]] unsigned digit(std::size_t i) const noexcept { return digits_[i]; }

    /**
     * How many values below this one have, in their own L-digit form, digit ds + j in masks[j]
     * for every j. sizes[j] is the number of digit strings masks[j..] accept together.
     */
    [[nodiscard]] U256 countBelow(std::size_t ds, std::span<const std::uint64_t> masks,
                                  std::span<const std::uint64_t> sizes) const {
        const auto& pow = powers58();
        const auto len = static_cast<std::size_t>(length_);
        const auto w = masks.size();
        if (full_) return U256::of(sizes[0]) * pow[len - w];
        // Values with smaller leading digits take any accepted window and any tail; those that
        // share the leading digits take a smaller accepted window and any tail, or this very
        // window and a smaller tail.
        std::uint64_t smaller = 0;
        bool same = true;
        for (std::size_t j = 0; j < w; ++j) {
            const unsigned x = digits_[ds + j];
            smaller += static_cast<std::uint64_t>(
                           std::popcount(masks[j] & ((std::uint64_t{1} << x) - 1))) *
                       sizes[j + 1];
            if (!(masks[j] >> x & 1)) {
                same = false;
                break;
            }
        }
        U256 r = (top_[ds] * U256::of(sizes[0]) + U256::of(smaller)) * pow[len - ds - w];
        if (same) r += low_[ds + w];
        return r;
    }

private:
    int length_;
    bool full_ = false;
    std::array<std::uint8_t, kMaxDigits> digits_{};
    std::array<U256, kMaxDigits + 1> top_{};  // top_[s]: the value of digits [0, s)
    std::array<U256, kMaxDigits + 1> low_{};  // low_[k]: the value of digits [k, L)
};

/**
 * The payload values in [lo, hi) whose addresses are `ones` characters "1" followed by exactly
 * `digits` Base58 digits (the value without leading zero digits).
 */
struct Segment {
    int ones;
    int digits;
    U256 size;  // hi − lo
    double sizeApprox;
    DigitView lo, hi;
};

/** A Base58 network: its payload values, out of 2^192, split into segments. */
struct Base58Space {
    std::vector<Segment> segments;
    int minLength = 0;
    int maxLength = 0;
};

/** Splits [lo, hi), where every address has `ones` leading ones, by digit count. */
void addSegments(Base58Space& space, int ones, const U256& lo, const U256& hi) {
    const auto& pow = powers58();
    for (int digits = digitCount(lo); digits <= digitCount(hi - U256::of(1)); ++digits) {
        const auto d = static_cast<std::size_t>(digits);
        const U256 a = digits == 0 ? lo : std::max(lo, pow[d - 1]);
        const U256 b = std::min(hi, pow[d]);
        if (a < b)
            space.segments.push_back(
                {ones, digits, b - a, (b - a).toDouble(), {a, digits}, {b, digits}});
    }
}

// A hash of the key gives 20 bytes, followed by a 4-byte checksum that is itself a hash, so the
// 24 bytes after the version byte are taken as uniform.
//
// Version 0 (Bitcoin): each zero byte at the start of those 24 adds a "1" after the one the
// version byte gives; the all-zero value is an address of 25 ones. Any other version (Tron's
// 0x41) is never zero, so every address is the digits of a value in [v · 2^192, (v+1) · 2^192):
// for Tron the first is always "T", the second only "9" to "Z".
Base58Space makeBase58Space(std::uint8_t version) {
    Base58Space s;
    if (version == 0) {
        for (int zeros = 0; zeros < 24; ++zeros)
            addSegments(s, 1 + zeros, U256::pow2(static_cast<unsigned>(8 * (23 - zeros))),
                        U256::pow2(static_cast<unsigned>(8 * (24 - zeros))));
        addSegments(s, 25, U256{}, U256::of(1));
    } else {
        addSegments(s, 0, U256::pow2(kPayloadBits) * U256::of(version),
                    U256::pow2(kPayloadBits) * U256::of(version + 1u));
    }
    s.minLength = std::numeric_limits<int>::max();
    for (const Segment& seg : s.segments) {
        s.minLength = std::min(s.minLength, seg.ones + seg.digits);
        s.maxLength = std::max(s.maxLength, seg.ones + seg.digits);
    }
    return s;
}

/** The space of a Base58Check network, made once for each on first use. */
const Base58Space& base58Space(Network network) {
    static const auto spaces = [] {
        std::array<Base58Space, kNetworkCount> all;
        for (std::size_t i = 0; i < kNetworkCount; ++i)
            if (kNetworks[i].addressText == AddressText::base58Check)
                all[i] = makeBase58Space(kNetworks[i].versionByte);
        return all;
    }();
    return spaces[static_cast<std::size_t>(network)];
}

using Field = PatternField;

/**
 * Counts payload values whose address meets the pattern, each character given as a mask of
 * the Base58 digits it accepts there; for contains, (value, place) pairs.
 *
 * A window of digits that starts deep enough that the segment spans more than 2^45 whole
 * cycles of the digits from there down meets every combination equally often, up to the two
 * partial cycles at the ends; it is counted as that share of the segment, within 2^-44 of the
 * exact count. Everywhere else the count is exact.
 */
double base58Probability(const Base58Space& space, Field field,
                         std::span<const std::uint64_t> masks) {
    const auto n = static_cast<int>(masks.size());
    if (n == 0) return 1.0;
    if (n > space.maxLength) return 0.0;
    if (std::ranges::find(masks, std::uint64_t{0}) != masks.end()) return 0.0;

    // sizes[j]: how many digit strings masks[j..] accept together (at most 2 choices a place);
    // shares[j]: the same as a share of all strings of that length
    std::array<std::uint64_t, kMaxDigits + 1> sizes{};
    std::array<double, kMaxDigits + 1> shares{};
    sizes[masks.size()] = 1;
    shares[masks.size()] = 1;
    for (std::size_t j = masks.size(); j-- > 0;) {
        const int choices = std::popcount(masks[j]);
        sizes[j] = sizes[j + 1] * static_cast<std::uint64_t>(choices);
        shares[j] = shares[j + 1] * choices / 58.0;
    }
    // acceptsOnes[k]: the first k characters may all be "1"
    std::array<bool, kMaxDigits + 1> acceptsOnes{};
    acceptsOnes[0] = true;
    for (std::size_t j = 0; j < masks.size(); ++j)
        acceptsOnes[j + 1] = acceptsOnes[j] && (masks[j] & 1);

    static const auto uniformFrom = [] {
        std::array<double, kMaxDigits + 1> t{};
        for (std::size_t c = 0; c < t.size(); ++c)
            t[c] = std::ldexp(std::pow(58.0, static_cast<double>(c)), 45);
        return t;
    }();

    U256 exact;
    double uniform = 0;
    for (const Segment& seg : space.segments) {
        const int length = seg.ones + seg.digits;
        if (n > length) continue;
        const int first = field == Field::suffix ? length - n : 0;
        const int last = field == Field::prefix ? 0 : length - n;
        for (int s = first; s <= last; ++s) {
            const auto k = static_cast<std::size_t>(std::clamp(seg.ones - s, 0, n));
            if (!acceptsOnes[k]) continue;
            if (k == masks.size()) {
                exact += seg.size;
                continue;
            }
            const auto ds = static_cast<std::size_t>(std::max(0, s - seg.ones));
            if (seg.sizeApprox >= uniformFrom[static_cast<std::size_t>(seg.digits) - ds]) {
                uniform += seg.sizeApprox * shares[k];
                continue;
            }
            const auto window = masks.subspan(k);
            const auto windowSizes = std::span<const std::uint64_t>(sizes).subspan(k);
            exact += seg.hi.countBelow(ds, window, windowSizes) -
                     seg.lo.countBelow(ds, window, windowSizes);
        }
    }
    const double p = std::ldexp(exact.toDouble() + uniform, -kPayloadBits);
    return std::min(p, 1.0);
}

// Mask bits: 0-9 the digits, 10-15 "a"-"f", 16-21 "A"-"F", 22 the "x" of "0x".
constexpr std::string_view kEthAlphabet = "0123456789abcdefABCDEFx";
constexpr int kEthLength = 42;

// The 40 digits are those of a uniform 20-byte hash; EIP-55 sets the case of each letter from
// a nibble of another hash, taken as an independent fair coin.
double ethCharProbability(int position, std::uint64_t mask) {
    if (position == 0) return (mask & 1) ? 1.0 : 0.0;
    if (position == 1) return (mask >> 22 & 1) ? 1.0 : 0.0;
    return std::popcount(mask & 0x3ffu) / 16.0 + std::popcount(mask & (0xfffu << 10)) / 32.0;
}

double ethProbability(Field field, std::span<const std::uint64_t> masks) {
    const auto n = static_cast<int>(masks.size());
    if (n == 0) return 1.0;
    if (n > kEthLength) return 0.0;
    const int first = field == Field::suffix ? kEthLength - n : 0;
    const int last = field == Field::prefix ? 0 : kEthLength - n;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
        double p = 1;
        for (int j = 0; j < n && p > 0; ++j)
            p *= ethCharProbability(s + j, masks[static_cast<std::size_t>(j)]);
        sum += p;
    }
    return std::min(sum, 1.0);
}

/**
 * A segwit address of a 20-byte program: its leading characters ("bc1q": the hrp, the
 * separator and the witness version), 32 characters that are the program's 160 bits five at a
 * time, then six checksum characters. The checksum is an affine function of the program's bits
 * over GF(2), so the chance that some of its characters take given values is exact too: 2 to
 * the minus rank of their equations once the program characters that the pattern fixes are put
 * in, or 0 where the equations contradict each other.
 */
class Bech32Space {
public:
    static constexpr int kProgramChars = 32;
    static constexpr int kChecksumChars = 6;
    static constexpr int kProgramBits = 160;

    explicit Bech32Space(const NetworkInfo& info) : lead_(info.leadingChars) {
        // The checksum of the zero program, and what each program bit alone changes in it.
        std::array<std::uint8_t, 20> program{};
        constant_ = checksumBits(info, program);
        for (int bit = 0; bit < kProgramBits; ++bit) {
            program.fill(0);
            program[static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            column_[static_cast<std::size_t>(bit)] = checksumBits(info, program) ^ constant_;
        }
    }

    [[nodiscard]] const std::string& lead() const noexcept { return lead_; }
    [[nodiscard]] int length() const noexcept { return static_cast<int>(lead_.size()) + kProgramChars + kChecksumChars; }

    /**
     * The chance that the address holds `values[j]` at place `start + j` for every j; a value is
     * a data character's five bits, or -1 for a character no address has there. Places in the
     * leading characters are the caller's to check.
     */
    [[nodiscard]] double placementProbability(int start, std::span<const int> values) const {
        using Row = std::array<std::uint64_t, 3>;  // 160 bits of program
        const auto setBit = [](Row& r, int bit) { r[static_cast<std::size_t>(bit / 64)] |= std::uint64_t{1} << (bit % 64); };
        const auto hasBit = [](const Row& r, int bit) { return r[static_cast<std::size_t>(bit / 64)] >> (bit % 64) & 1; };
        Row fixed{};  // program bits the pattern sets
        Row fixedValue{};
        int fixedChars = 0;
        std::uint32_t wantedMask = 0;  // checksum bits the pattern sets, and their values
        std::uint32_t wanted = 0;
        const int lead = static_cast<int>(lead_.size());
        for (std::size_t j = 0; j < values.size(); ++j) {
            const int place = start + static_cast<int>(j) - lead;
            const int v = values[j];
            if (place < 0) continue;  // the caller checked the leading characters
            if (v < 0) return 0.0;
            if (place < kProgramChars) {
                ++fixedChars;
                for (int b = 0; b < 5; ++b) {
                    const int bit = 5 * place + b;
                    setBit(fixed, bit);
                    if (v >> (4 - b) & 1) setBit(fixedValue, bit);
                }
            } else {
                const int shift = 5 * (kChecksumChars - 1 - (place - kProgramChars));
                wantedMask |= 31u << shift;
                wanted |= static_cast<std::uint32_t>(v) << shift;
            }
        }
        const double programShare = std::ldexp(1.0, -5 * fixedChars);
        if (wantedMask == 0) return programShare;

        // One equation per checksum bit the pattern sets, over the program bits it leaves free.
        std::vector<std::pair<Row, bool>> rows;
        for (int cb = 0; cb < 5 * kChecksumChars; ++cb) {
            if (!(wantedMask >> cb & 1)) continue;
            Row r{};
            bool rhs = ((wanted ^ constant_) >> cb & 1) != 0;
            for (int bit = 0; bit < kProgramBits; ++bit) {
                if (!(column_[static_cast<std::size_t>(bit)] >> cb & 1)) continue;
                if (hasBit(fixed, bit)) rhs ^= hasBit(fixedValue, bit) != 0;
                else setBit(r, bit);
            }
            rows.emplace_back(r, rhs);
        }
        int rank = 0;
        for (int bit = 0; bit < kProgramBits && rank < static_cast<int>(rows.size()); ++bit) {
            const auto pivot = std::find_if(rows.begin() + rank, rows.end(), [&](const auto& r) { return hasBit(r.first, bit); });
            if (pivot == rows.end()) continue;
            std::iter_swap(rows.begin() + rank, pivot);
            const auto& [p, prhs] = rows[static_cast<std::size_t>(rank)];
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (i == static_cast<std::size_t>(rank) || !hasBit(rows[i].first, bit)) continue;
                for (std::size_t w = 0; w < 3; ++w) rows[i].first[w] ^= p[w];
                rows[i].second = rows[i].second != prhs;
            }
            ++rank;
        }
        // A row left without unknowns is either always met or never.
        for (std::size_t i = static_cast<std::size_t>(rank); i < rows.size(); ++i)
            if (rows[i].second) return 0.0;
        return std::ldexp(programShare, -rank);
    }

private:
    /** The checksum's 30 bits of the address of `program`, its first character the highest. */
    static std::uint32_t checksumBits(const NetworkInfo& info, std::span<const std::uint8_t, 20> program) {
        const std::string text = crypto::segwitAddressEncode(info.hrp, info.versionByte, program);
        std::uint32_t bits = 0;
        for (const char c : std::string_view(text).substr(text.size() - kChecksumChars))
            bits = bits << 5 | static_cast<std::uint32_t>(crypto::kBech32Alphabet.find(c));
        return bits;
    }

    std::string lead_;
    std::uint32_t constant_ = 0;
    std::array<std::uint32_t, kProgramBits> column_{};
};

/** The model of a Bech32 network, made once for each on first use. */
const Bech32Space& bech32Space(Network network) {
    static const auto spaces = [] {
        std::array<std::optional<Bech32Space>, kNetworkCount> all;
        for (std::size_t i = 0; i < kNetworkCount; ++i)
            if (kNetworks[i].addressText == AddressText::bech32) all[i].emplace(kNetworks[i]);
        return all;
    }();
    return *spaces[static_cast<std::size_t>(network)];
}

// Mask bits: 0-31 Bech32's characters by value, 32 and 33 the "b" and "1" of the leading "bc1".
constexpr std::string_view kBech32MaskAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7lb1";

double bech32Probability(const Bech32Space& space, Field field, std::span<const std::uint64_t> masks) {
    const auto n = static_cast<int>(masks.size());
    const int length = space.length();
    if (n == 0) return 1.0;
    if (n > length) return 0.0;
    // Each place of the pattern as a value: the one character it accepts (addresses have one
    // case, so a mask holds one character at most), or -1.
    std::vector<int> values(masks.size());
    for (std::size_t j = 0; j < masks.size(); ++j) {
        const std::uint64_t m = masks[j];
        values[j] = m != 0 ? std::countr_zero(m) : -1;
    }
    const int first = field == Field::suffix ? length - n : 0;
    const int last = field == Field::prefix ? 0 : length - n;
    const std::string& lead = space.lead();
    double sum = 0;
    for (int s = first; s <= last; ++s) {
        bool leadOk = true;
        for (int j = 0; j < n && s + j < static_cast<int>(lead.size()) && leadOk; ++j) {
            const std::size_t bit = kBech32MaskAlphabet.find(lead[static_cast<std::size_t>(s + j)]);
            leadOk = masks[static_cast<std::size_t>(j)] >> bit & 1;
        }
        if (!leadOk) continue;
        // Data characters take values 0-31 only: "b" or "1" after the leading characters never match.
        std::vector<int> data(values);
        for (int& v : data)
            if (v >= 32) v = -1;
        sum += space.placementProbability(s, data);
    }
    return std::min(sum, 1.0);
}

/** The shortest and the longest address of a network. */
struct Lengths {
    int shortest, longest;
};

Lengths addressLengths(Network network) {
    switch (networkInfo(network).addressText) {
    case AddressText::base58Check: {
        const Base58Space& space = base58Space(network);
        return {space.minLength, space.maxLength};
    }
    case AddressText::eip55Hex:
        return {kEthLength, kEthLength};
    case AddressText::bech32:
        return {bech32Space(network).length(), bech32Space(network).length()};
    }
    return {0, 0};
}

double fieldProbability(Network network, Field field, std::span<const std::uint64_t> masks) {
    switch (networkInfo(network).addressText) {
    case AddressText::base58Check: return base58Probability(base58Space(network), field, masks);
    case AddressText::eip55Hex: return ethProbability(field, masks);
    case AddressText::bech32: return bech32Probability(bech32Space(network), field, masks);
    }
    return 0;
}

/** The characters the masks of a network's patterns are made of: bit d stands for alphabet[d]. */
std::string_view maskAlphabet(Network network) {
    switch (networkInfo(network).addressText) {
    case AddressText::base58Check: return crypto::kBase58Alphabet;
    case AddressText::eip55Hex: return kEthAlphabet;
    case AddressText::bech32: return kBech32MaskAlphabet;
    }
    return {};
}

/**
 * A contains field's alternatives as one automaton over the characters of an address, so that
 * the chance that some alternative stands somewhere is counted over the characters' own
 * distribution, each address once, however often and wherever the texts occur in it. A state
 * is the set of places of the alternatives (one bit each, at most 64 in all) that the
 * characters read so far could have reached (Shift-And); states are numbered as reached from
 * the empty one, with "found" absorbing.
 */
class ContainsAutomaton {
public:
    static constexpr std::uint32_t kStart = 0;
    static constexpr std::uint32_t kFound = 1;
    static constexpr std::size_t kMaxPlaces = 64;
    /** Beyond it the counts take too long; patterns never come near it but for case rules. */
    static constexpr std::size_t kMaxStates = std::size_t{1} << 14;

    /** Nullopt past kMaxPlaces characters together or past kMaxStates states. */
    static std::optional<ContainsAutomaton> of(std::span<const std::vector<std::uint64_t>> alternatives,
                                               unsigned symbols) {
        std::array<std::uint64_t, 64> accepts{};  // by symbol: the places that accept it
        std::uint64_t starts = 0, ends = 0;
        std::size_t place = 0;
        for (const auto& masks : alternatives) {
            if (masks.empty()) continue;
            if (place + masks.size() > kMaxPlaces) return std::nullopt;
            starts |= std::uint64_t{1} << place;
            for (const std::uint64_t m : masks) {
                for (unsigned c = 0; c < symbols; ++c)
                    if (m >> c & 1) accepts[c] |= std::uint64_t{1} << place;
                ++place;
            }
            ends |= std::uint64_t{1} << (place - 1);
        }
        ContainsAutomaton a;
        a.symbols_ = symbols;
        // The last place of one alternative shifts onto the first of the next, which `starts`
        // holds anyway: the alternatives do not leak into each other.
        std::vector<std::uint64_t> sets{0, 0};  // kStart, kFound
        std::unordered_map<std::uint64_t, std::uint32_t> ids{{0, kStart}};
        for (std::size_t id = 0; id < sets.size(); ++id) {
            for (unsigned c = 0; c < symbols; ++c) {
                if (id == kFound) {
                    a.next_.push_back(kFound);
                    continue;
                }
                const std::uint64_t next = ((sets[id] << 1) | starts) & accepts[c];
                if (next & ends) {
                    a.next_.push_back(kFound);
                    continue;
                }
                const auto [it, added] = ids.try_emplace(next, static_cast<std::uint32_t>(sets.size()));
                if (added) {
                    if (sets.size() == kMaxStates) return std::nullopt;
                    sets.push_back(next);
                }
                a.next_.push_back(it->second);
            }
        }
        a.states_ = sets.size();
        return a;
    }

    [[nodiscard]] std::size_t states() const noexcept { return states_; }
    [[nodiscard]] std::uint32_t next(std::uint32_t state, unsigned symbol) const noexcept {
        return next_[static_cast<std::size_t>(state) * symbols_ + symbol];
    }

private:
    unsigned symbols_ = 0;
    std::size_t states_ = 0;
    std::vector<std::uint32_t> next_;  // by state and symbol
};

/** One place of an address: the symbols it may hold, each with its chance. */
using Place = std::vector<std::pair<unsigned, double>>;

/** The chance of "found" after characters drawn independently, place by place. */
double foundOverPlaces(const ContainsAutomaton& a, std::span<const Place> places) {
    std::vector<double> now(a.states()), next(a.states());
    now[ContainsAutomaton::kStart] = 1;
    for (const Place& place : places) {
        std::fill(next.begin(), next.end(), 0.0);
        next[ContainsAutomaton::kFound] = now[ContainsAutomaton::kFound];
        for (std::uint32_t s = 0; s < a.states(); ++s) {
            if (s == ContainsAutomaton::kFound || now[s] == 0) continue;
            for (const auto& [symbol, chance] : place) next[a.next(s, symbol)] += now[s] * chance;
        }
        now.swap(next);
    }
    return now[ContainsAutomaton::kFound];
}

/**
 * The share of a Base58 network's payload values whose address holds an alternative, from an
 * exact count. Each segment's values are the digit strings from its low to its high bound; they
 * are counted by where a string first leaves the bounds, as a leading part and a free tail, and
 * how many tails of each length lead from each state to "found" is counted once.
 */
double base58Contains(const Base58Space& space, const ContainsAutomaton& a) {
    constexpr unsigned kDigits = 58;
    const auto& pow = powers58();
    // tails[j][s]: how many strings of j digits lead from state s to "found".
    std::vector<std::vector<U256>> tails(kMaxDigits + 1, std::vector<U256>(a.states()));
    for (std::size_t j = 0; j <= kMaxDigits; ++j) {
        tails[j][ContainsAutomaton::kFound] = pow[j];
        if (j == 0) continue;
        for (std::uint32_t s = 0; s < a.states(); ++s) {
            if (s == ContainsAutomaton::kFound) continue;
            U256 sum;
            for (unsigned d = 0; d < kDigits; ++d) sum += tails[j - 1][a.next(s, d)];
            tails[j][s] = sum;
        }
    }

    U256 count;
    for (const Segment& seg : space.segments) {
        std::uint32_t s = ContainsAutomaton::kStart;
        for (int k = 0; k < seg.ones; ++k) s = a.next(s, 0);  // the leading "1"s are the digit 0
        if (s == ContainsAutomaton::kFound || seg.digits == 0) {  // decided by the ones alone
            if (s == ContainsAutomaton::kFound) count += seg.size;
            continue;
        }
        const auto len = static_cast<std::size_t>(seg.digits);
        // The strings that leave the bound at place i with digit d: any tail after it.
        const auto free = [&](std::uint32_t state, std::size_t i, unsigned d) -> const U256& {
            return tails[len - i - 1][a.next(state, d)];
        };
        const DigitView& lo = seg.lo;
        const DigitView& hi = seg.hi;
        std::size_t k = 0;  // the first place where the bounds differ
        if (!hi.full())
            for (; lo.digit(k) == hi.digit(k); ++k) s = a.next(s, lo.digit(k));
        const unsigned top = hi.full() ? kDigits : hi.digit(k);
        for (unsigned d = lo.digit(k) + 1; d < top; ++d) count += free(s, k, d);
        if (!hi.full()) {  // sharing the high bound's digits up to i, then below it
            std::uint32_t h = a.next(s, hi.digit(k));
            for (std::size_t i = k + 1; i < len; ++i) {
                for (unsigned d = 0; d < hi.digit(i); ++d) count += free(h, i, d);
                h = a.next(h, hi.digit(i));
            }
        }
        // Sharing the low bound's digits up to i, then above it; the low bound itself too.
        std::uint32_t l = a.next(s, lo.digit(k));
        for (std::size_t i = k + 1; i < len; ++i) {
            for (unsigned d = lo.digit(i) + 1; d < kDigits; ++d) count += free(l, i, d);
            l = a.next(l, lo.digit(i));
        }
        if (l == ContainsAutomaton::kFound) count += U256::of(1);
    }
    return std::min(std::ldexp(count.toDouble(), -kPayloadBits), 1.0);
}

/**
 * The chance that an address holds at least one of the alternatives (masks each); nullopt
 * when they are too many for one automaton. Base58 digits are counted exactly over the payload
 * values; hexadecimal digits and Bech32's program characters are independent and uniform, each
 * letter's case a fair coin; Bech32's six checksum characters are taken as uniform too, which
 * they are each, though not quite independent of the program.
 */
std::optional<double> containsChance(Network network, std::span<const std::vector<std::uint64_t>> alternatives) {
    const std::string_view alphabet = maskAlphabet(network);
    const auto a = ContainsAutomaton::of(alternatives, static_cast<unsigned>(alphabet.size()));
    if (!a) return std::nullopt;
    switch (networkInfo(network).addressText) {
    case AddressText::base58Check: return base58Contains(base58Space(network), *a);
    case AddressText::eip55Hex: {
        Place digit;
        for (unsigned c = 0; c < 22; ++c) digit.emplace_back(c, c < 10 ? 1.0 / 16 : 1.0 / 32);
        std::vector<Place> places{{{0u, 1.0}}, {{22u, 1.0}}};  // "0x"
        places.resize(kEthLength, digit);
        return foundOverPlaces(*a, places);
    }
    case AddressText::bech32: {
        const Bech32Space& space = bech32Space(network);
        std::vector<Place> places;
        for (const char c : space.lead()) places.push_back({{static_cast<unsigned>(alphabet.find(c)), 1.0}});
        Place data;
        for (unsigned c = 0; c < 32; ++c) data.emplace_back(c, 1.0 / 32);
        places.resize(static_cast<std::size_t>(space.length()), data);
        return foundOverPlaces(*a, places);
    }
    }
    return std::nullopt;
}

/**
 * The chance that some alternative of a contains field stands in the address, given each one's
 * masks and expected count of places. The alternatives are counted together in one automaton
 * when they fit, exactly; a longer list in groups that fit, the groups taken as independent of
 * each other; a list of thousands each alternative alone, where the expected count of a rare
 * one stands for its chance. Rare Bech32 texts are left to their expected count too: that one
 * is exact where a text reaches into the checksum, which the automaton takes as independent
 * of the program; a rare text's occurrences seldom come together.
 */
double containsUnion(Network network, const std::vector<std::vector<std::uint64_t>>& masks,
                     const std::vector<double>& expected) {
    constexpr std::size_t kMaxGroups = 16;
    constexpr std::size_t kMaxCounted = 64;  // alternatives counted alone, the frequent ones
    constexpr double kRare = 1e-4;
    const bool bech32 = networkInfo(network).addressText == AddressText::bech32;
    double logNone = 0;  // the log of the chance of none: a rare text's chance survives in it
    std::vector<std::vector<std::uint64_t>> countable;
    std::vector<double> countableExpected;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        if (bech32 && expected[i] < kRare) {
            logNone += std::log1p(-expected[i]);
        } else {
            countable.push_back(masks[i]);
            countableExpected.push_back(expected[i]);
        }
    }
    std::vector<std::size_t> groupStarts{0};
    std::size_t places = 0;
    for (std::size_t i = 0; i < countable.size(); ++i) {
        if (places + countable[i].size() > ContainsAutomaton::kMaxPlaces && places > 0) {
            groupStarts.push_back(i);
            places = 0;
        }
        places += countable[i].size();
    }
    groupStarts.push_back(countable.size());
    std::size_t counted = 0;
    const auto alone = [&](std::size_t i) {
        std::optional<double> c;
        if (countableExpected[i] >= kRare && counted < kMaxCounted) {
            ++counted;
            c = containsChance(network, std::span(countable).subspan(i, 1));
        }
        return c ? *c : std::min(countableExpected[i], 1.0);
    };
    if (logNone == 0 && groupStarts.size() == 2)  // one group: the usual field of a few alternatives
        if (const auto c = containsChance(network, countable)) return *c;
    if (groupStarts.size() - 1 <= kMaxGroups) {
        for (std::size_t g = 0; g + 1 < groupStarts.size(); ++g) {
            const auto group = std::span(countable).subspan(groupStarts[g], groupStarts[g + 1] - groupStarts[g]);
            if (group.empty()) continue;
            if (const auto c = containsChance(network, group)) {
                logNone += std::log1p(-*c);
                continue;
            }
            for (std::size_t i = groupStarts[g]; i < groupStarts[g + 1]; ++i) logNone += std::log1p(-alone(i));
        }
    } else {
        for (std::size_t i = 0; i < countable.size(); ++i) logNone += std::log1p(-alone(i));
    }
    return -std::expm1(logNone);
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::uint64_t> charMasks(const std::vector<Pattern::Char>& chars, Network network, bool caseSensitive) {
    // For each network and case rule, the mask of every ASCII character, made once.
    using Table = std::array<std::uint64_t, 128>;
    static const auto tables = [] {
        std::array<std::array<Table, 2>, kNetworkCount> all{};
        for (std::size_t n = 0; n < kNetworkCount; ++n) {
            const std::string_view alphabet = maskAlphabet(kNetworks[n].id);
            for (const bool cs : {false, true})
                for (std::size_t d = 0; d < alphabet.size(); ++d) {
                    const char a = cs ? alphabet[d] : asciiLower(alphabet[d]);
                    all[n][cs][static_cast<unsigned char>(a)] |= std::uint64_t{1} << d;
                }
        }
        return all;
    }();
    const Table& table = tables[static_cast<std::size_t>(network)][caseSensitive];
    std::vector<std::uint64_t> masks;
    masks.reserve(chars.size());
    for (const Pattern::Char& c : chars)
        masks.push_back(c.ascii ? table[static_cast<unsigned char>(c.ch) & 0x7f] : 0);
    return masks;
}

/** One alternative's chance, and where it can never match the character to blame, if one is. */
struct AlternativeChance {
    double probability = 1.0;
    std::optional<std::size_t> badCharIndex;
    std::optional<ImpossibleAlternative::LengthBound> tooLong;
};

AlternativeChance judgeAlternative(Network network, const Pattern& pattern) {
    if (pattern.empty()) return {};
    const Field field = pattern.field();
    const auto& chars = pattern.chars();
    const auto masks = charMasks(chars, network, pattern.caseSensitive());
    const std::span<const std::uint64_t> all(masks);
    const double p = fieldProbability(network, field, all);
    if (p > 0) return {p, std::nullopt};

    // The shortest part that already never matches: its leading part for a prefix or contains
    // text, its trailing part for a suffix. Adding characters never makes a match possible.
    const auto part = [&](std::size_t len) {
        return field == Field::suffix ? all.last(len) : all.first(len);
    };
    // Usually the first character that the network never writes (the last one in a suffix) is
    // to blame, which one more count settles.
    const auto newest = [&](std::size_t len) {
        return part(len)[field == Field::suffix ? 0 : len - 1];
    };
    std::size_t hi = 1;
    while (hi < all.size() && newest(hi) != 0) ++hi;
    std::size_t lo = hi > 1 && fieldProbability(network, field, part(hi - 1)) > 0 ? hi : 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fieldProbability(network, field, part(mid)) == 0) hi = mid;
        else lo = mid + 1;
    }
    if (lo > static_cast<std::size_t>(addressLengths(network).longest)) return {0.0, std::nullopt, std::nullopt};
    if (field == Field::prefix && lo > 1 && networkInfo(network).addressText == AddressText::base58Check) {
        // The character at the end may be one that can stand there, in a shorter address: no
        // address that begins with the characters before it is any longer. Then the shortest
        // beginning that bounds the length is what to name. Only Base58 addresses vary in
        // length, and only its masks take a set of characters at one place.
        const std::uint64_t any = (std::uint64_t{1} << maskAlphabet(network).size()) - 1;
        std::vector<std::uint64_t> widened(lo, any);
        const auto bounds = [&](std::size_t k) {
            std::copy_n(all.begin(), k, widened.begin());
            std::fill(widened.begin() + static_cast<std::ptrdiff_t>(k), widened.end(), any);
            return fieldProbability(network, field, widened) == 0;
        };
        if (bounds(lo - 1)) {
            std::size_t k = 1;
            while (!bounds(k)) ++k;
            return {0.0, std::nullopt, ImpossibleAlternative::LengthBound{chars[k].byteIndex, static_cast<int>(lo - 1)}};
        }
    }
    const std::size_t blamed = field == Field::suffix ? all.size() - lo : lo - 1;
    return {0.0, chars[blamed].byteIndex, std::nullopt};
}

/**
 * Whether a prefix and a suffix can stand in one address together. Where an address is long
 * enough for both, they share no character and any pair is possible; otherwise they overlap,
 * and the characters they put on the same place must be the same as the filter compares them.
 * Where addresses come in several lengths (Bitcoin's), one length where they agree is enough.
 */
bool prefixAndSuffixFit(Network network, const Pattern& prefix, const Pattern& suffix) {
    const auto& pre = prefix.chars();
    const auto& suf = suffix.chars();
    const auto [shortest, longest] = addressLengths(network);
    for (int len = longest; len >= shortest; --len) {
        const auto l = static_cast<std::size_t>(len);
        if (pre.size() > l || suf.size() > l) break;
        bool agree = true;
        for (std::size_t i = l - suf.size(); agree && i < pre.size(); ++i)
            agree = pre[i].ch == suf[i - (l - suf.size())].ch;
        if (agree) return true;
    }
    return false;
}

/** Whether some prefix and some suffix, each of which can match, fit one address together. */
bool somePrefixAndSuffixFit(Network network, const std::vector<const Pattern*>& prefixes,
                            const std::vector<const Pattern*>& suffixes) {
    // The shortest two never overlap in the longest address: nearly always the answer.
    const auto shortestOf = [](const std::vector<const Pattern*>& ps) {
        std::size_t n = std::numeric_limits<std::size_t>::max();
        for (const Pattern* p : ps) n = std::min(n, p->chars().size());
        return n;
    };
    if (shortestOf(prefixes) + shortestOf(suffixes) <= static_cast<std::size_t>(addressLengths(network).longest))
        return true;
    // Every pair overlaps; past this many pairs they are taken to fit, as a too-long search would
    // say nothing a person could act on.
    constexpr std::size_t kMaxPairs = 1'000'000;
    if (prefixes.size() * suffixes.size() > kMaxPairs) return true;
    for (const Pattern* pre : prefixes)
        for (const Pattern* suf : suffixes)
            if (prefixAndSuffixFit(network, *pre, *suf)) return true;
    return false;
}

/**
 * The verdict on a field: the chance that some alternative matches, and each alternative that
 * never can. Prefixes of which none begins with another meet disjoint sets of addresses (they
 * differ at some place both reach), and so do such suffixes: their chance is the exact sum. An
 * alternative that begins (ends) with another adds nothing to it. "Contains" sums each
 * alternative's bound, which keeps the union's bound an upper one.
 */
PatternVerdict judge(Network network, const PatternSet& set, std::vector<const Pattern*>& possible) {
    PatternVerdict v;
    if (set.empty()) return v;
    std::vector<std::string_view> texts;  // of the possible alternatives, as compared
    std::vector<double> chances;
    std::vector<std::vector<std::uint64_t>> containsMasks;
    for (const Pattern& alternative : set.alternatives()) {
        const AlternativeChance c = judgeAlternative(network, alternative);
        if (c.probability <= 0) {
            v.impossible.push_back({alternative.text(), c.badCharIndex, c.tooLong});
            continue;
        }
        possible.push_back(&alternative);
        texts.push_back(alternative.compared());
        chances.push_back(c.probability);
        if (set.field() == Field::contains)
            containsMasks.push_back(charMasks(alternative.chars(), network, alternative.caseSensitive()));
    }
    double sum = 0;
    if (set.field() == Field::contains) {
        // The expected count of places overstates the chance where a text is frequent: "8" has
        // 38 places in a SegWit address, more than one on average, yet is missing from 30 % of them.
        if (!chances.empty()) sum = containsUnion(network, containsMasks, chances);
    } else {
        // In the order a trie walks them, the alternatives that begin (end) with one follow it.
        const bool suffix = set.field() == Field::suffix;
        const std::string_view* kept = nullptr;
        for (const std::uint32_t i : walkOrder(texts, set.field())) {
            const std::string_view& t = texts[i];
            if (kept && (suffix ? t.ends_with(*kept) : t.starts_with(*kept))) continue;  // within the kept one's addresses
            kept = &t;
            sum += chances[i];
        }
    }
    v.probability = std::min(sum, 1.0);
    return v;
}

}  // namespace

Difficulty estimateDifficulty(const VanityConfig& config) {
    Difficulty d;
    const Network n = config.network();
    const ConfigPatterns patterns(config, PatternUse::judging);
    std::vector<const Pattern*> prefixes, suffixes, ignored;
    d.prefix = judge(n, patterns.prefix, prefixes);
    d.suffix = judge(n, patterns.suffix, suffixes);
    d.contains = judge(n, patterns.contains, ignored);
    // The filter checks the three fields on the same address; they are treated as independent,
    // which holds closely unless the texts overlap in the address (a long prefix and suffix).
    d.p = d.prefix.probability * d.suffix.probability * d.contains.probability;
    if (d.p > 0 && !patterns.prefix.empty() && !patterns.suffix.empty() &&
        !somePrefixAndSuffixFit(n, prefixes, suffixes)) {
        d.prefixSuffixClash = true;
        d.p = 0;
    }
    return d;
}

double keysForHalfChance(double p) {
    if (!(p > 0)) return std::numeric_limits<double>::infinity();
    if (p >= 1) return 0.0;
    return std::log(0.5) / std::log1p(-p);
}

double chanceFoundBy(double p, double checked) {
    if (!(p > 0) || !(checked > 0)) return 0.0;
    if (p >= 1) return 1.0;
    return -std::expm1(checked * std::log1p(-p));
}

}  // namespace orlim
