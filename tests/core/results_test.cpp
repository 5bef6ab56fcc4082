// SPDX-License-Identifier: MIT
// The results window, the kept matches and the filter, against a plain model of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <thread>

#include <QString>

#include "core/pattern/pattern.h"
#include "core/state/results_notifier.h"
#include "held_results.h"
#include "test_support.h"

using namespace orlim;

namespace {

int serial = 0;

/** A key that stands for its serial number, which names a result in these tests. */
std::array<std::uint8_t, 32> keyNumbered(int number) {
    std::array<std::uint8_t, 32> key{};
    for (int i = 0; i < 4; ++i) key[31 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(number >> (8 * i));
    return key;
}

/** "k" and the serial number of the result's key. */
std::string nameOf(const GeneratorResult& r) {
    int number = 0;
    for (std::size_t i = 28; i < 32; ++i) number = number << 8 | r.keyBytes()[i];
    return "k" + std::to_string(number);
}

/**
 * A batch of results with unique keys, of random networks. Half the Base58 ones begin with a few
 * characters of a small alphabet after the network's leading ones, so that patterns hit.
 */
ResultBatch makeBatch(std::mt19937& rng, std::size_t size, std::string_view alphabet = "aAbBc") {
    auto b = std::make_shared<ResultVector>();
    for (std::size_t i = 0; i < size; ++i) {
        const Network n = kAllNetworks[rng() % kNetworkCount];
        std::array<std::uint8_t, 20> payload{};
        for (auto& byte : payload) byte = static_cast<std::uint8_t>(rng());
        if (networkInfo(n).addressText == AddressText::base58Check && rng() % 2 == 0) {
            std::string start(leadingChars(n));
            for (std::size_t k = 0, len = 1 + rng() % 4; k < len; ++k) start += alphabet[rng() % alphabet.size()];
            try {
                payload = test::payloadBeginningWith(n, start);
            } catch (const std::invalid_argument&) {
                // Tron's second character has a narrow range: such a result keeps its random bytes.
            }
        }
        b->emplace_back(payload, keyNumbered(++serial), n);
    }
    return b;
}

/** Results whose addresses begin with the texts given. */
ResultBatch batchOf(std::initializer_list<std::pair<const char*, Network>> rows) {
    auto b = std::make_shared<ResultVector>();
    for (auto [a, n] : rows) b->push_back(test::resultBeginningWith(n, a, keyNumbered(++serial)));
    return b;
}

/** The first `length` characters of the result's address. */
std::string startOf(const GeneratorResult& r, std::size_t length) {
    return std::string(r.address().view().substr(0, length));
}

/** `size` results of `network` with random address bytes, whose keys name them. */
ResultBatch randomBatch(std::mt19937& rng, std::size_t size, Network network) {
    auto b = std::make_shared<ResultVector>();
    for (std::size_t i = 0; i < size; ++i) {
        std::array<std::uint8_t, 20> payload{};
        for (auto& byte : payload) byte = static_cast<std::uint8_t>(rng());
        b->emplace_back(payload, keyNumbered(++serial), network);
    }
    return b;
}

std::vector<std::string> keysOf(const std::vector<GeneratorResult>& v) {
    std::vector<std::string> out;
    for (const auto& r : v) out.emplace_back(nameOf(r));
    return out;
}

std::vector<std::string> filteredKeys(const ResultsNotifier& n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n.filteredSize(); ++i) out.emplace_back(nameOf(n.filteredAt(i)));
    return out;
}

std::vector<std::string> heldKeys(const ResultsNotifier& n) {
    std::vector<std::string> out;
    n.forEachHeld([&](const GeneratorResult& r) { out.emplace_back(nameOf(r)); });
    return out;
}

VanityConfig cfg(Network n, std::string prefix, std::string suffix = "", std::string contains = "",
                 bool caseSensitive = true) {
    return VanityConfig(n, std::move(prefix), std::move(suffix), std::move(contains), caseSensitive, 1);
}

/**
 * The rules written as plainly as possible: a new list per batch, the oldest beyond the
 * capacity cut off, results leaving the window kept when they match a configuration that asks
 * for something, and a full filter after every step.
 */
struct Model {
    std::size_t windowCap, keptCap;
    std::vector<GeneratorResult> window, kept;
    std::shared_ptr<VanityConfig> config = std::make_shared<VanityConfig>();

