// orlim-cli derive, run as a user runs it: against every vector row, and with bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::runCli;

TEST(CliDeriveTest, AgreesWithEveryVectorRow) {
    for (const auto& v : orlim::test::loadKeyVectors()) {
        SCOPED_TRACE(v.keyHex);
        EXPECT_EQ(runCli("derive --network btc " + v.keyHex).out, v.btcAddress + "\n" + v.btcWif + "\n");
        EXPECT_EQ(runCli("derive --network eth " + v.keyHex).out, v.ethAddress + "\n" + v.keyHex + "\n");
        EXPECT_EQ(runCli("derive --network tron " + v.keyHex).out, v.tronAddress + "\n" + v.keyHex + "\n");
    }
}

TEST(CliDeriveTest, BadInputIsRefusedWithStatus2) {
    const std::string one = std::string(63, '0') + "1";
    struct Case {
        std::string args;
        std::string errorMentions;
    };
    const Case cases[] = {
        {"derive --network btc 123", "64"},
        {"derive --network btc " + std::string(63, '0') + "g", "hexadecimal"},
        {"derive --network btc " + std::string(64, '0'), "0"},
        {"derive --network eth fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", "order"},
        {"derive --network doge " + one, "doge"},
        {"derive " + one, "--network"},
        {"derive --network", "--network"},
        {"derive --network tron", "KEY_HEX"},
        {"derive --network tron --bogus " + one, "--bogus"},
        {"frobnicate", "frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(runCli("derive --help").status, 0);
}
