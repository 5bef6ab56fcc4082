// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"
#include "core/crypto/split_key.h"
#include "test_support.h"

using namespace orlim;
using namespace orlim::crypto;

namespace {

/** Decoded bytes as a plain vector, to compare with the expected ones. */
std::vector<std::uint8_t> plain(const SecretBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The text must be valid hex of exactly 64 digits: the decoded value is dereferenced and copied
// without a check. A shorter text would fill the key from the front and leave zeros at the end,
// which is a different number, so small keys have to be padded on the left first.
PrivateKey keyFromHex(const std::string& hex) {
    const auto bytes = hexDecode(hex);
    PrivateKey k{};
    std::copy(bytes->begin(), bytes->end(), k.begin());
    return k;
}

// Takes the characters alone, without a terminating zero, so the digests below are over exactly
// the text shown.
std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

// Every column of every vector row, for every network.
TEST(KeyVectorsTest, EveryRowEveryNetwork) {
    const auto rows = test::loadKeyVectors();
    // Pins the number of rows, since the loop below would pass without checking anything if the
    // loader returned an empty list.
    ASSERT_EQ(rows.size(), 60u);
    for (const auto& v : rows) {
        SCOPED_TRACE(v.keyHex);
        const PrivateKey key = keyFromHex(v.keyHex);
        // ASSERT rather than EXPECT: a key out of range has no point, so nothing after this would
        // mean anything.
        ASSERT_TRUE(isValidPrivateKey(key));

        const UncompressedPoint point = publicKey(key);
        std::array<std::uint8_t, 33> compressed{};
        // The point is a tag byte, 32 bytes of X and 32 of Y, so index 64 is the lowest byte of Y.
        // Its low bit picks the compressed tag: 0x02 when Y is even, 0x03 when it is odd. Building
        // the compressed form by hand here keeps the check independent of compressedHex().
        compressed[0] = static_cast<std::uint8_t>(0x02 | (point[64] & 1));
        std::memcpy(compressed.data() + 1, point.data() + 1, 32);
        EXPECT_EQ(hexEncode(compressed), v.compressedPubkeyHex);
        // Hashes the 33 compressed bytes; the 65-byte form of the same key would give another hash
        // and so another address.
        EXPECT_EQ(hexEncode(hash160(compressed)), v.hash160Hex);

        const auto btc = BtcGenerator::derive(key);
        EXPECT_EQ(btc.address().view(), v.btcAddress);
        EXPECT_EQ(btc.privateKey(), v.btcWif);
        const auto eth = EthGenerator::derive(key);
        EXPECT_EQ(eth.address().view(), v.ethAddress);
        // Ethereum and Tron write the private key as its plain hex, while the two Bitcoin forms
        // write it as WIF.
        EXPECT_EQ(eth.privateKey(), v.keyHex);
        const auto tron = TronGenerator::derive(key);
        EXPECT_EQ(tron.address().view(), v.tronAddress);
        EXPECT_EQ(tron.privateKey(), v.keyHex);
        // Segwit is reached through the run-time dispatch on Network. It shares the WIF column
        // with btc, so only the address differs between the two.
        const auto segwit = derive(Network::segwit, key);
        EXPECT_EQ(segwit.address().view(), v.segwitAddress);
        EXPECT_EQ(segwit.privateKey(), v.btcWif);

        // Runs each network through the dispatching derive(), so a case wired to the wrong
        // generator shows up as a wrong network or a wrong start of the address.
        for (Network n : kAllNetworks) {
            const GeneratorResult r = derive(n, key);
            EXPECT_EQ(r.network(), n);
            EXPECT_TRUE(r.address().view().starts_with(leadingChars(n)));
        }
    }
}

// A held pair is its key and its address's bytes; its texts are made from them when read. Built
// from the published bytes alone (HASH160, or the bytes of the Ethereum address), without
// deriving anything, it must read as the published texts, and be the pair libsecp256k1 derives.
TEST(KeyVectorsTest, AHeldPairReadsAsThePublishedTexts) {
    for (const auto& v : test::loadKeyVectors()) {
        SCOPED_TRACE(v.keyHex);
        const PrivateKey key = keyFromHex(v.keyHex);
        const auto hash160 = hexDecode(v.hash160Hex);
        // Skips the "0x". The remaining 40 digits are the 20 bytes that the Tron address carries
        // too, which is why both networks use this payload below.
        const auto keccak = hexDecode(v.ethAddress.substr(2));
        ASSERT_TRUE(hash160 && keccak);
        const struct {
            Network network;
            // The members are references, so the decoded values and the row must outlive the
            // table; all of them live until the end of this pass of the loop.
            const SecretBytes& payload;
            const std::string &address, &key;
        } cases[] = {{Network::btc, *hash160, v.btcAddress, v.btcWif},
                     {Network::segwit, *hash160, v.segwitAddress, v.btcWif},
                     {Network::eth, *keccak, v.ethAddress, v.keyHex},
                     {Network::tron, *keccak, v.tronAddress, v.keyHex}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name(c.network)));
            std::array<std::uint8_t, 20> payload{};
            // Checked before the copy, because the destination holds exactly 20 bytes.
            ASSERT_EQ(c.payload.size(), payload.size());
            std::copy(c.payload.begin(), c.payload.end(), payload.begin());
            const GeneratorResult held(payload, key, c.network);
            const GeneratorResult::Texts t = held.texts();
            EXPECT_EQ(t.network, displayName(c.network));
            EXPECT_EQ(t.address.view(), c.address);
            EXPECT_EQ(t.privateKey.view(), c.key);
            EXPECT_EQ(held.address(), c.address);
            EXPECT_EQ(held.privateKey(), c.key);
            // Equality is tested against both other ways to make a pair: deriving it from the key,
            // and reading the address text back into its bytes.
            EXPECT_TRUE(held == derive(c.network, key));
            EXPECT_TRUE(held == GeneratorResult(c.address, key, c.network));
        }
    }
}

