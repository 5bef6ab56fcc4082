// SPDX-License-Identifier: MIT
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
        EXPECT_EQ(runCli("derive --network segwit " + v.keyHex).out, v.segwitAddress + "\n" + v.btcWif + "\n");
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
        {"derive --network tron </dev/null", "KEY_HEX"},
        {"derive --network eth - " + one, "more than one"},
        {"derive --network btc 5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ", "WIF"},  // uncompressed
        {"derive --network btc KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWo", "checksum"},
        {"derive --network eth KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn", "64"},
        {"derive --network \"$(printf 'a\\033[31mb')\" " + one, "a\\x1B[31mb"},
        {"derive --network tron --bogus " + one, "--bogus"},
        // Refused before any decoding, which for Base58 costs the square of the length.
        {"derive --network btc " + std::string(100000, 'x'), "the key has 100000 characters"},
        {"derive --network eth " + std::string(100000, 'x'), "the key has 100000 characters"},
        {"derive --network eth 00z0", "character 3 ('z')"},
        {"derive --network btc L44B5gGEpqEDRS9vVPz7QT35jcBG2r3CZwSwQ4fCewXAhAhqGVpO", "character 52 ('O')"},
        {"derive --network tron 00\xc3\xa9", "character 3 ('\xc3\xa9')"},
        {"frobnicate", "frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\033'), std::string::npos);
        EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(runCli("derive --help").status, 0);
}

// A key given as an argument can be read by any local user from the process list and stays in
// the shell's history; standard input keeps it out of both. Bitcoin also takes the WIF it shows.
TEST(CliDeriveTest, TakesTheKeyFromStandardInputAndBitcoinWif) {
    const auto rows = orlim::test::loadKeyVectors();
    for (const auto& v : {rows.front(), rows.back()}) {
        SCOPED_TRACE(v.keyHex);
        EXPECT_EQ(runCli("derive --network eth -", "printf '%s\\n' " + v.keyHex + " |").out,
                  v.ethAddress + "\n" + v.keyHex + "\n");
        EXPECT_EQ(runCli("derive --network tron", "printf ' %s \\r\\n' " + v.keyHex + " |").out,
                  v.tronAddress + "\n" + v.keyHex + "\n");
        EXPECT_EQ(runCli("derive --network btc " + v.btcWif).out, v.btcAddress + "\n" + v.btcWif + "\n");
        EXPECT_EQ(runCli("derive --network btc", "printf '%s' " + v.btcWif + " |").out,
                  v.btcAddress + "\n" + v.btcWif + "\n");
        EXPECT_EQ(runCli("derive --network segwit " + v.btcWif).out, v.segwitAddress + "\n" + v.btcWif + "\n");
    }
}

// A key line that never ends (derive - < /dev/zero) is refused at the line's limit, and the rest
// of the input is left unread.
TEST(CliDeriveTest, AKeyLineWithoutALineEndIsRefusedWithoutReadingItAll) {
    const struct {
        char fill;
        const char* err;
    } cases[] = {
        {0, "orlim-cli derive: the first line of standard input has a NUL byte, which text never has, so it is no key\n"},
        {'x', "orlim-cli derive: the first line of standard input has more than 4096 bytes without a line end, so it "
              "is no key\n"},
    };
    for (const auto& c : cases) orlim::test::expectEndlessLineRefused("derive --network eth -", c.fill, c.err);
}

// The packages, the man page and bug reports go by this line: the version set in project().
TEST(CliTest, VersionIsTheProjectsOnStandardOutput) {
    for (const char* option : {"--version", "-V"}) {
        SCOPED_TRACE(option);
        const CliRun r = runCli(option);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "orlim-cli " ORLIM_PROJECT_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
    const CliRun full = runCli("--version >/dev/full");
    EXPECT_EQ(full.status, 4);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(runCli("--help").out.find("--version, -V"), std::string::npos);
    // Only as the command: after one it is that command's unknown option.
    EXPECT_EQ(runCli("derive --version").status, 2);
}

TEST(CliDeriveTest, AFullDeviceFailsWithStatus4) {
    const CliRun r = runCli("derive --network eth " + std::string(63, '0') + "1 >/dev/full");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}
