// SPDX-License-Identifier: MIT
// orlim-cli decrypt, run as a user runs it: published encrypted keys in, their address and key
// out; wrong passphrases, addresses that do not match and bad lines refused; and the passphrase
// typed on a terminal of its own, without echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "published_keystore.h"
#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::OnTerminal;
using orlim::test::runCli;

namespace {

// BIP38's published vectors (bitcoin/bips, bip-0038.mediawiki, "Compression, no EC multiply"),
// with the P2PKH addresses of their keys as libbitcoin-explorer's tests list them.
constexpr const char* kBip38One = "6PYNKZ1EAgYgmQfmNVamxyXVWHzK5s6DGhwP4J5o44cvXdoY7sRzhtpUeo";
constexpr const char* kBip38OneAddress = "164MQi977u9GUteHr4EPH27VkkdxmfCvGW";
constexpr const char* kBip38OneWif = "L44B5gGEpqEDRS9vVPz7QT35jcBG2r3CZwSwQ4fCewXAhAhqGVpP";
constexpr const char* kBip38Two = "6PYLtMnXvfG3oJde97zRyLYFZCYizPU5T3LwgdYJz1fRhh16bU7u6PPmY7";
constexpr const char* kBip38TwoAddress = "1HmPbwsvG5qJ3KJfxzsZRZWhbm1xBMuS8B";
constexpr const char* kBip38TwoWif = "KwYgW8gcxj1JWJXhPSu4Fqwzfhp5Yfi42mdYmMa4XqK7NJxXUSK7";

// The Web3 Secret Storage Definition's PBKDF2 vector, and the addresses of its key: Ethereum's
// with EIP-55 casing as Blockchain::Ethereum::Key's tests list it; Tron's made from the listed
// 20 bytes with Python's hashlib (Base58Check of 0x41 and them).
const std::string& kKeystore = orlim::test::kWeb3Pbkdf2Keystore;
const std::string kKeystoreKey{orlim::test::kWeb3KeystoreKey};
constexpr const char* kKeystoreEth = "0x008AeEda4D805471dF9b2A5B0f38A0C3bCBA786b";
constexpr const char* kKeystoreTron = "TA25SJ2Uo4NQk2SozYKmZ4wQnpq5T7FNBZ";

// geth's test key (go-ethereum, accounts/keystore/testdata/keystore, passphrase "foobar"),
// whose key ethereumjs/keythereum's tests list; EIP-55 casing of its address from
// @noble/hashes' keccak_256.
const std::string kGethKey =
    R"({"address":"7ef5a6135f1fd6a02593eedc869c6d41d934aef8","crypto":{"cipher":"aes-128-ctr",)"
    R"("ciphertext":"1d0839166e7a15b9c1333fc865d69858b22df26815ccf601b28219b6192974e1",)"
    R"("cipherparams":{"iv":"8df6caa7ff1b00c4e871f002cb7921ed"},"kdf":"scrypt","kdfparams":{"dklen":32,)"
    R"("n":8,"p":16,"r":8,"salt":"e5e6ef3f4ea695f496b643ebd3f75c0aa58ef4070e90c80c5d3fb0241bf1595c"},)"
    R"("mac":"6d16dfde774845e4585357f24bce530528bc69f4f84e1e22880d34fa45c273e5"},)"
    R"("id":"950077c7-71e3-4c44-a4a1-143919141ed4","version":3})";
constexpr const char* kGethKeyHex = "976f9f7772781ff6d1c93941129d417c49a209c674056a3cf5e27e225ee55fa8";
constexpr const char* kGethKeyEth = "0x7EF5A6135f1FD6a02593eEdC869c6D41D934aef8";

std::string tsv(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& f : fields) line += (line.empty() ? "" : "\t") + f;
    return line;
}

/** Passphrase and input files in the test's own temporary folder, removed afterwards. */
class CliDecryptTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& f : files_) std::remove(f.c_str());
    }

    std::string file(const std::string& content) {
        files_.push_back(::testing::TempDir() + "orlim_decrypt_" + std::to_string(::getpid()) + "_" +
                         std::to_string(files_.size()));
        std::ofstream(files_.back(), std::ios::binary) << content;
        return files_.back();
    }

    /** decrypt with the passphrase in a file and `input` on standard input. */
    CliRun decrypt(const std::string& network, const std::string& passphrase, const std::string& input) {
        return runCli("decrypt --network " + network + " --passphrase-file " + file(passphrase + "\n") + " <" +
                      file(input));
    }

