// SPDX-License-Identifier: MIT
// The workers' fast path against the reference: every text byte-identical to libsecp256k1's.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "core/crypto/self_check.h"
#include "core/engine/key_producers.h"
#include "core/pattern/prefix_ranges.h"
#include "core/state/match_filter.h"
#include "core/crypto/encoding.h"
#include "core/crypto/split_key.h"
#include "core/fastmul/fixed_base.h"
#include "fresh_process.h"
#include "kernel_faults.h"

using namespace orlim;

namespace {

std::string names(const std::vector<std::string_view>& list) {
    std::string out;
    for (std::string_view n : list) out += std::string(out.empty() ? "" : ",") + std::string(n);
    return out;
}

}  // namespace

// Where every kernel is right, the fastest one this processor runs is used and none is named.
TEST(KeyProducersTest, CheckedKernelsNameTheFastestAndRefuseNone) {
    const KernelReport report = checkKernels();
    EXPECT_TRUE(report.refused.empty()) << names(report.refused);
    EXPECT_EQ(report.used, fastmul::kernelName(test::supportedKernels().front()));
}

// In a new process whose fastest kernel gets one point of each batch wrong: the report names
// it, the same each time it is asked, and the keys of both fast paths come from the next
// kernel, right, without one batch of the wrong one. With every kernel wrong, the report
// names them all and the fast paths make no producer at all.
TEST(KeyProducersTest, AWrongKernelIsNamedAndMakesNoKey) {
    const std::vector<fastmul::Kernel> kernels = test::supportedKernels();
    if (kernels.size() < 2) {
        std::printf("this processor runs only the %s kernel: nothing to fall back from\n",
                    std::string(fastmul::kernelName(kernels.front())).c_str());
    } else {
        test::expectInFreshProcess([&kernels] {
            test::makeKernelWrong(kernels[0], test::KernelFault::product);
            std::string failures;
            for (int ask = 0; ask < 2; ++ask) {
                const KernelReport report = checkKernels();
                if (names(report.refused) != fastmul::kernelName(kernels[0]) ||
                    report.used != fastmul::kernelName(kernels[1]))
                    failures += "refused " + names(report.refused) + ", used " + std::string(report.used) + "\n";
            }
            const std::uint64_t wrongBatches = test::batchesBy(kernels[0]);
            crypto::PrivateKey d;
            crypto::drawPrivateKey(d);
            const crypto::UncompressedPoint p = crypto::publicKey(d);
            const VanityConfig config(Network::eth, "", "", "", true, 1);
            const auto plain = fastProducers()(config);
            const auto split = splitKeyProducers(Report::all, p)(config);
            for (int i = 0; i < 600; ++i) {
                GeneratorResult r;
                if (!plain(r) || !crypto::rederivesTo(r)) failures += "wrong key " + std::string(r.address().view()) + "\n";
                if (!split(r) || !crypto::splitKeyRederivesTo(Network::eth, p, r.address().view(), r.keyBytes()))
                    failures += "wrong partial key " + std::string(r.address().view()) + "\n";
            }
            if (test::batchesBy(kernels[0]) != wrongBatches) failures += "the wrong kernel made keys\n";
            return failures;
        });
    }
    test::expectInFreshProcess([&kernels] {
        for (const fastmul::Kernel k : kernels) test::makeKernelWrong(k, test::KernelFault::addend);
        std::string failures;
        const KernelReport report = checkKernels();
        if (report.refused.size() != kernels.size() || !report.used.empty())
            failures += "refused " + names(report.refused) + ", used " + std::string(report.used) + "\n";
        const VanityConfig config(Network::btc, "", "", "", true, 1);
        crypto::PrivateKey d;
        crypto::drawPrivateKey(d);
        try {
            (void)fastProducers()(config);
            failures += "a fast producer was made\n";
        } catch (const fastmul::KernelCheckFailed&) {
        }
        try {
            (void)splitKeyProducers(Report::matches, crypto::publicKey(d))(config);
            failures += "a split-key producer was made\n";
        } catch (const fastmul::KernelCheckFailed&) {
        }
        return failures;
    });
}

TEST(KeyProducersTest, FastResultsRederiveExactlyThroughLibsecp256k1) {
    for (Network n : kAllNetworks) {
        SCOPED_TRACE(std::string(name(n)));
        const auto produce = fastProducers()(VanityConfig(n, "", "", "", true, 1));
        std::set<std::string> keys;
        for (int i = 0; i < 1500; ++i) {  // several batches of the multiplier
            GeneratorResult r;
            ASSERT_TRUE(produce(r));
            ASSERT_EQ(r.network(), n);
            ASSERT_TRUE(crypto::rederivesTo(r)) << r.address().view() << " " << r.privateKey().view();
            keys.emplace(r.privateKey().view());
        }
        EXPECT_EQ(keys.size(), 1500u);  // independent draws: no key repeats
    }
}

