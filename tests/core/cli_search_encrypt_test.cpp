// SPDX-License-Identifier: MIT
// orlim-cli search --encrypt, run as a user runs it: every encrypted line is opened by the other
// path, orlim-cli decrypt, and the key it gives is confirmed by orlim-cli derive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::OnTerminal;
using orlim::test::runCli;

namespace {

// Eight characters in ten bytes: just long enough not to be warned about.
const std::string kPassphrase = "p\xc3\xa4ssw\xc3\xb6rd";

/** The number the summary writes just before `label` ("2 found"); -1 if none. */
double summaryNumber(const std::string& err, const std::string& label) {
    const auto pos = err.rfind(label);
    if (pos == std::string::npos) return -1;
    std::size_t begin = pos;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(err[begin - 1]))) --begin;
    return begin == pos ? -1 : std::stod(err.substr(begin, pos - begin));
}

/** Passphrase and line files in the test's own temporary folder, removed afterwards. */
class CliSearchEncryptTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& f : files_) std::remove(f.c_str());
    }

    std::string file(const std::string& content) {
        files_.push_back(::testing::TempDir() + "orlim_search_encrypt_" + std::to_string(::getpid()) + "_" +
                         std::to_string(files_.size()));
        std::ofstream(files_.back(), std::ios::binary) << content;
        return files_.back();
    }

private:
    std::vector<std::string> files_;
};

}  // namespace

TEST_F(CliSearchEncryptTest, EncryptedLinesDecryptToKeysThatDeriveToTheirAddresses) {
    const std::string pass = file(kPassphrase + "\n");
    const std::string wrong = file("passw\xc3\xb6rd\n");
    const struct {
        const char* network;
        const char* args;  // easy patterns: a keystore file takes seconds to make
        std::size_t count;
        const char* displayName;
        const char* encryptedStart;  // BIP38 of a compressed key's address, or a keystore file
    } cases[] = {
        {"btc", "--prefix a --ignore-case --count 2", 2, "Bitcoin (BTC)", "6PY"},
        {"eth", "--prefix a --count 1", 1, "Ethereum (ETH)", "{"},
        {"tron", "--prefix A --count 1", 1, "Tron (TRX)", "{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        const std::string network = std::string(" --network ") + c.network;
        const CliRun r =
            runCli("search" + network + " " + c.args + " --threads 1 --encrypt --passphrase-file " + pass);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        const auto found = orlim::test::tabFields(r.out);
        ASSERT_EQ(found.size(), c.count) << r.out;
        for (const auto& f : found) {
            ASSERT_EQ(f.size(), 3u) << r.out;
            EXPECT_EQ(f[0], c.displayName);
            EXPECT_TRUE(f[2].starts_with(c.encryptedStart)) << f[2];
        }

        const std::string lines = file(r.out);
        const CliRun d = runCli("decrypt" + network + " --passphrase-file " + pass + " <" + lines);
        ASSERT_EQ(d.status, 0) << d.err;
        const auto opened = orlim::test::tabFields(d.out);
        ASSERT_EQ(opened.size(), c.count) << d.out;
        for (std::size_t i = 0; i < opened.size(); ++i) {
            ASSERT_EQ(opened[i].size(), 2u) << d.out;
            const std::string& address = opened[i][0];
            const std::string& key = opened[i][1];
            EXPECT_EQ(address, found[i][1]);
            EXPECT_EQ(r.out.find(key), std::string::npos) << "the key was printed in the clear";
            EXPECT_EQ(runCli("derive" + network + " " + key).out, address + "\n" + key + "\n");
        }

        const CliRun refused = runCli("decrypt" + network + " --passphrase-file " + wrong + " <" + lines);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("wrong passphrase"), std::string::npos) << refused.err;
    }
}