private:
    std::vector<std::string> files_;
};

}  // namespace

TEST_F(CliDecryptTest, PublishedKeysComeOutWithTheirAddresses) {
    const struct {
        std::string network, passphrase, input, out;
    } cases[] = {
        {"btc", "TestingOneTwoThree", tsv({"Bitcoin (BTC)", kBip38OneAddress, kBip38One}) + "\n",
         tsv({kBip38OneAddress, kBip38OneWif}) + "\n"},
        {"btc", "Satoshi", std::string(kBip38Two) + "\n", tsv({kBip38TwoAddress, kBip38TwoWif}) + "\n"},
        // The window's BIP38 export, headed as src/ui/encrypted_export.cpp writes it.
        {"btc", "Satoshi", "Network\tAddress\tEncryptedKey\n" + tsv({"Bitcoin (BTC)", kBip38TwoAddress, kBip38Two}) + "\n",
         tsv({kBip38TwoAddress, kBip38TwoWif}) + "\n"},
        {"eth", "foobar", kGethKey, tsv({kGethKeyEth, kGethKeyHex}) + "\n"},  // no line end at the end
        {"tron", "testpassword", tsv({"Tron (TRX)", kKeystoreTron, kKeystore}) + "\n",
         tsv({kKeystoreTron, kKeystoreKey}) + "\n"},
        // Lines in order, blank lines passed over, Windows line ends taken.
        {"eth", "testpassword",
         tsv({"Ethereum (ETH)", kKeystoreEth, kKeystore}) + "\r\n\r\n  \n" + kKeystore + "\r\n",
         tsv({kKeystoreEth, kKeystoreKey}) + "\n" + tsv({kKeystoreEth, kKeystoreKey}) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const CliRun r = decrypt(c.network, c.passphrase, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CliDecryptTest, AWrongPassphraseEndsTheRunWithStatus2) {
    for (const auto& [network, input] : {std::pair<std::string, std::string>{"btc", kBip38One},
                                         std::pair<std::string, std::string>{"eth", kKeystore + "\n" + kKeystore}}) {
        SCOPED_TRACE(network);
        const CliRun r = decrypt(network, "Satoshi", input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "orlim-cli decrypt: line 1: wrong passphrase (or a damaged encrypted key)\n");
    }
}

// A key that opens but derives to another address than its line names is not printed; the
// other lines still are, and the run ends with status 3.
TEST_F(CliDecryptTest, AKeyOfAnotherAddressIsNotPrintedAndGivesStatus3) {
    const std::string namesAnother =
        R"({"address":"7ef5a6135f1fd6a02593eedc869c6d41d934aef8",)" + kKeystore.substr(1);
    const CliRun eth = decrypt("eth", "testpassword",
                               tsv({"Ethereum (ETH)", kGethKeyEth, kKeystore}) + "\n" + kKeystore + "\n" + namesAnother);
    EXPECT_EQ(eth.status, 3);
    EXPECT_EQ(eth.out, tsv({kKeystoreEth, kKeystoreKey}) + "\n");
    EXPECT_NE(eth.err.find("line 1: the key decrypts, but derives to 0x008AeEda"), std::string::npos) << eth.err;
    EXPECT_NE(eth.err.find("line 3: "), std::string::npos) << eth.err;
    EXPECT_EQ(std::count(eth.err.begin(), eth.err.end(), '\n'), 2) << eth.err;

    const CliRun btc = decrypt("btc", "Satoshi", tsv({"Bitcoin (BTC)", kBip38OneAddress, kBip38Two}));
    EXPECT_EQ(btc.status, 3);
    EXPECT_EQ(btc.out, "");
}

// A file whose scrypt costs more than a key may is refused on its own line, before scrypt runs,
// and the lines after it are still read. This one passed a cap that left p out, and OpenSSL
// then refused it (128·r·p reaches 2 GiB).
TEST_F(CliDecryptTest, AKeystoreTooCostlyToOpenIsRefusedAndTheRestGoOn) {
    std::string costly = kGethKey;
    costly.replace(costly.find(R"("n":8,"p":16,"r":8)"), 18, R"("n":2,"p":16,"r":1048576)");
    const CliRun r = decrypt("eth", "foobar", costly + "\n" + kGethKey + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, tsv({kGethKeyEth, kGethKeyHex}) + "\n");
    EXPECT_EQ(r.err, "orlim-cli decrypt: line 1: a keystore whose KDF costs more than this program spends on a key: "
                     "at most twice geth's standard scrypt (512 MiB of memory, n*r*p 4194304) or ten million "
                     "PBKDF2 rounds\n");
}

// A machine that refuses a line's scrypt its memory fails that line alone: the next line, which
// costs less, is still decrypted.
TEST_F(CliDecryptTest, AKeyThisMachineCannotDecryptFailsItsLineAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    // geth's test key (next to no cost) once rewritten to geth's standard cost, 256 MiB: the first
    // line's scrypt cannot have its memory, the second's can.
    std::string standard = kGethKey;
    standard.replace(standard.find(R"("n":8,"p":16,"r":8)"), 18, R"("n":262144,"p":1,"r":8)");
    const CliRun r = runCli("decrypt --network eth --passphrase-file " + file("foobar\n") + " <" +
                                file(standard + "\n" + kGethKey + "\n"),
                            "ulimit -v 200000;");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, tsv({kGethKeyEth, kGethKeyHex}) + "\n");
    EXPECT_NE(r.err.find("orlim-cli decrypt: line 1: cannot decrypt it on this machine: "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CliDecryptTest, BadInputIsRefusedWithStatus2) {
    const std::string pass = file("Satoshi\n");
    const std::string one = file(std::string(kBip38Two) + "\n");
    const struct {
        std::string args;
        std::string errorMentions;
        std::string prefix;  // what the program runs under
    } cases[] = {
        {"decrypt --passphrase-file " + pass + " <" + one, "--network"},
        {"decrypt --network doge --passphrase-file " + pass + " <" + one, "doge"},
        {"decrypt --network btc --passphrase-file " + pass + " --bogus <" + one, "--bogus"},
        {"decrypt --network btc --passphrase-file", "--passphrase-file"},
        {"decrypt --network btc --passphrase-file /nonexistent/pass <" + one, "No such file"},
        {"decrypt --network btc --passphrase-file " + file("") + " <" + one, "empty"},
        {"decrypt --network btc --passphrase-file " + file("\nSatoshi\n") + " <" + one, "first line is empty"},
        {"decrypt --network btc --passphrase-file " + file(std::string(2000, 'x')) + " <" + one, "longer than"},
        // Bytes that are not UTF-8 are the passphrase's fault, not a line's: said so, and where.
        {"decrypt --network btc --passphrase-file " + file("caf\xE9\n") + " <" + one,
         "the passphrase (the first line of '"},
        {"decrypt --network btc --passphrase-file " + file("caf\xE9\n") + " <" + one,
         "') is not UTF-8 text: its byte 4 is 0xE9\n"},
        {"decrypt --network eth --passphrase-file " + file("caf\xE9\n") + " <" + file(kGethKey),
         "line 1: wrong passphrase (or a damaged encrypted key); the passphrase (the first line of '"},
        {"decrypt --network eth --passphrase-file " + file("caf\xE9\n") + " <" + file(kGethKey),
         "') is not UTF-8 text: its byte 4 is 0xE9, so it was tried as those bytes alone\n"},
        // Without a passphrase file and without a terminal to ask on.
        {"decrypt --network btc <" + one, "terminal", "setsid -w"},
        {"decrypt --network btc --passphrase-file " + pass + " </dev/null", "no encrypted key"},
        // Lines that are not what they should be, refused before any key derivation.
        {"decrypt --network btc --passphrase-file " + pass + " <" + file("\n" + tsv({kBip38Two, "x"})), "line 2: "},
        // The export's header is a header on the first line alone.
        {"decrypt --network btc --passphrase-file " + pass + " <" + file("\nNetwork\tAddress\tEncryptedKey\n"),
         "line 2: the line is for 'Network'"},
        {"decrypt --network btc --passphrase-file " + pass + " <" + file(tsv({"Ethereum (ETH)", kBip38TwoAddress, kBip38Two})),
         "'Ethereum (ETH)', not Bitcoin (BTC)"},
        {"decrypt --network btc --passphrase-file " + pass + " <" + file(kKeystore), "BIP38"},
        {"decrypt --network eth --passphrase-file " + pass + " <" + one, "keystore"},
        {"decrypt --network btc --passphrase-file " + pass + " <" +
             file("6PYLtMnXvfG3oJde97zRyLYFZCYizPU5T3LwgdYJz1fRhh16bU7u6PPmY8"),
         "not a well-formed encrypted key"},
        {"decrypt --network btc --passphrase-file " + pass + " <" +
             file("6PfLGnQs6VZnrNpmVKfjotbnQuaJK4KZoPFrAjx1JMJUa1Ft8gnf5WxfKd"),  // EC-multiplied
         "does not open"},
        // BIP38's uncompressed-key vector: it opens, but to an address Orlim does not make.
        {"decrypt --network btc --passphrase-file " + file("Satoshi\n") + " <" +
             file("6PRNFFkZc2NZ6dJqFfhRoFNMR9Lnyj7dYGrzdgXXVMXcxoKTePPX1dWByq"),
         "uncompressed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args, c.prefix);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(runCli("decrypt --help").status, 0);
}

// Input that never ends a line (/dev/zero, a binary file) is refused at the line's limit, with
// its number, and read no further; a passphrase file likewise at the passphrase's. The longest
// real line, a wallet's keystore with fields of its own beside its network and address, is taken.
TEST_F(CliDecryptTest, InputWithoutLineEndsIsRefusedWithoutReadingItAll) {
    const std::string eth = "decrypt --network eth --passphrase-file ";
    const struct {
        std::string args;
        char fill;
        std::string err;
    } cases[] = {
        {eth + file("foobar\n"), 0,
         "orlim-cli decrypt: line 1 has a NUL byte, which text never has; nothing after it was read\n"},
        {eth + file("foobar\n"), 'x',
         "orlim-cli decrypt: line 1 has more than 4096 bytes without a line end; nothing after it was read\n"},
        {eth + "/dev/stdin", 0, "orlim-cli decrypt: the passphrase has a NUL byte, which text never has\n"},
        {eth + "/dev/stdin", 'x', "orlim-cli decrypt: the passphrase is longer than 1024 bytes\n"},
    };
    for (const auto& c : cases) orlim::test::expectEndlessLineRefused(c.args, c.fill, c.err);

    const CliRun before = decrypt("eth", "foobar", kGethKey + "\n" + std::string(5000, '{') + "\n" + kGethKey + "\n");
    EXPECT_EQ(before.status, 2);
    EXPECT_EQ(before.out, tsv({kGethKeyEth, kGethKeyHex}) + "\n");
    EXPECT_EQ(before.err,
              "orlim-cli decrypt: line 2 has more than 4096 bytes without a line end; nothing after it was read\n");

    const CliRun longest = decrypt("eth", std::string(orlim::test::kEthersWalletPassphrase),
                                   tsv({"Ethereum (ETH)", std::string(orlim::test::kEthersWalletAddress),
                                        orlim::test::kEthersWalletKeystore}));
    EXPECT_EQ(longest.status, 0) << longest.err;
    EXPECT_EQ(longest.out, tsv({std::string(orlim::test::kEthersWalletAddress),
                                std::string(orlim::test::kEthersWalletKey)}) + "\n");
}

TEST_F(CliDecryptTest, AFullDeviceFailsWithStatus4) {
    const CliRun r = runCli("decrypt --network btc --passphrase-file " + file("Satoshi\n") + " <" + file(kBip38Two) +
                            " >/dev/full");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

TEST(CliDecryptTerminalTest, ThePassphraseIsTypedWithoutEcho) {
    OnTerminal t({"decrypt", "--network", "btc"});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.waitFor("Passphrase: ")) << t.shown();
    EXPECT_FALSE(t.echoes());
    t.type("Satoshi\n");
    ASSERT_TRUE(t.waitFor("Passphrase: \r\n")) << t.shown();
    t.type(std::string(kBip38Two) + "\n\x04");  // then Ctrl-D: the end of the input
    EXPECT_EQ(t.wait(), 0) << t.shown();
    EXPECT_NE(t.shown().find(tsv({kBip38TwoAddress, kBip38TwoWif})), std::string::npos) << t.shown();
    EXPECT_EQ(t.shown().find("Satoshi"), std::string::npos) << t.shown();
    EXPECT_TRUE(t.echoes());
}

TEST(CliDecryptTerminalTest, CtrlCAtThePromptLeavesEchoOn) {
    OnTerminal t({"decrypt", "--network", "btc"});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.waitFor("Passphrase: ")) << t.shown();
    ASSERT_FALSE(t.echoes());
    t.type("Sato\x03");
    EXPECT_EQ(t.wait(), 128 + SIGINT);
    EXPECT_TRUE(t.echoes());
}