    bool asksForSomething() const {
        std::string p = config->prefix(), lead(leadingChars(config->network()));
        if (!config->caseSensitive()) {
            p = lower(p);
            lead = lower(lead);
        }
        return !(p.empty() || p == lead) || !config->suffix().empty() || !config->contains().empty();
    }
    static std::string lower(std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
    }
    bool matches(const GeneratorResult& r) const {
        if (r.network() != config->network()) return false;
        if (config->prefix().empty() && config->suffix().empty() && config->contains().empty()) return true;
        std::string a(r.address().view()), p = config->prefix(), s = config->suffix(), t = config->contains();
        if (!config->caseSensitive()) {
            a = lower(a);
            p = lower(p);
            s = lower(s);
            t = lower(t);
        }
        if (!p.empty() && !a.starts_with(p)) return false;
        if (!s.empty() && !a.ends_with(s)) return false;
        if (!t.empty() && a.find(t) == std::string::npos) return false;
        return true;
    }
    std::vector<GeneratorResult> filtered() {
        std::vector<GeneratorResult> held = window;
        held.insert(held.end(), kept.begin(), kept.end());
        std::vector<GeneratorResult> out;
        for (const auto& r : held)
            if (matches(r)) out.push_back(r);
        return out;
    }
    void addBatch(const ResultBatch& b) {
        std::vector<GeneratorResult> next(b->begin(), b->end());
        next.insert(next.end(), window.begin(), window.end());
        std::vector<GeneratorResult> leaving;
        if (next.size() > windowCap) {
            leaving.assign(next.begin() + static_cast<long>(windowCap), next.end());
            next.resize(windowCap);
        }
        window = next;
        std::vector<GeneratorResult> newKept;
        for (const auto& r : leaving)
            if (asksForSomething() && matches(r)) newKept.push_back(r);
        newKept.insert(newKept.end(), kept.begin(), kept.end());
        if (newKept.size() > keptCap) newKept.resize(keptCap);
        kept = newKept;
    }
    void clear() {
        window.clear();
        kept.clear();
    }
};

}  // namespace

TEST(ResultsWindowTest, NewestBatchFirstEachInItsOrder) {
    ResultsNotifier n(nullptr, 1000, 1000);
    std::mt19937 rng(1);
    const auto a = makeBatch(rng, 100), b = makeBatch(rng, 100);
    n.addBatch(a);
    n.addBatch(b);
    std::vector<GeneratorResult> expected(b->begin(), b->end());
    expected.insert(expected.end(), a->begin(), a->end());
    EXPECT_EQ(keysOf(n.windowList()), keysOf(expected));
}

TEST(ResultsWindowTest, FullWindowCutsTheOldestAtItsEnd) {
    ResultsNotifier n(nullptr, 300, 1000);
    n.setConfig(cfg(Network::btc, "zzz"));  // nothing matches: nothing is kept
    std::mt19937 rng(2);
    std::vector<ResultBatch> batches;
    for (int i = 0; i < 3; ++i) n.addBatch(batches.emplace_back(makeBatch(rng, 100)));
    EXPECT_EQ(n.windowSize(), 300u);  // exactly full: nothing cut
    EXPECT_EQ(nameOf(n.windowList().back()), nameOf(batches[0]->back()));
    n.addBatch(batches.emplace_back(makeBatch(rng, 100)));
    EXPECT_EQ(n.windowSize(), 300u);
    EXPECT_EQ(nameOf(n.windowList().back()), nameOf(batches[1]->back()));
    EXPECT_EQ(n.keptSize(), 0u);
}

TEST(ResultsWindowTest, ClearEmptiesEverything) {
    ResultsNotifier n(nullptr, 100, 100);
    n.setConfig(cfg(Network::btc, "1a"));
    std::mt19937 rng(3);
    for (int i = 0; i < 5; ++i) n.addBatch(makeBatch(rng, 100));
    ASSERT_GT(n.keptSize(), 0u);
    n.clear();
    EXPECT_EQ(n.heldSize(), 0u);
    EXPECT_EQ(n.filteredSize(), 0u);
}

