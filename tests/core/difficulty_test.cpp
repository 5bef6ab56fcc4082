// SPDX-License-Identifier: MIT
// Tests of the difficulty model: exact chances against exhaustive counts over the payload space,
// the leading-character and case rules, sampled and generated addresses, and never-matching
// patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/self_check.h"
#include "core/difficulty/difficulty.h"
#include "test_support.h"

using namespace orlim;

namespace {

constexpr std::uint8_t kBtcVersion = 0x00;
constexpr std::uint8_t kTronVersion = 0x41;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

Difficulty difficulty(Network n, std::string prefix, std::string suffix = {},
                      std::string contains = {}, bool caseSensitive = true) {
    return estimateDifficulty(VanityConfig(n, std::move(prefix), std::move(suffix),
                                           std::move(contains), caseSensitive, 1));
}

double prefixP(Network n, const std::string& prefix, bool caseSensitive = true) {
    return difficulty(n, prefix, {}, {}, caseSensitive).p;
}

using Payload = std::array<std::uint8_t, 25>;

/**
 * The shares of the 2^192 payloads (version byte, then 24 free bytes) by the key of their
 * Base58 text. Splits the payload space in halves until both ends of a part have the same count
 * of leading ones, the same length and the same key; every value between them then has too, as
 * long as the key is monotone in the text among texts of one length (a leading part of the text,
 * or its order against a fixed text).
 */
template <typename Key>
std::map<std::string, double> exhaustiveShares(std::uint8_t version, Key key) {
    std::map<std::string, double> shares;
    const auto leadingOnes = [](const std::string& s) { return s.find_first_not_of('1'); };
    const auto split = [&](auto& self, Payload lo, Payload hi, int fixedBits) -> void {
        const std::string a = crypto::base58Encode(lo);
        const std::string b = crypto::base58Encode(hi);
        if (fixedBits == 192 || (a.size() == b.size() && leadingOnes(a) == leadingOnes(b) &&
                                 key(a) == key(b))) {
            shares[key(a)] += std::ldexp(1.0, -fixedBits);
            return;
        }
        const auto byte = static_cast<std::size_t>(1 + fixedBits / 8);
        const auto bit = static_cast<std::uint8_t>(0x80u >> (fixedBits % 8));
        Payload loHalfEnd = hi, hiHalfStart = lo;
        loHalfEnd[byte] = static_cast<std::uint8_t>(loHalfEnd[byte] & ~bit);
        hiHalfStart[byte] |= bit;
        self(self, lo, loHalfEnd, fixedBits + 1);
        self(self, hiHalfStart, hi, fixedBits + 1);
    };
    Payload lo{}, hi{};
    hi.fill(0xff);
    lo[0] = hi[0] = version;
    split(split, lo, hi, 0);
    return shares;
}

/** The share of payloads whose Base58 text begins with `prefix`. */
double exhaustivePrefixShare(std::uint8_t version, const std::string& prefix) {
    return exhaustiveShares(version, [&](const std::string& s) {
        const int c = s.compare(0, prefix.size(), prefix);
        return std::string(c < 0 ? "before" : c > 0 ? "after" : "match");
    })["match"];
}

/** Every text that equals `pattern` when both are lower-cased (ASCII letters only). */
std::vector<std::string> caseVariants(const std::string& pattern) {
    std::vector<std::string> out{""};
    for (char c : pattern) {
        std::vector<std::string> next;
        for (const std::string& v : out) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            next.push_back(v + lower);
            if (upper != lower) next.push_back(v + upper);
        }
        out = std::move(next);
    }
    return out;
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/** The match filter on one field, written out plainly for ASCII patterns. */
struct FieldCheck {
    enum Kind { prefix, suffix, contains } kind;
    std::string text;
    bool caseSensitive;

    /** Alternatives are separated by commas: one of them is enough. */
    [[nodiscard]] bool accepts(std::string address) const {
        if (!caseSensitive) address = lowered(address);
        std::istringstream alternatives(caseSensitive ? text : lowered(text));
        for (std::string t; std::getline(alternatives, t, ',');) {
            switch (kind) {
            case prefix: if (address.starts_with(t)) return true; break;
            case suffix: if (address.ends_with(t)) return true; break;
            case contains: if (address.find(t) != std::string::npos) return true; break;
            }
        }
        return false;
    }
    [[nodiscard]] double modelP(Network n) const {
        switch (kind) {
        case prefix: return difficulty(n, text, {}, {}, caseSensitive).p;
        case suffix: return difficulty(n, {}, text, {}, caseSensitive).p;
        case contains: return difficulty(n, {}, {}, text, caseSensitive).p;
        }
        return -1;
    }
};

/** Observed share of `addresses` that a field accepts, and the four-sigma band around p. */
void expectRateNear(const std::vector<std::string>& addresses, const FieldCheck& f, double p) {
    std::size_t hits = 0;
    for (const auto& a : addresses) hits += f.accepts(a) ? 1 : 0;
    const double n = static_cast<double>(addresses.size());
    const double sigma = std::sqrt(n * p * (1 - p));
    EXPECT_NEAR(static_cast<double>(hits), n * p, 4 * sigma + 1)
        << "field '" << f.text << "' kind " << f.kind << " p " << p;
}

std::vector<std::string> sampledAddresses(std::uint8_t version, std::size_t count) {
    std::mt19937_64 rng(0x5eed0000u + version);
    std::vector<std::string> out;
    out.reserve(count);
    Payload payload{};
    payload[0] = version;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 1; j < payload.size(); ++j)
            payload[j] = static_cast<std::uint8_t>(rng());
        out.push_back(crypto::base58Encode(payload));
    }
    return out;
}

}  // namespace

