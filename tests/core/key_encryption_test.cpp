// SPDX-License-Identifier: MIT
// Keys under a passphrase: BIP38 and keystore files against their published vectors, round
// trips at a small scrypt cost (one at full cost), and the records and passphrases refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/crypto/encoding.h"
#include "core/crypto/encrypted_keys.h"
#include "core/crypto/key_encryption.h"
#include "core/crypto/self_check.h"
#include "published_keystore.h"
#include "test_support.h"

using namespace orlim;
using namespace orlim::crypto;

namespace {

PrivateKey keyFromHex(std::string_view hex) {
    const auto bytes = hexDecode(hex);
    PrivateKey k{};
    std::copy(bytes->begin(), bytes->end(), k.begin());
    return k;
}

std::string lower(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("fixture: '" + std::string(from) + "' is not in the text");
    return text.replace(at, from.size(), to);
}

// BIP38's published vectors (bitcoin/bips, bip-0038.mediawiki, "Test vectors"). The third
// passphrase is given decomposed, with a NUL inside, as BIP38 lists it: only its normal form C
// (cf 93 00 f0 90 90 80 f0 9f 92 a9) opens the record.
struct Bip38Vector {
    std::string_view passphrase;
    std::string_view encrypted;
    std::string_view keyHex;
    bool compressed;
};
constexpr std::string_view kGreekPassphrase{"\xCF\x92\xCC\x81\x00\xF0\x90\x90\x80\xF0\x9F\x92\xA9", 13};
const Bip38Vector kBip38Vectors[] = {
    {"TestingOneTwoThree", "6PYNKZ1EAgYgmQfmNVamxyXVWHzK5s6DGhwP4J5o44cvXdoY7sRzhtpUeo",
     "cbf4b9f70470856bb4f40f80b87edb90865997ffee6df315ab166d713af433a5", true},
    {"Satoshi", "6PYLtMnXvfG3oJde97zRyLYFZCYizPU5T3LwgdYJz1fRhh16bU7u6PPmY7",
     "09c2686880095b1a4c249ee3ac4eea8a014f11e6f986d0b5025ac1f39afbd9ae", true},
    {"TestingOneTwoThree", "6PRVWUbkzzsbcVac2qwfssoUJAN1Xhrg6bNk8J7Nzm5H7kxEbn2Nh2ZoGg",
     "cbf4b9f70470856bb4f40f80b87edb90865997ffee6df315ab166d713af433a5", false},
    // Key hex decoded from the listed WIF 5Jajm8eQ22H3pGWLEVCXyvND8dQZhiQhoLJNKjYXk9roUFTMSZ4.
    {kGreekPassphrase, "6PRW5o9FLp4gJDDVqJQKJFTpMvdsSGJxMYHtHaQBF3ooa8mwD69bapcDQn",
     "64eeab5f9be2a01a8365a579511eb3373c87c40da6d2a25f05bda68fe077b66e", false},
};

// The Web3 Secret Storage Definition's test vectors (ethereum.org, "Web3 secret storage
// definition", Test Vectors), compacted; the address is the one listed with them. Its scrypt
// file as published only opens when the salt's 64 hexadecimal digits themselves are taken as the
// salt bytes: its derived key and MAC were made that way. The definition says the salt is
// hexadecimal, so kScryptVector has the ciphertext and MAC that follow from its own salt, IV,
// parameters, password and key, computed apart from this program (Node's AES-128-CTR,
// @noble/hashes 1.4.0 scrypt and keccak_256; Python's hashlib.scrypt gives the same derived key).
constexpr std::string_view kKeystorePassword = test::kWeb3KeystorePassword;
constexpr std::string_view kKeystoreKey = test::kWeb3KeystoreKey;
constexpr std::string_view kKeystoreAddress = "008aeeda4d805471df9b2a5b0f38a0c3bcba786b";
const std::string& kPbkdf2Vector = test::kWeb3Pbkdf2Keystore;
const std::string kScryptVectorAsPublished =
    R"({"crypto":{"cipher":"aes-128-ctr","cipherparams":{"iv":"740770fce12ce862af21264dab25f1da"},)"
    R"("ciphertext":"dd8a1132cf57db67c038c6763afe2cbe6ea1949a86abc5843f8ca656ebbb1ea2","kdf":"scrypt",)"
    R"("kdfparams":{"dklen":32,"n":262144,"p":1,"r":8,)"
    R"("salt":"25710c2ccd7c610b24d068af83b959b7a0e5f40641f0c82daeb1345766191034"},)"
    R"("mac":"337aeb86505d2d0bb620effe57f18381377d67d76dac1090626aa5cd20886a7c"},)"
    R"("id":"3198bc9c-6672-5ab3-d995-4942343ae5b6","version":3})";
const std::string kScryptVector =
    replaced(replaced(kScryptVectorAsPublished, "dd8a1132cf57db67c038c6763afe2cbe6ea1949a86abc5843f8ca656ebbb1ea2",
                      "1b368ffb2db0fcec8802eceba0b2820ae1069ef3815ac97ca1031371748f6e18"),
             "337aeb86505d2d0bb620effe57f18381377d67d76dac1090626aa5cd20886a7c",
             "61de4bf77db2f8e07e01232c045e5b455997efeb22bb8ea08a66ff5a252182a6");

// Files other tools wrote, with the keys their tests expect (ethereumjs/keythereum,
// test/keys.js): a full-cost scrypt file whose object is named "Crypto", and geth's test key
// (go-ethereum, accounts/keystore/testdata/keystore/UTC--2016-03-22T12-57-55.920751759Z--7ef5…,
// passphrase "foobar") with its address field. The last is the definition's scrypt vector as it
// first stood (N 2^18 with r 1), beyond scrypt's bound N < 2^(16·r) (RFC 7914), which
// OpenSSL keeps (go-ethereum, accounts/keystore/testdata/v3_test_vector.json).
const std::string kKeythereumVector =
    R"({"address":"e1e212c353f7a682693c198ba5ff85849f8300cc","Crypto":{"cipher":"aes-128-ctr",)"
    R"("ciphertext":"008baf806bb0f855fbc35fcf22cab732315a368e6e6d529b50dcbc60c955d349",)"
    R"("cipherparams":{"iv":"92a01f397d5c2ce4c2964c36a9754f69"},"kdf":"scrypt","kdfparams":{"dklen":32,)"
    R"("n":262144,"p":1,"r":8,"salt":"7deda03653eb9d767a7feb7ab7ae82a17559954f7ae62fef93f7bc25813c3ccf"},)"
    R"("mac":"2ff9d7b27b57b856f92b5396819ba18144e434665f945295d2ea3e354c4f6093"},)"
    R"("id":"64c495d9-05ca-4d3b-8c95-94060df83544","version":3})";
const std::string kGethTestKey =
    R"({"address":"7ef5a6135f1fd6a02593eedc869c6d41d934aef8","crypto":{"cipher":"aes-128-ctr",)"
    R"("ciphertext":"1d0839166e7a15b9c1333fc865d69858b22df26815ccf601b28219b6192974e1",)"
    R"("cipherparams":{"iv":"8df6caa7ff1b00c4e871f002cb7921ed"},"kdf":"scrypt","kdfparams":{"dklen":32,)"
    R"("n":8,"p":16,"r":8,"salt":"e5e6ef3f4ea695f496b643ebd3f75c0aa58ef4070e90c80c5d3fb0241bf1595c"},)"
    R"("mac":"6d16dfde774845e4585357f24bce530528bc69f4f84e1e22880d34fa45c273e5"},)"
    R"("id":"950077c7-71e3-4c44-a4a1-143919141ed4","version":3})";
const std::string kFirstScryptVector =
    R"({"crypto":{"cipher":"aes-128-ctr","cipherparams":{"iv":"83dbcc02d8ccb40e466191a123791e0e"},)"
    R"("ciphertext":"d172bf743a674da9cdad04534d56926ef8358534d458fffccd4e6ad2fbde479c","kdf":"scrypt",)"
    R"("kdfparams":{"dklen":32,"n":262144,"r":1,"p":8,)"
    R"("salt":"ab0c7876052600dd703518d6fc3fe8984592145b591fc8fb5c6d43190334ba19"},)"
    R"("mac":"2103ac29920d71da29f15d75b4a16dbe95cfd7ff8faea1056c33131d846e3097"},)"
    R"("id":"3198bc9c-6672-5ab3-d995-4942343ae5b6","version":3})";

constexpr ScryptParams kCheap{1024, 8, 1};

/** A keystore file's fields as a JSON object, for the tests that look inside. */
QJsonObject parsed(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

}  // namespace

TEST(KeyEncryptionTest, Bip38PublishedVectors) {
    for (const auto& v : kBip38Vectors) {
        SCOPED_TRACE(v.encrypted);
        const DecryptedKey d = decryptBip38(Network::btc, v.encrypted, v.passphrase);
        ASSERT_TRUE(d.ok()) << describe(*d.error);
        EXPECT_EQ(hexEncode(d.key), v.keyHex);
        EXPECT_EQ(d.compressed, v.compressed);
        // The salt is the address hash, so encryption is deterministic and must give the text.
        if (v.compressed) {
            EXPECT_EQ(encryptBip38(Network::btc, keyFromHex(v.keyHex), v.passphrase), v.encrypted);
        }
    }
}

TEST(KeyEncryptionTest, Bip38RefusesWrongPassphrasesAndOtherRecords) {
    const auto& v = kBip38Vectors[0];
    EXPECT_EQ(decryptBip38(Network::btc, v.encrypted, "TestingOneTwoThreE").error, DecryptError::wrongPassphrase);

    // A well-formed record whose flag this version leaves undefined (0x04 is for EC multiplication).
    std::array<std::uint8_t, 39> undefinedFlag{0x01, 0x42, 0xE4};
    char undefinedText[86];
    const std::string undefinedFlagText(undefinedText, base58CheckEncode(undefinedFlag, undefinedText));

    const struct {
        std::string text;
        std::string_view passphrase;
        DecryptError error;
    } cases[] = {
        // EC-multiplied, BIP38's own vector, and the lowest value of its compressed range
        {"6PfQu77ygVyJLZjfvMLyhLMQbYnu5uguoJJ4kMCLqWwPEdfpwANVS76gTX", "TestingOneTwoThree", DecryptError::unsupported},
        {"6PnM2wz9LHo2BEAbvoGpGjMLGXCom35XwsDQnJ7rLiRjYvCxjpLenmoBsR", "x", DecryptError::unsupported},
        {undefinedFlagText, "x", DecryptError::unsupported},
        {replaced(std::string(v.encrypted), "Ueo", "Uep"), v.passphrase, DecryptError::malformed},  // checksum
        {std::string(v.encrypted.substr(1)), v.passphrase, DecryptError::malformed},
        {replaced(std::string(v.encrypted), "6PYN", "6PY0"), v.passphrase, DecryptError::malformed},  // not Base58
        {"", v.passphrase, DecryptError::malformed},
        {"L44B5gGEpqEDRS9vVPz7QT35jcBG2r3CZwSwQ4fCewXAhAhqGVpP", v.passphrase, DecryptError::malformed},  // a WIF
        {std::string(v.encrypted), "\xFF", DecryptError::passphraseNotUtf8},
        {std::string(v.encrypted), "abc\xC3", DecryptError::passphraseNotUtf8},  // cut short at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DecryptedKey d = decryptBip38(Network::btc, c.text, c.passphrase);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.key, PrivateKey{});
    }

    EXPECT_THROW((void)encryptBip38(Network::btc, test::keyOf(0), "x"), std::invalid_argument);
    EXPECT_THROW((void)encryptBip38(Network::btc, test::keyOf(1), "\xC3("), std::invalid_argument);
}

// What each network's descriptor says of its keys, held against published vectors: the WIF or
// hexadecimal text of every row of keys.tsv, BIP38's first compressed-key vector for a network
// whose keys are BIP38, and the Web3 Secret Storage vector's address field for one whose keys are
// keystore files. A new network does not compile here until it names vectors of its own.
TEST(KeyEncryptionTest, EveryNetworkDescriptorAgreesWithPublishedVectors) {
    const auto rows = test::loadKeyVectors();
    const Bip38Vector& bip38 = kBip38Vectors[0];
    for (Network n : kAllNetworks) {
        SCOPED_TRACE(std::string(name(n)));
        for (const test::KeyVector& v : rows) {
            std::string_view published;
            switch (n) {
            case Network::btc:
            case Network::segwit: published = v.btcWif; break;
            case Network::eth:
            case Network::tron: published = v.keyHex; break;
            }
            const PrivateKey key = keyFromHex(v.keyHex);
            EXPECT_EQ(keyText(n, key), published);
            PrivateKey back{};
            EXPECT_TRUE(keyFromText(n, published, back));
            EXPECT_EQ(back, key);
        }
        switch (encryptedFormOf(n)) {
        case EncryptedForm::bip38: {
            EXPECT_EQ(encryptBip38(n, keyFromHex(bip38.keyHex), bip38.passphrase), bip38.encrypted);
            const DecryptedKey d = decryptBip38(n, bip38.encrypted, bip38.passphrase);
            ASSERT_TRUE(d.ok());
            EXPECT_EQ(d.key, keyFromHex(bip38.keyHex));
            break;
        }
        case EncryptedForm::keystore:
            // The file names the 20 bytes the network's address is made of.
            EXPECT_EQ(hexEncode(addressPayload(n, publicKey(keyFromHex(kKeystoreKey)))), kKeystoreAddress);
            EXPECT_THROW((void)encryptBip38(n, keyFromHex(bip38.keyHex), bip38.passphrase), std::invalid_argument);
            break;
        }
    }
}

TEST(KeyEncryptionTest, KeystorePublishedVectors) {
    const std::string withAddress = replaced(kPbkdf2Vector, R"({"crypto")",
                                             R"({"address":")" + std::string(kKeystoreAddress) + R"(","crypto")");
    const struct {
        const char* what;
        std::string json;
        std::string_view passphrase;
        std::string_view keyHex;  // empty where the file must be refused
        std::optional<DecryptError> error;
    } cases[] = {
        {"PBKDF2", kPbkdf2Vector, kKeystorePassword, kKeystoreKey, std::nullopt},
        {"scrypt", kScryptVector, kKeystorePassword, kKeystoreKey, std::nullopt},
        {"keythereum, Crypto", kKeythereumVector, "testpass",
         "6445042b8e8cc121fb6a8985606a84b4cb07dac6dfb3633e769ec27dd2370984", std::nullopt},
        {"geth's test key", kGethTestKey, "foobar", "976f9f7772781ff6d1c93941129d417c49a209c674056a3cf5e27e225ee55fa8",
         std::nullopt},
        {"PBKDF2 with its address", withAddress, kKeystorePassword, kKeystoreKey, std::nullopt},
        {"PBKDF2 with its address, 0x and upper case",
         replaced(withAddress, kKeystoreAddress, "0x008AEEDA4D805471DF9B2A5B0F38A0C3BCBA786B"), kKeystorePassword,
         kKeystoreKey, std::nullopt},
        {"PBKDF2 with another address",
         replaced(withAddress, kKeystoreAddress, "008aeeda4d805471df9b2a5b0f38a0c3bcba786c"), kKeystorePassword, "",
         DecryptError::addressMismatch},
        {"PBKDF2, wrong passphrase", kPbkdf2Vector, "testpassword ", "", DecryptError::wrongPassphrase},
        {"scrypt as published: the salt's digits as salt", kScryptVectorAsPublished, kKeystorePassword, "",
         DecryptError::wrongPassphrase},
        {"the first scrypt vector, r 1", kFirstScryptVector, kKeystorePassword, "", DecryptError::unsupported},
        {"ethers at its default cost, n 2^17", test::kEthersWalletKeystore, test::kEthersWalletPassphrase,
         test::kEthersWalletKey, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecryptedKey d = decryptKeystore(c.json, c.passphrase);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(hexEncode(d.key), c.keyHex.empty() ? std::string(64, '0') : std::string(c.keyHex));
    }
}

// What other wallets check in a file we write: its fields and their lengths, the address
// (against the independent key vectors), fresh randomness in every file, and the key back.
TEST(KeyEncryptionTest, KeystoreRoundTrip) {
    const auto rows = test::loadKeyVectors();
    for (const auto& v : {rows.front(), rows.back()}) {
        SCOPED_TRACE(v.keyHex);
        const PrivateKey key = keyFromHex(v.keyHex);
        const std::string json = encryptKeystore(key, "correct horse", kCheap);
        EXPECT_EQ(json.find_first_of("\n "), std::string::npos);

        const QJsonObject root = parsed(json);
        const QJsonObject crypto = root["crypto"].toObject();
        const QJsonObject kdfparams = crypto["kdfparams"].toObject();
        EXPECT_EQ(root["address"].toString().toStdString(), lower(v.ethAddress.substr(2)));
        EXPECT_EQ(root["version"].toInt(), 3);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                        .match(root["id"].toString())
                        .hasMatch())
            << root["id"].toString().toStdString();
        EXPECT_EQ(crypto["cipher"].toString(), "aes-128-ctr");
        EXPECT_EQ(crypto["kdf"].toString(), "scrypt");
        EXPECT_EQ(crypto["cipherparams"].toObject()["iv"].toString().size(), 32);
        EXPECT_EQ(crypto["ciphertext"].toString().size(), 64);
        EXPECT_EQ(crypto["mac"].toString().size(), 64);
        EXPECT_EQ(kdfparams["salt"].toString().size(), 64);
        EXPECT_EQ(kdfparams["dklen"].toInt(), 32);
        EXPECT_EQ(kdfparams["n"].toInt(), 1024);
        EXPECT_EQ(kdfparams["r"].toInt(), 8);
        EXPECT_EQ(kdfparams["p"].toInt(), 1);

        const QJsonObject again = parsed(encryptKeystore(key, "correct horse", kCheap));
        EXPECT_NE(again["id"], root["id"]);
        EXPECT_NE(again["crypto"].toObject()["kdfparams"].toObject()["salt"], kdfparams["salt"]);
        EXPECT_NE(again["crypto"].toObject()["cipherparams"], crypto["cipherparams"]);

        const DecryptedKey d = decryptKeystore(json, "correct horse");
        ASSERT_TRUE(d.ok()) << describe(*d.error);
        EXPECT_EQ(d.key, key);
    }
}

TEST(KeyEncryptionTest, KeystoreAtFullCost) {
    const PrivateKey key = keyFromHex(kKeystoreKey);
    const std::string json = encryptKeystore(key, kKeystorePassword);
    // As text: geth reads these fields into integers and refuses "2.62144e+05".
    EXPECT_NE(json.find(R"("kdfparams":{"dklen":32,"n":262144,"p":1,"r":8,"salt":")"), std::string::npos) << json;
    EXPECT_TRUE(json.starts_with(R"({"address":")" + std::string(kKeystoreAddress) + R"(","crypto":{"cipher":"aes-128-ctr",)"))
        << json;
    EXPECT_TRUE(json.ends_with(R"(","version":3})")) << json;
    EXPECT_EQ(decryptKeystore(json, kKeystorePassword).key, key);
}

// A changed ciphertext or MAC fails the MAC; a changed IV, which the MAC leaves out, gives
// another key, which the address field catches.
TEST(KeyEncryptionTest, KeystoreRefusesTamperingAndWrongPassphrases) {
    const PrivateKey key = test::keyOf(7);
    const std::string json = encryptKeystore(key, "pass", kCheap);
    const QJsonObject crypto = parsed(json)["crypto"].toObject();
    const auto flipFirstDigit = [&](const QString& hex) {
        std::string h = hex.toStdString();
        std::string changed = h;
        changed[0] = h[0] == '0' ? '1' : '0';
        return replaced(json, h, changed);
    };
    const struct {
        const char* what;
        std::string json;
        std::string_view passphrase;
        DecryptError error;
    } cases[] = {
        {"wrong passphrase", json, "Pass", DecryptError::wrongPassphrase},
        {"empty passphrase", json, "", DecryptError::wrongPassphrase},
        {"ciphertext", flipFirstDigit(crypto["ciphertext"].toString()), "pass", DecryptError::wrongPassphrase},
        {"mac", flipFirstDigit(crypto["mac"].toString()), "pass", DecryptError::wrongPassphrase},
        {"salt", flipFirstDigit(crypto["kdfparams"].toObject()["salt"].toString()), "pass", DecryptError::wrongPassphrase},
        {"iv", flipFirstDigit(crypto["cipherparams"].toObject()["iv"].toString()), "pass", DecryptError::addressMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecryptedKey d = decryptKeystore(c.json, c.passphrase);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.key, PrivateKey{});
    }
}

// Every one of these is refused for its form, before any KDF runs.
TEST(KeyEncryptionTest, KeystoreRefusesMalformedAndUnsupportedFiles) {
    const auto p = [](std::string_view from, std::string_view to) { return replaced(kPbkdf2Vector, from, to); };
    const auto s = [](std::string_view from, std::string_view to) { return replaced(kScryptVector, from, to); };
    const struct {
        std::string json;
        DecryptError error;
    } cases[] = {
        {"", DecryptError::malformed},
        {"not json", DecryptError::malformed},
        {"[1,2]", DecryptError::malformed},
        {kPbkdf2Vector.substr(0, 100), DecryptError::malformed},
        {p(R"("version":3)", R"("version":"3")"), DecryptError::malformed},
        {p(R"("version":3)", R"("version":1)"), DecryptError::unsupported},
        {p(R"({"crypto")", R"({"crypt0")"), DecryptError::malformed},
        {p("aes-128-ctr", "aes-128-cbc"), DecryptError::unsupported},
        {p("6087dab2f9fdbbfaddc31a909735c1e6", "6087dab2f9fdbbfaddc31a909735c1"), DecryptError::malformed},
        {p("5318b4d5", "5318b4"), DecryptError::malformed},
        {p("5318b4d5", "5318b4d5aa"), DecryptError::malformed},
        {p("517ead92", "517eadzz"), DecryptError::malformed},
        {p(R"("kdf":"pbkdf2")", R"("kdf":"argon2id")"), DecryptError::unsupported},
        {p("hmac-sha256", "hmac-sha512"), DecryptError::unsupported},
        {p(R"("c":262144)", R"("c":0)"), DecryptError::malformed},
        {p(R"("c":262144)", R"("c":1.5)"), DecryptError::malformed},
        {p(R"("c":262144)", R"("c":100000000)"), DecryptError::tooCostly},
        {p(R"("dklen":32)", R"("dklen":16)"), DecryptError::malformed},
        {p(R"("salt":"ae3cd4e7)", R"("salt":"ae3cd4e)"), DecryptError::malformed},
        {p(R"({"crypto")", R"({"address":"xyz","crypto")"), DecryptError::malformed},
        {s(R"("n":262144)", R"("n":262143)"), DecryptError::malformed},
        {s(R"("n":262144)", R"("n":1073741824)"), DecryptError::tooCostly},  // a terabyte
        {s(R"("p":1)", R"("p":1000)"), DecryptError::tooCostly},
        // OpenSSL refuses this one itself (128·r·p reaches 2 GiB): it must not get that far.
        {s(R"("n":262144,"p":1,"r":8)", R"("n":2,"p":16,"r":1048576)"), DecryptError::tooCostly},
        {s(R"("r":8)", R"("r":0)"), DecryptError::malformed},
        {std::string(70 * 1024, ' ') + kScryptVector, DecryptError::malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 300));
        EXPECT_EQ(decryptKeystore(c.json, kKeystorePassword).error, c.error);
    }
    EXPECT_THROW((void)encryptKeystore(test::keyOf(1), "pass", {1000, 8, 1}), std::invalid_argument);
    EXPECT_THROW((void)encryptKeystore(test::keyOf(1), "pass", {1024, 8, 4096}), std::invalid_argument);
    EXPECT_THROW((void)encryptKeystore(test::keyOf(0), "pass", kCheap), std::invalid_argument);
}

// scrypt's cost is memory (128·r·n + 128·r·p) and work (n·r·p); p multiplies both. What wallets
// write must open; a file asking for more than twice geth's standard in either is refused.
TEST(KeyEncryptionTest, ScryptCostIsCappedInMemoryAndWork) {
    const struct {
        const char* what;
        ScryptParams params;
        bool accepted;
    } cases[] = {
        {"geth's standard", {262144, 8, 1}, true},
        {"geth's light setting", {4096, 8, 6}, true},
        {"ethers' default", {131072, 8, 1}, true},
        {"MyEtherWallet", {8192, 8, 1}, true},
        {"geth's test key", {8, 8, 16}, true},
        {"twice geth's standard", {524288, 8, 1}, true},
        {"a file that took 2.3 GiB and 38 s", {2, 524288, 16}, false},
        {"a file that took 1 GiB and 100 s", {1048576, 8, 16}, false},
        {"four times geth's standard", {1048576, 8, 1}, false},
        {"work within, memory through r", {2, 2097152, 1}, false},
        {"memory within, work through p", {1024, 8, 1024}, false},
        {"products past 64 bits", {std::uint64_t{1} << 62, 1u << 31, 1u << 31}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(keystoreCostAccepted(c.params), c.accepted) << c.what;
}

namespace {

// Keystore files made once with ethers 6.17.0 (npm) from the Web3 vector's key, at n 1024:
// encryptKeystoreJsonSync({address, privateKey}, PASSWORD, {scrypt: {N: 1024}}). ethers puts a
// passphrase given as a string in normal form KC and takes one given as bytes as they are, as
// geth does; so these stand for both kinds of tool.
// PASSWORD: the bytes of "cafe" and a combining acute accent, as a decomposing keyboard types it.
const std::string kEthersDecomposedBytes =
    R"({"address":"008aeeda4d805471df9b2a5b0f38a0c3bcba786b","id":"05db4330-39de-4510-bdf2-21ae9ec4b524",)"
    R"("version":3,"Crypto":{"cipher":"aes-128-ctr",)"
    R"("cipherparams":{"iv":"93939413320e99d6b6dad84d029a0bfb"},)"
    R"("ciphertext":"b4e11f6660733c724a21fea54be710a6221c10cedc9f2bf05729a68ff0a5c6a8","kdf":"scrypt",)"
    R"("kdfparams":{"salt":"a69ca138e2070f2e8b60ffb7a17fa8c225fb3837ddd63a051b1ad7b776194389","n":1024,)"
    R"("dklen":32,"p":1,"r":8},"mac":"bb87509e981e7499c4065289e75be1e6cb31fc8d015d3e4eb8132dcd1c3aa3b8"}})";
// PASSWORD: the bytes 63 61 66 e9, "café" in Latin-1, as a terminal in that encoding types it.
const std::string kEthersLatin1Bytes =
    R"({"address":"008aeeda4d805471df9b2a5b0f38a0c3bcba786b","id":"43a1d295-089d-4d4e-9dc9-2f938e46c61f",)"
    R"("version":3,"Crypto":{"cipher":"aes-128-ctr",)"
    R"("cipherparams":{"iv":"71593f37fff379e4cd6ba8ac311d1922"},)"
    R"("ciphertext":"6bef8154eb16cc339c0b238581a2338af31a5519bd175b693e05008aa7fbe39f","kdf":"scrypt",)"
    R"("kdfparams":{"salt":"6a5ff416bb75a7b25eada5327a1ce58db87a590d885ee9e008217b76d89d119f","n":1024,)"
    R"("dklen":32,"p":1,"r":8},"mac":"46f6d52400862abb4aee6cc354332607358b6780448062b889c83f5ec7ad4dd0"}})";
// PASSWORD: the string "\ufb01x" (the ligature "fi", then "x"), which ethers derives from as "fix".
const std::string kEthersLigatureString =
    R"({"address":"008aeeda4d805471df9b2a5b0f38a0c3bcba786b","id":"0d3374d1-ae25-45b2-bfb8-1f1f2d941244",)"
    R"("version":3,"Crypto":{"cipher":"aes-128-ctr",)"
    R"("cipherparams":{"iv":"2c4ac29b2a67f43b19fb40c7419b29fd"},)"
    R"("ciphertext":"0dc59f2e35de2073fe8be4c911bb74f42d4516a9745d68ca5727228ce55663b9","kdf":"scrypt",)"
    R"("kdfparams":{"salt":"24e1432b670ceaf5aa36e9d0f9c48782b875027e57ee18c65eb051be1b52a017","n":1024,)"
    R"("dklen":32,"p":1,"r":8},"mac":"992b52f1bba1456a5c9a15223e7b58102ac98878ea67959db4528d7ab2c53720"}})";
// PASSWORD: the string "cafe\u0301", which ethers derives from as the precomposed "café".
const std::string kEthersDecomposedString =
    R"({"address":"008aeeda4d805471df9b2a5b0f38a0c3bcba786b","id":"43212bc8-fdf5-46b3-a459-7d0ef9963d47",)"
    R"("version":3,"Crypto":{"cipher":"aes-128-ctr",)"
    R"("cipherparams":{"iv":"f115fa1d240926647431cc0806deb57b"},)"
    R"("ciphertext":"05d9986d5ae19c7803bd23c00fa7476d00314e95c82ae1f04a600bd84d4fa027","kdf":"scrypt",)"
    R"("kdfparams":{"salt":"69208c1a56f6db86fb087932876456bc706b7d5170a4187ba276fb61debb7ba7","n":1024,)"
    R"("dklen":32,"p":1,"r":8},"mac":"79fd162a10fec9acc80af2bebc73e2b71d3eb8e65a01cd30eed2ddeb7759797a"}})";

constexpr std::string_view kDecomposed = "cafe\xCC\x81";
constexpr std::string_view kPrecomposed = "caf\xC3\xA9";
constexpr std::string_view kLigature = "\xEF\xAC\x81x";

}  // namespace

// Tools disagree on a passphrase's form: geth derives from the bytes as typed, ethers from
// normal form KC. A file of either opens under the passphrase as its owner types it, and a
// file of ours is written as geth writes it, from the bytes as typed.
TEST(KeyEncryptionTest, KeystorePassphrasesAreTriedAsGivenThenInNormalFormsCAndKC) {
    const struct {
        const char* what;
        std::string json;
        std::string_view passphrase;
        std::optional<DecryptError> error;
    } others[] = {
        {"decomposed bytes, typed so", kEthersDecomposedBytes, kDecomposed, std::nullopt},
        {"decomposed bytes, typed precomposed", kEthersDecomposedBytes, kPrecomposed, DecryptError::wrongPassphrase},
        {"Latin-1 bytes, typed so", kEthersLatin1Bytes, "caf\xE9", std::nullopt},
        {"Latin-1 bytes, typed in UTF-8", kEthersLatin1Bytes, kPrecomposed, DecryptError::wrongPassphrase},
        {"ethers' ligature, typed so", kEthersLigatureString, kLigature, std::nullopt},
        {"ethers' ligature, typed as letters", kEthersLigatureString, "fix", std::nullopt},
        {"ethers' decomposed, typed so", kEthersDecomposedString, kDecomposed, std::nullopt},
        {"ethers' decomposed, typed precomposed", kEthersDecomposedString, kPrecomposed, std::nullopt},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.what);
        const DecryptedKey d = decryptKeystore(c.json, c.passphrase);
        EXPECT_EQ(d.error, c.error);
        if (!c.error) {
            EXPECT_EQ(hexEncode(d.key), kKeystoreKey);
        }
    }

    const PrivateKey key = test::keyOf(9);
    const struct {
        std::string_view encryptWith, decryptWith;
        std::optional<DecryptError> error;
    } ours[] = {
        {kDecomposed, kDecomposed, std::nullopt},
        {kDecomposed, kPrecomposed, DecryptError::wrongPassphrase},  // geth would not open it either
        {kPrecomposed, kDecomposed, std::nullopt},                   // normal form C
        {kLigature, kLigature, std::nullopt},
        {kLigature, "fix", DecryptError::wrongPassphrase},
        {"A", "\xEF\xBC\xA1", std::nullopt},  // a full-width A: the same in normal form KC
        {"\xEF\xBC\xA1", "A", DecryptError::wrongPassphrase},
        {"\xEF\xBB\xBFpass", "pass", DecryptError::wrongPassphrase},  // a leading byte-order mark is kept
    };
    for (const auto& c : ours) {
        SCOPED_TRACE(testing::Message() << c.encryptWith << " / " << c.decryptWith);
        EXPECT_EQ(decryptKeystore(encryptKeystore(key, c.encryptWith, kCheap), c.decryptWith).error, c.error);
    }
    EXPECT_EQ(decryptKeystore(kPbkdf2Vector, "\xC3").error, DecryptError::wrongPassphrase);
    EXPECT_THROW((void)encryptKeystore(key, "caf\xE9", kCheap), std::invalid_argument);

    // BIP38 asks for normal form C: the same record however the passphrase is typed.
    EXPECT_EQ(encryptBip38(Network::btc, key, kDecomposed), encryptBip38(Network::btc, key, kPrecomposed));

    // The checked encryption that the window's export and the search share keeps both rules.
    for (const Network n : {Network::btc, Network::eth}) {
        SCOPED_TRACE(std::string(name(n)));
        const EncryptedKey e = encryptChecked(n, key, derive(n, key).address().view(), kDecomposed, kCheap);
        ASSERT_TRUE(e.ok()) << e.error;
        const bool bip38 = encryptedFormOf(n) == EncryptedForm::bip38;
        EXPECT_EQ((bip38 ? decryptBip38(n, e.text, kPrecomposed) : decryptKeystore(e.text, kPrecomposed)).error,
                  bip38 ? std::nullopt : std::optional(DecryptError::wrongPassphrase));
    }
}

TEST(KeyEncryptionTest, KeystoreFileNameAsGethWritesIt) {
    using namespace std::chrono;
    const auto at = [](year_month_day date, nanoseconds sinceMidnight) {
        return system_clock::time_point(duration_cast<system_clock::duration>(sys_days(date).time_since_epoch() + sinceMidnight));
    };
    const struct {
        system_clock::time_point created;
        std::string_view address;
        std::string_view name;
    } cases[] = {
        // geth's own test key store holds this file (accounts/keystore/testdata/keystore).
        {at(2016y / March / 22, 12h + 57min + 55s + 920751759ns), "0x7EF5A6135F1FD6A02593EEDC869C6D41D934AEF8",
         "UTC--2016-03-22T12-57-55.920751759Z--7ef5a6135f1fd6a02593eedc869c6d41d934aef8.json"},
        {at(2026y / December / 17, 10h + 48min + 33s + 123456789ns), "TA25SJ2Uo4NQk2SozYKmZ4wQnpq5T7FNBZ",
         "UTC--2026-12-17T10-48-33.123456789Z--TA25SJ2Uo4NQk2SozYKmZ4wQnpq5T7FNBZ.json"},
        {at(2030y / January / 1, 0ns), "0x008AeEda4D805471dF9b2A5B0f38A0C3bCBA786b",
         "UTC--2030-01-01T00-00-00.000000000Z--008aeeda4d805471df9b2a5b0f38a0c3bcba786b.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(keystoreFileName(c.created, c.address), c.name);
    for (std::string_view bad : {"", "../TA25", "T A", "0x/"})
        EXPECT_THROW((void)keystoreFileName(system_clock::now(), bad), std::invalid_argument) << bad;
}