// A search that ends at its N-th match shows N: the matches its workers made after that one, later
// in the same batch or in batches already on their way, are never taken, nor are the results
// generated after it. A new pattern's rescan of what is held is not limited.
TEST(ResultsWindowTest, AMatchLimitCutsTheBatchThatReachesIt) {
    ResultsNotifier n(nullptr, 1000, 1000);
    n.setConfig(cfg(Network::btc, "1a"));
    n.setMatchLimit(3);
    std::vector<FilteredChange> changes;
    QObject::connect(&n, &ResultsNotifier::filteredChanged, [&](FilteredChange c) { changes.push_back(c); });
    n.addBatch(batchOf({{"1z1", Network::btc}}));  // no match: taken whole
    n.addBatch(batchOf({{"1a1", Network::btc}, {"1z2", Network::btc}}));
    const auto reaching = batchOf({{"1z3", Network::btc}, {"1a2", Network::btc}, {"1z4", Network::btc},
                                   {"1a3", Network::btc}, {"1a4", Network::btc}, {"1z5", Network::btc}});
    n.addBatch(reaching);
    ASSERT_EQ(n.filteredSize(), 3u);
    EXPECT_EQ(startOf(n.filteredAt(0), 3), "1a2");
    EXPECT_EQ(startOf(n.filteredAt(1), 3), "1a3");
    EXPECT_EQ(startOf(n.filteredAt(2), 3), "1a1");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().insertedAtTop, 2u);
    EXPECT_FALSE(changes.back().reset);
    // The batch is held up to its third match; what came after it is not held at all.
    EXPECT_EQ(n.windowSize(), 7u);
    EXPECT_EQ(heldKeys(n).front(), nameOf((*reaching)[0]));
    EXPECT_EQ(heldKeys(n)[3], nameOf((*reaching)[3]));

    const std::size_t changesBefore = changes.size();
    n.addBatch(batchOf({{"1a5", Network::btc}, {"1z6", Network::btc}}));  // already on its way
    EXPECT_EQ(n.heldSize(), 7u);
    EXPECT_EQ(n.filteredSize(), 3u);
    EXPECT_EQ(changes.size(), changesBefore);

    n.setConfig(cfg(Network::btc, "1"));  // every held result matches now
    EXPECT_EQ(n.filteredSize(), 7u);

    n.setMatchLimit(0);
    n.clear();
    n.setConfig(cfg(Network::btc, "1a"));
    n.addBatch(reaching);
    EXPECT_EQ(n.filteredSize(), 3u);
    EXPECT_EQ(n.windowSize(), 6u);
}

// A match found during a run stays held after newer results push it out of the window.
TEST(KeptResultsTest, AMatchSurvivesLeavingTheWindow) {
    ResultsNotifier n(nullptr, 4, 10);
    n.setConfig(cfg(Network::btc, "1ab"));
    const auto first = batchOf({{"1abX", Network::btc}, {"1zzz", Network::btc}});
    n.addBatch(first);
    ASSERT_EQ(n.filteredSize(), 1u);
    const auto filler = batchOf({{"1q", Network::btc}, {"1r", Network::btc}, {"1s", Network::btc},
                                 {"1t", Network::btc}});
    n.addBatch(filler);  // pushes both results of `first` out of the window
    EXPECT_EQ(n.windowSize(), 4u);
    EXPECT_EQ(n.keptSize(), 1u);  // the match; the non-match is gone
    ASSERT_EQ(n.filteredSize(), 1u);
    EXPECT_EQ(startOf(n.filteredAt(0), 4), "1abX");
    EXPECT_EQ(heldKeys(n).back(), nameOf(first->front()));

    n.setConfig(cfg(Network::btc, "1q"));  // a later edit applies to kept results too
    EXPECT_EQ(n.filteredSize(), 1u);
    EXPECT_EQ(startOf(n.filteredAt(0), 2), "1q");
    n.setConfig(cfg(Network::btc, "1"));
    EXPECT_EQ(n.filteredSize(), 5u);  // window of 4 and the one kept
    n.clear();
    EXPECT_EQ(n.heldSize(), 0u);
}