TEST(DifficultyPrefixTest, EverySecondCharacterMatchesExhaustiveCount) {
    const auto firstTwo = [](const std::string& s) { return s.substr(0, 2); };
    auto btc = exhaustiveShares(kBtcVersion, firstTwo);
    auto tron = exhaustiveShares(kTronVersion, firstTwo);
    // Tron's first two digits come from 0x41 · 2^192 … 0x42 · 2^192: only "T9" to "TZ".
    const std::string tronSecond = "9ABCDEFGHJKLMNPQRSTUVWXYZ";
    for (char c : crypto::kBase58Alphabet) {
        SCOPED_TRACE(std::string(1, c));
        const std::string b = std::string("1") + c, t = std::string("T") + c;
        EXPECT_NEAR(prefixP(Network::btc, b), btc[b], 1e-12);
        EXPECT_NEAR(prefixP(Network::tron, t), tron[t], 1e-12);
        EXPECT_EQ(tron[t] > 0, tronSecond.find(c) != std::string::npos);
    }
}

TEST(DifficultyPrefixTest, LongerPrefixesMatchExhaustiveCount) {
    struct Row {
        Network n;
        const char* prefix;
        bool caseSensitive;
    };
    const Row rows[] = {
        {Network::btc, "1", true},      {Network::btc, "1Q", true},    {Network::btc, "1QL", true},
        {Network::btc, "1Bitc", true},  {Network::btc, "1zz", true},   {Network::btc, "11A", true},
        {Network::btc, "112", true},    {Network::btc, "1111z", true}, {Network::btc, "1A1", true},
        {Network::btc, "1bit", false},  {Network::btc, "1o", false},   {Network::btc, "1LI", false},
        {Network::tron, "T", true},     {Network::tron, "TZJ", true},  {Network::tron, "T9y", true},
        {Network::tron, "TRon", true},  {Network::tron, "tron", false},
        {Network::tron, "Tz", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prefix);
        const std::uint8_t version = r.n == Network::btc ? kBtcVersion : kTronVersion;
        double exact = 0;
        // Case variants differ in some character, so the addresses they match are disjoint.
        for (const std::string& v : r.caseSensitive ? std::vector<std::string>{r.prefix}
                                                     : caseVariants(r.prefix))
            exact += exhaustivePrefixShare(version, v);
        const double p = prefixP(r.n, r.prefix, r.caseSensitive);
        EXPECT_GT(p, 0);
        EXPECT_NEAR(p, exact, exact * 1e-9);
    }
}

TEST(DifficultyPrefixTest, BitcoinLeadingOnesFollowZeroBytes) {
    // k extra ones need k zero bytes after the version byte; the value 0 alone gives 25 ones.
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "11"), std::ldexp(1.0, -8));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "111"), std::ldexp(1.0, -16));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, std::string(24, '1')), std::ldexp(1.0, -184));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, std::string(25, '1')), std::ldexp(1.0, -192));
    EXPECT_EQ(prefixP(Network::btc, std::string(26, '1')), 0.0);
}

TEST(DifficultyBase58Test, WholeKnownAddressIsOnePayload) {
    // Only its own payload gives an address that begins, ends with or contains a whole address;
    // a Tron suffix of 33 characters still forces the leading "T".
    const double one = std::ldexp(1.0, -192);
    for (const auto& v : test::loadKeyVectors()) {
        SCOPED_TRACE(v.keyHex);
        EXPECT_DOUBLE_EQ(difficulty(Network::btc, {}, v.btcAddress).p, one);
        if (v.btcAddress.size() == 34) {
            EXPECT_DOUBLE_EQ(prefixP(Network::btc, v.btcAddress), one);
            EXPECT_DOUBLE_EQ(difficulty(Network::btc, {}, {}, v.btcAddress).p, one);
        }
        EXPECT_DOUBLE_EQ(prefixP(Network::tron, v.tronAddress), one);
        EXPECT_DOUBLE_EQ(difficulty(Network::tron, {}, v.tronAddress).p, one);
        EXPECT_DOUBLE_EQ(difficulty(Network::tron, {}, v.tronAddress.substr(1)).p, one);
        EXPECT_DOUBLE_EQ(difficulty(Network::tron, {}, {}, v.tronAddress).p, one);
    }
}

TEST(DifficultyBase58Test, SuffixAndContainsAgreeWithSampledPayloads) {
    const std::vector<FieldCheck> checks = {
        {FieldCheck::suffix, "z", true},    {FieldCheck::suffix, "1", true},
        {FieldCheck::suffix, "Ab", true},   {FieldCheck::suffix, "k", false},
        {FieldCheck::suffix, "o", false},   {FieldCheck::contains, "zz", true},
        {FieldCheck::contains, "9a", false}, {FieldCheck::contains, "Q1", true},
    };
    for (const auto& [network, version] : {std::pair{Network::btc, kBtcVersion},
                                           std::pair{Network::tron, kTronVersion}}) {
        const auto addresses = sampledAddresses(version, 40000);
        for (const FieldCheck& f : checks) expectRateNear(addresses, f, f.modelP(network));
    }
}

