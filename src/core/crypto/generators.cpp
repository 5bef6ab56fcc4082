#include "core/crypto/generators.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <secp256k1.h>

#include "core/crypto/encoding.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {

struct ContextDeleter {
    void operator()(secp256k1_context* c) const noexcept { secp256k1_context_destroy(c); }
};

/**
 * Everything a thread needs to derive keys, made on the thread's first use and kept until it
 * ends: workers share nothing, and a context or hash object is never set up twice.
 */
struct ThreadCrypto {
    std::unique_ptr<secp256k1_context, ContextDeleter> secp;
    OpenSslHashes hashes;
    Keccak256 keccak;

    ThreadCrypto() : secp(secp256k1_context_create(SECP256K1_CONTEXT_NONE)) {
        if (!secp) throw std::runtime_error("secp256k1_context_create failed");
        // Blinding of the multiplication; randomized once, as libsecp256k1's examples do.
        Secret<std::array<std::uint8_t, 32>> seed;
        fillRandom(seed);
        const int ok = secp256k1_context_randomize(secp.get(), seed.data());
        if (!ok) throw std::runtime_error("secp256k1_context_randomize failed");
    }
};

ThreadCrypto& threadCrypto() {
    thread_local ThreadCrypto tc;
    return tc;
}

void setAddress(KeyTexts& t, const char* text, std::size_t len) {
    std::memcpy(t.address_.data(), text, len);
    t.addressLen_ = static_cast<std::uint8_t>(len);
}

void setKeyHex(KeyTexts& t, std::span<const std::uint8_t, 32> key) {
    hexEncode(key, t.key_.data());
    t.keyLen_ = 64;
}

/** The last 20 bytes of Keccak-256 of X ‖ Y. */
std::array<std::uint8_t, 20> ethAddressBytes(Keccak256& keccak, const UncompressedPoint& point) {
    const Digest32 h = keccak(std::span(point).subspan<1, 64>());
    std::array<std::uint8_t, 20> a{};
    std::memcpy(a.data(), h.data() + 12, 20);
    return a;
}

/** The 20 bytes the network's address carries. */
std::array<std::uint8_t, 20> addressBytes(ThreadCrypto& tc, AddressHash hash, const UncompressedPoint& point) {
    switch (hash) {
    case AddressHash::hash160OfCompressed: {
        std::array<std::uint8_t, 33> compressed{};
        compressed[0] = static_cast<std::uint8_t>(0x02 | (point[64] & 1));
        std::memcpy(compressed.data() + 1, point.data() + 1, 32);
        return tc.hashes.hash160(compressed);
    }
    case AddressHash::keccakOfUncompressed:
        return ethAddressBytes(tc.keccak, point);
    }
    throw std::invalid_argument("unknown address hash");
}

void encodeAddress(ThreadCrypto& tc, const NetworkInfo& network, const UncompressedPoint& point, KeyTexts& t) {
    const auto bytes = addressBytes(tc, network.addressHash, point);
    switch (network.addressText) {
    case AddressText::base58Check: {
        std::array<std::uint8_t, 21> payload{};
        payload[0] = network.versionByte;
        std::memcpy(payload.data() + 1, bytes.data(), bytes.size());
        char text[64];
        setAddress(t, text, base58CheckEncode(tc.hashes, payload, text));
        return;
    }
    case AddressText::eip55Hex:
        t.address_[0] = '0';
        t.address_[1] = 'x';
        eip55Encode(tc.keccak, bytes, t.address_.data() + 2);
        t.addressLen_ = 42;
        return;
    }
    throw std::invalid_argument("unknown address text");
}

void encodeKey(ThreadCrypto& tc, KeyText form, std::span<const std::uint8_t, 32> key, KeyTexts& t) {
    switch (form) {
    case KeyText::compressedWif: {
        Secret<std::array<std::uint8_t, 34>> wif;
        wif[0] = 0x80;
        std::memcpy(wif.data() + 1, key.data(), 32);
        wif[33] = 0x01;  // the public key is used compressed
        t.keyLen_ = static_cast<std::uint8_t>(base58CheckEncode(tc.hashes, wif, t.key_.data()));
        return;
    }
    case KeyText::hex:
        setKeyHex(t, key);
        return;
    }
    throw std::invalid_argument("unknown key text");
}

template <class Result>
Result textsOf(Network network, std::span<const std::uint8_t, 32> key, const UncompressedPoint& point) {
    ThreadCrypto& tc = threadCrypto();
    const NetworkInfo& info = networkInfo(network);
    Result r;
    encodeAddress(tc, info, point, r);
    encodeKey(tc, info.keyText, key, r);
    return r;
}

template <class Result>
Result generateFor(Network network) {
    PrivateKey key;
    drawPrivateKey(key);
    return textsOf<Result>(network, key, publicKey(key));
}

}  // namespace

bool isValidPrivateKey(std::span<const std::uint8_t, 32> key) noexcept {
    // A context-free check: libsecp256k1 only compares the scalar with 0 and n here.
    return secp256k1_ec_seckey_verify(secp256k1_context_static, key.data()) == 1;
}

void drawPrivateKey(std::array<std::uint8_t, 32>& key) {
    do {
        fillRandom(key);
    } while (!isValidPrivateKey(key));
}

UncompressedPoint publicKey(std::span<const std::uint8_t, 32> key) {
    ThreadCrypto& tc = threadCrypto();
    secp256k1_pubkey pub;
    if (!secp256k1_ec_pubkey_create(tc.secp.get(), &pub, key.data()))
        throw std::runtime_error("secp256k1_ec_pubkey_create refused the key");
    UncompressedPoint out{};
    std::size_t len = out.size();
    if (!secp256k1_ec_pubkey_serialize(tc.secp.get(), out.data(), &len, &pub,
                                       SECP256K1_EC_UNCOMPRESSED) ||
        len != out.size())
        throw std::runtime_error("secp256k1_ec_pubkey_serialize failed");
    return out;
}

BtcGeneratorResult BtcGenerator::generate() { return generateFor<BtcGeneratorResult>(Network::btc); }
BtcGeneratorResult BtcGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
BtcGeneratorResult BtcGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                           const UncompressedPoint& point) {
    return textsOf<BtcGeneratorResult>(Network::btc, key, point);
}

EthGeneratorResult EthGenerator::generate() { return generateFor<EthGeneratorResult>(Network::eth); }
EthGeneratorResult EthGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
EthGeneratorResult EthGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                           const UncompressedPoint& point) {
    return textsOf<EthGeneratorResult>(Network::eth, key, point);
}

TronGeneratorResult TronGenerator::generate() { return generateFor<TronGeneratorResult>(Network::tron); }
TronGeneratorResult TronGenerator::derive(std::span<const std::uint8_t, 32> key) {
    return fromPoint(key, publicKey(key));
}
TronGeneratorResult TronGenerator::fromPoint(std::span<const std::uint8_t, 32> key,
                                             const UncompressedPoint& point) {
    return textsOf<TronGeneratorResult>(Network::tron, key, point);
}

GeneratorResult generate(Network network) { return generateFor<KeyTexts>(network).toResult(network); }

GeneratorResult derive(Network network, std::span<const std::uint8_t, 32> key) {
    return fromPoint(network, key, publicKey(key));
}

GeneratorResult fromPoint(Network network, std::span<const std::uint8_t, 32> key,
                          const UncompressedPoint& point) {
    return textsOf<KeyTexts>(network, key, point).toResult(network);
}

}  // namespace orlim::crypto