// A core dump must not hold the keys the window holds: in the window or kept, in pages that are
// left out of dumps.
TEST(KeptResultsTest, HeldResultsLieInPagesExcludedFromDumps) {
    ResultsNotifier n(nullptr, 2, 10);
    n.setConfig(cfg(Network::btc, "1a"));
    n.addBatch(batchOf({{"1a1", Network::btc}, {"1a2", Network::btc}}));
    n.addBatch(batchOf({{"1a3", Network::btc}, {"1a4", Network::btc}}));
    ASSERT_EQ(n.keptSize(), 2u);
    ASSERT_EQ(n.filteredSize(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(test::hasFlag(test::mappingFlags(&n.filteredAt(i)), "dd")) << n.filteredAt(i).address().view();
}

TEST(KeptResultsTest, OnlyTheNewestKeptResultsStay) {
    ResultsNotifier n(nullptr, 2, 3);
    n.setConfig(cfg(Network::btc, "1a"));
    for (int i = 0; i < 10; ++i) n.addBatch(batchOf({{"1a", Network::btc}}));
    EXPECT_EQ(n.windowSize(), 2u);
    EXPECT_EQ(n.keptSize(), 3u);
    EXPECT_EQ(n.filteredSize(), 5u);
    EXPECT_EQ(nameOf(n.filteredAt(4)), "k" + std::to_string(serial - 4));
}

// A user retyping the prefix empties the field for a moment. That moment must not mark the whole
// window as kept: those results would fill the kept list and push out real matches.
TEST(KeptResultsTest, AMomentWithoutAPatternKeepsNothingAndLosesNothing) {
    ResultsNotifier n(nullptr, 100, 50);
    n.setConfig(cfg(Network::btc, "1ab"));
    std::vector<std::string> realMatches;
    for (int i = 0; i < 30; ++i) {
        const auto b = batchOf({{"1abM", Network::btc}, {"1zz", Network::btc}, {"1yy", Network::btc},
                                {"1xx", Network::btc}, {"1ww", Network::btc}});
        realMatches.emplace_back(nameOf((*b)[0]));
        n.addBatch(b);
    }
    ASSERT_EQ(n.keptSize(), 10u);  // 150 results went through a window of 100
    n.setConfig(cfg(Network::btc, "1"));  // the field emptied while retyping
    n.setConfig(cfg(Network::btc, "1a"));
    n.setConfig(cfg(Network::btc, "1ab"));
    for (int i = 0; i < 20; ++i)  // the whole window leaves; none of it matches "1ab"
        n.addBatch(batchOf({{"1q1", Network::btc}, {"1q2", Network::btc}, {"1q3", Network::btc},
                            {"1q4", Network::btc}, {"1q5", Network::btc}}));
    EXPECT_EQ(n.keptSize(), 30u);
    ASSERT_EQ(n.filteredSize(), 30u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(nameOf(n.filteredAt(i)), realMatches[29 - i]);
}

// Without any pattern every result of the network matches; leaving the window, such results
// are dropped, while results kept under an earlier pattern stay listed after the window.
TEST(KeptResultsTest, WithoutAPatternLeavingResultsAreDropped) {
    ResultsNotifier n(nullptr, 2, 10);
    n.setConfig(cfg(Network::btc, "1k"));
    n.addBatch(batchOf({{"1k1", Network::btc}, {"1k2", Network::btc}}));
    n.addBatch(batchOf({{"1a", Network::btc}, {"1b", Network::btc}}));
    ASSERT_EQ(n.keptSize(), 2u);
    std::vector<FilteredChange> changes;
    QObject::connect(&n, &ResultsNotifier::filteredChanged, [&](FilteredChange c) { changes.push_back(c); });
    n.setConfig(cfg(Network::btc, ""));
    EXPECT_EQ(n.filteredSize(), 4u);
    n.addBatch(batchOf({{"1c", Network::btc}, {"1d", Network::btc}}));
    EXPECT_EQ(n.keptSize(), 2u);
    ASSERT_EQ(n.filteredSize(), 4u);
    EXPECT_EQ(startOf(n.filteredAt(0), 2), "1c");
    EXPECT_EQ(startOf(n.filteredAt(2), 3), "1k1");
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back().reset);  // the list lost rows in its middle
    EXPECT_EQ(changes.back().insertedAtTop, 2u);
}

// The window holds the newest hundred thousand results and no more, newest batch first.
TEST(ResultsWindowTest, HoldsTheNewestHundredThousand) {
    ResultsNotifier n;
    std::mt19937 rng(11);
    std::vector<ResultBatch> batches;
    for (int i = 0; i < 1001; ++i) n.addBatch(batches.emplace_back(randomBatch(rng, 100, Network::tron)));
    EXPECT_EQ(ResultsNotifier::kWindowCapacity, 100'000u);
    EXPECT_EQ(n.windowSize(), 100'000u);
    const std::vector<GeneratorResult> held = n.windowList();
    EXPECT_EQ(nameOf(held.front()), nameOf(batches.back()->front()));
    EXPECT_EQ(nameOf(held.back()), nameOf(batches[1]->back()));  // the first batch left whole
}

// A pattern edit matches every held result anew from its bytes: the list is what the texts of
// the held results say, in their order, also where the bytes decide alone (a Base58 prefix, an
// Ethereum pattern by case, whose caseless twin goes first).
TEST(ResultsWindowTest, AnEditRefiltersTheHeldResultsAsTheirTextsSay) {
    std::mt19937 rng(12);
    for (const Network network : {Network::eth, Network::btc}) {
        ResultsNotifier n(nullptr, 20'000, 1000);
        for (int i = 0; i < 250; ++i) n.addBatch(randomBatch(rng, 100, network));
        const std::string lead(leadingChars(network));
        for (const VanityConfig& c : {cfg(network, lead + "A"), cfg(network, lead + "a", "", "", false),
                                      cfg(network, lead + "Ab," + lead + "c"), cfg(network, "", "C"),
                                      cfg(network, lead + "B", "", "d", true), cfg(network, "")}) {
            SCOPED_TRACE(std::string(name(network)) + " " + c.prefix() + "|" + c.suffix() + "|" + c.contains());
            n.setConfig(c);
            const MatchFilter byText(c);
            std::vector<std::string> expected;
            n.forEachHeld([&](const GeneratorResult& r) {
                if (byText.matchesAddress(r.address().view())) expected.push_back(nameOf(r));
            });
            EXPECT_EQ(filteredKeys(n), expected);
            EXPECT_GT(expected.size(), 0u);
        }
    }
}

TEST(MatchFilterTest, Rules) {
    struct Case {
        const char* address;
        Network network;
        VanityConfig config;
        bool expected;
    };
    const Case cases[] = {
        {"1AbC", Network::btc, cfg(Network::btc, ""), true},
        {"1AbC", Network::btc, cfg(Network::btc, "1ab"), false},
        {"1AbC", Network::btc, cfg(Network::btc, "1ab", "", "", false), true},
        {"1AbC", Network::btc, cfg(Network::btc, "", "bc", "", false), true},
        {"1AbC", Network::btc, cfg(Network::btc, "", "x1AbC"), false},  // longer than the address
        {"1AbC", Network::btc, cfg(Network::btc, "1", "C", "Ab"), true},
        {"1AbC", Network::btc, cfg(Network::btc, "1", "C", "bA"), false},
        {"0xAbc", Network::eth, cfg(Network::eth, "0x"), true},
        {"0xAbc", Network::eth, cfg(Network::eth, "0X", "", "", false), true},
        // Kelvin sign: its Unicode lower case is the ASCII letter k.
        {"Tk", Network::tron, cfg(Network::tron, "", "\u212A", "", false), true},
        {"Tk", Network::tron, cfg(Network::tron, "", "\u212A"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.config.prefix() + "," + c.config.suffix() +
                     "," + c.config.contains());
        EXPECT_EQ(MatchFilter(c.config).matchesAddress(c.address), c.expected);
    }
    // A result of another network matches no pattern of this one, not even none.
    EXPECT_FALSE(MatchFilter(cfg(Network::btc, "")).matches(GeneratorResult(test::payloadOf(1), test::keyOf(1), Network::eth)));
    EXPECT_TRUE(MatchFilter(cfg(Network::btc, "")).matches(GeneratorResult(test::payloadOf(1), test::keyOf(1), Network::btc)));
}

// A field of alternatives separated by commas matches when one of them does; each field is
// still required. Empty parts, blanks around a part and repeats change nothing; an alternative
// that can never match leaves the others as they were.
TEST(MatchFilterTest, Alternatives) {
    struct Case {
        const char* address;
        VanityConfig config;
        bool expected;
    };
    const Case cases[] = {
        {"1beef", cfg(Network::btc, "1dead,1beef,1cafe"), true},
        {"1bee", cfg(Network::btc, "1dead,1beef,1cafe"), false},
        {"1dead", cfg(Network::btc, "1beef,,1dead,"), true},
        {"1dead", cfg(Network::btc, " 1beef , 1dead "), true},
        {"1dead", cfg(Network::btc, "1dead,1dead"), true},
        {"1dead", cfg(Network::btc, ",,"), true},                   // no alternative: as an empty field
        {"1DEAD", cfg(Network::btc, "1beef,1dead"), false},         // case is distinguished
        {"1DEAD", cfg(Network::btc, "1beef,1dead", "", "", false), true},
        {"1Dead", cfg(Network::btc, "1beef,1DEAD", "", "", false), true},
        {"1dead", cfg(Network::btc, "10,1dead"), true},             // "0" never stands in an address
        {"1dead", cfg(Network::btc, "1d\u00e9,1de"), true},         // neither does a non-ASCII letter
        {"1dead", cfg(Network::btc, "1d\u00e9"), false},
        {"1xdeadx", cfg(Network::btc, "", "", "beef,dea"), true},
        {"1xdeadx", cfg(Network::btc, "", "x,y", "beef,dea"), true},
        {"1xdeadx", cfg(Network::btc, "", "y,z", "beef,dea"), false},  // every field must match
        {"1xdeadx", cfg(Network::btc, "1y,1z", "x", "dea"), false},
        {"1abcab", cfg(Network::btc, "", "", "bcb,cab"), true},     // one part overlaps another's start
        {"1abcab", cfg(Network::btc, "", "cab,b,ab"), true},
        {"Tk", cfg(Network::tron, "", "z,\u212A", "", false), true},  // Kelvin sign: "k" ignoring case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.config.prefix() + " | " + c.config.suffix() + " | " +
                     c.config.contains());
        EXPECT_EQ(MatchFilter(c.config).matchesAddress(c.address), c.expected);
    }    // The leading characters alone among the alternatives let every address through: then the
    // field asks for nothing, and matches leaving the window are not kept for it.
    EXPECT_FALSE(MatchFilter(cfg(Network::btc, "1a,1")).hasPattern());
    EXPECT_TRUE(MatchFilter(cfg(Network::btc, "1a,1b")).hasPattern());
    EXPECT_FALSE(MatchFilter(cfg(Network::segwit, "BC1Q,bc1qx", "", "", false)).hasPattern());
}

// The workers of a search and the window read one filter, built once: a list of millions of
// alternatives built once a worker took gigabytes. Equal configurations share it, from any
// thread; any difference in network, text or case rule gets a filter of its own.
TEST(MatchFilterTest, EqualConfigurationsShareOneFilterWhileItIsHeld) {
    const auto config = [](Network n, const char* prefix, bool cs = true) {
        return VanityConfig(n, prefix, "", "", cs, 1);
    };
    auto held = MatchFilter::shared(config(Network::btc, "1a,1b"));
    EXPECT_EQ(MatchFilter::shared(config(Network::btc, "1a,1b")), held);
    EXPECT_NE(MatchFilter::shared(config(Network::btc, "1a,1c")), held);
    EXPECT_NE(MatchFilter::shared(config(Network::btc, "1a,1b", false)), held);
    EXPECT_NE(MatchFilter::shared(config(Network::tron, "1a,1b")), held);
    EXPECT_NE(MatchFilter::shared(VanityConfig(Network::btc, "1a,1b", "1a", "", true, 1)), held);
    EXPECT_TRUE(held->matchesAddress("1b2"));
    EXPECT_FALSE(held->matchesAddress("1c2"));

    std::vector<std::shared_ptr<const MatchFilter>> got(4);
    {
        std::vector<std::jthread> threads;
        for (auto& g : got) threads.emplace_back([&g, &config] { g = MatchFilter::shared(config(Network::eth, "0xa,0xb")); });
    }
    for (const auto& g : got) EXPECT_EQ(g, got[0]);

    // Once nobody holds it, it is gone: the next one is a new filter that matches the same.
    const std::weak_ptr<const MatchFilter> old = held;
    held.reset();
    EXPECT_TRUE(old.expired());
    const auto again = MatchFilter::shared(config(Network::btc, "1a,1b"));
    EXPECT_TRUE(again->matchesAddress("1b2"));
}

// The trie, and the automaton it becomes for "contains", against the plain definition: some
// alternative, split, trimmed and lower-cased as written here, begins, ends or stands in the
// address. Two letters in two cases keep alternatives overlapping everywhere, and hundreds of
// them make deep and wide tries.
TEST(MatchFilterTest, AlternativesAgreeWithThePlainDefinition) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string alphabet = "abAB";
    const auto randomText = [&](std::size_t maxLen) {
        std::string t;
        for (std::size_t k = 0, n = 1 + rng() % maxLen; k < n; ++k) t += alphabet[rng() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 400; ++round) {
        const std::size_t count = round % 10 == 0 ? 300 : 1 + rng() % 6;
        std::string field;
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < count; ++i) {
            std::string part = rng() % 20 == 0 ? std::string() : randomText(round % 10 == 0 ? 9 : 4);
            if (rng() % 20 == 0) part = " " + part;
            field += (i ? "," : "") + part;
            parts.push_back(part);
        }
        const bool caseSensitive = rng() % 2 == 0;
        const PatternField which = static_cast<PatternField>(rng() % 3);
        const VanityConfig config(Network::btc, which == PatternField::prefix ? field : "",
                                  which == PatternField::suffix ? field : "",
                                  which == PatternField::contains ? field : "", caseSensitive, 1);
        const MatchFilter filter(config);
        std::vector<std::string> wanted;
        for (std::string p : parts) {
            p.erase(0, p.find_first_not_of(' ') == std::string::npos ? p.size() : p.find_first_not_of(' '));
            if (!p.empty()) wanted.push_back(caseSensitive ? p : Model::lower(p));
        }
        for (int k = 0; k < 200; ++k) {
            const std::string address = "1" + randomText(12);
            const std::string a = caseSensitive ? address : Model::lower(address);
            const bool expected = wanted.empty() || std::ranges::any_of(wanted, [&](const std::string& w) {
                return which == PatternField::prefix   ? a.starts_with(w)
                       : which == PatternField::suffix ? a.ends_with(w)
                                                       : a.find(w) != std::string::npos;
            });
            ASSERT_EQ(filter.matchesAddress(address), expected)
                << "field " << static_cast<int>(which) << " '" << field << "' address " << address;
        }
    }
}

// The matcher alone, with its transitions in a table and searched among a node's edges (the
// way past the table's size), against the plain definition; a match names an alternative that
// really is where the field puts it.
TEST(AlternativeMatcherTest, TableAndEdgesAgreeWithThePlainDefinition) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto randomText = [&](std::size_t maxLen, std::string_view alphabet) {
        std::string t;
        for (std::size_t k = 0, n = 1 + rng() % maxLen; k < n; ++k) t += alphabet[rng() % alphabet.size()];
        return t;
    };
    const auto at = [](PatternField f, std::string_view a, std::string_view w) {
        return f == PatternField::prefix   ? a.starts_with(w)
               : f == PatternField::suffix ? a.ends_with(w)
                                           : a.find(w) != std::string_view::npos;
    };
    for (int round = 0; round < 300; ++round) {
        const std::string_view alphabet = round % 3 == 0 ? "ab" : "abcdefgh";
        std::vector<std::string> texts;
        for (std::size_t i = 0, n = 1 + rng() % (round % 5 == 0 ? 400 : 8); i < n; ++i) texts.push_back(randomText(6, alphabet));
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        const auto field = static_cast<PatternField>(rng() % 3);
        const AlternativeMatcher table(field, views);
        const AlternativeMatcher edges(field, views, 0);
        for (int k = 0; k < 100; ++k) {
            const std::string a = randomText(16, alphabet);
            const bool expected = std::ranges::any_of(texts, [&](const std::string& w) { return at(field, a, w); });
            for (const AlternativeMatcher* m : {&table, &edges}) {
                const std::size_t i = m->find(a);
                ASSERT_EQ(i != AlternativeMatcher::kNone, expected) << "field " << static_cast<int>(field) << " " << a;
                if (expected) {
                    ASSERT_LT(i, texts.size());
                    ASSERT_TRUE(at(field, a, texts[i])) << texts[i] << " in " << a;
                }
            }
        }
    }
}

// The filter decides from a result's bytes where it can and from its text otherwise; either way
// it must decide as the text itself. Patterns are cut from the addresses, so that some match.
TEST(MatchFilterTest, TheBytesDecideAsTheTextWould) {
    std::mt19937 rng(13);
    for (const Network network : kAllNetworks) {
        SCOPED_TRACE(std::string(name(network)));
        const auto results = randomBatch(rng, 2000, network);
        const auto some = [&] { return std::string((*results)[rng() % results->size()].address().view()); };
        const std::size_t lead = leadingChars(network).size();
        std::size_t hits = 0;
        for (int k = 0; k < 48; ++k) {
            const std::string a = some(), b = some();
            std::string prefix, suffix, contains;
            switch (k % 4) {
            case 0: prefix = a.substr(0, lead + 1 + rng() % 2); break;
            case 1: prefix = a.substr(0, lead + 2) + "," + b.substr(0, lead + 1); break;
            case 2: suffix = a.substr(a.size() - 1 - rng() % 2); break;
            case 3: contains = a.substr(lead + 4, 2); prefix = a.substr(0, lead + 1); break;
            }
            const bool caseSensitive = k % 8 < 4;
            if (k % 3 == 0)  // the other case of one letter: a match only when case is ignored
                for (char& ch : prefix.empty() ? suffix : prefix)
                    if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'x') {
                        ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
                        break;
                    }
            const MatchFilter filter(VanityConfig(network, prefix, suffix, contains, caseSensitive, 1));
            for (const GeneratorResult& r : *results) {
                const bool byText = filter.matchesAddress(r.address().view());
                ASSERT_EQ(filter.matches(r), byText) << prefix << "|" << suffix << "|" << contains << " " << r.address().view();
                hits += byText;
            }
        }
        EXPECT_GT(hits, 0u);
    }
}

// The incremental structures against the plain model, step by step, over a random stream of
// batches, clears and configuration edits. Small capacities make results leave the window and
// the kept list often.
TEST(ResultsEquivalenceTest, RandomStreamMatchesThePlainModel) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const char* patterns[] = {"", "", "1", "1a", "1A", "a", "A", "b", "Ab", "c", "1ab", "aa", "0x"};
    for (auto [windowCap, keptCap] : {std::pair<std::size_t, std::size_t>{500, 300}, {250, 1000}, {1000, 50}}) {
        ResultsNotifier n(nullptr, windowCap, keptCap);
        Model m{windowCap, keptCap};
        int changesSeen = 0;
        QObject::connect(&n, &ResultsNotifier::filteredChanged, [&](FilteredChange) { ++changesSeen; });
        for (int step = 0; step < 4000; ++step) {
            const unsigned what = rng() % 100;
            if (what < 80) {
                const auto b = makeBatch(rng, what < 70 ? 100 : 1 + rng() % 150);
                n.addBatch(b);
                m.addBatch(b);
            } else if (what < 83) {
                n.clear();
                m.clear();
            } else {
                auto c = std::make_shared<VanityConfig>(
                    kAllNetworks[rng() % kNetworkCount], patterns[rng() % std::size(patterns)],
                    patterns[rng() % std::size(patterns)], patterns[rng() % std::size(patterns)],
                    rng() % 2 == 0, 1);
                n.setConfig(*c);
                m.config = c;
            }
            const auto expected = m.filtered();
            ASSERT_EQ(filteredKeys(n), keysOf(expected)) << "step " << step;
            std::vector<GeneratorResult> held = m.window;
            held.insert(held.end(), m.kept.begin(), m.kept.end());
            ASSERT_EQ(heldKeys(n), keysOf(held)) << "step " << step;
        }
        EXPECT_GT(changesSeen, 0);
    }
}