// A contains text is in an address or not, however many places it takes there: the chance is
// the share of addresses that hold it. Counted here over the real addresses of random 20-byte
// payloads on every network, frequent texts among them, where the expected count of places (40
// places of 1/16 for an Ethereum "7", 38 of 1/32 for a SegWit "8") overstates the chance or
// passes 1; alternatives of one field count an address once.
TEST(DifficultyContainsTest, TheChanceIsTheShareOfAddressesThatHoldTheText) {
    // Characters every address has are certain.
    EXPECT_EQ(difficulty(Network::btc, {}, {}, "1").p, 1.0);
    EXPECT_EQ(difficulty(Network::tron, {}, {}, "T").p, 1.0);
    EXPECT_EQ(difficulty(Network::eth, {}, {}, "0x").p, 1.0);
    EXPECT_EQ(difficulty(Network::segwit, {}, {}, "c1q").p, 1.0);
    struct Case {
        Network n;
        std::vector<FieldCheck> checks;
    };
    const Case cases[] = {
        {Network::btc,
         {{FieldCheck::contains, "z", true}, {FieldCheck::contains, "2", true}, {FieldCheck::contains, "11", true},
          {FieldCheck::contains, "AB", false}, {FieldCheck::contains, "z,Z", true}, {FieldCheck::contains, "z,zz", true},
          {FieldCheck::contains, "zz", true}}},
        {Network::tron,
         {{FieldCheck::contains, "A", true}, {FieldCheck::contains, "9z", false}, {FieldCheck::contains, "a,b,c", true}}},
        {Network::eth,
         {{FieldCheck::contains, "7", true}, {FieldCheck::contains, "a", true}, {FieldCheck::contains, "A", false},
          {FieldCheck::contains, "ab", false}, {FieldCheck::contains, "7,8", true}, {FieldCheck::contains, "x7", true}}},
        {Network::segwit,
         {{FieldCheck::contains, "8", true}, {FieldCheck::contains, "qq", true}, {FieldCheck::contains, "8,9", true},
          {FieldCheck::contains, "L", false}, {FieldCheck::contains, "l8", true}}},
    };
    std::mt19937_64 rng(0xc0a7a1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.n)));
        std::vector<std::string> addresses;
        std::array<char, GeneratorResult::kMaxAddress> text{};
        for (int i = 0; i < 100000; ++i) {
            std::array<std::uint8_t, 20> payload;
            for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
            addresses.emplace_back(text.data(), crypto::addressText(c.n, payload, text));
        }
        for (const FieldCheck& f : c.checks) {
            const double p = f.modelP(c.n);
            EXPECT_LT(p, 1.0) << f.text;
            expectRateNear(addresses, f, p);
        }
    }
}

namespace {

/** The share of n uniform hexadecimal digits without "abc" (b_n = a_n / 16^n). */
double withoutAbc(int n) {
    std::vector<double> b{1, 1, 1};
    for (int k = 3; k <= n; ++k) b.push_back(b[static_cast<std::size_t>(k - 1)] - b[static_cast<std::size_t>(k - 3)] / 4096);
    return b[static_cast<std::size_t>(n)];
}

}  // namespace

TEST(DifficultyEthTest, HexDigitsAndChecksumCase) {
    struct Row {
        const char *prefix, *suffix, *contains;
        bool caseSensitive;
        double p;
    };
    const double h = 1.0 / 16;
    const Row rows[] = {
        {"0x", "", "", true, 1.0},
        {"0X", "", "", false, 1.0},
        {"0x1", "", "", true, h},
        {"0xa", "", "", true, h / 2},  // the letter's case is a coin flip
        {"0xA", "", "", false, h},
        {"0x9F", "", "", true, h * h / 2},
        {"0xdead", "", "", true, std::pow(h / 2, 4)},
        {"0xDeAd", "", "", false, std::pow(h, 4)},
        {"", "00", "", true, h * h},
        {"", "bE", "", true, std::pow(h / 2, 2)},
        {"", "0x", "", true, 0.0},
        {"", "", "x", true, 1.0},
        {"", "", "x0", true, h},
        {"", "", "xx", true, 0.0},
        {"", "", "0x0", true, h},
        // In 40 independent digits: "abc" is missing from a_40 of 16^40 strings, where strings
        // without a text that never overlaps itself follow a_n = 16 a_(n-1) - a_(n-3).
        {"", "", "abc", false, 1 - withoutAbc(40)},
        {"", "", "7", true, 1 - std::pow(15.0 / 16, 40)},
        {"0xa", "B", "", true, h / 2 * h / 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.prefix) + "|" + r.suffix + "|" + r.contains);
        EXPECT_NEAR(difficulty(Network::eth, r.prefix, r.suffix, r.contains, r.caseSensitive).p,
                    r.p, r.p * 1e-12);
    }
}