// Widely published digests; Keccak-256 of "" tells Ethereum's Keccak from FIPS 202 SHA3-256
// (whose empty digest begins a7ffc6f8).
TEST(HashesTest, PublishedDigests) {
    Keccak256 keccak;
    EXPECT_EQ(hexEncode(sha256(bytesOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hexEncode(ripemd160(bytesOf("abc"))), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
    EXPECT_EQ(hexEncode(keccak({})),
              "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    // The object is reused from call to call; a second call must not see the first's state.
    EXPECT_EQ(hexEncode(keccak(bytesOf("abc"))), hexEncode(keccak(bytesOf("abc"))));
}

// Encoding gives lower case, decoding takes either case, even mixed within one text. An odd number
// of digits and a character outside 0-9, a-f are refused with an empty optional.
TEST(EncodingTest, HexRoundTripAndRejects) {
    const std::vector<std::uint8_t> b{0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hexEncode(b), "000fa0ff");
    EXPECT_EQ(plain(*hexDecode("000FA0ff")), b);
    EXPECT_FALSE(hexDecode("abc").has_value());
    EXPECT_FALSE(hexDecode("zz").has_value());
}

TEST(EncodingTest, Base58LeadingZerosAndRoundTrip) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    // Each leading zero byte becomes one '1', and the rest is a number in base 58. So 00 00 01
    // gives "11" and then "2", the digit for 1. 0x39 is 57, the last digit 'z'; 0x3a is 58, which
    // needs two digits, 1 and 0, written "21".
    const Case cases[] = {
        {{}, ""},
        {{0x00}, "1"},
        {{0x00, 0x00, 0x01}, "112"},
        {{0x39}, "z"},
        {{0x3a}, "21"},
        {bytesOf("hello world"), "StV1DL6CwTryKyV"},  // common Base58 example
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base58Encode(c.bytes), c.text);
        EXPECT_EQ(plain(*base58Decode(c.text)), c.bytes);
    }
    // These four characters are left out of the Base58 alphabet because they are easily confused.
    EXPECT_FALSE(base58Decode("0OIl").has_value());

    std::mt19937 rng(12345);  // seeded: a failure repeats
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> b(rng() % 40);
        // Lengths run from 0 to 39, and about a quarter of the bytes are forced to zero, so
        // leading zeros, empty inputs and all-zero inputs turn up often. Plain random bytes would
        // start with a zero only once in 256.
        for (auto& x : b) x = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
        ASSERT_EQ(plain(*base58Decode(base58Encode(b))), b) << "case " << i;
    }
}

// BIP173's own vectors: Bech32 texts that are valid and invalid, and segwit addresses with the
// witness version and program they stand for.
TEST(Bech32Test, PublishedVectors) {
    // Several of these have a '1' inside the human-readable part, so the split must be made at the
    // last '1'. The long one has 83 characters there, which with the separator and checksum
    // reaches the limit of 90.
    const std::string valid[] = {
        "A12UEL5L",
        "a12uel5l",
        "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
        "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
        "11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j",
        "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w",
        "?1ezyfcl",
    };
    for (const std::string& text : valid) {
        SCOPED_TRACE(text);
        const auto parts = bech32Decode(text);
        ASSERT_TRUE(parts.has_value());
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The 7 is the separator and the six checksum characters: "a12uel5l" is 1 + 0 + 7 = 8
        // long. The encoder writes into this buffer and returns the length, so the buffer must be
        // sized beforehand.
        std::string again(parts->hrp.size() + parts->data.size() + 7, '\0');
        EXPECT_EQ(bech32Encode(parts->hrp, parts->data, again.data()), again.size());
        // Upper-case input is valid but is written back in lower case, so the comparison is with
        // the lowered text.
        EXPECT_EQ(again, lower);
    }
    // The first literals are split in two because a hex escape takes every hex digit that follows:
    // "\x201" would be read as one escape and swallow the separator.
    const std::string invalid[] = {
        "\x20" "1nwldj5",  // hrp character out of range
        "\x7f" "1axkwrx",
        "\x80" "1eym55h",
        "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx",
        "pzry9x0s0muk",  // no separator
        "1pzry9x0s0muk",  // empty hrp
        "x1b4n0q5v",      // "b" is no data character
        "li1dgmt3",       // checksum too short
        "de1lg7wt\xff",
        "A1G7SGD8",       // checksum of the upper-case hrp
        "10a06t8",
        "1qzzfhee",
    };
    for (const std::string& text : invalid) EXPECT_FALSE(bech32Decode(text)) << text;

    // The rows with a version above 0 carry the BIP173 checksum, not the Bech32m one of BIP350.
    // The codec is expected to read and write them this way, so a change of checksum for those
    // versions makes these rows fail.
    const struct {
        const char* address;
        const char* hrp;
        const char* scriptPubKey;  // OP_n, the program's length, the program
    } addresses[] = {
        {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "bc", "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7", "tb",
         "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
        {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7k7grplx", "bc",
         "5128751e76e8199196d454941c45d1b3a323f1433bd6751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"BC1SW50QA3JX3S", "bc", "6002751e"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvg6kdaj", "bc", "5210751e76e8199196d454941c45d1b3a323"},
        {"tb1qqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesrxh6hy", "tb",
         "0020000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
    };
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.address);
        const auto script = plain(*hexDecode(a.scriptPubKey));
        // OP_0 is the byte 0x00, while OP_1 to OP_16 are 0x51 to 0x60. So 0x51 gives version 1 and
        // 0x60 gives 16. The program starts at the third byte, after the length.
        const std::uint8_t version = script[0] == 0 ? 0 : static_cast<std::uint8_t>(script[0] - 0x50);
        const std::vector<std::uint8_t> program(script.begin() + 2, script.end());
        const auto decoded = segwitAddressDecode(a.hrp, a.address);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->witnessVersion, version);
        EXPECT_EQ(decoded->program, program);
        std::string lower = a.address;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(segwitAddressEncode(a.hrp, version, program), lower);
    }
    // The hrp is the one the caller expects, so an address for another network is refused too.
    // Between them the rows hold the other limits: version at most 16, a program of 2 to 40 bytes,
    // and exactly 20 or 32 bytes for version 0.
    const struct {
        const char* address;
        const char* hrp;
    } refused[] = {
        {"tc1qw508d6qejxtdg4y5r3zarvary0c5xw7kg3g4ty", "bc"},  // another hrp
        {"tc1qw508d6qejxtdg4y5r3zarvary0c5xw7kg3g4ty", "tb"},
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", "bc"},  // checksum
        {"BC13W508D6QEJXTDG4Y5R3ZARVARY0C5XW7KN40WF2", "bc"},  // witness version 17
        {"bc1rw5uspcuh", "bc"},                                 // program of one byte
        {"bc10w508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kw5rljs90", "bc"},  // of 41
        {"BC1QR508D6QEJXTDG4Y5R3ZARVARYV98GJ9P", "bc"},  // version 0 of 16 bytes
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sL5k7", "tb"},  // mixed case
        {"bc1zw508d6qejxtdg4y5r3zarvaryvqyzf3du", "bc"},  // more than four bits of padding
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3pjxtptv", "tb"},  // padding not zero
        {"bc1gmk9yu", "bc"},  // no data
    };
    for (const auto& r : refused) EXPECT_FALSE(segwitAddressDecode(r.hrp, r.address)) << r.address;
}

