// The workers' fast path against the reference: every text byte-identical to libsecp256k1's.
#include <gtest/gtest.h>

#include <set>

#include "core/crypto/self_check.h"
#include "core/engine/key_producers.h"
#include "core/state/match_filter.h"

using namespace orlim;

TEST(KeyProducersTest, FastResultsRederiveExactlyThroughLibsecp256k1) {
    for (Network n : kAllNetworks) {
        SCOPED_TRACE(std::string(name(n)));
        const auto produce = fastProducers()(VanityConfig(n, "", "", "", true, 1));
        std::set<std::string> keys;
        for (int i = 0; i < 1500; ++i) {  // several batches of the multiplier
            GeneratorResult r;
            ASSERT_TRUE(produce(r));
            ASSERT_EQ(r.network(), n);
            ASSERT_TRUE(crypto::rederivesTo(r)) << r.address() << " " << r.privateKey().view();
            keys.emplace(r.privateKey().view());
        }
        EXPECT_EQ(keys.size(), 1500u);  // independent draws: no key repeats
    }
}

TEST(KeyProducersTest, SelfCheckRejectsAPairThatDoesNotBelongTogether) {
    const auto produce = referenceProducers()(VanityConfig(Network::eth, "", "", "", true, 1));
    GeneratorResult a, b;
    ASSERT_TRUE(produce(a) && produce(b));
    EXPECT_TRUE(crypto::rederivesTo(a));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.address(), b.keyBytes(), Network::eth)));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.address(), a.keyBytes(), Network::tron)));
    std::string lower(a.address());
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    if (lower != a.address()) {  // EIP-55 casing is part of the text
        EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(lower, a.keyBytes(), Network::eth)));
    }
    EXPECT_FALSE(crypto::rederivesTo(Network::btc, "1abc", "not a key"));
    // A pair as a person hands it back (the window's copy), texts only.
    const auto text = a.privateKey();
    EXPECT_TRUE(crypto::rederivesTo(Network::eth, a.address(), text.view()));
    EXPECT_FALSE(crypto::rederivesTo(Network::eth, b.address(), text.view()));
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
                ASSERT_TRUE(filter.matches(r)) << r.address();
                ASSERT_TRUE(r.address().starts_with(c.mustStartWith) || !c.config.caseSensitive()) << r.address();
                ASSERT_TRUE(crypto::rederivesTo(r)) << r.address();
            }
            if (fast) {
                EXPECT_GE(reported, c.atLeast);
            }
            EXPECT_LT(reported, keys);
        }
    }
}