TEST(DifficultyTest, GeneratedAddressesMatchAtThePredictedRate) {
    struct Case {
        Network n;
        std::vector<FieldCheck> checks;
    };
    const Case cases[] = {
        {Network::btc,
         {{FieldCheck::prefix, "1A", true}, {FieldCheck::suffix, "a", false},
          {FieldCheck::contains, "Bx", true}}},
        {Network::eth,
         {{FieldCheck::prefix, "0xa", true}, {FieldCheck::prefix, "0xA", false},
          {FieldCheck::suffix, "F", true}, {FieldCheck::contains, "ab", true}}},
        {Network::tron,
         {{FieldCheck::prefix, "TR", true}, {FieldCheck::suffix, "k", false},
          {FieldCheck::contains, "TT", true}}},
        {Network::segwit,
         {{FieldCheck::prefix, "bc1qz", true}, {FieldCheck::suffix, "Q", false},
          {FieldCheck::contains, "qq", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.n)));
        std::vector<std::string> addresses;
        for (int i = 0; i < 3000; ++i)
            addresses.emplace_back(crypto::generate(c.n).address().view());
        for (const FieldCheck& f : c.checks) expectRateNear(addresses, f, f.modelP(c.n));
    }
}

TEST(DifficultyTest, NeverMatchingPatternsNameTheCharacter) {
    enum Field { prefix, suffix, contains };
    struct Row {
        Network n;
        Field field;
        std::string text;
        bool caseSensitive;
        std::size_t badIndex;  // kNone: too long, no single character to blame
    };
    const std::string longBtc = "1" + std::string(34, '2');
    const std::string knownTron = "TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC";  // tests/data/keys.tsv
    const Row rows[] = {
        {Network::btc, prefix, "0", true, 0},
        {Network::btc, prefix, "O", true, 0},
        {Network::btc, prefix, "I", true, 0},
        {Network::btc, prefix, "l", true, 0},
        {Network::btc, prefix, "2", true, 0},
        {Network::btc, prefix, "10", true, 1},
        {Network::btc, prefix, "10", false, 1},
        {Network::btc, prefix, "1ab0c", true, 3},
        {Network::btc, prefix, "1\u212a", true, 1},  // Kelvin sign, not "K"
        {Network::btc, prefix, longBtc, true, kNone},
        {Network::btc, suffix, "0abc", true, 0},
        {Network::btc, suffix, "ab0c", true, 2},
        {Network::btc, suffix, "\u00e9", true, 0},
        {Network::btc, suffix, std::string(34, '2'), true, 0},  // 34 characters start with "1"
        {Network::btc, contains, "a\u00e9b", false, 1},
        {Network::btc, contains, "xyz\xff", false, 3},  // not UTF-8
        {Network::btc, contains, std::string(33, 'z'), true, 32},  // 32 fit after a small digit
        {Network::tron, prefix, "T1", true, 1},
        {Network::tron, prefix, "Ta", true, 1},
        {Network::tron, prefix, "T1", false, 1},
        {Network::tron, prefix, "TZz", true, 2},  // "TZ" leaves room only up to "TZJ"
        {Network::tron, prefix, "t", true, 0},
        {Network::tron, suffix, "0", false, 0},
        {Network::tron, suffix, "A" + knownTron, true, kNone},
        {Network::tron, contains, knownTron + "A", true, kNone},
        {Network::eth, prefix, "g", true, 0},
        {Network::eth, prefix, "0X", true, 1},
        {Network::eth, prefix, "0xab\u0130", false, 4},  // lower-cases to "i" and a combining dot
        {Network::eth, prefix, "0x" + std::string(41, 'a'), false, kNone},
        {Network::eth, suffix, "x", true, 0},
        {Network::eth, suffix, "\u00e9a", false, 0},
        {Network::eth, contains, "0X", true, 1},
        {Network::eth, contains, "12g4", false, 2},
        // Segwit addresses are lower case, and have no "1", "b", "i" or "o" after "bc1q".
        {Network::segwit, prefix, "bc1qA", true, 4},
        {Network::segwit, prefix, "BC1Q", true, 0},
        {Network::segwit, prefix, "bc1p", true, 3},
        {Network::segwit, prefix, "bc1qxyb", false, 6},
        {Network::segwit, suffix, "1", true, 0},
        {Network::segwit, suffix, "qqI", false, 2},
        {Network::segwit, contains, "zo", false, 1},
        {Network::segwit, contains, "c1qQ", true, 3},
        {Network::segwit, contains, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4q", true, kNone},
        {Network::segwit, prefix, "bc1q" + std::string(33, 'q'), true, 36},  // not the zero program's checksum
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(name(r.n)) + " field " + std::to_string(r.field) + " '" +
                     r.text + "'");
        const std::string& t = r.text;
        const Difficulty d = r.field == prefix   ? difficulty(r.n, t, {}, {}, r.caseSensitive)
                             : r.field == suffix ? difficulty(r.n, {}, t, {}, r.caseSensitive)
                                                 : difficulty(r.n, {}, {}, t, r.caseSensitive);
        const PatternVerdict& v = r.field == prefix   ? d.prefix
                                  : r.field == suffix ? d.suffix
                                                      : d.contains;
        EXPECT_EQ(d.p, 0.0);
        EXPECT_EQ(v.probability, 0.0);
        ASSERT_EQ(v.impossible.size(), 1u);
        EXPECT_EQ(v.impossible[0].text, r.text);
        EXPECT_EQ(v.impossible[0].badCharIndex.value_or(kNone), r.badIndex);
    }
}