// A private key is valid from 1 to n - 1, where n is the order of the secp256k1 group. The two
// long constants are n and n - 1, so the upper bound is tested on both sides.
TEST(KeyRangeTest, ValidityBounds) {
    PrivateKey zero{};
    EXPECT_FALSE(isValidPrivateKey(zero));
    const PrivateKey n = keyFromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    EXPECT_FALSE(isValidPrivateKey(n));
    PrivateKey all{};
    all.fill(0xff);
    EXPECT_FALSE(isValidPrivateKey(all));
    const PrivateKey nMinus1 = keyFromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140");
    EXPECT_TRUE(isValidPrivateKey(nMinus1));
}

TEST(SecureRandomTest, LargeRequestsAreFilled) {
    std::vector<std::uint8_t> buf(1 << 20, 0);  // needs several getrandom calls
    fillRandom(buf);
    const auto zeros = std::count(buf.begin(), buf.end(), 0);
    // 2^20 bytes with 256 values each give 4096 zeros on average, with a spread of about 64, so a
    // good fill stays far below the limit. The buffer starts as zeros, so a skipped stretch of
    // some 4000 bytes would push the count over it.
    EXPECT_LT(zeros, 8000);  // about 4096 expected
}

// Generated results, checked for their structure and their self-consistency: the key they carry
// derives again to the address they carry.
TEST(GeneratorTest, GeneratedResultsAreWellFormed) {
    // The keys are random, so there are no expected texts; each result is checked by form and by
    // deriving it again.
    for (int i = 0; i < 50; ++i) {
        const auto btc = BtcGenerator::generate();
        const auto btcKey = btc.privateKey();
        ASSERT_EQ(btcKey.view().size(), 52u);
        ASSERT_TRUE(btcKey.view()[0] == 'K' || btcKey.view()[0] == 'L');
        ASSERT_TRUE(btc.address().view().starts_with("1"));
        // Only an upper bound, because Base58 text gets shorter when the hash starts with zeros.
        ASSERT_LE(btc.address().view().size(), 34u);
        const auto wif = *base58Decode(btcKey.view());
        // 38 bytes are the 0x80 version, the 32 key bytes, the 0x01 that marks a compressed public
        // key, and 4 checksum bytes. The key is therefore at offsets 1 to 32, which the copy below
        // takes.
        ASSERT_EQ(wif.size(), 38u);
        EXPECT_EQ(wif[0], 0x80);
        EXPECT_EQ(wif[33], 0x01);
        PrivateKey k{};
        std::copy(wif.begin() + 1, wif.begin() + 33, k.begin());
        EXPECT_EQ(BtcGenerator::derive(k).address().view(), btc.address().view());

        const auto eth = EthGenerator::generate();
        ASSERT_EQ(eth.address().view().size(), 42u);
        ASSERT_TRUE(eth.address().view().starts_with("0x"));
        ASSERT_EQ(eth.privateKey().view().size(), 64u);
        EXPECT_EQ(EthGenerator::derive(keyFromHex(std::string(eth.privateKey().view()))).address().view(),
                  eth.address().view());

        const auto tron = TronGenerator::generate();
        ASSERT_EQ(tron.address().view().size(), 34u);
        ASSERT_EQ(tron.address().view()[0], 'T');
        const auto decoded = *base58Decode(tron.address().view());
        // One version byte, 0x41, then the 20-byte payload and 4 checksum bytes.
        ASSERT_EQ(decoded.size(), 25u);
        EXPECT_EQ(decoded[0], 0x41);
        // The same key must give the same 20 bytes on both networks. The Ethereum text is lowered
        // first, since hexEncode writes lower case and the address may mix cases.
        const auto sameKeyEth = EthGenerator::derive(keyFromHex(std::string(tron.privateKey().view())));
        std::string lower(sameKeyEth.address().view().substr(2));
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(hexEncode(std::span(decoded).subspan(1, 20)), lower);
    }
}