// A split-key search reports s, and the address of P + s·G: the owner's d + s must derive to
// exactly that address, and s alone must not.
TEST(KeyProducersTest, SplitKeyResultsCombineWithTheOwnersKey) {
    crypto::PrivateKey d;
    crypto::drawPrivateKey(d);
    const crypto::UncompressedPoint p = crypto::publicKey(d);
    const struct {
        Network network;
        Report report;
        const char* prefix;
    } cases[] = {{Network::btc, Report::all, ""},        {Network::eth, Report::all, ""},
                 {Network::tron, Report::all, ""},       {Network::btc, Report::matches, "1A"},
                 {Network::eth, Report::matches, "0xA"}, {Network::tron, Report::matches, "TA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.network)) + " " + c.prefix);
        const VanityConfig config(c.network, c.prefix, "", "", true, 1);
        const MatchFilter filter(config);
        const auto produce = splitKeyProducers(c.report, p)(config);
        std::size_t reported = 0;
        for (int i = 0; i < 3000; ++i) {
            GeneratorResult r;
            if (!produce(r)) continue;
            ++reported;
            ASSERT_TRUE(filter.matches(r)) << r.address().view();
            ASSERT_TRUE(crypto::splitKeyRederivesTo(c.network, p, r.address().view(), r.keyBytes())) << r.address().view();
            ASSERT_FALSE(crypto::rederivesTo(r)) << r.address().view();
            crypto::PrivateKey whole;
            ASSERT_TRUE(crypto::combineKeys(d, r.keyBytes(), whole));
            ASSERT_EQ(crypto::derive(c.network, whole).address().view(), r.address().view());
        }
        EXPECT_GT(reported, 20u);
    }
}

TEST(KeyProducersTest, SelfCheckRejectsAPairThatDoesNotBelongTogether) {
    const auto produce = referenceProducers()(VanityConfig(Network::eth, "", "", "", true, 1));
    GeneratorResult a, b;
    ASSERT_TRUE(produce(a) && produce(b));
    EXPECT_TRUE(crypto::rederivesTo(a));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.payload(), b.keyBytes(), Network::eth)));
    // Tron's address carries Ethereum's bytes; Bitcoin's does not.
    EXPECT_TRUE(crypto::rederivesTo(GeneratorResult(a.payload(), a.keyBytes(), Network::tron)));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.payload(), a.keyBytes(), Network::btc)));
    std::string lower(a.address().view());
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    if (lower != a.address().view()) {  // EIP-55 casing is part of the text
        EXPECT_FALSE(crypto::rederivesTo(Network::eth, lower, a.keyBytes()));
        EXPECT_THROW(GeneratorResult(lower, a.keyBytes(), Network::eth), std::invalid_argument);
    }
    EXPECT_FALSE(crypto::rederivesTo(Network::btc, "1abc", "not a key"));
    // A pair as a person hands it back (the window's copy), texts only.
    const auto text = a.privateKey();
    EXPECT_TRUE(crypto::rederivesTo(Network::eth, a.address().view(), text.view()));
    EXPECT_FALSE(crypto::rederivesTo(Network::eth, b.address().view(), text.view()));
}

// A producer that reports matches only drops the other keys early (a hexadecimal address before
// its checksum casing exists); what it reports must be exactly what the search's filter takes,
// casing included, and real.
TEST(KeyProducersTest, ReportingMatchesOnlyGivesRealMatchesAndCountsEveryKey) {
    struct Case {
        VanityConfig config;
        std::string_view mustStartWith;  // in either case when case is ignored
        std::size_t atLeast;             // of 8192 fast keys; far below the expected count
    };
    const Case cases[] = {
        {VanityConfig(Network::eth, "0xA", "", "", true, 1), "0xA", 100},   // EIP-55 casing decides: about 1 in 32
        {VanityConfig(Network::eth, "0xa", "", "", false, 1), "0xa", 250},  // about 1 in 16
        {VanityConfig(Network::eth, "", "e", "", true, 1), "", 100},
        {VanityConfig(Network::tron, "TR", "", "", true, 1), "TR", 80},  // about 1 in 58
        {VanityConfig(Network::btc, "", "", "x", false, 1), "", 300},
        // Alternatives: the caseless pre-filter and the prefix ranges take their union.
        {VanityConfig(Network::eth, "0xA,0xb", "", "", true, 1), "", 300},   // about 1 in 16
        {VanityConfig(Network::tron, "TR,TZ,T1", "", "", true, 1), "", 160},  // about 1 in 29
        {VanityConfig(Network::segwit, "bc1qq,bc1qp", "", "", true, 1), "", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.prefix() + "|" + c.config.suffix() + "|" + c.config.contains());
        const MatchFilter filter(c.config);
        for (const bool fast : {true, false}) {
            const auto produce = (fast ? fastProducers(Report::matches) : referenceProducers(Report::matches))(c.config);
            std::size_t reported = 0;
            const std::size_t keys = fast ? 8192 : 1024;  // the reference path is slow
            for (std::size_t i = 0; i < keys; ++i) {
                GeneratorResult r;
                if (!produce(r)) continue;
                ++reported;
                ASSERT_TRUE(filter.matches(r)) << r.address().view();
                ASSERT_TRUE(r.address().view().starts_with(c.mustStartWith) || !c.config.caseSensitive()) << r.address().view();
                ASSERT_TRUE(crypto::rederivesTo(r)) << r.address().view();
            }
            if (fast) {
                EXPECT_GE(reported, c.atLeast);
            }
            EXPECT_LT(reported, keys);
        }
    }
}

