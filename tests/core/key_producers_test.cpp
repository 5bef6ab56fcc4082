// The workers' fast path against the reference: every text byte-identical to libsecp256k1's.
#include <gtest/gtest.h>

#include <set>

#include "core/crypto/self_check.h"
#include "core/engine/key_producers.h"

using namespace orlim;

TEST(KeyProducersTest, FastResultsRederiveExactlyThroughLibsecp256k1) {
    for (Network n : kAllNetworks) {
        SCOPED_TRACE(std::string(name(n)));
        const auto produce = fastProducers()(n);
        std::set<std::string> keys;
        for (int i = 0; i < 1500; ++i) {  // several batches of the multiplier
            const GeneratorResult r = produce();
            ASSERT_EQ(r.network(), n);
            ASSERT_TRUE(crypto::rederivesTo(r)) << r.address() << " " << r.privateKey();
            keys.emplace(r.privateKey());
        }
        EXPECT_EQ(keys.size(), 1500u);  // independent draws: no key repeats
    }
}

TEST(KeyProducersTest, SelfCheckRejectsAPairThatDoesNotBelongTogether) {
    const auto produce = referenceProducers()(Network::eth);
    const GeneratorResult a = produce(), b = produce();
    EXPECT_TRUE(crypto::rederivesTo(a));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.address(), b.privateKey(), Network::eth)));
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(a.address(), a.privateKey(), Network::tron)));
    std::string lower(a.address());
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    if (lower != a.address()) {  // EIP-55 casing is part of the text
        EXPECT_FALSE(crypto::rederivesTo(GeneratorResult(lower, a.privateKey(), Network::eth)));
    }
    EXPECT_FALSE(crypto::rederivesTo(GeneratorResult("1abc", "not a key", Network::btc)));
}
