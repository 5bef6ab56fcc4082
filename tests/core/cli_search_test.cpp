// orlim-cli search, run as a user runs it; every printed match is confirmed by orlim-cli derive.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/crypto/encoding.h"
#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::runCli;

namespace {

struct Line {
    std::string network, address, key;
};

std::vector<Line> parseLines(const std::string& out, bool* allComplete = nullptr) {
    std::vector<Line> lines;
    std::istringstream in(out);
    std::string l;
    bool complete = out.empty() || out.back() == '\n';
    while (std::getline(in, l)) {
        Line x;
        std::istringstream f(l);
        std::getline(f, x.network, '\t');
        std::getline(f, x.address, '\t');
        std::getline(f, x.key, '\t');
        if (x.key.empty()) complete = false;
        lines.push_back(x);
    }
    if (allComplete) *allComplete = complete;
    return lines;
}

/** The key's hexadecimal form, as `derive` takes it; Bitcoin prints WIF. */
std::string keyHex(const std::string& network, const std::string& key) {
    if (network != "btc") return key;
    const auto wif = orlim::crypto::base58Decode(key);
    return orlim::crypto::hexEncode(std::span(*wif).subspan(1, 32));
}

}  // namespace

TEST(CliSearchTest, MatchesAreRealAndConfirmedByDerive) {
    struct Case {
        const char* network;
        const char* args;
        const char* displayName;
        const char* mustStart;
    };
    const Case cases[] = {
        {"tron", "--prefix A --count 3", "Tron (TRX)", "TA"},
        {"btc", "--prefix a --ignore-case --count 2", "Bitcoin (BTC)", "1"},
        {"eth", "--prefix a --suffix 0 --count 2", "Ethereum (ETH)", "0xa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(std::string("search --network ") + c.network + " " + c.args + " --threads 2");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = parseLines(r.out);
        ASSERT_EQ(lines.size(), std::string(c.args).find("--count 3") != std::string::npos ? 3u : 2u);
        for (const auto& l : lines) {
            EXPECT_EQ(l.network, c.displayName);
            std::string addr = l.address;
            if (std::string(c.network) == "btc")
                std::transform(addr.begin(), addr.end(), addr.begin(), ::tolower);
            EXPECT_TRUE(addr.starts_with(std::string(c.network) == "btc" ? "1a" : c.mustStart)) << l.address;
            const CliRun d = runCli(std::string("derive --network ") + c.network + " " + keyHex(c.network, l.key));
            EXPECT_EQ(d.out, l.address + "\n" + l.key + "\n");
        }
        EXPECT_NE(r.err.find("found"), std::string::npos);  // the summary
    }
}

TEST(CliSearchTest, DurationEndsAnUnfinishedSearchWithStatus1) {
    const CliRun r = runCli("search --network btc --prefix zzzzzzzzzz --duration 0.5 --threads 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("keys checked"), std::string::npos);
}

TEST(CliSearchTest, BadInputGivesStatus2AndNamesTheProblem) {
    struct Case {
        const char* args;
        std::vector<const char*> mentions;
    };
    const Case cases[] = {
        {"search", {"--network"}},
        {"search --network doge", {"doge"}},
        {"search --network btc --frob", {"--frob"}},
        {"search --network btc --threads 0", {"--threads"}},
        {"search --network btc --threads 17", {"--threads"}},
        {"search --network btc --threads x", {"--threads"}},
        {"search --network btc --count 0", {"--count"}},
        {"search --network btc --duration -1", {"--duration"}},
        {"search --network btc --prefix", {"--prefix"}},
        {"search --network btc --prefix 0", {"--prefix", "'0'"}},
        {"search --network btc --suffix Ol", {"--suffix", "'l'"}},  // a suffix is blamed from its end
        {"search --network btc --contains l", {"--contains", "'l'"}},
        {"search --network tron --prefix I", {"--prefix", "'I'"}},
        {"search --network eth --prefix g", {"--prefix", "'g'"}},
        {"search --network eth --contains \xc3\xa9", {"--contains", "\xc3\xa9"}},
        {"search --network btc --prefix 0 --ignore-case", {"--prefix", "'0'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    }
    // Ignoring case, "l" can match "L" and "O" can match "o".
    EXPECT_EQ(runCli("search --network btc --contains lOlOlOlOlO --ignore-case --duration 0.2").status, 1);
}

// Every result matches an empty pattern, so lines stream out as fast as keys are made; a signal
// in the middle must end the search cleanly with only whole lines and the summary.
TEST(CliSearchTest, SignalsStopCleanlyWithWholeLines) {
    for (const char* sig : {"INT", "TERM"}) {
        SCOPED_TRACE(sig);
        const CliRun r = runCli("search --network eth --count 1000000000 --threads 2",
                                std::string("timeout --preserve-status -s ") + sig + " 2");
        EXPECT_EQ(r.status, 1);
        bool complete = false;
        const auto lines = parseLines(r.out, &complete);
        EXPECT_GT(lines.size(), 10u);  // lines were streaming when the signal came
        EXPECT_TRUE(complete);
        EXPECT_NE(r.err.find("stopped by signal"), std::string::npos) << r.err;
    }
}