// A Base58 prefix whose characters can each stand where they are, but whose beginning allows
// only shorter addresses, names that beginning and the length; nowhere else does length alone
// bound a prefix that fits in the longest address.
TEST(DifficultyTest, APrefixTooLongForItsBeginningNamesTheBound) {
    struct Row {
        Network n;
        std::string text;
        std::optional<std::size_t> beginningBytes;
        int longest;
    };
    const Row rows[] = {
        {Network::btc, "1" + std::string(33, 'a'), 2, 33},  // a payload that begins with "a" has 32 digits
        {Network::btc, "1a" + std::string(32, 'z'), 2, 33},
        {Network::btc, "1" + std::string(40, 'a'), 2, 33},
        {Network::btc, "1" + std::string(34, '2'), std::nullopt, 0},  // longer than any address
        {Network::btc, "10", std::nullopt, 0},
        {Network::segwit, "bc1q" + std::string(33, 'q'), std::nullopt, 0},  // a checksum character
        {Network::tron, "TZz", std::nullopt, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(name(r.n)) + " '" + r.text + "'");
        const Difficulty d = difficulty(r.n, r.text, {}, {}, true);
        ASSERT_EQ(d.prefix.impossible.size(), 1u);
        const auto& bound = d.prefix.impossible[0].tooLong;
        ASSERT_EQ(bound.has_value(), r.beginningBytes.has_value());
        if (!bound) continue;
        EXPECT_EQ(bound->beginningBytes, *r.beginningBytes);
        EXPECT_EQ(bound->longest, r.longest);
        EXPECT_FALSE(d.prefix.impossible[0].badCharIndex.has_value());
    }
}

TEST(DifficultyTest, CaseFoldingFollowsTheFilter) {
    // Ignoring case, a Base58 letter matches each of its cases that the alphabet has: "o" and
    // "i" only themselves, "l" only "L", the Kelvin sign lower-cases to an ordinary "k".
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "1o", false), prefixP(Network::btc, "1o"));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "1O", false), prefixP(Network::btc, "1o"));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "1l", false), prefixP(Network::btc, "1L"));
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "1\u212a", false), prefixP(Network::btc, "1k", false));
    EXPECT_DOUBLE_EQ(prefixP(Network::tron, "t", false), 1.0);
    EXPECT_DOUBLE_EQ(prefixP(Network::btc, "1b", false),
                     prefixP(Network::btc, "1b") + prefixP(Network::btc, "1B"));

    const Difficulty empty = difficulty(Network::btc, {});
    EXPECT_EQ(empty.p, 1.0);
    EXPECT_TRUE(empty.prefix.impossible.empty());
}