// A prefix rules most keys out from their payload alone, before the checksum is hashed. It must
// never rule out a key whose address could carry the prefix, whatever its checksum: tried on
// random payloads, whose real addresses often match, and at the edges of the prefix's ranges,
// where the checksum alone decides.
TEST(Base58PrefixRangesTest, NeverRulesOutAnAddressThatCouldMatch) {
    struct Case {
        Network network;
        std::string prefix;
        bool caseSensitive;
    };
    const Case cases[] = {
        {Network::tron, "TR", true}, {Network::tron, "Tz", true}, {Network::tron, "tr", false},
        {Network::btc, "1A", true},  {Network::btc, "1a", false}, {Network::btc, "1z", true},
        {Network::btc, "12", true},  {Network::btc, "1QQ", true},
        {Network::tron, "TR,TZ,T9", true}, {Network::btc, "1A,1AB,1z", true}, {Network::btc, "1a,1Q,1QQ", false},
    };
    std::mt19937_64 rng(20261217);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const PatternSet pattern(PatternField::prefix, c.prefix, c.caseSensitive);
        const auto ranges = Base58PrefixRanges::of(c.network, pattern);
        ASSERT_TRUE(ranges.has_value());
        const std::uint8_t version = networkInfo(c.network).versionByte;
        // The address of a payload with a given checksum, and whether it carries the prefix.
        const auto carries = [&](std::span<const std::uint8_t, 20> payload, std::uint32_t checksum) {
            std::array<std::uint8_t, 25> v{};
            v[0] = version;
            std::memcpy(v.data() + 1, payload.data(), 20);
            for (int b = 0; b < 4; ++b) v[21 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(checksum >> (24 - 8 * b));
            std::array<char, GeneratorResult::kMaxAddress> folded;
            return pattern.matchesAs<PatternField::prefix>(
                foldAddress(crypto::base58Encode(v), c.caseSensitive, folded));
        };
        const auto check = [&](std::span<const std::uint8_t, 20> payload) {
            for (const std::uint32_t checksum : {0u, 0xffffffffu, static_cast<std::uint32_t>(rng())}) {
                if (carries(payload, checksum)) {
                    ASSERT_TRUE(ranges->mayMatch(payload));
                }
            }
        };

        std::size_t ruledOut = 0;
        for (int i = 0; i < 20000; ++i) {
            std::array<std::uint8_t, 20> payload;
            for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
            check(payload);
            ruledOut += !ranges->mayMatch(payload);
        }
        EXPECT_GT(ruledOut, 15000u);  // most keys never reach their checksum

        // Where the prefix's texts begin and end, at every length an address has, and one
        // step either side: there the checksum can carry a number into or out of a range.
        for (std::size_t length = 26; length <= 35; ++length) {
            for (const Pattern& alternative : pattern.alternatives()) for (const char pad : {'1', 'z'}) {
                const std::string& text = alternative.text();
                const auto v = crypto::base58Decode(text + std::string(length - text.size(), pad));
                if (!v || v->size() != 25 || (*v)[0] != version) continue;
                for (const int step : {-1, 0, 1}) {
                    std::array<std::uint8_t, 20> payload;
                    std::memcpy(payload.data(), v->data() + 1, 20);
                    payload[19] = static_cast<std::uint8_t>(payload[19] + step);
                    check(payload);
                }
            }
        }
    }
    // Nothing but leading "1"s (zero bytes), and Ethereum, are left to the address text.
    EXPECT_FALSE(Base58PrefixRanges::of(Network::btc, PatternSet(PatternField::prefix, "11", true)));
    EXPECT_FALSE(Base58PrefixRanges::of(Network::btc, PatternSet(PatternField::prefix, "1a,11", true)));
    EXPECT_FALSE(Base58PrefixRanges::of(Network::eth, PatternSet(PatternField::prefix, "0xab", true)));
    EXPECT_FALSE(Base58PrefixRanges::of(Network::segwit, PatternSet(PatternField::prefix, "bc1qab", true)));
}