// Every key matches, so without a stop the search would go on encrypting for ever, and a batch
// of matches holds a hundred keys of seconds each. A stop waits for the line under way only: it
// is printed whole and counted. The outer timeout is a guard against a hang, not a timing.
TEST_F(CliSearchEncryptTest, AStopWhileKeysAreEncryptedEndsTheSearchWithWholeLines) {
    const std::string pass = file(kPassphrase + "\n");
    const struct {
        const char* args;
        const char* prefix;
        const char* reason;
    } cases[] = {
        {"--duration 1", "timeout 120", "time is up"},
        {"", "timeout --preserve-status -k 120 -s INT 3", "stopped by signal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const CliRun r = runCli(
            "search --network eth --count 1000000000 --threads 1 --encrypt --passphrase-file " + pass + " " + c.args,
            c.prefix);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
        const auto found = orlim::test::tabFields(r.out);
        for (const auto& f : found)
            EXPECT_TRUE(f.size() == 3 && f[2].starts_with("{") && f[2].ends_with("}")) << r.out;
        EXPECT_EQ(summaryNumber(r.err, " found"), static_cast<double>(found.size())) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// A machine that refuses scrypt its memory gets no key, in the clear or otherwise, and the
// search ends with its own status rather than dying on the way.
TEST_F(CliSearchEncryptTest, AKeyThatCannotBeEncryptedIsNotPrinted) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    // Below the 256 MiB a keystore file's scrypt takes, above what the search needs besides.
    const CliRun r = runCli("search --network eth --count 1 --threads 1 --encrypt --passphrase-file " +
                                file(kPassphrase + "\n"),
                            "ulimit -v 250000;");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot encrypt the key (a keystore file's scrypt takes 256 MiB"), std::string::npos)
        << r.err;
    EXPECT_EQ(summaryNumber(r.err, " found"), 0) << r.err;
}

TEST_F(CliSearchEncryptTest, BadInputIsRefusedWithStatus2) {
    const std::string pass = file(kPassphrase + "\n");
    // The generator point: a valid public key, so only its going with --encrypt is wrong.
    const std::string publicKey = "0279BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798";
    const struct {
        std::string args;
        std::vector<const char*> mentions;
        std::string prefix;  // what the program runs under
    } cases[] = {
        {"--encrypt", {"--passphrase-file"}},
        {"--encrypt --passphrase-file", {"--passphrase-file"}},
        {"--encrypt --passphrase-file /nonexistent/pass", {"No such file"}},
        {"--encrypt --passphrase-file " + file(""), {"empty"}},
        {"--encrypt --passphrase-file " + file("\n" + kPassphrase + "\n"), {"first line is empty"}},
        {"--encrypt --passphrase-file " + file("\xff\xfe\n"), {"is not UTF-8 text: its byte 1 is 0xFF"}},
        {"--encrypt=yes --passphrase-file " + pass, {"--encrypt"}},
        // Without --encrypt the keys would be printed in the clear after all.
        {"--passphrase-file " + pass, {"--encrypt"}},
        {"--encrypt --passphrase-file " + pass + " --public-key " + publicKey, {"--public-key", "partial keys"}},
        // Asked for on a terminal, where there is none.
        {"--encrypt --passphrase-file -", {"terminal"}, "setsid -w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli("search --network btc --threads 1 " + c.args, c.prefix);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    }
}

namespace {

const std::vector<std::string> kSearchOnTerminal = {"search",    "--network", "btc", "--threads", "1",
                                                    "--encrypt", "--passphrase-file", "-"};

}  // namespace

TEST_F(CliSearchEncryptTest, OnATerminalThePassphraseIsTypedTwiceWithoutEcho) {
    // Seven characters in nine bytes: short enough to be warned about.
    const std::string typed = "p\xc3\xa4ssw\xc3\xb6r";
    OnTerminal t(kSearchOnTerminal);
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.waitFor("Passphrase: ")) << t.shown();
    EXPECT_FALSE(t.echoes());
    t.type(typed + "\n");
    ASSERT_TRUE(t.waitFor("Repeat the passphrase: ")) << t.shown();
    EXPECT_FALSE(t.echoes());
    t.type(typed + "\n");
    ASSERT_EQ(t.wait(), 0) << t.shown();
    EXPECT_TRUE(t.echoes());
    const std::string& shown = t.shown();
    EXPECT_EQ(shown.find(typed), std::string::npos) << shown;
    EXPECT_NE(shown.find("warning: a passphrase of fewer than 8 characters"), std::string::npos) << shown;

    // The line as the terminal shows it, with the terminal's own line end.
    const auto begin = shown.find("Bitcoin (BTC)\t");
    ASSERT_NE(begin, std::string::npos) << shown;
    const std::string line = shown.substr(begin, shown.find("\r\n", begin) - begin);
    const CliRun d = runCli("decrypt --network btc --passphrase-file " + file(typed + "\n") + " <" + file(line + "\n"));
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(orlim::test::tabFields(d.out).size(), 1u) << d.out;
}

// A mistyped passphrase would lock the keys away: replies that differ end the program before
// any search.
TEST_F(CliSearchEncryptTest, OnATerminalPassphrasesThatDifferAreRefused) {
    OnTerminal t(kSearchOnTerminal);
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.waitFor("Passphrase: ")) << t.shown();
    t.type("correct horse battery\n");
    ASSERT_TRUE(t.waitFor("Repeat the passphrase: ")) << t.shown();
    t.type("correct hose battery\n");
    EXPECT_EQ(t.wait(), 2) << t.shown();
    EXPECT_TRUE(t.echoes());
    EXPECT_NE(t.shown().find("orlim-cli search: the two passphrases typed differ"), std::string::npos) << t.shown();
    EXPECT_EQ(t.shown().find("Difficulty"), std::string::npos) << t.shown();
}