TEST(DifficultyTest, ExpectedKeysAndChanceStayExactForRarePatterns) {
    const double ln2 = std::log(2.0);
    EXPECT_DOUBLE_EQ(keysForHalfChance(0.5), 1.0);
    EXPECT_NEAR(keysForHalfChance(1e-20), ln2 * 1e20, ln2 * 1e20 * 1e-12);
    EXPECT_NEAR(keysForHalfChance(1.0 / 58), ln2 / -std::log(57.0 / 58), 1e-9);
    EXPECT_EQ(keysForHalfChance(0.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(keysForHalfChance(1.0), 0.0);

    EXPECT_DOUBLE_EQ(chanceFoundBy(0.5, 2), 0.75);
    EXPECT_NEAR(chanceFoundBy(1e-20, 1e20), 1 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(chanceFoundBy(1e-30, 3), 3e-30, 1e-42);
    EXPECT_EQ(chanceFoundBy(0.0, 1e12), 0.0);
    EXPECT_EQ(chanceFoundBy(1e-9, 0), 0.0);
    EXPECT_EQ(chanceFoundBy(1.0, 0), 0.0);
    EXPECT_EQ(chanceFoundBy(1.0, 1), 1.0);
    EXPECT_NEAR(chanceFoundBy(1e-6, keysForHalfChance(1e-6)), 0.5, 1e-12);
}

namespace {

/** A random 20-byte program. */
std::array<std::uint8_t, 20> randomProgram(std::mt19937_64& rng) {
    std::array<std::uint8_t, 20> p;
    for (auto& b : p) b = static_cast<std::uint8_t>(rng());
    return p;
}

std::string segwitOf(std::span<const std::uint8_t> program) { return crypto::segwitAddressEncode("bc", 0, program); }

}  // namespace

// Each of the 32 characters after "bc1q" carries five bits of the program; the six after them
// are its checksum. Every chance is exact: 32 to the minus the program characters a pattern
// fixes, and for the checksum's characters 2 to the minus the rank of what they ask of the rest.
TEST(DifficultySegwitTest, ProgramCharactersCountFiveBitsEachAndCaseNeverHelps) {
    const struct {
        const char *prefix, *suffix, *contains;
        bool caseSensitive;
        double p;
    } rows[] = {
        {"bc1q", "", "", true, 1.0},
        {"BC1Q", "", "", false, 1.0},
        {"bc1qq", "", "", true, 1.0 / 32},
        {"bc1qdead", "", "", true, std::pow(32.0, -4)},
        {"bc1qDEAD", "", "", false, std::pow(32.0, -4)},
        {"", "l", "", true, 1.0 / 32},  // the checksum's last character, uniform
        {"", "7l", "", true, 1.0 / 1024},
        {"", "", "b", true, 1.0},  // the "b" of "bc1q" alone
        {"", "", "c1q", true, 1.0},
        {"", "", "q", true, 1.0},  // the "q" of "bc1q"
        // 35 places after "bc1q", and one that begins on its "q"
        {"", "", "qqqq", true, 35 * std::pow(32.0, -4) + std::pow(32.0, -3)},
        {"", "", "QQQQ", false, 35 * std::pow(32.0, -4) + std::pow(32.0, -3)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.prefix) + "|" + r.suffix + "|" + r.contains);
        EXPECT_NEAR(difficulty(Network::segwit, r.prefix, r.suffix, r.contains, r.caseSensitive).p, r.p, r.p * 1e-12);
    }
}

// Texts long enough to reach from the checksum into the program: the checksum then asks for
// particular values of the few program bits left free, or for values no program gives. Counted
// here by going through every value of the free characters.
TEST(DifficultySegwitTest, LongSuffixesMatchAnExhaustiveCount) {
    std::mt19937_64 rng(0xbec32);
    for (const int free : {1, 2, 4}) {
        for (int trial = 0; trial < (free == 4 ? 2 : 6); ++trial) {
            auto program = randomProgram(rng);
            std::string suffix = segwitOf(program).substr(4 + static_cast<std::size_t>(free));
            // Half of the trials ask for a checksum of another program: mostly none fits.
            if (trial % 2 == 1) suffix.replace(suffix.size() - 6, 6, segwitOf(randomProgram(rng)).substr(36));
            SCOPED_TRACE(suffix);
            // Programs that share the suffix's program characters, by their first `free` characters.
            std::uint64_t count = 0;
            for (std::uint32_t head = 0; head < (1u << (5 * free)); ++head) {
                // Rewrite the first 5·free bits of the program.
                std::uint64_t top = 0;
                for (int i = 0; i < 8; ++i) top = top << 8 | program[static_cast<std::size_t>(i)];
                const int bits = 5 * free;
                top = (top & (~std::uint64_t{0} >> bits)) | std::uint64_t{head} << (64 - bits);
                auto p = program;
                for (int i = 0; i < 8; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(top >> (56 - 8 * i));
                count += segwitOf(p).ends_with(suffix) ? 1 : 0;
            }
            const double exact = std::ldexp(static_cast<double>(count), -160);
            const double model = difficulty(Network::segwit, {}, suffix).p;
            EXPECT_EQ(model, exact) << count << " of " << (1u << (5 * free));
            if (trial % 2 == 0) {
                EXPECT_GT(count, 0u);
            }
        }
    }
}

// Random programs, counted: a share of them within four standard deviations of the model for
// each field, the checksum's characters among them.
TEST(DifficultySegwitTest, RandomProgramsMatchAtThePredictedRate) {
    std::mt19937_64 rng(20251);
    std::vector<std::string> addresses;
    for (int i = 0; i < 100000; ++i) addresses.push_back(segwitOf(randomProgram(rng)));
    const std::vector<FieldCheck> checks = {
        {FieldCheck::prefix, "bc1qx", true},  {FieldCheck::prefix, "bc1qa9", true},
        {FieldCheck::suffix, "z", true},      {FieldCheck::suffix, "q7", true},
        {FieldCheck::suffix, "XY", false},    {FieldCheck::suffix, "kq7ls", true},  // four checksum, one program
        {FieldCheck::contains, "zz", true},   {FieldCheck::contains, "7l8", true},
    };
    for (const FieldCheck& f : checks) expectRateNear(addresses, f, f.modelP(Network::segwit));
}

// Only its own program gives an address that begins with, ends with or contains a whole
// address; one checksum character changed, no program does.
TEST(DifficultySegwitTest, WholeKnownAddressIsOneProgram) {
    const double one = std::ldexp(1.0, -160);
    for (const auto& v : test::loadKeyVectors()) {
        SCOPED_TRACE(v.segwitAddress);
        EXPECT_EQ(difficulty(Network::segwit, v.segwitAddress).p, one);
        EXPECT_EQ(difficulty(Network::segwit, {}, v.segwitAddress).p, one);
        EXPECT_EQ(difficulty(Network::segwit, {}, v.segwitAddress.substr(4)).p, one);
        EXPECT_EQ(difficulty(Network::segwit, {}, {}, v.segwitAddress).p, one);
        std::string wrong = v.segwitAddress;
        wrong[39] = wrong[39] == 'q' ? 'p' : 'q';
        EXPECT_EQ(difficulty(Network::segwit, {}, wrong).p, 0.0);
    }
}

// A prefix and a suffix that each can match, but that an address too short for both would need
// to hold with different characters on the same places, can never match together.
TEST(DifficultyTest, PrefixAndSuffixMustAgreeWhereTheyOverlap) {
    const std::string btc = "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH";  // tests/data/keys.tsv
    const std::string eth = "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf";
    const std::string tron = "TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC";
    const auto changed = [](std::string s, std::size_t i) {
        s[i] = s[i] == '2' ? '3' : '2';
        return s;
    };
    struct Row {
        Network n;
        std::string prefix, suffix;
        bool caseSensitive;
        bool clash;
    };
    const Row rows[] = {
        // Overlapping parts of one real address agree.
        {Network::btc, btc.substr(0, 24), btc.substr(10), true, false},
        {Network::eth, eth.substr(0, 30), eth.substr(20), true, false},
        {Network::tron, tron.substr(0, 20), tron.substr(15), true, false},
        // One character of the overlap differs.
        {Network::btc, btc.substr(0, 24), changed(btc.substr(10), 5), true, true},
        {Network::eth, eth.substr(0, 30), changed(eth.substr(20), 3), true, true},
        {Network::tron, tron.substr(0, 20), changed(tron.substr(15), 2), true, true},
        // The whole address as prefix, and a last character that differs from its own.
        {Network::eth, "0x" + std::string(40, '0'), "1", true, true},
        {Network::eth, "0x" + std::string(40, '0'), "00", true, false},
        // No overlap: anything goes.
        {Network::eth, "0x" + std::string(20, '0'), std::string(20, '1'), true, false},
        {Network::eth, "0x" + std::string(21, '0'), std::string(20, '1'), true, true},
        // Case: the filter compares as the switch says.
        {Network::eth, "0x" + std::string(39, '0') + "a", "A", true, true},
        {Network::eth, "0x" + std::string(39, '0') + "a", "A", false, false},
        // A shorter Bitcoin address shifts the suffix: an overlap that agrees at some length.
        {Network::btc, btc.substr(0, 24), btc.substr(10, 23), true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prefix + " / " + r.suffix);
        const Difficulty d = difficulty(r.n, r.prefix, r.suffix, {}, r.caseSensitive);
        ASSERT_GT(d.prefix.probability, 0);
        ASSERT_GT(d.suffix.probability, 0);
        EXPECT_EQ(d.prefixSuffixClash, r.clash);
        EXPECT_EQ(d.p == 0, r.clash);
    }
}

// A field of several alternatives matches when one of them does. Prefixes (and suffixes) of
// which none begins (ends) with another meet disjoint addresses, so their chances add up
// exactly; one that begins with another adds nothing, nor does a repeat or an empty part; an
// alternative that can never match adds nothing and is named.
TEST(DifficultyAlternativesTest, UnionOfAFieldsAlternatives) {
    enum Field { prefix, suffix, contains };
    const auto one = [](Network n, Field f, const std::string& t, bool cs = true) {
        return f == prefix ? difficulty(n, t, {}, {}, cs).p : f == suffix ? difficulty(n, {}, t, {}, cs).p
                                                                          : difficulty(n, {}, {}, t, cs).p;
    };
    struct Row {
        Network n;
        Field field;
        std::string text;
        bool caseSensitive;
        double p;
        std::vector<std::string> impossible;
    };
    const Row rows[] = {
        {Network::btc, prefix, "1a,1b", true, one(Network::btc, prefix, "1a") + one(Network::btc, prefix, "1b"), {}},
        {Network::btc, prefix, "1a,1ab,1abc", true, one(Network::btc, prefix, "1a"), {}},
        {Network::btc, prefix, "1ab,1a", true, one(Network::btc, prefix, "1a"), {}},
        {Network::btc, prefix, "1a,1a", true, one(Network::btc, prefix, "1a"), {}},
        {Network::btc, prefix, ",1a,, ,", true, one(Network::btc, prefix, "1a"), {}},
        {Network::btc, prefix, " 1a , 1b ", true, one(Network::btc, prefix, "1a") + one(Network::btc, prefix, "1b"), {}},
        {Network::btc, prefix, "1A,1a", false, one(Network::btc, prefix, "1a", false), {}},
        {Network::btc, prefix, "1a,10,1b", true, one(Network::btc, prefix, "1a") + one(Network::btc, prefix, "1b"), {"10"}},
        {Network::btc, prefix, "10,1I", true, 0.0, {"10", "1I"}},
        {Network::btc, prefix, "1,1zz", true, 1.0, {}},  // the leading "1" alone: every address
        {Network::eth, suffix, "a,b", true, one(Network::eth, suffix, "a") + one(Network::eth, suffix, "b"), {}},
        {Network::eth, suffix, "ab,b", true, one(Network::eth, suffix, "b"), {}},
        {Network::eth, suffix, "AB,ab", false, one(Network::eth, suffix, "ab", false), {}},
        {Network::eth, suffix, "ab,AB", true, one(Network::eth, suffix, "ab") + one(Network::eth, suffix, "AB"), {}},
        {Network::segwit, prefix, "bc1qq,bc1qp,bc1qB", true, 2.0 / 32, {"bc1qB"}},
        {Network::segwit, suffix, "l,7l,ql", true, 1.0 / 32, {}},
        {Network::tron, prefix, "TR,TRon,T1", true, one(Network::tron, prefix, "TR"), {"T1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(name(r.n)) + " '" + r.text + "'");
        const Difficulty d = r.field == prefix   ? difficulty(r.n, r.text, {}, {}, r.caseSensitive)
                             : r.field == suffix ? difficulty(r.n, {}, r.text, {}, r.caseSensitive)
                                                 : difficulty(r.n, {}, {}, r.text, r.caseSensitive);
        const PatternVerdict& v = r.field == prefix ? d.prefix : r.field == suffix ? d.suffix : d.contains;
        EXPECT_NEAR(v.probability, r.p, r.p * 1e-12);
        std::vector<std::string> named;
        for (const ImpossibleAlternative& a : v.impossible) named.push_back(a.text);
        EXPECT_EQ(named, r.impossible);
    }
    // Contains texts can stand in one address together: more than either alone, less than both.
    const PatternVerdict v = difficulty(Network::eth, {}, {}, "ab,cd,xx").contains;
    const double ab = one(Network::eth, contains, "ab"), cd = one(Network::eth, contains, "cd");
    EXPECT_GT(v.probability, std::max(ab, cd));
    EXPECT_LT(v.probability, ab + cd);
    ASSERT_EQ(v.impossible.size(), 1u);
    EXPECT_EQ(v.impossible[0].text, "xx");
}

// The union of Base58 prefixes against an exhaustive count over the payload space: a payload's
// key says, for each alternative, whether its text comes before, begins with, or comes after it,
// which is monotone in the text, so the count is exact.
TEST(DifficultyAlternativesTest, PrefixUnionMatchesExhaustiveCount) {
    const struct {
        Network n;
        std::vector<std::string> alternatives;
        bool caseSensitive;
    } cases[] = {
        {Network::btc, {"1A", "1AB", "1z", "1Q1"}, true},
        {Network::btc, {"11", "1a", "12"}, true},
        {Network::btc, {"1ab", "1AC"}, false},
        {Network::tron, {"TR", "TZ", "TZJ", "T9"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> spelled;  // every text the filter accepts
        for (const std::string& a : c.alternatives)
            for (const std::string& v : c.caseSensitive ? std::vector<std::string>{a} : caseVariants(a)) spelled.push_back(v);
        std::string joined;
        for (const std::string& a : c.alternatives) joined += (joined.empty() ? "" : ",") + a;
        SCOPED_TRACE(joined);
        const auto shares = exhaustiveShares(networkInfo(c.n).versionByte, [&](const std::string& s) {
            std::string key;
            for (const std::string& a : spelled) {
                const int cmp = s.compare(0, a.size(), a);
                key += cmp < 0 ? '<' : cmp > 0 ? '>' : '=';
            }
            return key;
        });
        double exact = 0;
        for (const auto& [key, share] : shares)
            if (key.find('=') != std::string::npos) exact += share;
        EXPECT_NEAR(prefixP(c.n, joined, c.caseSensitive), exact, exact * 1e-9);
    }
}

// A prefix and a suffix clash only when no alternative of one fits any alternative of the other.
TEST(DifficultyAlternativesTest, PrefixAndSuffixClashOnlyWhenNoPairFits) {
    const std::string p40 = "0x" + std::string(40, '0');
    EXPECT_TRUE(difficulty(Network::eth, p40, "1").prefixSuffixClash);
    EXPECT_FALSE(difficulty(Network::eth, p40, "1,0").prefixSuffixClash);
    EXPECT_FALSE(difficulty(Network::eth, p40 + ",0x1", "1").prefixSuffixClash);
    EXPECT_TRUE(difficulty(Network::eth, p40 + ",0x" + std::string(40, '2'), "1,3").prefixSuffixClash);
    // An impossible suffix is no partner: the possible one must fit on its own.
    EXPECT_TRUE(difficulty(Network::eth, p40, "1,g0").prefixSuffixClash);
}

// Every network in the table, whichever it is: its keys carry its leading characters, survive
// the self-check, and are possible under its own probability model. A descriptor whose data
// disagrees with its encoders (a wrong version byte, leading characters or alphabet) fails here.
TEST(NetworkDescriptorTest, EveryNetworkGeneratesWhatItsDescriptorPromises) {
    std::vector<std::string_view> codes;
    for (std::size_t i = 0; i < kNetworkCount; ++i) {
        const NetworkInfo& info = kNetworks[i];
        SCOPED_TRACE(std::string(info.code));
        EXPECT_EQ(static_cast<std::size_t>(info.id), i);
        EXPECT_EQ(std::ranges::count(codes, info.code), 0);
        codes.push_back(info.code);
        Network parsed{};
        ASSERT_TRUE(parseNetwork(info.code, parsed));
        EXPECT_EQ(parsed, info.id);
        EXPECT_EQ(difficulty(info.id, std::string(info.leadingChars)).p, 1.0);
        for (int k = 0; k < 16; ++k) {
            const GeneratorResult r = crypto::generate(info.id);
            const std::string address(r.address().view());
            SCOPED_TRACE(address);
            EXPECT_TRUE(address.starts_with(info.leadingChars));
            EXPECT_TRUE(crypto::rederivesTo(r));
            crypto::PrivateKey key{};
            ASSERT_TRUE(crypto::keyFromText(info.id, r.privateKey().view(), key));
            EXPECT_EQ(crypto::derive(info.id, key), r);
            EXPECT_GT(difficulty(info.id, address).p, 0);
            EXPECT_GT(difficulty(info.id, {}, address.substr(address.size() - 6)).p, 0);
        }
    }
}