namespace {

// Returns a reference into rows, so the caller must keep that vector alive. The text has to match
// the stored key digit for digit, in lower case. A missing row throws, which fails the test
// instead of comparing against an empty row.
const test::KeyVector& vectorOf(const std::vector<test::KeyVector>& rows, std::string_view keyHex) {
    for (const auto& v : rows)
        if (v.keyHex == keyHex) return v;
    throw std::runtime_error("no vector for " + std::string(keyHex));
}

}  // namespace

// Where a row's key is the sum of two others' (mod n), the row's own texts are what the searcher's
// P + s·G and the owner's d + s must give: the wrap past n included.
TEST(SplitKeyTest, SumsOfVectorKeysGiveTheVectorOfTheSum) {
    const auto rows = test::loadKeyVectors();
    // Pads on the left to the 64 digits that the rows and keyFromHex need; "1" becomes 63 zeros
    // and a 1. The tail must not be longer than 64.
    const auto hex = [](std::string_view tail) { return std::string(64 - tail.size(), '0') + std::string(tail); };
    const std::string nMinus1 = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";
    const std::string nMinus2 = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd036413f";
    // The third and fourth rows wrap: (n - 1) + 2 and (n - 2) + 3 are both n + 1, which is 1 mod
    // n. The fifth carries through every byte, from 7fff…ff to 8000…00.
    const struct {
        std::string d, s, sum;
    } cases[] = {
        {hex("1"), hex("2"), hex("3")},
        {hex("2"), hex("1"), hex("3")},
        {nMinus1, hex("2"), hex("1")},
        {nMinus2, hex("3"), hex("1")},
        {"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", hex("1"),
         "8000000000000000000000000000000000000000000000000000000000000000"},
        {"8000000000000000000000000000000000000000000000000000000000000000", hex("1"),
         "8000000000000000000000000000000000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d + " + " + c.s);
        const auto p = parsePublicKey(vectorOf(rows, c.d).compressedPubkeyHex);
        ASSERT_TRUE(p.has_value());
        const PrivateKey s = keyFromHex(c.s);
        const test::KeyVector& want = vectorOf(rows, c.sum);
        // The searcher's side: it knows only P and s, and never sees d. The result has to be the
        // public key of d + s.
        const auto q = tweakedPublicKey(*p, s);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(compressedHex(*q), want.compressedPubkeyHex);
        const test::KeyVector& ofD = vectorOf(rows, c.d);  // P's own address is not Q's
        const std::tuple<Network, std::string, std::string> addresses[] = {
            {Network::btc, want.btcAddress, ofD.btcAddress},
            {Network::eth, want.ethAddress, ofD.ethAddress},
            {Network::tron, want.tronAddress, ofD.tronAddress}};
        for (const auto& [network, address, wrong] : addresses) {
            EXPECT_TRUE(splitKeyRederivesTo(network, *p, address, s)) << address;
            EXPECT_FALSE(splitKeyRederivesTo(network, *p, wrong, s)) << wrong;
        }
        // The owner's side: d and s are added to give the whole key. It is passed uninitialised,
        // so it is read only after the call has reported success.
        PrivateKey whole;
        ASSERT_TRUE(combineKeys(keyFromHex(c.d), s, whole));
        EXPECT_EQ(hexEncode(whole), c.sum);
    }
    // d + s = n is no key; neither is a partial key of 0.
    PrivateKey whole;
    EXPECT_FALSE(combineKeys(keyFromHex(nMinus1), keyFromHex(hex("1")), whole));
    EXPECT_FALSE(combineKeys(keyFromHex(hex("1")), PrivateKey{}, whole));
    // The same sum seen from the public side: (n - 1)·G + G is the point at infinity, which has no
    // coordinates to return.
    EXPECT_FALSE(tweakedPublicKey(*parsePublicKey(vectorOf(rows, nMinus1).compressedPubkeyHex), keyFromHex(hex("1"))));
}

TEST(SplitKeyTest, PublicKeyTextsThatAreRefused) {
    const auto rows = test::loadKeyVectors();
    const std::string good = rows[20].compressedPubkeyHex;
    const UncompressedPoint point = publicKey(keyFromHex(rows[20].keyHex));
    const std::string uncompressed = hexEncode(point);
    // The compressed text holds only X and the parity of Y, so parsing must work out Y and arrive
    // at the same 65 bytes as deriving from the key.
    ASSERT_EQ(parsePublicKey(good), point);
    std::string upper = good;
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(parsePublicKey(upper), point);
    EXPECT_EQ(parsePublicKey(uncompressed), point);

    std::string flippedY = uncompressed;
    // Replaces the last digit with one that is sure to differ: '0' becomes '1', any other becomes
    // '0'.
    flippedY.back() = flippedY.back() == '0' ? '1' : '0';
    // Most rows keep a valid length, so that only the rule named beside them can refuse them; the
    // last cuts one digit before adding the "g" for this reason. libsecp256k1's own parser accepts
    // the hybrid tags 06 and 07, so refusing them needs a check of its own wherever that parser is
    // used.
    const std::string refused[] = {
        "",
        good.substr(0, 64),                      // too short
        good + "00",                             // too long
        "04" + good.substr(2),                   // an uncompressed tag on a compressed length
        "05" + good.substr(2),                   // no such tag
        "06" + uncompressed.substr(2),           // the hybrid form
        "02" + std::string(64, '0'),             // x = 0 has no point on the curve
        "02" + std::string(64, 'f'),             // x ≥ p
        flippedY,                                // (x, y) not on the curve
        good.substr(0, 65) + "g",                // not hexadecimal
    };
    for (const std::string& text : refused) EXPECT_FALSE(parsePublicKey(text)) << text;
}
